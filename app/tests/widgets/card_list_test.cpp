/*
 * Drives a card list with real mouse and key events and counts the signals that come out. The
 * fixture lays out a heading and two cards, of which only the first has an actions button, and the
 * tests find their targets through the rectangles the list reports. Rows and keys go together: row
 * 0 is the heading, row 1 is a and row 2 is b.
 */
#include "kit_fixture.h"

#include "widgets/card_list.h"

#include <QSignalSpy>

using namespace corvane;

namespace {

class CardListTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        list = new CardListView(QStringLiteral("Medicines"), home);
        list->setGeometry(0, 0, 420, 600);
        list->show();
        list->setItems({
            { .kind = CardListItem::Kind::Heading, .title = QStringLiteral("March 2026") },
            { .key = QStringLiteral("a"),
              .title = QStringLiteral("Metformin"),
              .menuLabel = QStringLiteral("Actions") },
            { .key = QStringLiteral("b"),
              .title = QStringLiteral("Zinc"),
              .note = QStringLiteral("After food"),
              .pill = QStringLiteral("Active") },
        });
        // Item views put off their layout, so it is forced here; the tests ask for rectangles at
        // once.
        list->doItemsLayout();
    }

    // Sent to the viewport, which receives an item view's mouse events and whose coordinates the
    // rectangles use.
    void click(const QPoint &at) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }

    CardListView *list = nullptr;
};

TEST_F(CardListTest, AClickOnTheActionsButtonAsksForActionsElsewhereItActivates)
{
    QSignalSpy activated(list, &CardListView::cardActivated);
    QSignalSpy menu(list, &CardListView::menuRequested);
    ASSERT_TRUE(list->menuRect(QStringLiteral("a")).isValid());
    EXPECT_TRUE(list->cardRect(QStringLiteral("a")).contains(list->menuRect(QStringLiteral("a"))));
    // A card without a label has no button; a heading reports nothing.
    EXPECT_FALSE(list->menuRect(QStringLiteral("b")).isValid());

    click(list->menuRect(QStringLiteral("a")).center());
    click(list->cardRect(QStringLiteral("a")).topLeft() + QPoint(20, 20));
    click(list->visualRect(list->model()->index(0, 0)).center());
    // Near the right edge of b, which has no button there, so the click counts as one on the card.
    click(list->cardRect(QStringLiteral("b")).topRight() + QPoint(-30, 20));
    EXPECT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.value(0).value(0).toString(), QStringLiteral("a"));
    // With two entries and not three, the click on the heading is shown to have reported nothing.
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(activated.at(1).at(0).toString(), QStringLiteral("b"));
}

TEST_F(CardListTest, KeysActivateOrAskForActionsOfTheCurrentCard)
{
    QSignalSpy activated(list, &CardListView::cardActivated);
    QSignalSpy menu(list, &CardListView::menuRequested);
    // The last click landed on the button; Enter still activates the card.
    click(list->menuRect(QStringLiteral("a")).center());
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Menu);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(activated.size(), 1);
    // One request from the click, one from the Menu key and one from Shift+F10.
    EXPECT_EQ(menu.size(), 3);

    // The card without a button lets the menu key pass.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Menu);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(menu.size(), 3);
    EXPECT_EQ(activated.size(), 2);
}

TEST_F(CardListTest, CardsSpanTheListAndGrowWithTheirPill)
{
    const QRect a = list->cardRect(QStringLiteral("a"));
    const QRect b = list->cardRect(QStringLiteral("b"));
    EXPECT_EQ(a.width(), list->viewport()->width());
    // Card b carries a note and a pill, card a neither.
    EXPECT_GT(b.height(), a.height());
    list->setSelectedKey(QStringLiteral("b"));
    EXPECT_TRUE(list->model()->index(2, 0).data(CardListModel::SelectedRole).toBool());
    // The description joins note, pill and selection in that order, so a screen reader hears what
    // the card shows.
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("After food, Active, selected"));
}

} // namespace
