/*
 * Checks the content of the built catalogue database with plain SQL queries. The fixture opens the
 * database for each test, and the tests read it through CatalogDb without changing it. Some tests
 * compare it with literal tables of codes, names and units; others walk whole tables and check
 * their rows against each other. The alias tests pass stored keys back through the key functions
 * that look-ups use, so a key that no look-up could produce is noticed.
 */
#include "alias_keys.h"
#include "catalog_db.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QString kCatalog = QString::fromUtf8(CORVANE_TEST_CATALOG_DB);

class CatalogContentTest : public ::testing::Test
{
protected:
    CatalogContentTest()
        : db(kCatalog)
    {
    }

    // Takes the first column of the first row. No row and a null value both come back as an empty
    // text, so a missing entry shows up as a mismatch with the expected text.
    QString text(const QString &sql, const QVariantList &arguments = {}) const
    {
        const QStringList values = db.texts(sql, arguments);
        return values.isEmpty() ? QString() : values.first();
    }

    CatalogDb db;
};

// The returned array is a temporary. Its constData() is good until the end of the full expression,
// which is enough for SCOPED_TRACE because the trace keeps its own copy of the text.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// One parameter in one panel. The panel's code and name are repeated on each of its lines, and the
// lines of a panel must stay together and in display order, because the test compares each
// position with the line before.
struct BuiltIn
{
    const char *panel;
    const char *panelName;
    const char *code;
    const char *name;
    const char *unit;
    const char *shortName; // "" for none
};

// The panel list the app falls back on when the catalogue has none; the
// catalogue must agree with it code for code.
const BuiltIn kBuiltInPanels[] = {
    {"lipid", "Lipid Profile", "tc", "Total Cholesterol", "mg/dL", ""},
    {"lipid", "Lipid Profile", "ldl", "LDL Cholesterol", "mg/dL", ""},
    {"lipid", "Lipid Profile", "hdl", "HDL Cholesterol", "mg/dL", ""},
    {"lipid", "Lipid Profile", "vldl", "VLDL Cholesterol", "mg/dL", ""},
    {"lipid", "Lipid Profile", "tg", "Triglycerides", "mg/dL", ""},
    {"lipid", "Lipid Profile", "non_hdl", "Non-HDL Cholesterol", "mg/dL", ""},
    {"cbc", "Complete Blood Count", "hb", "Haemoglobin", "g/dL", "HB"},
    {"cbc", "Complete Blood Count", "rbc", "Red blood cell count", "10^6/\u00b5L", "RBC"},
    {"cbc", "Complete Blood Count", "wbc", "Total leucocyte count", "10^3/\u00b5L", "WBC"},
    {"cbc", "Complete Blood Count", "plt", "Platelets", "10^3/\u00b5L", ""},
    {"cbc", "Complete Blood Count", "hct", "Haematocrit (PCV)", "%", "HCT"},
    {"diabetes", "Diabetes Panel", "glu_f", "Glucose Fasting", "mg/dL", ""},
    {"diabetes", "Diabetes Panel", "glu_pp", "Glucose Postprandial", "mg/dL", ""},
    {"diabetes", "Diabetes Panel", "hba1c", "Glycated haemoglobin", "%", "HbA1c"},
    {"thyroid", "Thyroid Profile", "tsh", "Thyroid-stimulating hormone", "\u00b5IU/mL", "TSH"},
    {"thyroid", "Thyroid Profile", "ft4", "Thyroxine (free)", "ng/dL", "Free T4"},
    {"thyroid", "Thyroid Profile", "ft3", "Triiodothyronine (free)", "pg/mL", "Free T3"},
    {"lft", "Liver Function Test", "alt", "Alanine aminotransferase", "U/L", "ALT"},
    {"lft", "Liver Function Test", "ast", "Aspartate aminotransferase", "U/L", "AST"},
    {"lft", "Liver Function Test", "bil_t", "Bilirubin Total", "mg/dL", ""},
    {"lft", "Liver Function Test", "alp", "Alkaline Phosphatase", "U/L", ""},
    {"kft", "Kidney Function Test", "creat", "Creatinine", "mg/dL", ""},
    {"kft", "Kidney Function Test", "urea", "Urea", "mg/dL", ""},
    {"kft", "Kidney Function Test", "egfr", "eGFR", "mL/min/1.73m\u00b2", ""},
    {"kft", "Kidney Function Test", "uric", "Uric Acid", "mg/dL", ""},
    {"vitamins", "Vitamins", "vitd", "Vitamin D (25-OH)", "ng/mL", ""},
    {"vitamins", "Vitamins", "b12", "Vitamin B12", "pg/mL", ""},
    {"vitamins", "Vitamins", "folate", "Folate", "ng/mL", ""},
    {"iron", "Iron Studies", "iron", "Serum Iron", "\u00b5g/dL", ""},
    {"iron", "Iron Studies", "ferritin", "Ferritin", "ng/mL", ""},
    {"iron", "Iron Studies", "tibc", "TIBC", "\u00b5g/dL", ""},
    {"electrolytes", "Electrolytes", "na", "Sodium", "mmol/L", ""},
    {"electrolytes", "Electrolytes", "k", "Potassium", "mmol/L", ""},
    {"electrolytes", "Electrolytes", "cl", "Chloride", "mmol/L", ""},
};

