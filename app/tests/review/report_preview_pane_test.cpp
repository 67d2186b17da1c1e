/*
 * Checks the pane that shows a read report either as full text or as one card per matched row. The
 * static helpers for page count, range text and footer are tested on tables of cases, and the pane
 * itself is shown, given previews through setPreview and read back through its labels, chips and
 * cards. Two wrapping tests lay the same text out a second time with lineStarts and wrapsInside,
 * to prove that their inputs would break in the wrong place if nothing prevented it.
 */
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "features/import/report_preview_pane.h"
#include "support/qt_printers.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/elided_label.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;

namespace {

// Where a text laid out at a width wraps: the index at which each further line starts.
QList<int> lineStarts(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    // A line takes its share of the text when its width is set, so the width has to be set before
    // the next line is created. The loop ends when no text is left and createLine returns an
    // invalid line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The first line starts at 0 and is skipped, so a text on n lines gives n - 1 entries.
        if (line.textStart() > 0)
            starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

// Tells whether a line starts strictly inside the piece. With from 10 and length 4 the starts 11
// to 13 count, while 10 means the piece moved down whole and 14 means the break comes after it.
bool wrapsInside(const QList<int> &starts, qsizetype from, qsizetype length)
{
    return std::any_of(starts.begin(), starts.end(),
                       [&](int start) { return start > from && start < from + length; });
}

} // namespace

TEST(ReportPreviewPane, CountsPagesByTheirHighestMarker)
{
    // The highest page number counts, not the number of markers, so markers 4 and 2 give 4 pages.
    // Text without a marker is one page and blank text is none. A page number too long for an
    // integer gives 0 and does not fall back to one page.
    const struct
    {
        QString text;
        int pages;
    } cases[] = {
        { "", 0 },
        { "  \n ", 0 },
        { "Haemoglobin 13.5 g/dL", 1 },
        { "--- page 1 of 3 ---\na\n--- page 2 of 3 ---\nb\n--- page 3 of 3 ---\nc", 3 },
        { "--- page 4 of 4 ---\na\n--- page 2 of 4 ---\nb", 4 },
        { "note: --- page 7 is not a marker", 1 },
        { "--- Page 2 of 2 ---\na", 1 }, // markers are matched in their own letter case
        { "--- page 99999999999999999999 ---\na", 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewPane::pageCount(c.text), c.pages) << c.text.toStdString();
}

TEST(ReportPreviewPane, WritesARowsRangeFromItsSnapshot)
{
    const QList<RefBand> three { RefBand(QStringLiteral("Desirable"), std::nullopt, 200),
                                 RefBand(QStringLiteral("Borderline"), 200, 239),
                                 RefBand(QStringLiteral("High"), 240) };
    // The second member is the upper limit and the third the lower one, as the two one-sided cases
    // show. Several bands are summed up as a number of stages, while a single band is written as
    // its limits with one decimal.
    const struct
    {
        RefRangeSnapshot range;
        QString text;
    } cases[] = {
        { { three, 240, std::nullopt }, "3 stages" },
        { { QList<RefBand> { RefBand(QStringLiteral("Adult"), 13, 17) }, 17, 13 }, "13.0–17.0" },
        { {}, "—" },
        { { std::nullopt, 5.5, std::nullopt }, "≤ 5.5" },
        { { std::nullopt, std::nullopt, 0.4 }, "≥ 0.4" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewPane::rangeText(c.range), c.text);
}

TEST(ReportPreviewPane, FooterSaysWhatTheSheetShows)
{
    // No pages is worded like one page. Without rows the footer gives just the page count,
    // whichever view is asked for; with rows the wording depends on the view.
    const struct
    {
        int pages;
        int rows;
        bool showAll;
        QString footer;
    } cases[] = {
        { 1, 0, true, "1 page extracted" },
        { 0, 0, true, "1 page extracted" },
        { 3, 0, false, "3 pages extracted" },
        { 2, 7, true, "2 pages extracted · full text · 7 catalogue matches" },
        { 1, 4, false, "1 page extracted · 4 matched — open All pages to scroll the full report" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewPane::footerText(c.pages, c.rows, c.showAll), c.footer);
}

TEST(ReportPreviewPane, ShowsTheTextOrTheMatchedRowsOnASheet)
{
    ReportPreviewPane pane;
    pane.resize(ReportPreviewPane::paneWidth, 800);
    // The pane has to be shown, because isVisible is false for a child of a hidden window.
    pane.show();
    QSignalSpy showAll(&pane, &ReportPreviewPane::showAllPagesRequested);

    // Text without matches: the "Matched" chip has no count and the text stays.
    const QString text = QStringLiteral("--- page 1 of 2 ---\nCity Lab\n\n--- page 2 of 2 ---\nEnd");
    // A title of spaces falls back to the general heading. The page count in the chip comes from
    // the two markers in the text.
    pane.setPreview({ .title = QStringLiteral("  "), .text = text, .showAllPages = true });
    EXPECT_EQ(pane.heading()->text(), QStringLiteral("LAB REPORT"));
    // The sheet keeps its column heads in both views.
    EXPECT_TRUE(pane.columnHeads()->isVisible());
    EXPECT_EQ(pane.matchedChip()->text(), QStringLiteral("Matched"));
    EXPECT_EQ(pane.allPagesChip()->text(), QStringLiteral("All pages (2)"));
    EXPECT_EQ(pane.footer()->text(), QStringLiteral("2 pages extracted"));
    pane.matchedChip()->click();
    // The click asks for the matched view by sending false. The test then plays the owner of the
    // pane and passes that choice back with setPreview.
    EXPECT_EQ(showAll.takeFirst().first().toBool(), false);
    pane.setPreview({ .title = QStringLiteral("lipid panel"), .text = text, .showAllPages = false });
    EXPECT_EQ(pane.heading()->text(), QStringLiteral("LIPID PANEL"));
    EXPECT_FALSE(pane.showsRowCards());
    QStringList lines;
    QStringList bold;
    // Each line of the text is a block of its own, and the format of its first fragment tells
    // whether it was written as a page marker.
    for (QTextBlock block = pane.fullText()->document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
        if (block.begin().fragment().charFormat().fontWeight() == QFont::Bold)
            bold << block.text();
    }
    // The empty line of the text comes back as a block holding one space.
    EXPECT_EQ(lines, QStringList({ "--- page 1 of 2 ---", "City Lab", " ", "--- page 2 of 2 ---", "End" }));
    EXPECT_EQ(bold, QStringList({ "--- page 1 of 2 ---", "--- page 2 of 2 ---" }));
    // The text takes the colours of a new brightness.
    const auto markerColour = [&pane] {
        // The colour is read from the document at each call, so the later calls see what a theme
        // change did without a new setPreview.
        return pane.fullText()->document()->begin().begin().fragment().charFormat().foreground().color();
    };
    EXPECT_EQ(markerColour(), LumenaryColors::teal());
    applyLumenaryTheme(Brightness::dark);
    EXPECT_EQ(markerColour(), LumenaryColors::color(LumenaryColors::Token::Teal, Brightness::dark));
    // Light is put back so that what follows does not run in the dark theme.
    applyLumenaryTheme(Brightness::light);

    // With rows: one card per row, excluded ones included, whatever the page.
    EditableMatch hb { .page = 2,
                       .code = "hb",
                       .name = "Haemoglobin",
                       .value = "11.2",
                       .unit = "g/dL",
                       .range = RefRangeEditState({}, {}, { .low = "13", .high = "17" }),
                       .sourceLine = "Haemoglobin 11.2 g/dL 13 - 17" };
    EditableMatch tsh { .page = 1,
                        .code = "tsh",
                        .name = "TSH",
                        .value = "2.5",
                        .unit = "uIU/mL",
                        .sourceLine = "TSH 2.5",
                        .included = false };
    pane.setPreview({ .title = QStringLiteral("Bloods"),
                      .patientName = QStringLiteral("Ann"),
                      .text = text,
                      .rows = { &hb, &tsh },
                      .showAllPages = false,
                      .collectedAt = QDateTime(QDate(2024, 3, 2), QTime(0, 0)) });
    ASSERT_TRUE(pane.showsRowCards());
    EXPECT_TRUE(pane.columnHeads()->isVisible());
    EXPECT_EQ(pane.matchedChip()->text(), QStringLiteral("Matched (2)"));
    EXPECT_TRUE(pane.matchedChip()->isChecked());
    EXPECT_FALSE(pane.allPagesChip()->isChecked());
    QStringList cards;
    for (QWidget *card : pane.rowCards())
        cards << card->accessibleName();
    // The cards keep the order in which the rows were passed, so page 2 stands before page 1. A
    // row without a range ends in a dash, and the limits 13 and 17 are written with one decimal.
    EXPECT_EQ(cards,
              QStringList({ "p2 · Haemoglobin 11.2 g/dL 13 - 17 · 11.2 · g/dL · 13.0–17.0",
                            "p1 · TSH 2.5 · 2.5 · uIU/mL · —" }));
    // The ticked and the unticked row must also look different, so the same point of both painted
    // cards is compared.
    EXPECT_NE(pane.rowCards().at(0)->grab().toImage().pixel(4, 16),
              pane.rowCards().at(1)->grab().toImage().pixel(4, 16));
    EXPECT_EQ(pane.footer()->text(),
              QStringLiteral("2 pages extracted · 2 matched — open All pages to scroll the full report"));

    pane.setPreview({ .text = text, .rows = { &hb, &tsh }, .showAllPages = true });
    EXPECT_FALSE(pane.showsRowCards());
    EXPECT_TRUE(pane.columnHeads()->isVisible());

    // Nothing read yet, and a read in progress.
    pane.setPreview({ .busy = true });
    EXPECT_FALSE(pane.findChildren<LumenaryButton *>().first()->isEnabled());
}

TEST(ReportPreviewPane, RowCardsWrapAReportLineBetweenWordsNeverInsideAUnit)
{
    ReportPreviewPane pane;
    pane.resize(ReportPreviewPane::paneWidth, 2000);
    pane.show();
    // The unit moves along the line a narrow letter at a time, so that one of
    // the lines reaches the wrapping point inside it.
    std::vector<EditableMatch> rows;
    // With n letters added, the unit starts at index 10 + n, so the 40 steps move it across the
    // wrapping point. Two units of different length give 80 rows.
    for (int n = 0; n < 40; ++n) {
        for (const QString &unit : { QStringLiteral("g/dL"), QStringLiteral("10^3/uL") }) {
            rows.push_back(
                { .page = 1,
                  .code = "hb",
                  .name = "Haemoglobin",
                  .value = "11.2",
                  .unit = unit,
                  .sourceLine
                  = QStringLiteral("Test%1 11.2 %2 12.0 - 15.5").arg(QString(n, QLatin1Char('i')), unit) });
        }
    }
    // The pointers are taken after the vector is complete, because push_back can move its elements
    // and leave earlier pointers dangling.
    QList<const EditableMatch *> shown;
    for (const EditableMatch &row : rows)
        shown << &row;
    pane.setPreview({ .text = QStringLiteral("Haemoglobin"), .rows = shown, .showAllPages = false });
    // The pending layout has to run first, since the widths measured below are those of the laid
    // out cells.
    QApplication::processEvents();
    const QList<QWidget *> cards = pane.rowCards();
    ASSERT_EQ(cards.size(), static_cast<qsizetype>(rows.size()));

    // Counts the lines that a plain word wrap would break inside the unit. If it stayed at 0, the
    // checks below would pass without having tested anything.
    int splitWhenLeftAlone = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const EditableMatch &row = rows.at(static_cast<std::size_t>(i));
        ElidedLabel *source = nullptr;
        for (ElidedLabel *cell : cards.at(i)->findChildren<ElidedLabel *>()) {
            // The cell with the report's line is recognised by its limit of two lines.
            if (cell->maxLines() == 2)
                source = cell;
        }
        ASSERT_NE(source, nullptr);
        const qsizetype unitAt = row.sourceLine.indexOf(row.unit);
        const int width = source->contentsRect().width();
        // A first word wider than the cell breaks inside itself and fills
        // the lines; the unit is then past them, under the "…".
        if (QFontMetrics(source->font()).horizontalAdvance(row.sourceLine.section(QLatin1Char(' '), 0, 0)) > width)
            continue;
        splitWhenLeftAlone
            += wrapsInside(lineStarts(row.sourceLine, source->font(), width), unitAt, row.unit.size());
        QString onScreen = source->text();
        // The word joiners that may hold a unit together are taken out before the comparison. Line
        // breaks then become spaces, so a unit broken across two lines would contain a space and
        // no longer be found.
        onScreen.remove(QChar(0x2060));
        EXPECT_TRUE(onScreen.split(QLatin1Char('\n')).join(QLatin1Char(' ')).contains(row.unit))
            << onScreen.toStdString();
        // What is read out and shown on hover is the report's line as printed.
        EXPECT_EQ(source->accessibleName(), row.sourceLine);
    }
    EXPECT_GT(splitWhenLeftAlone, 0) << "no line reached the wrapping point inside its unit";
}

TEST(ReportPreviewPane, KeepsTheCheckDateOnOneLineAndCutsALongNameInstead)
{
    ReportPreviewPane pane;
    pane.resize(ReportPreviewPane::paneWidth, 800);
    pane.show();
    const QDateTime checked(QDate(2024, 3, 2), QTime(0, 0));
    const QString date = QStringLiteral("Check ") + reviewDateText(checked);
    int dateSplitWhenLeftAlone = 0;
    // Names of every length up to one that cannot fit a line of its own.
    for (int n = 0; n < 60; ++n) {
        const QString name = QStringLiteral("Ann Ex") + QString(n, QLatin1Char('a')) + QStringLiteral("mple");
        pane.setPreview({ .title = QStringLiteral("Bloods"),
                          .patientName = name,
                          .text = QStringLiteral("Haemoglobin"),
                          .collectedAt = checked });
        QApplication::processEvents();
        TextLabel *meta = pane.meta();
        const QString whole = QStringLiteral("Patient: %1 · Extracted on this device · %2").arg(name, date);
        const int width = meta->contentsRect().width();
        // Adds 1 when the uncut line would wrap inside the date, so that the test can show at its
        // end that such names did occur.
        dateSplitWhenLeftAlone
            += wrapsInside(lineStarts(whole, meta->font(), width), whole.indexOf(date), date.size());

        const QString shown = meta->text();
        const QList<int> starts = lineStarts(shown, meta->font(), width);
        // One further line start at most means that the text takes no more than two lines.
        EXPECT_LE(starts.size(), 1) << shown.toStdString();
        QString plain = shown;
        // One character replaces one character, so positions found in the plain text still fit the
        // line starts measured on the shown text.
        plain.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
        // This has to hold before the next check, because indexOf would give -1 for a date that is
        // not there.
        ASSERT_TRUE(plain.endsWith(date)) << shown.toStdString();
        EXPECT_FALSE(wrapsInside(starts, plain.indexOf(date), date.size())) << shown.toStdString();
        EXPECT_EQ(meta->accessibleName(), whole);
        // A cut name can still be read whole on hover.
        if (plain == whole) {
            EXPECT_TRUE(meta->toolTip().isEmpty()) << n;
        } else {
            EXPECT_TRUE(meta->toolTip().contains(name)) << n;
        }
    }
    EXPECT_GT(dateSplitWhenLeftAlone, 0) << "no name put the line's wrapping point inside the date";
}
