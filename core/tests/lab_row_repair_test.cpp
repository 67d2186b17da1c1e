/*
 * Checks three passes that put lab rows back together after their parts have landed on separate
 * lines. The reflow joins split ranges and label fragments, the stitching pairs stacked names with
 * stacked values, and the attaching moves a stray value up to its name. Each pass takes a whole
 * text and returns a whole text, and the cases compare all of it, so lines that must stay apart
 * are checked as strictly as those that must be joined. A wrong join would give a test someone
 * else's number, which is why many cases expect no change.
 */
#include "lab_row_repair.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace {

// The lines before and after a pass; where both lists are equal, the pass must leave the pieces
// apart.
struct RepairCase
{
    QStringList in;
    QStringList out;
};

// Compares complete texts, so a line break lost or added by the pass fails the case as surely as a
// wrong word.
void expectRepairs(const std::function<QString(const QString &)> &pass,
                   const std::initializer_list<RepairCase> &cases)
{
    for (const RepairCase &c : cases)
        EXPECT_EQ(pass(reportLines(c.in)), reportLines(c.out)) << reportLines(c.in).toStdString();
}

} // namespace

TEST(LabRowRepair, ReflowJoinsRangesAndLabelFragments)
{
    // A complete row set before the range pieces. It gives the text a fourth line, and without it
    // nothing would be joined, as the check at the end of this test shows.
    const QString result = QStringLiteral("Haemoglobin 13.5 g/dL");
    // A lone hyphen or en dash between two numbers joins them, and the result has a plain hyphen
    // either way; the word "to" does not join. A label takes in at most six lines: "Alpha" to
    // "Zeta" become one, and "Eta" is left on its own line although the number follows it. A page
    // marker ends a label too, so "Serum" on the next page is not added to "Bilirubin, Total,".
    expectRepairs(
        reflowBrokenPdfLabText,
        {
            { { result, QStringLiteral("12"), QStringLiteral("-"), QStringLiteral("20") },
              { result, QStringLiteral("12 - 20") } },
            { { result, QStringLiteral("12"), QStringLiteral("–"), QStringLiteral("20.5") },
              { result, QStringLiteral("12 - 20.5") } },
            { { result, QStringLiteral("12"), QStringLiteral("to"), QStringLiteral("20") },
              { result, QStringLiteral("12"), QStringLiteral("to"), QStringLiteral("20") } },
            // Few one-token lines: only blank lines and outer blanks go.
            { { result, QString(), QStringLiteral("  Platelet Count 250  "), QStringLiteral("WBC 7000 /cumm"),
                QStringLiteral("RBC 4.5 mill") },
              { result, QStringLiteral("Platelet Count 250"), QStringLiteral("WBC 7000 /cumm"),
                QStringLiteral("RBC 4.5 mill") } },
            { { QStringLiteral("Bilirubin,"), QStringLiteral("Total,"), QStringLiteral("Serum"),
                QStringLiteral("0.8"), QStringLiteral("mg/dL"), QStringLiteral("0.2 - 1.2") },
              { QStringLiteral("Bilirubin, Total, Serum"), QStringLiteral("0.8"), QStringLiteral("mg/dL"),
                QStringLiteral("0.2 - 1.2") } },
            { { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                QStringLiteral("Delta"), QStringLiteral("Epsilon"), QStringLiteral("Zeta"),
                QStringLiteral("Eta"), QStringLiteral("12") },
              { QStringLiteral("Alpha Beta Gamma Delta Epsilon Zeta"), QStringLiteral("Eta"),
                QStringLiteral("12") } },
            { { QStringLiteral("Bilirubin,"), QStringLiteral("Total,"), QStringLiteral("--- page 2 of 3 ---"),
                QStringLiteral("Serum"), QStringLiteral("0.8") },
              { QStringLiteral("Bilirubin, Total,"), QStringLiteral("--- page 2 of 3 ---"),
                QStringLiteral("Serum"), QStringLiteral("0.8") } },
        });
    // Three lines with text are too few for the pass to act on. The text comes back with its blank
    // line and outer blanks, which would be gone had it been reflowed.
    const QString three = QStringLiteral("  12\n\n-\n20 ");
    EXPECT_EQ(reflowBrokenPdfLabText(three), three);
}