TEST_F(CatalogContentTest, BuiltInPanelsAgreeWithTheCatalogue)
{
    ASSERT_TRUE(db.isOpen()) << qPrintable(kCatalog);
    QString lastPanel;
    // Means nothing until a line of the same panel has been seen; the first line of a panel is not
    // compared with it.
    double lastPosition = 0;
    for (const BuiltIn &expected : kBuiltInPanels) {
        SCOPED_TRACE(expected.code);
        const auto rows = db.rows(QStringLiteral("SELECT name, canonical_unit, short_name FROM parameter WHERE code = ?"),
                                  {QString::fromUtf8(expected.code)});
        // Stops the test before rows[0] is read when the code is missing, and also when the query
        // finds it twice.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8(expected.name));
        EXPECT_EQ(rows[0][1].toString(), QString::fromUtf8(expected.unit));
        // A null short_name turns into an empty text here, so it equals the "" that stands for
        // none in the list.
        EXPECT_EQ(rows[0][2].toString(), QString::fromUtf8(expected.shortName));
        EXPECT_EQ(text(QStringLiteral("SELECT name FROM panel WHERE code = ?"), {QString::fromUtf8(expected.panel)}),
                  QString::fromUtf8(expected.panelName));
        const auto link = db.rows(QStringLiteral("SELECT position FROM panel_parameter WHERE panel_code = ? AND "
                                                 "parameter_code = ?"),
                                  {QString::fromUtf8(expected.panel), QString::fromUtf8(expected.code)});
        ASSERT_EQ(link.size(), 1u);
        // Same order inside the panel as the built-in list.
        if (lastPanel == QLatin1String(expected.panel)) {
            // Strictly greater, so two parameters sharing a position fail as well. For example,
            // "ldl" must come after "tc", while "hb" opens a new panel and is not compared with
            // "non_hdl".
            EXPECT_GT(link[0][0].toDouble(), lastPosition);
        }
        lastPanel = QString::fromUtf8(expected.panel);
        lastPosition = link[0][0].toDouble();
    }
    // The loop shows that each listed link exists, but not that there are no others. Counting the
    // links per panel catches an extra one: the list has six "lipid" lines, so a seventh link
    // would give "lipid:7". A parameter added to one of these panels needs a new line above and a
    // new count here.
    const QStringList builtInPanelSizes = db.texts(QStringLiteral(
        "SELECT panel_code || ':' || COUNT(*) FROM panel_parameter WHERE panel_code IN ('lipid', 'cbc', 'diabetes', "
        "'thyroid', 'lft', 'kft', 'vitamins', 'iron', 'electrolytes') GROUP BY panel_code ORDER BY panel_code"));
    EXPECT_EQ(builtInPanelSizes, QStringList({"cbc:5", "diabetes:3", "electrolytes:3", "iron:3", "kft:4", "lft:4",
                                              "lipid:6", "thyroid:3", "vitamins:3"}));
}

