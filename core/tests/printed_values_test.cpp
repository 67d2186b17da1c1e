// Numbers as a report prints them: its decimal mark told by its own evidence,
// and every number whose reading is certain written plainly.

#include "count_units.h"
#include "lab_ref_bands.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

#include "report_text_cases.h"

using namespace corvane;

TEST(DecimalMark, IsToldByTheNumbersThatCanBeReadOneWayOnly)
{
    const struct
    {
        const char *text;
        DecimalMark mark;
    } cases[] = {
        { "Calcium 2,45 mmol/L 2,20 - 2,60", DecimalMark::comma },
        { "Phosphate 0,781 mmol/L", DecimalMark::comma },
        { "Haemoglobin 13.5 g/dL\nWBC 6,820 /cumm", DecimalMark::point },
        { "Platelets 2,50,000 /cumm", DecimalMark::point },
        { "Platelets 1,234,567 /mL", DecimalMark::point },
        // A date with points is no decimal.
        { "Collected 12.03.2024\nCalcium 2,45 mmol/L", DecimalMark::comma },
        // Both marks, or neither, tell nothing.
        { "Calcium 2,45 mmol/L\nHaemoglobin 13.5 g/dL", DecimalMark::unknown },
        { "Ferritin 1,015 ng/mL", DecimalMark::unknown },
        { "Sodium 139 mmol/L", DecimalMark::unknown },
        // Points that can only group digits say the decimals take a comma;
        // a point and three digits tells nothing.
        { "RBC 4.520.000 /mm3", DecimalMark::comma },
        { "Platelets 385.000 /mm3 150.000 - 450.000", DecimalMark::unknown },
        { "TSH 2.450 uIU/mL\nHaemoglobin 13.5 g/dL", DecimalMark::point },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decimalMarkOf(QString::fromUtf8(c.text)), c.mark) << c.text;
}

