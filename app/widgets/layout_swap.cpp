#include "widgets/layout_swap.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

namespace corvane {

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
    widget->hide();
    releaseFocusWithin(widget);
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
            widget->hide();
            releaseFocusWithin(widget);
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace corvane