TEST_F(CatalogContentTest, CodesTheAppRefersToExistWithTheirUnits)
{
    // Code -> canonical unit the app's rules rely on ("-" when any unit will do).
    const std::pair<const char *, const char *> codes[] = {
        {"height", "cm"},   {"weight", "kg"},      {"tc", "mg/dL"},     {"hdl", "mg/dL"},  {"ldl", "mg/dL"},
        {"vldl", "mg/dL"},  {"t3", "-"},           {"ft3", "pg/mL"},    {"t4", "-"},       {"ft4", "ng/dL"},
        {"plateletcrit", "%"}, {"procalcitonin", "ng/mL"}, {"u_blood", "-"}, {"glu_f", "mg/dL"},
        {"glu_pp", "mg/dL"}, {"glu_r", "mg/dL"},   {"glu_cap", "mg/dL"}, {"bp_sys", "mmHg"}, {"bp_dia", "mmHg"},
        {"steps", "-"},     {"hb", "g/dL"},
    };
    for (const auto &[code, unit] : codes) {
        SCOPED_TRACE(code);
        const auto rows = db.rows(QStringLiteral("SELECT canonical_unit FROM parameter WHERE code = ?"),
                                  {QString::fromUtf8(code)});
        ASSERT_EQ(rows.size(), 1u);
        // Wrapping the unit in a QByteArray compares the characters; comparing the bare pointers
        // would not. With "-" the code must still exist, but its unit is left open.
        if (QByteArray(unit) != "-") {
            EXPECT_EQ(rows[0][0].toString(), QString::fromUtf8(unit));
        }
    }
    // Plateletcrit and procalcitonin share the printed abbreviation; the unit tells them apart.
    EXPECT_EQ(db.texts(QStringLiteral("SELECT parameter_code FROM parameter_alias WHERE alias_norm = 'pct' "
                                      "ORDER BY parameter_code")),
              QStringList({"plateletcrit", "procalcitonin"}));
    // Body-map regions, plus "metabolic" and "endocrine".
    EXPECT_EQ(db.texts(QStringLiteral("SELECT code FROM body_system ORDER BY code")),
              QStringList({"adrenal", "blood", "bones", "endocrine", "general", "heart", "immune", "kidney", "liver",
                           "lungs", "metabolic", "pancreas", "parathyroid", "pituitary", "prostate", "reproductive",
                           "thyroid"}));
    // Compared as an exact text, so raising the catalogue version means changing this line too.
    EXPECT_EQ(text(QStringLiteral("SELECT value FROM catalog_meta WHERE key = 'version'")), QStringLiteral("1.0.0"));
}