TEST(PlainPrintedNumbers, WritesWhatIsCertainAndLeavesTheRest)
{
    const QString thin = QStringLiteral("\u2009");
    const QString narrow = QStringLiteral("\u202f");
    const QString noBreak = QStringLiteral("\u00a0");
    const struct
    {
        QString text;
        DecimalMark mark;
        QString plain;
    } cases[] = {
        // Decimal commas.
        { "Calcium 2,45 mmol/L 2,20 - 2,60", DecimalMark::comma, "Calcium 2.45 mmol/L 2.20 - 2.60" },
        { "Creatinine 1,015 mg/dL", DecimalMark::comma, "Creatinine 1.015 mg/dL" },
        { "Urea 3,5 mmol/L", DecimalMark::unknown, "Urea 3.5 mmol/L" },
        { "Phosphate 0,781 mmol/L", DecimalMark::unknown, "Phosphate 0.781 mmol/L" },
        // Thousands.
        { "WBC 6,820 /cumm 4,000 - 11,000", DecimalMark::point, "WBC 6820 /cumm 4000 - 11000" },
        { "Platelets 2,50,000", DecimalMark::unknown, "Platelets 250000" },
        { "Platelets 2,50,000", DecimalMark::comma, "Platelets 250000" },
        { "Count 1,234.5", DecimalMark::unknown, "Count 1234.5" },
        // A comma of three digits the report's mark does not tell, unless the
        // line's other numbers do.
        { "Ferritin 1,015 ng/mL", DecimalMark::unknown, "Ferritin 1,015 ng/mL" },
        { "Ferritin 1,015 ng/mL 10,5 - 291,0", DecimalMark::unknown, "Ferritin 1.015 ng/mL 10.5 - 291.0" },
        { "Ferritin 1,015 ng/mL 10.5 - 291.0", DecimalMark::unknown, "Ferritin 1015 ng/mL 10.5 - 291.0" },
        // A range that runs backwards read as decimals groups its digits,
        // whatever the report's mark.
        { "TLC 10,945 4018 03/10/2024 4000 to 11,000", DecimalMark::unknown, "TLC 10945 4018 03/10/2024 4000 to 11000" },
        { "Total WBC Count 11,551 High (4000 - 11,000)", DecimalMark::comma, "Total WBC Count 11551 High (4000 - 11000)" },
        { "Leucocitos 12.300 4000 - 11.000", DecimalMark::point, "Leucocitos 12300 4000 - 11000" },
        { "Ferritin 1,015 ng/mL 1,000 - 2,000", DecimalMark::unknown, "Ferritin 1,015 ng/mL 1,000 - 2,000" },
        // A point and three digits: a count's groups, else as the mark or
        // the line's other numbers tell, else as printed.
        { "Platelets 385.000 /mm3 150.000 - 450.000", DecimalMark::unknown, "Platelets 385000 /mm3 150000 - 450000" },
        { "WBC 12.300 cells/cumm", DecimalMark::point, "WBC 12300 cells/cumm" },
        { "Leucocitos 6.400", DecimalMark::comma, "Leucocitos 6400" },
        { "RBC 4.520.000 /mm3", DecimalMark::point, "RBC 4520000 /mm3" },
        { "TSH 2.450 uIU/mL", DecimalMark::point, "TSH 2.450 uIU/mL" },
        { "TSH 2.450 uIU/mL 0.350 - 4.940", DecimalMark::unknown, "TSH 2.450 uIU/mL 0.350 - 4.940" },
        { "Ferritin 1.200 ng/mL", DecimalMark::unknown, "Ferritin 1.200 ng/mL" },
        { "Platelets 2.85 lakhs/cumm", DecimalMark::unknown, "Platelets 2.85 lakhs/cumm" },
        // Digit groups apart by thin or no-break spaces.
        { "Platelet Count 2" + narrow + "08" + narrow + "685 /cumm", DecimalMark::unknown,
          "Platelet Count 208685 /cumm" },
        { "TLC 9" + thin + "777 /cumm", DecimalMark::unknown, "TLC 9777 /cumm" },
        { "TLC 9" + noBreak + "777 /cumm", DecimalMark::unknown, "TLC 9777 /cumm" },
        // Apart by blanks: only where the line's range is grouped alike.
        { "Platelet Count 2 08 685 /cumm 1 50 000 - 4 10 000", DecimalMark::unknown,
          "Platelet Count 208685 /cumm 150000 - 410000" },
        { "TLC 9 777 /cumm 4 000 - 10 000", DecimalMark::unknown, "TLC 9777 /cumm 4000 - 10000" },
        { "TLC 9 777 /cumm", DecimalMark::unknown, "TLC 9 777 /cumm" },
        { "Total Cholesterol 182 200 - 239", DecimalMark::unknown, "Total Cholesterol 182 200 - 239" },
        // Numbers that are no result stay as printed.
        { "Collected 12.03.2024 10:15", DecimalMark::comma, "Collected 12.03.2024 10:15" },
        { "Age: 45, Sex: M", DecimalMark::comma, "Age: 45, Sex: M" },
        { "Hb 13,5, WBC 7,2", DecimalMark::comma, "Hb 13.5, WBC 7.2" },
        // A value glued to the name's closing bracket stands apart.
        { "Mean Corpuscular Hb Concentration (MCHC)33.3 g/dL", DecimalMark::unknown,
          "Mean Corpuscular Hb Concentration (MCHC) 33.3 g/dL" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(plainPrintedNumbers(c.text, c.mark), c.plain) << c.text.toStdString();
        // Reading it again, by the mark it now shows, changes nothing.
        EXPECT_EQ(plainPrintedNumbers(c.plain, decimalMarkOf(c.plain)), c.plain) << c.text.toStdString();
    }
}

TEST(UndecidedNumber, IsOneNeitherTheReportNorItsLineReads)
{
    const struct
    {
        const char *line;
        DecimalMark mark;
        bool undecided;
    } cases[] = {
        { "Ferritin 1,015 ng/mL", DecimalMark::unknown, true },
        { "Ferritin 1.200 ng/mL", DecimalMark::unknown, true },
        // Read as the report's decimal point.
        { "Ferritin 1.200 ng/mL", DecimalMark::point, false },
        // A count's groups, or the line's other decimals.
        { "Platelets 385.000 /mm3", DecimalMark::unknown, false },
        { "TSH 2.450 uIU/mL 0.350 - 4.940", DecimalMark::unknown, false },
        { "Sodium 139 mmol/L", DecimalMark::unknown, false },
        { "TLC 10,945 4018 03/10/2024 4000 to 11,000", DecimalMark::comma, false },
        { "Ferritin 1,015 ng/mL 1,000 - 2,000", DecimalMark::unknown, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(hasUndecidedNumber(QString::fromUtf8(c.line), c.mark), c.undecided) << c.line;
}

TEST(UnreadNumber, IsTheNumberAValueWasCutFrom)
{
    const struct
    {
        const char *line;
        const char *value;
        bool cut;
    } cases[] = {
        { "Ferritin 1,015 ng/mL", "1", true },
        { "Calcium 2,45 mmol/L", "2", true },
        { "TLC 9 777 /cumm", "9", true },
        { "Platelet Count 2 08 685 /cumm", "2", true },
        { "Haemoglobin 13.5 g/dL", "13.5", false },
        { "Total Cholesterol 182 200 - 239", "182", false },
        { "Age: 45, Sex: M", "45", false },
        { "HDL Cholesterol > 50 61 mg/dL", "61", false },
        { "Triglycerides < 150 210 mg/dL", "210", false },
        // A lab's code before the value: no number starts with a nought.
        { "Alkaline Phosphatase 09 156 U/L 40 - 129", "156", false },
        { "cNa+ 05 141 mmol/L", "141", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPartOfPrintedNumber(QString::fromUtf8(c.line), QString::fromUtf8(c.value)), c.cut) << c.line;
}

TEST(CountPerMicrolitre, IsTheScaleACountIsPrintedIn)
{
    const struct
    {
        const char *unit;
        std::optional<double> cells;
    } cases[] = {
        { "/cumm", 1 },          { "cells/cumm", 1 },       { "/\u00b5L", 1 },        { "cumm", 1 },
        { "10^3/\u00b5L", 1e3 }, { "x10\u00b3/\u03bcL", 1e3 }, { "thou/cumm", 1e3 },   { "K/uL", 1e3 },
        { "10^9/L", 1e3 },       { "lakhs/cumm", 1e5 },     { "lac/cumm", 1e5 },      { "10^6/\u00b5L", 1e6 },
        { "mill/cumm", 1e6 },    { "10^12/L", 1e6 },        { "U/L", std::nullopt },  { "mg/L", std::nullopt },
        { "/hpf", std::nullopt }, { "uL", std::nullopt },   { "mill/L", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(countPerMicrolitre(QString::fromUtf8(c.unit)), c.cells) << c.unit;
}

TEST(BandBlocks, ARowWithAResultInWordsOwnsNoBands)
{
    // Sediment rows print a result in words, a unit and their own range: the
    // range is no band, and the next row's words are no band label.
    const TestNameResolver resolve = [](const QString &label) -> std::optional<QString> {
        if (label.startsWith(QLatin1String("Epithelial Cells")))
            return QStringLiteral("u_epithelial");
        if (label == QLatin1String("RBC"))
            return QStringLiteral("u_rbc");
        if (label.startsWith(QLatin1String("Triglycerides")))
            return QStringLiteral("tg");
        return std::nullopt;
    };
    EXPECT_TRUE(extractBiologicalRefBandsByLabel(
                    QStringLiteral("Epithelial Cells Occasional /hpf 0 - 5\nRBC Nil /hpf 0 - 2"), resolve)
                    .isEmpty());
    // A band list below a row still is the row's.
    const LabelledBandMap bands = extractBiologicalRefBandsByLabel(
        QStringLiteral("Triglycerides 140 mg/dL\nNormal: < 150\nBorderline High: 150 - 199"), resolve);
    ASSERT_EQ(bands.entries().size(), 1U);
    EXPECT_EQ(bands.entries().front().second.size(), 2);
}
