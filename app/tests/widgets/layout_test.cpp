#include "widgets/masonry_layout.h"
#include "widgets/master_detail.h"

#include <QLayout>
#include <QPointer>

#include <QWidget>

#include <gtest/gtest.h>

using namespace corvane;

TEST(MasonryLayout, ColumnsByWidthAndShortestColumnPlacement)
{
    const struct
    {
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
    layout->setGeometry(QRect(0, 0, 700, 1000)); // two columns of 343
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 343, 100));
    EXPECT_EQ(cards[1]->geometry(), QRect(357, 0, 343, 40));
    // The right column is shorter (40 + gap) than the left (100 + gap).
    EXPECT_EQ(cards[2]->geometry(), QRect(357, 54, 343, 40));
    EXPECT_EQ(cards[3]->geometry(), QRect(357, 108, 343, 30));
    EXPECT_EQ(layout->heightForWidth(700), 138);
    EXPECT_EQ(layout->heightForWidth(500), 100 + 40 + 40 + 30 + 3 * 14);
}

TEST(MasterDetail, ReplacingAPaneDeletesTheOldOneAndKeepsTheListWidth)
{
    QWidget host;
    auto *split = new MasterDetail(&host, 440);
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
    EXPECT_EQ(pane->width(), 1200 - 440 - 1);
}
