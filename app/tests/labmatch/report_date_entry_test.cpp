// The harness reads a report's date as the review screen does: both go
// through one reading of the same text and words.

#include "lab_catalog_fixture.h"

#include "extracted_report.h"
#include "features/import/pdf_text.h"
#include "lab_report_read.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

// A patient block set in two columns, labels at the left and values at the
// right, above one result row; the page text gives the labels, then the values.
PdfExtractResult twoColumnPatientBlock()
{
    QList<WordBox> boxes;
    double y = 60;
    for (const auto &[label, value] :
         QList<std::pair<QString, QString>> { { "Patient Name", ": Ann Example" },
                                              { "Collected On", ": 11-Feb-2025 07:20 AM" },
                                              { "Reported On", ": 12-Feb-2025 10:05 AM" } }) {
        boxes += printedRow({ label }, y);
        QList<WordBox> values = printedRow({ value }, y);
        for (WordBox &box : values)
            box.x += 260;
        boxes += values;
        y += 16;
    }
    boxes += printedRow({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, 140);
    const QString text = QStringLiteral("--- page 1 of 1 ---\nPatient Name\nCollected On\nReported On\n"
                                        ": Ann Example\n: 11-Feb-2025 07:20 AM\n: 12-Feb-2025 10:05 AM\n"
                                        "Haemoglobin 13.5 g/dL 13.0 - 17.0");
    return { PdfExtractStatus::ok, text, boxes, text };
}

} // namespace

TEST_F(LabCatalogFixture, ATwoColumnPatientBlockGivesItsDateThroughTheHarnessAsOnReview)
{
    const PdfExtractResult extracted = twoColumnPatientBlock();
    LabCatalogTables tables(catalog, cache);

    const ExtractedReport harness = readPdfReport(tables, QStringLiteral("r.pdf"), extracted, kNow);
    EXPECT_EQ(harness.collected, QDate(2025, 2, 11));
    ASSERT_EQ(harness.lines.size(), 1);
    EXPECT_EQ(harness.lines.first().code, QStringLiteral("hb"));

    // What the review screen reads: the text before clean-up and the words.
    const LabReportReading review = readLabReport(tables, *extracted.sourceText, extracted.wordBoxes, kNow);
    ASSERT_TRUE(review.dates.primary.has_value());
    EXPECT_EQ(review.dates.primary->date(), QDate(2025, 2, 11));
    EXPECT_EQ(review.dates.label, QStringLiteral("Collected"));
    EXPECT_EQ(review.lines, harness.lines);

    // The page text alone, labels apart from their values, gives no date.
    EXPECT_FALSE(parseLabReportDates(*extracted.sourceText, kNow).primary.has_value());
}
