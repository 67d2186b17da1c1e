/*
 * Feeds hand-built rows through parseResultTokens and checks the name, value, unit and range that
 * come back. resultRow turns a list of cell texts into a row to parse, and the tests then change
 * its type, page or position where the outcome hangs on them. The alias map is passed in with each
 * call and built anew, so no test depends on what another left behind. Later tests cover what must
 * not be read: rows lacking a name or value, signed or broken numbers, rows of other types, and
 * cells printed below a result but not under or after its value.
 */
#include "extraction_fixtures.h"
#include "token_parse.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::s;
using corvane::fixtures::resultRow;
using corvane::fixtures::rowOf;

namespace {

// The key is in lower case and the mapped text is the spelling expected in unitCode. "mg / dl"
// must also come out as "mg/dL", so blanks inside a printed unit may not stop the match. A unit
// missing here, such as "g/dL", is expected back as its own code.
UnitAliasMap unitAliases()
{
    UnitAliasMap aliases;
    aliases.insert(s("mg/dl"), s("mg/dL"));
    return aliases;
}

// What one row should give. An empty optional means the parser must leave the field unset, which
// is not the same as 0.0: the range "0 - 40" has a real low limit of 0.0.
struct Expected
{
    // Keeps numbering, bullets, brackets and the closing colon as printed, as in "1. Haemoglobin
    // (Photometry):".
    QString rawName;
    // The name for matching, in lower case: "T3 & T4 Serum (CLIA)" becomes "t3 and t4". Brackets
    // do not always take their words with them, since "SGPT (ALT)" becomes "sgpt alt".
    QString cleanName;
    // Holds the comparator joined to its number, so "≥ 1,500" becomes "≥1,500" with its comma
    // kept. A result in words, such as "Negative", stands here while value is empty.
    QString valueText;
    // The number without its comparator: "<5" gives 5.0. A comma may group thousands or mark
    // decimals, so "1,234" gives 1234.0 but "12,5" gives 12.5.
    std::optional<double> value;
    std::optional<QString> unitRaw;
    std::optional<QString> unitCode;
    // A one-sided range fills one limit and leaves the other empty: "> 40" sets low to 40.0, while
    // "< 100" and "Upto 200" set high.
    std::optional<double> low;
    std::optional<double> high;
};

} // namespace

