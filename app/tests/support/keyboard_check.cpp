/*
 * Checks keyboard access on a live widget tree and reports through gtest expectations. One
 * function inspects each visible control's focus policy and accessible name without moving the
 * focus. The other sends real key presses and records where the focus lands, so the widgets must
 * be shown in a window that can take the focus. It first collects the controls it expects, then
 * compares them with those reached.
 */
#include "support/keyboard_check.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane {

void expectControlsReachableAndNamed(QWidget *root, const char *where)
{
    int controls = 0;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        // Buttons are kept even without Tab focus, so that the check below can fail for them;
        // other widgets count only if they take Tab.
        const bool clickable = qobject_cast<QAbstractButton *>(w) != nullptr;
        if (!clickable && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        ++controls;
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << where << ": " << w->metaObject()->className();
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a11y, nullptr);
        EXPECT_FALSE(a11y->text(QAccessible::Name).trimmed().isEmpty())
            << where << ": unnamed " << w->metaObject()->className();
    }
    EXPECT_GT(controls, 0) << where;
}

void expectTabGoesRoundEveryControl(QWidget *root, const char *where)
{
    QList<QWidget *> controls;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // A composite control's own parts (a spin box's edit) take the focus for it.
        if (w->isVisibleTo(root) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && !w->objectName().startsWith(QLatin1String("qt_")))
            controls.append(w);
    }
    ASSERT_FALSE(controls.isEmpty()) << where;
    QWidget *first = QApplication::focusWidget();
    // Focus outside the root would make the round's end unreachable, so it moves in first. The
    // widget read back is the one that really got the focus.
    if (!first || !root->isAncestorOf(first)) {
        controls.constFirst()->setFocus(Qt::TabFocusReason);
        first = QApplication::focusWidget();
    }
    ASSERT_NE(first, nullptr) << where;
    QSet<QWidget *> reached { first };
    // Twice as many presses as controls is room for a round however it starts.
    for (qsizetype press = 0; press < 2 * controls.size() + 2; ++press) {
        // Each press goes to the current focus widget, as a user's would. With 3 controls the loop
        // allows 8 presses.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << where << ": Tab left the focus nowhere";
        ASSERT_TRUE(root->isAncestorOf(now)) << where << ": Tab left for " << now->metaObject()->className();
        if (now == first)
            break;
        reached.insert(now);
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << where << ": Tab never came back round";
    // Tab stops once in a choice of one (an exclusive group); the arrow keys
    // go through its buttons.
    for (QWidget *stop : QSet<QWidget *>(reached)) {
        // The loop walks a copy of the set because the arrow presses below insert into the
        // original.
        auto *button = qobject_cast<QAbstractButton *>(stop);
        const QButtonGroup *group = button ? button->group() : nullptr;
        if (!group || !group->exclusive())
            continue;
        for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
            // Both directions start from the same stop. From the middle of three buttons, Right
            // reaches the third and Left the first, even if the arrows don't wrap.
            stop->setFocus(Qt::TabFocusReason);
            for (qsizetype press = 0; press < group->buttons().size(); ++press) {
                QTest::keyClick(QApplication::focusWidget(), key);
                reached.insert(QApplication::focusWidget());
            }
        }
    }
    for (QWidget *control : std::as_const(controls)) {
        EXPECT_TRUE(reached.contains(control))
            << where << ": Tab skips " << control->metaObject()->className() << " \""
            << (control->accessibleName().isEmpty() && qobject_cast<QAbstractButton *>(control)
                    ? qobject_cast<QAbstractButton *>(control)->text()
                    : control->accessibleName())
                   .toStdString()
            << "\"";
    }
}

} // namespace corvane
