/*
 * Checks how a lab report given as word boxes becomes parsed lines, and when the plain text passed
 * beside the boxes is read in their place. Each test builds printed rows, runs them through the
 * fixture's boxes() and compares the result as BoxLine values, so order, page and status must all
 * match. In the expected results, a line scored from the layout carries a status, and a line read
 * from text carries none.
 */
#include "lab_catalog_fixture.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using LabBoxEntryTest = LabCatalogFixture;

// Flattens the rows in the order given. The nesting is lost, so row and page can only be told from
// the boxes themselves.
QList<WordBox> rows(std::initializer_list<QList<WordBox>> printed)
{
    QList<WordBox> all;
    for (const QList<WordBox> &row : printed)
        all += row;
    return all;
}

// A word-box line as a test compares it.
struct BoxLine
{
    LineView line;
    std::optional<QString> status;

    friend bool operator==(const BoxLine &, const BoxLine &) = default;
};

void PrintTo(const BoxLine &line, std::ostream *os)
{
    // An absent status prints as "-" in failure messages only; the comparison still tells it from
    // a real "-".
    PrintTo(line.line, os);
    *os << " " << line.status.value_or(QStringLiteral("-")).toStdString();
}

QList<BoxLine> boxLinesOf(const QList<ParsedLabLine> &lines)
{
    QList<BoxLine> views;
    for (const ParsedLabLine &line : lines)
        views.append({ viewOf(line), line.status });
    return views;
}

const QString kAccept = QStringLiteral("autoAccept");

} // namespace

TEST_F(LabBoxEntryTest, FourNonBlankBoxesGoThroughTheLayoutFewerToTheText)
{
    const QString text = QStringLiteral("Serum Creatinine 0.9 mg/dL");
    WordBox blank;
    blank.text = QStringLiteral("  ");
    const QList<WordBox> three = printedRow({ "Haemoglobin", "13.5", "g/dL" }, 100);
    const QList<WordBox> four = printedRow({ "Haemoglobin", "13.5", "g/dL", "13.0-17.0" }, 100);

    // Five boxes but only three with words, so the text wins: creatinine comes back, not
    // haemoglobin.
    EXPECT_EQ(boxLinesOf(boxes(three + QList<WordBox> { blank, blank }, text)),
              (QList<BoxLine> { { { "creat", "0.9", "mg/dL" }, std::nullopt } }));
    const QList<ParsedLabLine> fromBoxes = boxes(four, text);
    EXPECT_EQ(boxLinesOf(fromBoxes), (QList<BoxLine> { { { "hb", "13.5", "g/dL", 13.0, 17.0 }, kAccept } }));
    EXPECT_GE(fromBoxes.first().score.value_or(0), 70);
    // Blank boxes count as none, and blank text yields no lines either.
    EXPECT_TRUE(boxes({ blank, blank, blank, blank }, QStringLiteral("  ")).isEmpty());
}

TEST_F(LabBoxEntryTest, ScoredRowsFirstThenTextLinesForPagesAndCodesTheRowsMissed)
{
    // A row that ends in a full stop is left to the text around it, which
    // reads it. TSH below its possible values is read by neither.
    useCatalog(kLabCatalog
               + QStringList { "UPDATE physical_limit SET low = 5 WHERE parameter_code = 'tsh'" });
    const QList<WordBox> report = rows({
        printedRow({ "Test", "Result", "Unit", "Reference" }, 80),
        printedRow({ "Hemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, 100),
        printedRow({ "TSH", "2.5", "uIU/mL", "0.4 - 4.0" }, 120),
        printedRow({ "Vitamin D", "32", "ng/mL." }, 140),
        printedRow({ "Test", "Result", "Unit", "Reference" }, 80, 2),
        printedRow({ "Serum Creatinine", "<0.5", "mg/dL", "0.6 - 1.3" }, 100, 2),
        printedRow({ "Glucose Fasting", "\u2265 60", "mg/dL", "70 - 100" }, 120, 2),
    });
    const QList<ParsedLabLine> found = boxes(report, QStringLiteral("ignored while the boxes are enough"));
    // Vitamin D is on page 1 yet comes last, after the scored rows of page 2. TSH at 2.5 is under
    // the limit of 5 set above, so it is absent.
    EXPECT_EQ(boxLinesOf(found),
              (QList<BoxLine> {
                  { { "hb", "13.5", "g/dL", 13.0, 17.0, 1 }, kAccept },
                  { { "creat", "<0.5", "mg/dL", 0.6, 1.3, 2 }, kAccept },
                  { { "glu_f", ">=60", "mg/dL", 70.0, 100.0, 2 }, kAccept },
                  { { "vitd", "32", "ng/mL", std::nullopt, std::nullopt, 1 }, std::nullopt },
              }));
    // The catalogue's name, whatever the report printed.
    EXPECT_EQ(found.first().name, QStringLiteral("Haemoglobin"));
    // The source line keeps the printed spelling, with the box texts joined by single spaces.
    EXPECT_EQ(found.first().sourceLine, QStringLiteral("Hemoglobin 13.5 g/dL 13.0 - 17.0"));
    EXPECT_EQ(found.last().score, std::nullopt);
}

TEST_F(LabBoxEntryTest, WithoutAnyScoredLineTheLayoutTextAloneIsRead)
{
    // Seven non-blank boxes are enough for the layout, so the creatinine text passed below goes
    // unused even though no row is scored.
    const QList<WordBox> report = rows({
        printedRow({ "Patient", "Name:", "A", "B" }, 60),
        printedRow({ "Vitamin D", "32", "ng/mL." }, 100, 2),
    });
    EXPECT_EQ(boxLinesOf(boxes(report, QStringLiteral("Serum Creatinine 0.9 mg/dL"))),
              (QList<BoxLine> { { { "vitd", "32", "ng/mL", std::nullopt, std::nullopt, 2 }, std::nullopt } }));
}
