#include "widgets/layout_swap.h"

#include <QBoxLayout>
#include <QWidget>

namespace corvane {

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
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

} // namespace corvane