TEST(TokenParse, SplitsResultRows)
{
    const auto none = std::nullopt;
    const struct {
        // One string for each cell. A case with a single string holds the whole row as a run of
        // words, so the parser has to find where name, value, unit and range part.
        QStringList cells;
        Expected out;
    } cases[] = {
        // one cell per column
        {{s("Haemoglobin"), s("13.5"), s("g/dL"), s("13.0 - 17.0")},
         {s("Haemoglobin"), s("haemoglobin"), s("13.5"), 13.5, s("g/dL"), s("g/dL"), 13.0, 17.0}},
        {{s("Vitamin D"), s("L"), s("8.2"), s("ng/mL"), s("30 - 100")},
         {s("Vitamin D"), s("vitamin d"), s("8.2"), 8.2, s("ng/mL"), s("ng/mL"), 30.0, 100.0}},
        {{s("HDL Cholesterol"), s("45"), s("mg/dL"), s("> 40")},
         {s("HDL Cholesterol"), s("hdl cholesterol"), s("45"), 45.0, s("mg/dL"), s("mg/dL"), 40.0, none}},
        {{s("LDL"), s("120"), s("mg / dl"), s("< 100")},
         {s("LDL"), s("ldl"), s("120"), 120.0, s("mg / dl"), s("mg/dL"), none, 100.0}},
        {{s("Triglycerides"), s("140"), s("mg/dL"), s("Upto 200"), s("GPO-PAP")},
         {s("Triglycerides"), s("triglycerides"), s("140"), 140.0, s("mg/dL"), s("mg/dL"), none, 200.0}},
        {{s("Urine Protein"), s("Negative")},
         {s("Urine Protein"), s("urine protein"), s("Negative"), none, none, none, none, none}},
        {{s("Ferritin"), s("85"), s("20 - 250 for men, in ng/mL")},
         {s("Ferritin"), s("ferritin"), s("85"), 85.0, s("ng/mL"), s("ng/mL"), 20.0, 250.0}},
        // numbers as printed
        {{s("Platelets"), s("1,234")}, {s("Platelets"), s("platelets"), s("1,234"), 1234.0, none, none, none, none}},
        {{s("Urea"), s("12,5")}, {s("Urea"), s("urea"), s("12,5"), 12.5, none, none, none, none}},
        {{s("eGFR"), s("≥ 60")}, {s("eGFR"), s("egfr"), s("≥60"), 60.0, none, none, none, none}},
        {{s("Pus Cells"), s("5 /hpf")}, {s("Pus Cells"), s("pus cells"), s("5"), 5.0, none, none, none, none}},
        // one run of words
        {{s("Glucose Fasting 92 mg/dL 70 - 100")},
         {s("Glucose Fasting"), s("glucose fasting"), s("92"), 92.0, s("mg/dL"), s("mg/dL"), 70.0, 100.0}},
        {{s("Glucose Fasting 92 H mg/dL 70-100")},
         {s("Glucose Fasting"), s("glucose fasting"), s("92"), 92.0, s("mg/dL"), s("mg/dL"), 70.0, 100.0}},
        {{s("Na 140mmol/L")}, {s("Na"), s("na"), s("140"), 140.0, s("mmol/L"), s("mmol/L"), none, none}},
        {{s("CRP <5")}, {s("CRP"), s("crp"), s("<5"), 5.0, none, none, none, none}},
        {{s("Creatinine 0.9 mg/dl 0.6 - 1.2")},
         {s("Creatinine"), s("creatinine"), s("0.9"), 0.9, s("mg/dl"), s("mg/dL"), 0.6, 1.2}},
        // a flag letter at the end of a unit leaves the unit whole; a flag in
        // brackets is still a flag
        {{s("SGPT (ALT)"), s("35"), s("U/L"), s("0 - 40")},
         {s("SGPT (ALT)"), s("sgpt alt"), s("35"), 35.0, s("U/L"), s("U/L"), 0.0, 40.0}},
        {{s("GGT"), s("85"), s("H"), s("IU/L"), s("< 55")},
         {s("GGT"), s("ggt"), s("85"), 85.0, s("IU/L"), s("IU/L"), none, 55.0}},
        {{s("LDL"), s("160"), s("(H)"), s("mg/dL"), s("< 100")},
         {s("LDL"), s("ldl"), s("160"), 160.0, s("mg/dL"), s("mg/dL"), none, 100.0}},
        {{s("SGOT 42 H U/L 5 - 40")}, {s("SGOT"), s("sgot"), s("42"), 42.0, s("U/L"), s("U/L"), 5.0, 40.0}},
        {{s("Troponin I 12 ng/L < 14")},
         {s("Troponin I"), s("troponin i"), s("12"), 12.0, s("ng/L"), s("ng/L"), none, 14.0}},
        // a unit only as a word of its own, split from a range or value printed with it
        {{s("Ferritin"), s("85"), s("20 - 250 ng/mL")},
         {s("Ferritin"), s("ferritin"), s("85"), 85.0, s("ng/mL"), s("ng/mL"), 20.0, 250.0}},
        {{s("Triglycerides"), s("140"), s("Upto 150 mg/dL")},
         {s("Triglycerides"), s("triglycerides"), s("140"), 140.0, s("mg/dL"), s("mg/dL"), none, 150.0}},
        {{s("Haemoglobin"), s("13.5 g/dL"), s("13.0 - 17.0")},
         {s("Haemoglobin"), s("haemoglobin"), s("13.5"), 13.5, s("g/dL"), s("g/dL"), 13.0, 17.0}},
        {{s("Insulin"), s("8.2"), s("2 - 25 for adults")},
         {s("Insulin"), s("insulin"), s("8.2"), 8.2, none, none, 2.0, 25.0}},
        {{s("Insulin"), s("8.2"), s("2.6 - 24.9 for adults, fasting")},
         {s("Insulin"), s("insulin"), s("8.2"), 8.2, none, none, 2.6, 24.9}},
        {{s("Glucose 92 70-100mg/dL")},
         {s("Glucose"), s("glucose"), s("92"), 92.0, s("mg/dL"), s("mg/dL"), 70.0, 100.0}},
        {{s("Glucose 92 mg/dL <100mg/dL")},
         {s("Glucose"), s("glucose"), s("92"), 92.0, s("mg/dL"), s("mg/dL"), none, 100.0}},
        // a comparator printed apart from its number
        {{s("CRP < 5")}, {s("CRP"), s("crp"), s("<5"), 5.0, none, none, none, none}},
        {{s("Ferritin ≥ 1,500 ng/mL 20 - 250")},
         {s("Ferritin"), s("ferritin"), s("≥1,500"), 1500.0, s("ng/mL"), s("ng/mL"), 20.0, 250.0}},
        {{s("eGFR > 90 mL/min")}, {s("eGFR"), s("egfr"), s(">90"), 90.0, s("mL/min"), s("mL/min"), none, none}},
        // names for matching
        {{s("1. Haemoglobin (Photometry):"), s("13.5")},
         {s("1. Haemoglobin (Photometry):"), s("haemoglobin"), s("13.5"), 13.5, none, none, none, none}},
        {{s("Glucose, Fasting (Plasma) Hexokinase"), s("92")},
         {s("Glucose, Fasting (Plasma) Hexokinase"), s("glucose fasting hexokinase"), s("92"), 92.0, none, none, none, none}},
        {{s("T3 & T4 Serum (CLIA)"), s("1.2")},
         {s("T3 & T4 Serum (CLIA)"), s("t3 and t4"), s("1.2"), 1.2, none, none, none, none}},
        {{s("• Bilirubin Direct"), s("0.2")},
         {s("• Bilirubin Direct"), s("bilirubin direct"), s("0.2"), 0.2, none, none, none, none}},
        {{s("Vitamin B12 (µg)"), s("450")},
         {s("Vitamin B12 (µg)"), s("vitamin b12 ug"), s("450"), 450.0, none, none, none, none}},
    };
    for (const auto &c : cases) {
        const std::string at = c.cells.join(QStringLiteral(" | ")).toStdString();
        const QList<ParsedExtractionRow> parsed = parseResultTokens({resultRow(c.cells)}, unitAliases());
        // EXPECT with a continue lets the remaining cases run after a failure, and the guard keeps
        // first() from being called on an empty list.
        EXPECT_EQ(parsed.size(), 1) << at;
        if (parsed.size() != 1)
            continue;
        const ParsedExtractionRow &row = parsed.first();
        EXPECT_EQ(row.rawName, c.out.rawName) << at;
        EXPECT_EQ(row.cleanName, c.out.cleanName) << at;
        EXPECT_EQ(row.valueText, c.out.valueText) << at;
        // Comparing the optionals checks presence as well as the number, so a value where none is
        // expected fails too. There is no tolerance: the parsed 8.2 must equal the literal
        // exactly.
        EXPECT_EQ(row.value, c.out.value) << at;
        EXPECT_EQ(row.unitRaw, c.out.unitRaw) << at;
        EXPECT_EQ(row.unitCode, c.out.unitCode) << at;
        EXPECT_EQ(row.low, c.out.low) << at;
        EXPECT_EQ(row.high, c.out.high) << at;
    }
}

