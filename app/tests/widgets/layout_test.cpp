/*
 * Checks three containers by the geometry and the widgets they produce. The masonry gets its
 * geometry by hand and the split activates its layout itself, so neither needs a shown window. The
 * lazy column is shown in a real scroll area and the event loop runs before its rows are counted,
 * because how many it makes depends on the laid out view.
 */
#include "widgets/lazy_column.h"
#include "widgets/masonry_layout.h"
#include "widgets/master_detail.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <QWidget>

#include <gtest/gtest.h>

using namespace corvane;

TEST(MasonryLayout, ColumnsByWidthAndShortestColumnPlacement)
{
    const struct
    {
        // The widths stand on both sides of each breakpoint: two columns begin at 640 and three at
        // 1100.
        int width;
        int columns;
    } widths[] = { { 639, 1 }, { 640, 2 }, { 1099, 2 }, { 1100, 3 } };
    for (const auto &c : widths)
        EXPECT_EQ(MasonryLayout::columnsForWidth(c.width), c.columns) << c.width;

    QWidget host;
    auto *layout = new MasonryLayout(&host);
    const int heights[] = { 100, 40, 40, 30 };
    QList<QWidget *> cards;
    for (const int h : heights) {
        auto *card = new QWidget(&host);
        card->setFixedHeight(h);
        layout->addWidget(card);
        cards.append(card);
    }
    // With a gap of 14 each column gets (700 - 14) / 2 = 343, and the right one starts at 343 + 14
    // = 357.
    layout->setGeometry(QRect(0, 0, 700, 1000)); // two columns of 343
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 343, 100));
    EXPECT_EQ(cards[1]->geometry(), QRect(357, 0, 343, 40));
    // The right column is shorter (40 + gap) than the left (100 + gap).
    EXPECT_EQ(cards[2]->geometry(), QRect(357, 54, 343, 40));
    // The right column's next free place is 54 + 40 + 14 = 108, still above the left one's 114, so
    // this card goes right as well. It ends at 108 + 30 = 138, the height expected below, with no
    // gap after the last card.
    EXPECT_EQ(cards[3]->geometry(), QRect(357, 108, 343, 30));
    EXPECT_EQ(layout->heightForWidth(700), 138);
    EXPECT_EQ(layout->heightForWidth(500), 100 + 40 + 40 + 30 + 3 * 14);
}

TEST(MasterDetail, ReplacingAPaneDeletesTheOldOneAndKeepsTheListWidth)
{
    QWidget host;
    auto *split = new MasterDetail(&host, 440);
    // A QPointer turns null when its widget is deleted. No event loop runs before the checks, so
    // the replaced panes must be gone as soon as the setters return.
    QPointer<QWidget> firstMaster = split->master();
    QPointer<QWidget> firstDetail = split->detail();
    auto *list = new QWidget;
    auto *pane = new QWidget;
    split->setMaster(list);
    split->setDetail(pane);
    EXPECT_TRUE(firstMaster.isNull());
    EXPECT_TRUE(firstDetail.isNull());
    EXPECT_EQ(split->master(), list);
    EXPECT_EQ(split->detail(), pane);
    EXPECT_EQ(list->parentWidget(), split);
    EXPECT_EQ(list->minimumWidth(), 440);
    EXPECT_EQ(list->maximumWidth(), 440);
    split->resize(1200, 600);
    split->layout()->activate();
    // One pixel stays between the panes: 1200 - 440 - 1 = 759.
    EXPECT_EQ(pane->width(), 1200 - 440 - 1);
}

TEST(LazyColumn, MakesWhatTheViewNeedsFromItsLaidOutRowsNotItsSizeBeforeLayout)
{
    // Rows of 40 in a view of 300: the first batch reaches past three
    // screenfuls, and only scrolling asks for more.
    for (const auto placement : { LazyColumn::Placement::WholeContent, LazyColumn::Placement::PartOfContent }) {
        const bool whole = placement == LazyColumn::Placement::WholeContent;
        SCOPED_TRACE(whole ? "the whole content" : "below a header");
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        scroll.resize(400, 300);
        const auto makeRow = [](int, QVBoxLayout *column) {
            auto *row = new QWidget;
            row->setFixedHeight(40);
            column->addWidget(row);
        };
        auto *rows = new LazyColumn(&scroll, 200, makeRow, nullptr, placement);
        if (whole) {
            scroll.setWidget(rows);
        } else {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            auto *header = new QWidget;
            header->setFixedHeight(100);
            column->addWidget(header);
            column->addWidget(rows);
            scroll.setWidget(content);
        }
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
        // Lets pending events run first, so that a second batch made without scrolling would show
        // up in the count.
        QTest::qWait(0);
        EXPECT_EQ(rows->madeRows(), LazyColumn::batchSize);

        scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
        QTest::qWait(0);
        EXPECT_GT(rows->madeRows(), LazyColumn::batchSize);
    }
}