TEST_F(CatalogContentTest, EveryParameterHasSystemTextsAndLimits)
{
    // The lists are kept in named variables because the begin and end iterators given to each set
    // must belong to the same container.
    const QStringList systemList = db.texts(QStringLiteral("SELECT code FROM body_system"));
    const QStringList codeList = db.texts(QStringLiteral("SELECT code FROM parameter"));
    const QSet<QString> systems(systemList.begin(), systemList.end());
    const QSet<QString> codes(codeList.begin(), codeList.end());
    // The left joins keep a parameter whose system link, limits or texts are missing; its columns
    // arrive as nulls and fail the checks below, where an inner join would drop the parameter
    // unnoticed. Columns are read by index: 0 to 4 describe the parameter, 5 to 7 its physical
    // limit and 8 to 19 its info texts. A column added in the middle shifts all later indexes.
    const auto parameters = db.rows(QStringLiteral(
        "SELECT p.code, p.system_code, ps.system_code, p.canonical_unit, "
        "(SELECT COUNT(*) FROM default_ref_range r WHERE r.parameter_code = p.code), "
        "l.low, l.high, l.unit, i.what_it_measures, i.why_its_tested, i.before_the_test, i.what_can_shift_it, "
        "i.above_range_general, i.below_range_general, i.closing_line, i.often_tested_with, i.reminder_default, "
        "i.sources, i.review_status, i.version "
        "FROM parameter p LEFT JOIN parameter_system ps ON ps.parameter_code = p.code "
        "LEFT JOIN physical_limit l ON l.parameter_code = p.code "
        "LEFT JOIN parameter_info i ON i.parameter_code = p.code AND i.lang = 'en'"));
    // Without a lower bound, an empty or badly cut table would pass, since the loop would have few
    // rows or none to check.
    ASSERT_GE(parameters.size(), 250u);
    for (const auto &row : parameters) {
        const QString code = row[0].toString();
        SCOPED_TRACE(utf8(code).constData());
        EXPECT_TRUE(systems.contains(row[1].toString()));
        // The system is stored both in the parameter row and in parameter_system, and the two must
        // agree. A second link to another system would appear as an extra joined row and fail
        // here.
        EXPECT_EQ(row[2].toString(), row[1].toString());
        // Numeric results (a unit or a default range) need physical limits in the canonical unit.
        const bool numeric = !row[3].toString().isEmpty() || row[4].toDouble() > 0;
        if (numeric) {
            ASSERT_TRUE(row[5].isValid() && row[6].isValid());
            EXPECT_LT(row[5].toDouble(), row[6].toDouble());
            EXPECT_EQ(row[7].toString(), row[3].toString());
        }
        // A null, an empty text and a text of blanks all count as missing. The upper end, 20, is
        // the number of selected columns.
        for (int field = 8; field < 20; ++field)
            EXPECT_FALSE(row[field].toString().trimmed().isEmpty()) << "info field " << field;
        // The review status of each text must mention "draft" in either case, so a changed status
        // fails until this expectation is changed with it.
        EXPECT_TRUE(row[18].toString().toLower().contains(QLatin1String("draft")));
        // The column holds codes separated by commas. Empty parts are skipped and blanks around a
        // code are trimmed, so "rbc, hct" is checked as "rbc" and "hct".
        for (const QString &other : row[15].toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            EXPECT_TRUE(codes.contains(other.trimmed())) << qPrintable(other);
    }
    const auto ranges = db.rows(QStringLiteral(
        "SELECT r.parameter_code, r.sex, r.low, r.high, l.low, l.high FROM default_ref_range r "
        "LEFT JOIN physical_limit l ON l.parameter_code = r.parameter_code"));
    for (const auto &row : ranges) {
        SCOPED_TRACE(utf8(row[0].toString() + QLatin1Char(' ') + row[1].toString()).constData());
        EXPECT_TRUE(QStringList({"M", "F", "any"}).contains(row[1].toString()));
        // Every default range needs a physical limit for its parameter; the left join turns a
        // missing one into a null that is caught here.
        ASSERT_TRUE(row[4].isValid());
        for (int bound = 2; bound <= 3; ++bound) {
            // Columns 2 and 3 are the low and high ends of the range. A null leaves that side open
            // and is not checked; an end that is given may equal the limit but not pass it.
            if (row[bound].isValid()) {
                EXPECT_GE(row[bound].toDouble(), row[4].toDouble());
                EXPECT_LE(row[bound].toDouble(), row[5].toDouble());
            }
        }
    }
    const auto systemTexts = db.rows(QStringLiteral(
        "SELECT b.code, i.name, i.what_it_does, i.why_its_tested, i.key_tests, i.good_to_know, i.closing_line "
        "FROM body_system b LEFT JOIN system_info i ON i.system_code = b.code AND i.lang = 'en'"));
    for (const auto &row : systemTexts) {
        // Column 0 is the system's code and serves only the failure message. A system without an
        // English row has nulls in all six texts and fails six times.
        for (int field = 1; field < 7; ++field)
            EXPECT_FALSE(row[field].toString().trimmed().isEmpty()) << qPrintable(row[0].toString());
    }
}

TEST_F(CatalogContentTest, AliasesAreStoredInBothKeyForms)
{
    // Holds each stored key with its parameter code, joined by a tab, so that the loop below can
    // ask for the same key under the same parameter and not merely for the key.
    QSet<QString> pairs;
    const auto aliases = db.rows(QStringLiteral("SELECT alias_norm, parameter_code FROM parameter_alias"));
    for (const auto &row : aliases)
        pairs.insert(row[0].toString() + QLatin1Char('\t') + row[1].toString());
    for (const auto &row : aliases) {
        const QString key = row[0].toString();
        SCOPED_TRACE(utf8(key).constData());
        // A key the matchers could never produce would never match.
        EXPECT_TRUE(key == spacedAliasKey(key) || key == compactAliasKey(key));
        // PrintedNameResolver searches its text index with compact keys and its word-box index
        // mostly with spaced ones. A key with blanks therefore needs a compact twin for the same
        // parameter, or only one of the two matchers would find it.
        if (key.contains(QLatin1Char(' '))) {
            EXPECT_TRUE(pairs.contains(compactAliasKey(key) + QLatin1Char('\t') + row[1].toString()));
        }
    }
}

TEST_F(CatalogContentTest, PrintedUnitVariantsMapToTheirUnit)
{
    const std::pair<const char *, const char *> variants[] = {
        {"mg/dl", "mg/dL"},           {"mgs/dl", "mg/dL"},         {"mg %", "mg/dL"},
        {"gm%", "g/dL"},              {"gm / dl", "g/dL"},         {"cumm", "/\u00b5L"},
        {"/cumm", "/\u00b5L"},        {"cells/cu mm", "/\u00b5L"},         {"10^3/ul", "10^3/\u00b5L"},
        {"10\u00b3/\u00b5L", "10^3/\u00b5L"}, {"10^9/L", "10^3/\u00b5L"}, {"lakhs/cumm", "lakhs/cumm"},
        {"mill/cumm", "10^6/\u00b5L"}, {"IU/L", "U/L"},            {"mIU/L", "\u00b5IU/mL"},
        {"\u03bcIU/mL", "\u00b5IU/mL"}, {"mcg/dl", "\u00b5g/dL"},  {"ml/min/1.73m2", "mL/min/1.73m\u00b2"},
        {"mm/1st hr", "mm/hr"},       {"mmol/l", "mmol/L"},        {"meq/l", "mEq/L"},
    };
    for (const auto &[printed, unit] : variants) {
        SCOPED_TRACE(printed);
        EXPECT_EQ(text(QStringLiteral("SELECT unit_code FROM unit_alias WHERE alias_norm = ?"),
                       {unitAliasKey(QString::fromUtf8(printed))}),
                  QString::fromUtf8(unit));
    }
    // Look-ups normalise the printed unit first, so a stored key that unitAliasKey would still
    // change could never be found.
    for (const QString &key : db.texts(QStringLiteral("SELECT alias_norm FROM unit_alias")))
        EXPECT_EQ(key, unitAliasKey(key));
    // Each canonical unit must lead to itself. Otherwise a report printing exactly that unit would
    // be translated to another one before it is compared with the parameter's unit.
    for (const QString &unit : db.texts(QStringLiteral("SELECT DISTINCT canonical_unit FROM parameter "
                                                       "WHERE canonical_unit IS NOT NULL"))) {
        EXPECT_EQ(text(QStringLiteral("SELECT unit_code FROM unit_alias WHERE alias_norm = ?"), {unitAliasKey(unit)}),
                  unit);
    }
}

} // namespace