// A row needs both a name and a value. "13.5 g/dL" has no name and the other rows have no value;
// "see note" does not count as a result in words, though "Negative" does in SplitsResultRows.
TEST(TokenParse, RowsWithoutNameOrValueGiveNothing)
{
    const QStringList cases[] = {
        {s("Remarks")},
        {s("Haemoglobin"), s("g/dL"), s("see note")},
        {s("13.5 g/dL")},
        {s("Haemoglobin")},
    };
    for (const QStringList &cells : cases)
        EXPECT_TRUE(parseResultTokens({resultRow(cells)}, unitAliases()).isEmpty()) << cells.join(QLatin1Char('|')).toStdString();
}

// Unlike a row with no value, which gives nothing, a row whose value cannot be read is still
// returned, marked by valueUnreadable, so the result is not silently lost.
TEST(TokenParse, ASignedOrBrokenValueIsNotReadAndTheNumberAfterItIsNoValue)
{
    // Each row would otherwise give the range's low limit, 13.0, as its value.
    const QStringList cases[] = {
        { s("Haemoglobin"), s("-13.2"), s("g/dL"), s("13.0"), s("-"), s("17.0") },
        { s("Haemoglobin -13.2 g/dL 13.0 - 17.0") },
        { s("Haemoglobin"), s("+ 13.2"), s("13.0"), s("17.0") },
        { s("Haemoglobin"), s("13.2.1"), s("g/dL"), s("13.0"), s("17.0") },
    };
    for (const QStringList &cells : cases) {
        const std::string at = cells.join(QStringLiteral(" | ")).toStdString();
        const QList<ParsedExtractionRow> parsed = parseResultTokens({ resultRow(cells) }, unitAliases());
        // ASSERT leaves the whole test on failure, which protects the first() calls below but also
        // skips the remaining cases.
        ASSERT_EQ(parsed.size(), 1) << at;
        EXPECT_TRUE(parsed.first().valueUnreadable) << at;
        EXPECT_FALSE(parsed.first().value.has_value()) << at;
        // The sign must not run into the name: "Haemoglobin -13.2" still gives "Haemoglobin".
        EXPECT_EQ(parsed.first().rawName, s("Haemoglobin")) << at;
    }
    // A dash between name and value is no sign.
    const QList<ParsedExtractionRow> dashed
        = parseResultTokens({ resultRow({ s("Glucose - Fasting 92 mg/dL 70 - 100") }) }, unitAliases());
    ASSERT_EQ(dashed.size(), 1);
    EXPECT_FALSE(dashed.first().valueUnreadable);
    // An empty optional does not equal 92.0, so this also proves that a value was read.
    EXPECT_EQ(dashed.first().value, 92.0);
}

