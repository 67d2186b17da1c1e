#include "support/keyboard_check.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane {

void expectControlsReachableAndNamed(QWidget *root, const char *where)
{
    int controls = 0;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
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

} // namespace corvane
