#include "widgets/layout_swap.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

namespace corvane {

namespace {

// A screen reader asks the accessibility bridge about an object by the id
// the bridge gave it, often long after it met the object (a walk, an event
// it queued). The interfaces of a widget that is going leave the cache now,
// while the widget still exists: an id the reader kept then names nothing,
// and no question can reach the widget, its focus, its relations or its
// children on the way to their deletion. An invalid interface already
// answers nothing (the lock's stand-in for covered content is one) and is
// left to whoever made it.
void forgetAccessibleInterfaces(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.prepend(widget);
    for (QWidget *w : std::as_const(widgets)) {
        QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(w);
        if (cached && cached->isValid())
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
}

// What every retired widget goes through before it is deleted later.
void leavePage(QWidget *widget)
{
    widget->hide();
    releaseFocusWithin(widget);
    forgetAccessibleInterfaces(widget);
}

} // namespace

void releaseFocusWithin(QWidget *widget)
{
    if (!widget)
        return;
    const auto inside = [widget](const QWidget *w) { return w && (w == widget || widget->isAncestorOf(w)); };
    // Hiding moves the keyboard focus on, to the next widget that can take it.
    if (inside(QApplication::focusWidget()) && widget->isVisible())
        widget->hide();
    // clearFocus() forgets the widget in every ancestor that still points at it.
    for (QWidget *ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (QWidget *remembered = ancestor->focusWidget(); inside(remembered))
            remembered->clearFocus();
    }
}

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    leavePage(widget);
    widget->deleteLater();
}

QWidget *swapInLayout(QBoxLayout *layout, QWidget *old, QWidget *next, int indexWhenNew)
{
    int index = indexWhenNew;
    if (old) {
        if (const int at = layout->indexOf(old); at >= 0)
            index = at;
        layout->removeWidget(old);
        retireWidget(old);
    }
    layout->insertWidget(index, next);
    next->show();
    return next;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
}

void clearLayoutAtOnce(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            leavePage(widget);
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace corvane
