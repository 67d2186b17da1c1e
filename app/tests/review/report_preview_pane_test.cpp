#include "features/import/editable_match.h"
#include "features/import/report_preview_pane.h"
#include "support/qt_printers.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/text_label.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace corvane;

TEST(ReportPreviewPane, CountsPagesByTheirHighestMarker)
{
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
    pane.show();
    QSignalSpy showAll(&pane, &ReportPreviewPane::showAllPagesRequested);

    // Text without matches: the "Matched" chip has no count and the text stays.
    const QString text = QStringLiteral("--- page 1 of 2 ---\nCity Lab\n\n--- page 2 of 2 ---\nEnd");
    pane.setPreview({ .title = QStringLiteral("  "), .text = text, .showAllPages = true });
    EXPECT_EQ(pane.heading()->text(), QStringLiteral("LAB REPORT"));
    EXPECT_EQ(pane.matchedChip()->text(), QStringLiteral("Matched"));
    EXPECT_EQ(pane.allPagesChip()->text(), QStringLiteral("All pages (2)"));
    EXPECT_EQ(pane.footer()->text(), QStringLiteral("2 pages extracted"));
    pane.matchedChip()->click();
    EXPECT_EQ(showAll.takeFirst().first().toBool(), false);
    pane.setPreview({ .title = QStringLiteral("lipid panel"), .text = text, .showAllPages = false });
    EXPECT_EQ(pane.heading()->text(), QStringLiteral("LIPID PANEL"));
    EXPECT_FALSE(pane.showsRowCards());
    QStringList lines;
    QStringList bold;
    for (QTextBlock block = pane.fullText()->document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
        if (block.begin().fragment().charFormat().fontWeight() == QFont::Bold)
            bold << block.text();
    }
    EXPECT_EQ(lines, QStringList({ "--- page 1 of 2 ---", "City Lab", " ", "--- page 2 of 2 ---", "End" }));
    EXPECT_EQ(bold, QStringList({ "--- page 1 of 2 ---", "--- page 2 of 2 ---" }));
    // The text takes the colours of a new brightness.
    const auto markerColour = [&pane] {
        return pane.fullText()->document()->begin().begin().fragment().charFormat().foreground().color();
    };
    EXPECT_EQ(markerColour(), LumenaryColors::teal());
    applyLumenaryTheme(Brightness::dark);
    EXPECT_EQ(markerColour(), LumenaryColors::color(LumenaryColors::Token::Teal, Brightness::dark));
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
    EXPECT_EQ(pane.matchedChip()->text(), QStringLiteral("Matched (2)"));
    EXPECT_TRUE(pane.matchedChip()->isChecked());
    EXPECT_FALSE(pane.allPagesChip()->isChecked());
    QStringList cards;
    for (QWidget *card : pane.rowCards())
        cards << card->accessibleName();
    EXPECT_EQ(cards,
              QStringList({ "p2 · Haemoglobin 11.2 g/dL 13 - 17 · 11.2 · g/dL · 13.0–17.0",
                            "p1 · TSH 2.5 · 2.5 · uIU/mL · —" }));
    EXPECT_NE(pane.rowCards().at(0)->grab().toImage().pixel(4, 16),
              pane.rowCards().at(1)->grab().toImage().pixel(4, 16));
    EXPECT_EQ(pane.footer()->text(),
              QStringLiteral("2 pages extracted · 2 matched — open All pages to scroll the full report"));

    // Nothing read yet, and a read in progress.
    pane.setPreview({ .busy = true });
    EXPECT_FALSE(pane.findChildren<LumenaryButton *>().first()->isEnabled());
}