// Names stacked above their values are paired in order. The pairs are counted from the end, so
// when there is one name too many it is the topmost that goes without, as a heading above the
// names would.
TEST(LabRowRepair, StitchZipsNamesWithValues)
{
    // One row may be spread over several lines: name, value, unit and range are gathered into a
    // single line. On the way the flag "H*" and a lone "-" are left out, and a limit is written
    // without its blank, "< 40" becoming "<40".
    expectRepairs(stitchStackedLabRows,
                  {
                      { { QStringLiteral("Haemoglobin"), QStringLiteral("Total Leucocyte Count"),
                          QStringLiteral("13.5 g/dL"), QStringLiteral("7200 /cumm") },
                        { QStringLiteral("Haemoglobin 13.5 g/dL"),
                          QStringLiteral("Total Leucocyte Count 7200 /cumm") } },
                      { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("g/dL"),
                          QStringLiteral("13.0 - 17.0") },
                        { QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0") } },
                      { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5 H*"), QStringLiteral("g/dL"),
                          QStringLiteral("-"), QStringLiteral("13.0 - 17.0") },
                        { QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0") } },
                      { { QStringLiteral("Creatinine"), QStringLiteral("4.2 mg/dL 0.0-9.9") },
                        { QStringLiteral("Creatinine 4.2 mg/dL 0.0-9.9") } },
                      { { QStringLiteral("GGT"), QStringLiteral("35 U/L up to 40") },
                        { QStringLiteral("GGT 35 U/L up to 40") } },
                      { { QStringLiteral("GGT"), QStringLiteral("35 U/L < 40") },
                        { QStringLiteral("GGT 35 U/L <40") } },
                      // Units that do not fit the test keep the lines apart.
                      { { QStringLiteral("SGPT"), QStringLiteral("35 mg/dL") },
                        { QStringLiteral("SGPT"), QStringLiteral("35 mg/dL") } },
                      { { QStringLiteral("Bilirubin Total"), QStringLiteral("35 U/L") },
                        { QStringLiteral("Bilirubin Total"), QStringLiteral("35 U/L") } },
                      // Three names, two values: the first name stays alone.
                      { { QStringLiteral("Haemoglobin"), QStringLiteral("Total Leucocyte Count"),
                          QStringLiteral("Platelet Count"), QStringLiteral("13.5 g/dL"),
                          QStringLiteral("250000 /cumm") },
                        { QStringLiteral("Haemoglobin"), QStringLiteral("Total Leucocyte Count 13.5 g/dL"),
                          QStringLiteral("Platelet Count 250000 /cumm") } },
                  });
    // A text of nothing but blanks and a line break is returned as it came, not as an empty
    // string.
    EXPECT_EQ(stitchStackedLabRows(QStringLiteral(" \n ")), QStringLiteral(" \n "));
}

// The value moves up to the name and the lines it passes stay behind it in their order: "Albumin",
// "Method: BCG", "4.2 g/dL" becomes "Albumin 4.2 g/dL", "Method: BCG". With "35 U/L" nothing
// moves, since that unit does not fit albumin.
TEST(LabRowRepair, AttachOrphanValues)
{
    // Five lines between name and value are the most the pass reaches across. With these five the
    // value is attached; one more "--" in front of them leaves both where they are.
    const QStringList gap5(5, QStringLiteral("--"));
    // A name takes one value: "3.9 g/dL" stays alone once "4.2 g/dL" has been attached. A bare
    // "4.2" between "Total Protein" and "6.8 g/dL" also prevents the join, and so does a number of
    // seven digits, even with a fitting unit.
    expectRepairs(
        attachOrphanLabValueLines,
        {
            { { QStringLiteral("Albumin"), QStringLiteral("Method: BCG"), QStringLiteral("4.2 g/dL") },
              { QStringLiteral("Albumin 4.2 g/dL"), QStringLiteral("Method: BCG") } },
            { { QStringLiteral("Albumin"), QStringLiteral("Method: BCG"), QStringLiteral("35 U/L") },
              { QStringLiteral("Albumin"), QStringLiteral("Method: BCG"), QStringLiteral("35 U/L") } },
            { { QStringLiteral("Total Protein"), QStringLiteral("4.2"), QStringLiteral("6.8 g/dL") },
              { QStringLiteral("Total Protein"), QStringLiteral("4.2"), QStringLiteral("6.8 g/dL") } },
            { QStringList { QStringLiteral("Albumin") } + gap5 + QStringList { QStringLiteral("4.2 g/dL") },
              QStringList { QStringLiteral("Albumin 4.2 g/dL") } + gap5 },
            { QStringList { QStringLiteral("Albumin"), QStringLiteral("--") } + gap5
                  + QStringList { QStringLiteral("4.2 g/dL") },
              QStringList { QStringLiteral("Albumin"), QStringLiteral("--") } + gap5
                  + QStringList { QStringLiteral("4.2 g/dL") } },
            { { QStringLiteral("Albumin"), QStringLiteral("4.2 g/dL"), QStringLiteral("3.9 g/dL") },
              { QStringLiteral("Albumin 4.2 g/dL"), QStringLiteral("3.9 g/dL") } },
            { { QStringLiteral("Albumin"), QStringLiteral("2345678 g/dL") },
              { QStringLiteral("Albumin"), QStringLiteral("2345678 g/dL") } },
        });
    // There is no name above this value, so the text is returned untouched, with its outer blanks
    // and its final line break.
    EXPECT_EQ(attachOrphanLabValueLines(QStringLiteral(" 4.2 g/dL \n")), QStringLiteral(" 4.2 g/dL \n"));
}
