#include "lab_ref_bands.h"
#include "report_text_cases.h"

#include <QHash>

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

using Bands = QList<RefBand>;

} // namespace

namespace corvane {

void PrintTo(const RefBand &b, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("-"); };
    *os << "(" << b.label().value_or(QStringLiteral("-")).toStdString() << " " << number(b.low()) << ".."
        << number(b.high()) << ")";
}

} // namespace corvane

namespace {

RefBand band(const char *label, std::optional<double> low, std::optional<double> high)
{
    return RefBand(label ? std::optional<QString>(QString::fromUtf8(label)) : std::nullopt, low, high);
}

std::vector<LabelledBandMap::Entry> entriesOf(const QStringList &lines)
{
    return extractBiologicalRefBandsByLabel(reportLines(lines)).entries();
}

} // namespace

TEST(LabRefBands, ReadsBandBlocksByTestLabel)
{
    const Bands maleFemale = { band("Male", 10, 20), band("Female", 5, 15) };
    const struct
    {
        QStringList lines;
        std::vector<LabelledBandMap::Entry> expected;
    } cases[] = {
        // The value printed under the name is not a band.
        { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("Male: 10 - 20"),
            QStringLiteral("Female: 5 - 15") },
          { { QStringLiteral("haemoglobin"), maleFemale } } },
        // A labelled range is a band of the block whatever its label's first word.
        { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("Male: 10 - 20"),
            QStringLiteral("Child: 5 - 15"), QStringLiteral("Female: 5 - 15") },
          { { QStringLiteral("haemoglobin"), { band("Male", 10, 20), band("Child", 5, 15), band("Female", 5, 15) } } } },
        { { QStringLiteral("Ferritin 80 ng/mL"), QStringLiteral("Male: 30 - 400"),
            QStringLiteral("Female: 15 - 150") },
          { { QStringLiteral("ferritin"), { band("Male", 30, 400), band("Female", 15, 150) } } } },
        { { QStringLiteral("TSH"), QStringLiteral("Non-Pregnant :"), QStringLiteral("0.4 - 4.0"),
            QStringLiteral("Pregnant"), QStringLiteral("Female (as per ATA)"), QStringLiteral("up to 2.5") },
          { { QStringLiteral("tsh"),
              { band("Non-Pregnant", 0.4, 4.0),
                band("Pregnant Female (as per ATA)", std::nullopt, 2.5) } } } },
        { { QStringLiteral("HDL Cholesterol 45 mg/dL"), QStringLiteral("Desirable >= 60"),
            QStringLiteral("Borderline up to 40"), QStringLiteral("Normal ≥ 40"),
            QStringLiteral("Optimal < 100"), QStringLiteral("10 - 20") },
          { { QStringLiteral("hdlcholesterol"),
              { band("Desirable", 60, std::nullopt), band("Borderline", std::nullopt, 40),
                band("Normal", 40, std::nullopt), band("Optimal", std::nullopt, 100),
                band(nullptr, 10, 20) } } } },
        // A single band stores nothing; reading goes on after the block.
        { { QStringLiteral("Glucose"), QStringLiteral("Desirable"), QStringLiteral("70 - 110"),
            QStringLiteral("Urea 30 mg/dL"), QStringLiteral("Male: 10 - 20"),
            QStringLiteral("Female: 5 - 15") },
          { { QStringLiteral("urea"), maleFemale } } },
        // A pregnancy label with a unit ends a block; so does a unit line, which is consumed.
        { { QStringLiteral("TSH 2.5"), QStringLiteral("Non-Pregnant Women"), QStringLiteral("0.4 - 4.0"),
            QStringLiteral("Pregnant Women uIU/mL"), QStringLiteral("1st trimester 0.1 - 2.5"),
            QStringLiteral("2nd trimester 0.2 - 3.0") },
          {} },
        // A later block under the same key replaces the bands in place.
        { { QStringLiteral("Iron 60"), QStringLiteral("Male 65 - 175"), QStringLiteral("Female 50 - 170"),
            QStringLiteral("ug/dL"), QStringLiteral("Ferritin 80"), QStringLiteral("Male 30 - 400"),
            QStringLiteral("Female 15 - 150"), QStringLiteral("BIOCHEMISTRY"), QStringLiteral("Iron 55"),
            QStringLiteral("Adult 60 - 170"), QStringLiteral("Normal 50 - 120") },
          { { QStringLiteral("iron"), { band("Adult", 60, 170), band("Normal", 50, 120) } },
            { QStringLiteral("ferritin"), { band("Male", 30, 400), band("Female", 15, 150) } } } },
        { { QStringLiteral("Haemoglobin"), QStringLiteral("Male: 10 - 20") }, {} },
        // The next test's row ends a block even when it reads like a band ("... Optimal: < 100"); band
        // labels that hold "non", "diabetic" or "to" do not.
        { { QStringLiteral("HDL Cholesterol 45 mg/dL Low: < 40"), QStringLiteral("High: >= 60"),
            QStringLiteral("LDL Cholesterol 130 mg/dL Optimal: < 100"), QStringLiteral("Near Optimal: 100 - 129") },
          { { QStringLiteral("hdlcholesterol"), { band("Low", std::nullopt, 40), band("High", 60, std::nullopt) } },
            { QStringLiteral("ldlcholesterol"),
              { band("Optimal", std::nullopt, 100), band("Near Optimal", 100, 129) } } } },
        { { QStringLiteral("HbA1c 5.4 %"), QStringLiteral("Non-diabetic: 4.0 to 5.6"),
            QStringLiteral("Pre-diabetes: 5.7 - 6.4"), QStringLiteral("Diabetes: >= 6.5") },
          { { QStringLiteral("hba1c"),
              { band("Non-diabetic", 4.0, 5.6), band("Pre-diabetes", 5.7, 6.4), band("Diabetes", 6.5, std::nullopt) } } } },
        // The value under the name may carry its unit.
        { { QStringLiteral("LDL Cholesterol"), QStringLiteral("130 mg/dL"), QStringLiteral("Optimal: < 100"),
            QStringLiteral("Near Optimal: 100 - 129"), QStringLiteral("HDL Cholesterol"), QStringLiteral("45 mg/dL") },
          { { QStringLiteral("ldlcholesterol"),
              { band("Optimal", std::nullopt, 100), band("Near Optimal", 100, 129) } } } },
        // A name line followed by labelled bands starts a block, as under an interpretation heading.
        { { QStringLiteral("Interpretation"), QStringLiteral("Total Cholesterol"), QStringLiteral("Desirable: < 200"),
            QStringLiteral("Borderline: 200 - 239") },
          { { QStringLiteral("totalcholesterol"),
              { band("Desirable", std::nullopt, 200), band("Borderline", 200, 239) } } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(entriesOf(c.lines), c.expected) << reportLines(c.lines).toStdString();
}

TEST(LabRefBands, LooksUpBandsByNameCodeOrLine)
{
    const Bands hb = { band("Male", 13, 17), band("Female", 12, 15) };
    const Bands vitD = { band("Deficient", std::nullopt, 20), band("Sufficient", 30, 100) };
    const Bands tsh = { band("Adult", 0.4, 4.0), band("Pregnant", 0.1, 2.5) };
    LabelledBandMap map;
    map.insert(QStringLiteral("haemoglobin"), hb);
    map.insert(QStringLiteral("vitamind"), vitD);
    map.insert(QStringLiteral("tsh3rdgeneration"), tsh);

    const struct
    {
        QString code;
        QString name;
        QString line;
        std::optional<Bands> expected;
    } cases[] = {
        { QStringLiteral("hb"), QStringLiteral("Haemoglobin"), QString(), hb },
        { QStringLiteral("haemoglobin"), QStringLiteral("Hb"), QString(), hb },
        { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral(" Vitamin D 25.0 ng/mL "), vitD },
        { QStringLiteral("tsh"), QStringLiteral("TSH"), QString(), tsh }, // key starts with it
        { QStringLiteral("hbt"), QStringLiteral("Haemoglobin Total"), QString(),
          hb }, // it starts with the key
        { QStringLiteral("h"), QString(), QString(), std::nullopt }, // too short to prefix
        { QStringLiteral("ldl"), QStringLiteral("LDL"), QStringLiteral("LDL 90"), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookupBiologicalRefBands(map, c.code, c.name, c.line), c.expected) << c.name.toStdString();
    EXPECT_EQ(lookupBiologicalRefBands(LabelledBandMap(), QStringLiteral("hb"), QStringLiteral("Haemoglobin"),
                                       QString()),
              std::nullopt);
}

TEST(LabRefBands, ALineStartsAnotherTestOnlyWhenItsNameIsATestsOrItPrintsAValue)
{
    // The tests this report's catalogue knows, by printed name.
    const TestNameResolver resolve = [](const QString &label) -> std::optional<QString> {
        static const QHash<QString, QString> names { { "vitamin d", "vitd" },
                                                     { "vitamin d deficient", "vitd" },
                                                     { "ferritin", "ferritin" },
                                                     { "serum iron", "iron" },
                                                     { "iron", "iron" },
                                                     { "hba1c", "hba1c" },
                                                     { "total cholesterol", "tc" },
                                                     { "basophils", "baso_pct" },
                                                     { "eosinophils", "eos_pct" },
                                                     { "alt (enzymatic)", "alt" } };
        const auto it = names.constFind(label.toLower());
        return it == names.cend() ? std::nullopt : std::optional(*it);
    };
    const auto entries = [&](const QStringList &lines) {
        return extractBiologicalRefBandsByLabel(reportLines(lines), resolve).entries();
    };
    const Bands ferritin = { band("Iron deficiency", std::nullopt, 30), band("Normal", 30, 400),
                             band("Very high", 1000, std::nullopt) };
    const struct
    {
        QStringList lines;
        std::vector<LabelledBandMap::Entry> expected;
    } cases[] = {
        // "Iron deficiency" names no test: a band of ferritin's, whole; the
        // iron row after it starts its own block.
        { { "Ferritin 45 ng/mL 30 - 400", "Iron deficiency : < 30", "Normal : 30 - 400", "Very high : > 1000",
            "Serum Iron 80 ug/dL 60 - 170" },
          { { "ferritin", ferritin } } },
        // A band whose label names a test heads that test's block.
        { { "Free T4 1.2 ng/dL", "Vitamin D Deficient : < 20", "Insufficient : 20 - 29", "Sufficient : 30 - 100" },
          { { "vitamind",
              { band("Deficient", std::nullopt, 20), band("Insufficient", 20, 29), band("Sufficient", 30, 100) } } } },
        // A heading that names a test over its bands; a caption and a
        // "Reference Range:" line over the bands are neither test nor band.
        { { "Total Cholesterol", "Reference Range:", "Desirable: < 200", "High: >= 240" },
          { { "totalcholesterol", { band("Desirable", std::nullopt, 200), band("High", 240, std::nullopt) } } } },
        { { "HbA1c 6.1 % 4.0 - 5.6", "Reference Group HbA1c in %", "Non diabetic adults >=18 years <5.7",
            "Diagnosing Diabetes >= 6.5" },
          { { "hba1c",
              { band("Non diabetic adults >=18 years", std::nullopt, 5.7), band("Diagnosing Diabetes", 6.5, std::nullopt) } } } },
        // A population label over labelled bands goes before each of theirs
        // only where it ends in a colon and the band has none of its own.
        { { "TSH", "Pregnant :", "1st trimester 0.1 - 2.5", "Non-Pregnant :", "0.4 - 4.0" },
          { { "tsh", { band("Pregnant 1st trimester", 0.1, 2.5), band("Non-Pregnant", 0.4, 4.0) } } } },
        // An unknown name with its own value starts a block of its own.
        { { "Ferritin 45 ng/mL", "Normal : 30 - 400", "Lipoprotein (a) 25 mg/dL", "Desirable : < 30", "High : >= 50" },
          { { "lipoproteina", { band("Desirable", std::nullopt, 30), band("High", 50, std::nullopt) } } } },
        // A row whose result is a limit, with its own range after it, is
        // the next test's row (even the same test's, in another unit), not
        // bands of the row above: its unit may stand before the value, its
        // sign apart from the number.
        { { "Basophils 1.3 % (0.0 - 2.0)", "ALT (Enzymatic) U/L <49 7 to 55" }, {} },
        { { "Eosinophils 3.5 % 1.0 - 6.0", "Eosinophils < 3.8 % 1.0 - 6.0" }, {} },
        { { "Basophils 1.3 % (0.0 - 2.0)", "Basophils < 0.1 x10^9/L Up to 0.1" }, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries(c.lines), c.expected) << reportLines(c.lines).toStdString();
}

TEST(LabRefBands, ReadsARunOfBandsAsPrinted)
{
    const struct
    {
        QString text;
        Bands bands;
        QString rest;
    } cases[] = {
        { "Normal : <150 / Borderline High : 150 - 199 / High : 200 - 499 /",
          { band("Normal", std::nullopt, 150), band("Borderline High", 150, 199), band("High", 200, 499) },
          "/" },
        { "Male: 13.0-17.0 Female: 12.0-15.0", { band("Male", 13, 17), band("Female", 12, 15) }, "" },
        { "Men 13 - 17, Women 12 - 15", { band("Men", 13, 17), band("Women", 12, 15) }, "" },
        { "Desirable < 200 mg/dL / Borderline", { band("Desirable", std::nullopt, 200) }, "/ Borderline" },
        { "> OR = 5.4", { RefBand(std::nullopt, 5.4, std::nullopt) }, "" },
        { "Children (1-5 yrs): 11 - 14", { band("Children (1-5 yrs)", 11, 14) }, "" },
        { "Age 1-5 years : 10 - 20", { band("Age 1-5 years", 10, 20) }, "" },
        { "Borderline High : 130 -", {}, "Borderline High : 130 -" },
        { "Method : CLIA", {}, "Method : CLIA" },
    };
    for (const auto &c : cases) {
        QString rest;
        EXPECT_EQ(readBandRun(c.text, &rest), c.bands) << c.text.toStdString();
        EXPECT_EQ(rest, c.rest) << c.text.toStdString();
    }
}

TEST(LabRefBands, ATableThatPrintsTheRangeBeforeItsLabel)
{
    EXPECT_EQ(extractBiologicalRefBandsByLabel(reportLines({ "HbA1c 6.1 %", "< 5.7 Non-diabetic", "5.7 - 6.4 Prediabetes",
                                                             ">= 6.5 Diabetes" }))
                  .entries(),
              (std::vector<LabelledBandMap::Entry> {
                  { "hba1c",
                    { band("Non-diabetic", std::nullopt, 5.7), band("Prediabetes", 5.7, 6.4),
                      band("Diabetes", 6.5, std::nullopt) } } }));
}
