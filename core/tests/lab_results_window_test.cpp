/*
 * Checks the text passes that narrow a lab report to its result lines: cutting to the results
 * table, dropping footer lines, dropping interpretation blocks and preparing text for reading
 * reference bands, together with the test that tells a result row from prose. The first three run
 * through expectPass, which turns a list of input lines into one text, runs the pass and compares
 * the outcome with the text of the expected lines, so blank lines and outer blanks count too. The
 * row test and the band test call their functions directly.
 */
#include "lab_results_window.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace {

// Input and expected lines of one run; two equal lists state that the pass must hand the text back
// unchanged.
struct PassCase
{
    QStringList in;
    QStringList out;
};

// Takes the pass as a std::function so that one helper serves different functions from QString to
// QString. EXPECT_EQ goes on after a mismatch and the input text is the message, so one run names
// each failing case.
void expectPass(const std::function<QString(const QString &)> &pass,
                const std::initializer_list<PassCase> &cases)
{
    for (const PassCase &c : cases)
        EXPECT_EQ(pass(reportLines(c.in)), reportLines(c.out)) << reportLines(c.in).toStdString();
}

} // namespace

// A window opens after a column-title line or, without one, at the first result. In the second
// case the name "Haemoglobin" with "13.5 g/dL" on the next line is enough to open it. If the
// window turns out empty, the whole text is returned, so a later reader still has something to
// work on.
TEST(LabResultsWindow, CutsTextToTheResultsTable)
{
    // Patient details alone, with neither titles nor a result: nothing can open a window, and even
    // the blank line has to survive.
    const QStringList noStart
        = { QStringLiteral("Patient Name: A"), QStringLiteral("Sample ID: 1"), QString(),
            QStringLiteral("Referred by: self"), QStringLiteral("Registered: today") };
    const QStringList pageFirst = { QStringLiteral("Page 1 of 2"), QStringLiteral("Haemoglobin"),
                                    QStringLiteral("13.5 g/dL"), QStringLiteral("Platelets 250") };
    // In the first case seven lines shrink to one: the title line opens the window, the section
    // heading "HAEMATOLOGY" is dropped although it lies inside, and "Interpretation:" closes it
    // before the prose. The last case shows that a text handed back unchanged is not trimmed
    // either: " a " keeps its blanks.
    expectPass(
        extractLabResultsTableWindow,
        {
            { { QStringLiteral("Patient Name: A"), QStringLiteral("Age/Sex: 45/M"),
                QStringLiteral("Test Description Result Unit Biological Reference Interval"),
                QStringLiteral("HAEMATOLOGY"), QStringLiteral("Haemoglobin 13.5 g/dL 13.0-17.0"),
                QStringLiteral("Interpretation:"), QStringLiteral("Low values may indicate anaemia") },
              { QStringLiteral("Haemoglobin 13.5 g/dL 13.0-17.0") } },
            { { QStringLiteral("Patient Name: A"), QStringLiteral("Sample ID: 123"),
                QStringLiteral("Haemoglobin"), QStringLiteral("13.5 g/dL"), QStringLiteral("End of Report") },
              { QStringLiteral("Haemoglobin"), QStringLiteral("13.5 g/dL") } },
            // Each column-title line opens a window: results between two are kept.
            { { QStringLiteral("Results"), QStringLiteral("Haemoglobin 13.5 g/dL"),
                QStringLiteral("Test Report Status Final Results"), QStringLiteral("Glucose 95 mg/dL"),
                QStringLiteral("Urea 28 mg/dL") },
              { QStringLiteral("Haemoglobin 13.5 g/dL"), QStringLiteral("Glucose 95 mg/dL"),
                QStringLiteral("Urea 28 mg/dL") } },
            // The next page's marker, letterhead and patient block before its
            // repeated titles go; a band line there stays.
            { { QStringLiteral("Test Result Unit Biological Reference Interval"),
                QStringLiteral("Total Cholesterol 203 mg/dL"), QStringLiteral("High: >= 240"),
                QStringLiteral("--- page 2 of 2 ---"), QStringLiteral("Diagnostic Report"),
                QStringLiteral("Patient Name: A"), QStringLiteral("Age/Sex: 45/M"),
                QStringLiteral("Test Result Unit Biological Reference Interval"),
                QStringLiteral("BIOCHEMISTRY"), QStringLiteral("Urea 28 mg/dL") },
              { QStringLiteral("Total Cholesterol 203 mg/dL"), QStringLiteral("High: >= 240"),
                QStringLiteral("Urea 28 mg/dL") } },
            // A first row whose result is in words with its index starts the table.
            { { QStringLiteral("Ref. By: Dr. R. Kumar MBBS, MD"),
                QStringLiteral("Test Description   Result   Unit   Reference Range"),
                QStringLiteral("HIV I & II Antibody   Reactive (3.10)   < 1.00 Non Reactive"),
                QStringLiteral("Urea (Photometry)   47   High   mg/dl   15 - 45") },
              { QStringLiteral("HIV I & II Antibody   Reactive (3.10)   < 1.00 Non Reactive"),
                QStringLiteral("Urea (Photometry)   47   High   mg/dl   15 - 45") } },
            // Titles with nothing after them leave the text as it was.
            { { QStringLiteral("Patient Name: A"), QStringLiteral("Age/Sex: 45/M"),
                QStringLiteral("Glucose 95 mg/dL"), QStringLiteral("Results"),
                QStringLiteral("End of Report") },
              { QStringLiteral("Patient Name: A"), QStringLiteral("Age/Sex: 45/M"),
                QStringLiteral("Glucose 95 mg/dL"), QStringLiteral("Results"),
                QStringLiteral("End of Report") } },
            // An end on the first line leaves an empty window: the text comes back.
            { pageFirst, pageFirst },
            { noStart, noStart },
            { { QStringLiteral(" a "), QString(), QStringLiteral("End of Report") },
              { QStringLiteral(" a "), QString(), QStringLiteral("End of Report") } },
        });
}

