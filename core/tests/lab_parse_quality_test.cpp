/*
 * Checks the functions that tell explanatory prose, test names and section titles apart in a lab
 * report's lines, along with two string helpers that fold text for loose matching and take flags
 * off values. The three classifiers share one table-driven helper, which feeds each line to the
 * predicate and compares the answer. Each predicate is checked on its own, so a line that one
 * accepts and another refuses stands in both tables, as HAEMATOLOGY does.
 */
#include "lab_parse_quality.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct LineCase
{
    QString line;
    bool expected;
};

// The parameter names LineCase outright because a deduced element type would not accept the bare
// nested braces at the calls. A failed EXPECT_EQ reports this helper's line, not the table row, so
// the line's text is streamed to identify the case.
template<typename Test> void expectEach(const std::initializer_list<LineCase> &cases, Test test)
{
    for (const LineCase &c : cases)
        EXPECT_EQ(test(c.line), c.expected) << c.line.toStdString();
}

} // namespace

TEST(LabParseQuality, FoldsAndDetachesFlags)
{
    EXPECT_EQ(ocrLooseFold(QStringLiteral("Clinical  Significance:")),
              QStringLiteral("clinicalsignificance"));
    // Ü is dropped rather than turned into u, so "Ünit" folds to "nit"; the digit in A1c stays.
    EXPECT_EQ(ocrLooseFold(QStringLiteral("Hb-A1c (%) Ünit")), QStringLiteral("hba1cnit"));

    // The asterisk is what marks a letter as a flag: "14.2 H*" loses both, but a bare "14.2 H" is
    // left alone. The letter must also follow a number, so "HL*" stays whole. Lower case counts,
    // and one line may hold several flags.
    const struct
    {
        QString in;
        QString out;
    } flags[] = {
        { QStringLiteral("Hb 14.2 H*"), QStringLiteral("Hb 14.2") },
        { QStringLiteral("Hb 14.2H *"), QStringLiteral("Hb 14.2") },
        { QStringLiteral("Hb 14.2 H"), QStringLiteral("Hb 14.2 H") },
        { QStringLiteral("9.1 l* and 150L*"), QStringLiteral("9.1 and 150") },
        { QStringLiteral("HL*"), QStringLiteral("HL*") },
    };
    for (const auto &c : flags)
        EXPECT_EQ(detachHlFlags(c.in), c.out) << c.in.toStdString();
}

TEST(LabParseQuality, EducationalProse)
{
    // Near misses sit beside the matches. A list number with a colon is not enough, since "1.
    // Haemoglobin: 13.5 g/dL" is a result. The four long -metry words run to 62 characters but
    // have neither a full stop nor 8 words. A date alone does not make a row either: the "Your
    // sample was received" sentence has one and is still prose.
    expectEach(
        {
            { QString(), false },
            { QStringLiteral("  Interpretation : "), true },
            { QStringLiteral("High values may indicate"), true },
            { QStringLiteral("Enzymes leak out when cells die"), true }, // folded fragment
            { QStringLiteral("1. Elevated levels: seen in liver disease"), true },
            { QStringLiteral("1. Haemoglobin: 13.5 g/dL"), false },
            { QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0"), false },
            // From 55 characters on: a sentence or 8 words, unless a unit or a range is present.
            { QStringLiteral("Bilirubin is a breakdown product of red cells cleared in bile."), true },
            { QStringLiteral("this test is run on every sample that reaches the lab daily"), true },
            { QStringLiteral("Glucose fasting is measured on the analyser in mg/dL units."), false },
            { QStringLiteral("The interval for adults is 70 - 110 and lower for children."), false },
            { QStringLiteral("Haemoglobinometry Erythrocytometry Leucocytometry Thrombocytes"), false },
            // A previous result and its date: a table's row, however long.
            { QStringLiteral("T3 (Triiodothyronine) (ECLIA, 2019) 1.20 L 3.16 07/04/2024"), false },
            { QStringLiteral("LDL Cholesterol (Calculated) (ECLIA, 2019) 73 100 05/06/2024"), false },
            { QStringLiteral("Your sample was received in the laboratory on 05/06/2024 at noon."), true },
        },
        isEducationalProse);
}

TEST(LabParseQuality, AnalyteLabelLine)
{
    // Short codes such as B12 and T3 pass although A123 does not. The 71-letter string and the
    // ten-word line are refused for length; the rest are values, units, ranges, population or band
    // labels, a method line and a section title.
    expectEach(
        {
            { QStringLiteral("Haemoglobin"), true },
            { QStringLiteral("Total Leucocyte Count"), true },
            { QStringLiteral("B12"), true },
            { QStringLiteral("T3"), true },
            { QStringLiteral("A123"), false },
            { QString(71, QLatin1Char('a')), false },
            { QStringLiteral("one two three four five six seven eight nine ten"), false },
            { QStringLiteral("13.5"), false },
            { QStringLiteral("13.5 H"), false },
            { QStringLiteral("13.5 g/dL"), false },
            { QStringLiteral("13.0 - 17.0"), false },
            { QStringLiteral("up to 40"), false },
            { QStringLiteral("mg/dL"), false },
            { QStringLiteral("%"), false },
            { QStringLiteral("Adult Male"), false },
            { QStringLiteral("Desirable:"), false },
            { QStringLiteral("Non-Pregnant Women"), false },
            { QStringLiteral("Male patients only"), false },
            { QStringLiteral("Method: Enzymatic"), false },
            { QStringLiteral("HAEMATOLOGY"), false },
        },
        looksLikeAnalyteLabelLine);
}

TEST(LabParseQuality, SectionOrPanelTitle)
{
    // Capitals alone do not make a title, as HAEMOGLOBIN shows, and "Panel" needs a name before
    // it. A value after the title turns it down. "GLUCOSE - FASTING" has the same shape as
    // "THYROID - TOTAL" but names a test, so it must not be taken for a heading.
    expectEach(
        {
            { QString(), false },
            { QStringLiteral("HAEMATOLOGY"), true },
            { QStringLiteral("Test Description"), true },
            { QStringLiteral("Results"), true },
            { QStringLiteral("View details"), true },
            { QStringLiteral("Complete Blood Count (CBC)"), true },
            { QStringLiteral("Liver Function Test"), true },
            { QStringLiteral("Lipid Profile"), true },
            { QStringLiteral("Panel"), false },
            { QStringLiteral("Lipid Profile 190 mg/dL"), false },
            { QStringLiteral("THYROID - TOTAL"), true },
            { QStringLiteral("GLUCOSE - FASTING"), false },
            { QStringLiteral("THYROID - TOTAL 2"), false },
            { QStringLiteral("HAEMOGLOBIN"), false },
            { QStringLiteral("Thyroid - Total"), false },
        },
        isLabSectionOrPanelTitle);
}
