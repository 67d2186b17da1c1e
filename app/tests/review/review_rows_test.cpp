#include "review_fixture.h"

#include "features/import/editable_match.h"
#include "features/import/review_row_card.h"
#include "support/fit_check.h"
#include "theme/lumenary_theme.h"
#include "widgets/navigator.h"
#include "widgets/ref_range_editor.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class ReviewRowsTest : public ReviewFixture
{
protected:
    void resizeTo(QSize size)
    {
        window->resize(size);
        navigator->setGeometry(window->rect());
        // The cards settle their lines over a few layout passes, later on a
        // loaded machine: wait until two passes in a row place them alike.
        QList<QRect> last;
        for (int pass = 0; pass < 100; ++pass) {
            QTest::qWait(10);
            QList<QRect> now;
            for (ReviewRowCard *card : cards()) {
                for (QWidget *part : card->findChildren<QWidget *>())
                    now.append(QRect(part->mapTo(card, QPoint(0, 0)), part->size()));
            }
            if (pass >= 2 && now == last)
                break;
            last = now;
        }
    }

    QList<ReviewRowCard *> cards() const
    {
        QList<ReviewRowCard *> shown;
        for (ReviewRowCard *card : screen->findChildren<ReviewRowCard *>()) {
            if (card->isVisibleTo(screen))
                shown.append(card);
        }
        return shown;
    }

    // Cards wholly inside the list's visible area.
    static int wholeInView(const QList<ReviewRowCard *> &cards)
    {
        int whole = 0;
        for (ReviewRowCard *card : cards) {
            QWidget *viewport = nullptr;
            for (QWidget *up = card->parentWidget(); up; up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                    viewport = scroll->viewport();
                    break;
                }
            }
            const QRect inView(card->mapTo(viewport, QPoint(0, 0)), card->size());
            if (viewport && viewport->rect().contains(inView))
                ++whole;
        }
        return whole;
    }

    // The controls of a card a person works with.
    static QList<QWidget *> controls(ReviewRowCard *card)
    {
        QList<QWidget *> found;
        for (QWidget *child : card->findChildren<QWidget *>()) {
            if (child->isVisibleTo(card) && child->focusPolicy() != Qt::NoFocus)
                found.append(child);
        }
        return found;
    }
};

} // namespace

// The row is one line where the card is wide: most of a report shows at a
// common window; at the smallest one the range goes under the value, and
// nothing of a row is cut, light and dark.
TEST_F(ReviewRowsTest, ACommonWindowShowsFiveOfSevenMatchesAndTheSmallestCutsNoControl)
{
    pick(writeReport(QStringLiteral("Ann_bloods.pdf"), kSevenMatchReport));
    ASSERT_EQ(screen->rows().size(), 7);
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        applyLumenaryTheme(b);
        resizeTo(commonWindow);
        QList<ReviewRowCard *> shown = cards();
        ASSERT_EQ(shown.size(), 7);
        EXPECT_GE(wholeInView(shown), 5);
        for (ReviewRowCard *card : shown)
            EXPECT_TRUE(card->rangeInLine()) << card->row().name.toStdString();

        resizeTo(smallestWindow);
        for (ReviewRowCard *card : cards()) {
            SCOPED_TRACE(card->row().name.toStdString());
            EXPECT_FALSE(card->rangeInLine());
            const QList<QWidget *> parts = controls(card);
            EXPECT_GE(parts.size(), 6); // tick, value, unit, range, low, high
            for (QWidget *part : parts) {
                const QRect inCard(part->mapTo(card, QPoint(0, 0)), part->size());
                EXPECT_TRUE(card->rect().contains(inCard)) << part->accessibleName().toStdString();
                EXPECT_GE(part->width(), part->minimumSizeHint().width())
                    << part->accessibleName().toStdString();
            }
            // The unit shows whole, not "10^3/u".
            QLineEdit *unit = card->unitEdit();
            EXPECT_GE(unit->contentsRect().width(), unit->fontMetrics().horizontalAdvance(unit->text()));
        }
    }
    applyLumenaryTheme(Brightness::light);
}

// Tab goes through a row in reading order, and a field that had the focus
// keeps it when the window narrows and the range moves under the value.
TEST_F(ReviewRowsTest, TabWalksARowAndTheFocusStaysWhenTheRangeMoves)
{
    pick(writeReport(QStringLiteral("Ann_bloods.pdf"), kSevenMatchReport));
    resizeTo(commonWindow);
    ReviewRowCard *card = cards().value(0);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->rangeInLine());

    card->includeBox()->setFocus();
    QStringList order { QApplication::focusWidget()->accessibleName() };
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->accessibleName();
    }
    const QString name = card->row().name;
    EXPECT_EQ(order,
              (QStringList { QStringLiteral("Include ") + name, name + QStringLiteral(" value"),
                             name + QStringLiteral(" unit"), QStringLiteral("Range ") + name, QStringLiteral("Low"),
                             QStringLiteral("High") }));

    QLineEdit *low = card->rangeEditor()->findChild<QLineEdit *>(QStringLiteral("low"));
    ASSERT_NE(low, nullptr);
    low->setFocus();
    resizeTo(smallestWindow);
    EXPECT_FALSE(card->rangeInLine());
    EXPECT_TRUE(low->hasFocus());
    low->selectAll();
    QTest::keyClicks(low, QStringLiteral("11"));
    EXPECT_EQ(card->row().range.low(), QStringLiteral("11"));
}

// The include tick answers its accessibility action as a click does.
TEST_F(ReviewRowsTest, TheIncludeTickTogglesThroughItsAccessibilityAction)
{
    pick(writeReport(QStringLiteral("Ann_bloods.pdf"), kSevenMatchReport));
    ReviewRowCard *card = cards().value(0);
    ASSERT_NE(card, nullptr);
    QAccessibleInterface *tick = QAccessible::queryAccessibleInterface(card->includeBox());
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    ASSERT_NE(tick->actionInterface(), nullptr);
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(card->row().included);
    EXPECT_FALSE(card->valueEdit()->isEnabled());
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(card->row().included);
}