// The heading "LIPID PROFILE 2024" and the band "Desirable < 200" both have the shape of a name
// followed by a number, so the row type has to keep them out.
TEST(TokenParse, OnlyResultRowsAreParsedAndKeepTheirPlace)
{
    ClassifiedRow heading = resultRow({s("LIPID PROFILE 2024")});
    heading.type = RowType::heading;
    ClassifiedRow band = resultRow({s("Desirable"), s("< 200")});
    band.type = RowType::band;
    ClassifiedRow hdl = resultRow({s("HDL"), s("45")}, s("LIPID PROFILE"));
    hdl.row.page = 2;

    const QList<ParsedExtractionRow> parsed = parseResultTokens({heading, hdl, band}, {});
    ASSERT_EQ(parsed.size(), 1);
    // The source line joins the row's cells with one blank.
    EXPECT_EQ(parsed.first().sourceLine, s("HDL 45"));
    EXPECT_EQ(parsed.first().page, 2);
    // The section is the one given to resultRow, not the text of the heading row before it, which
    // also holds "2024".
    EXPECT_EQ(parsed.first().section, s("LIPID PROFILE"));
    // The band row follows directly, and its "< 200" must not become this result's upper limit.
    EXPECT_FALSE(parsed.first().high.has_value());
}

// A report of one cell a line sets a result's unit and range on the lines
// below it, under the value; a table sets them in columns of the row. A cell
// alone under a table row's name is a line of its own, never the row's.
TEST(TokenParse, ACellAloneBelowAResultIsItsOnlyUnderOrAfterTheValue)
{
    UnitAliasMap aliases = unitAliases();
    aliases.insert(s("lakhs/cumm"), s("lakhs/cumm"));
    aliases.insert(s("mg/l"), s("mg/L"));
    // The row below, set at `x`.
    const auto below = [](const QString &text, double x) {
        // Typed as noise, the row gives no result of its own, but the parser must still look at it
        // for a unit or range.
        ClassifiedRow row { rowOf({ text }, 1, 112), RowType::noise };
        for (LayoutCell &cell : row.row.cells) {
            // Taken before cell.x is overwritten, since the words must move by the same distance
            // to stay inside their cell. A cell at 40 sent to 166 shifts its words by 126.
            const double shift = x - cell.x;
            cell.x = x;
            for (WordBox &box : cell.words)
                box.x += shift;
        }
        return row;
    };
    const auto none = std::nullopt;
    // The same x of 40 is accepted in the first case and refused in the fourth: "Platelet Count
    // 2.85" is one cell, so text below its start is also below the value, while "CHOL/HDL Ratio"
    // has its value in a separate cell and 40 lies under the name.
    const struct
    {
        const char *shape;
        QStringList cells;
        const char *below;
        double x; // of the cell below
        std::optional<QString> unit;
        // The low limit stands for the whole range: "1.50 - 4.10" gives 1.5 when it is taken up
        // and nothing when it is not.
        std::optional<double> low;
    } cases[] = {
        { "name and value one cell, the unit below them", { s("Platelet Count 2.85") }, "lakhs/cumm", 40,
          s("lakhs/cumm"), none },
        { "the unit below the value's cell", { s("Platelet Count"), s("2.85") }, "lakhs/cumm", 166,
          s("lakhs/cumm"), none },
        { "the range after the value's cell", { s("Platelet Count"), s("2.85") }, "1.50 - 4.10", 250, none, 1.5 },
        { "a unit under the name", { s("CHOL/HDL Ratio"), s("3.4") }, "mg/L", 40, none, none },
        { "a unit under the name, a previous result and its date after the value",
          { s("RA Factor"), s("12"), s("2"), s("26/09/2024") }, "mg/L", 40, none, none },
        { "a range under the name", { s("Platelet Count"), s("2.85") }, "1.50 - 4.10", 40, none, none },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        // The result row comes first and the lone cell second, as the parser would meet them going
        // down a page.
        const QList<ParsedExtractionRow> parsed
            = parseResultTokens({ resultRow(c.cells), below(s(c.below), c.x) }, aliases);
        ASSERT_EQ(parsed.size(), 1);
        // Checked in the range cases as well, where a range taken up must not leave a unit behind.
        EXPECT_EQ(parsed.first().unitRaw, c.unit);
        EXPECT_EQ(parsed.first().low, c.low);
    }
}