// With a result in the text, page markers, the phone number, the address, the accreditation, the
// mail address and the doctor with a degree go. "Dr. B Rao" has no degree and stays, and so does
// the address line that also holds "Glucose 95 mg/dL", as dropping it would lose a result.
TEST(LabResultsWindow, FooterLinesGoOnlyWhenResultsExist)
{
    // A row as short as "TSH 2" counts as a result, so the page line after it goes. The third case
    // has no result: its footer lines stay, but they are trimmed and the blank line between them
    // is removed.
    expectPass(
        stripOcrFooterNoise,
        {
            { { QStringLiteral("Glucose Fasting 95 mg/dL 70-100"), QStringLiteral("Page 1 of 2"),
                QStringLiteral("--- page 1 of 2 ---"), QStringLiteral("Tel: 0581-234567"),
                QStringLiteral("Civil Lines 243001"), QStringLiteral("NABL accredited laboratory"),
                QStringLiteral("reports@lab.example.in"), QStringLiteral("Dr. A Sharma MD"),
                QStringLiteral("Dr. B Rao"), QStringLiteral("Civil Lines 243001 Glucose 95 mg/dL") },
              { QStringLiteral("Glucose Fasting 95 mg/dL 70-100"), QStringLiteral("Dr. B Rao"),
                QStringLiteral("Civil Lines 243001 Glucose 95 mg/dL") } },
            { { QStringLiteral("TSH 2"), QStringLiteral("Page 1 of 2") }, { QStringLiteral("TSH 2") } },
            { { QStringLiteral("  Page 1 of 2 "), QString(), QStringLiteral("Civil Lines 243001") },
              { QStringLiteral("Page 1 of 2"), QStringLiteral("Civil Lines 243001") } },
        });
}

// A heading such as "Interpretation:" or "Notes" opens a block, and so does a longer sentence of
// prose after a result. The block runs on over blank lines and short text until a result row or a
// page marker, and both of these are kept.
TEST(LabResultsWindow, InterpretationBlocks)
{
    // The last case uses the same words on both sides of a page marker: "more text" goes while the
    // block is open and stays after the marker has closed it. Without that stop, a note at the
    // foot of one page would eat into the next.
    expectPass(
        stripInterpretationBlocks,
        {
            { { QStringLiteral("Interpretation:"),
                QStringLiteral("High values may indicate liver damage and should be correlated"), QString(),
                QStringLiteral("Values in children differ"), QStringLiteral("Creatinine 0.9 mg/dL") },
              { QStringLiteral("Creatinine 0.9 mg/dL") } },
            { { QStringLiteral("Glucose 95 mg/dL"),
                QStringLiteral("Raised levels may indicate diabetes mellitus in most adults."),
                QStringLiteral("See your doctor"), QStringLiteral("Urea 28 mg/dL") },
              { QStringLiteral("Glucose 95 mg/dL"), QStringLiteral("Urea 28 mg/dL") } },
            // Short prose outside a block stays; method lines go; lines keep their blanks.
            { { QStringLiteral("Low values may indicate anaemia"), QStringLiteral("Method: Enzymatic"),
                QString(), QStringLiteral("  Urea 28 mg/dL  ") },
              { QStringLiteral("Low values may indicate anaemia"), QString(),
                QStringLiteral("  Urea 28 mg/dL  ") } },
            { { QStringLiteral("Notes"), QStringLiteral("more text"), QStringLiteral("--- page 2 of 2 ---"),
                QStringLiteral("more text") },
              { QStringLiteral("--- page 2 of 2 ---"), QStringLiteral("more text") } },
        });
}

// A number in the line is not enough to make it a result row: "1 of 3 cases" and "after 8 hours"
// stand in sentences and must be refused.
TEST(LabResultsWindow, ResultRowTest)
{
    // The fifth line is the first one with a blank and 96 letters added, 122 characters in place
    // of 25. Name, value and unit are the same, so the added tail alone turns the answer to false.
    const struct
    {
        QString line;
        bool row;
    } cases[] = {
        { QStringLiteral("Bilirubin Total 0.8 mg/dL"), true },
        { QStringLiteral("HbA1c 5.6 %"), true },
        { QStringLiteral("Platelets 250"), true },
        { QStringLiteral("Bilirubin is a breakdown product of haemoglobin seen in 1 of 3 cases"), false },
        { QStringLiteral("Bilirubin Total 0.8 mg/dL ") + QString(96, QLatin1Char('x')), false },
        { QStringLiteral("1. Glucose test is done after 8 hours"), false },
        { QStringLiteral("Glucose may indicate 95"), false },
        { QStringLiteral("Remarks"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(looksLikeResultRow(c.line), c.row) << c.line.toStdString();
}

TEST(LabResultsWindow, BandTextPreparation)
{
    // The text mixes \r\n with a lone \r between "Haemoglobin" and "13.5". Each must become a
    // single \n, or blank lines would appear or two lines would run together. Of the four lines
    // with numbers or a dash, "13.5" keeps its own and just "12", "-" and "20" become "12 - 20",
    // so the result does not slip into the range.
    const QString text
        = QStringLiteral("Patient Name: A\r\nHaemoglobin\r13.5\r\n12\r\n-\r\n20\r\nEnd of Report");
    // Line breaks unified and a broken range joined; nothing outside the
    // results window is cut, as bands are often printed there.
    EXPECT_EQ(prepTextForBiologicalBandExtract(text),
              QStringLiteral("Patient Name: A\nHaemoglobin\n13.5\n12 - 20\nEnd of Report"));
}
