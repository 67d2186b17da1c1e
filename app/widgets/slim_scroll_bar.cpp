#include "widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

namespace corvane {

void showSlimScrollBar(QAbstractScrollArea *area, Qt::Orientation orientation)
{
    QScrollBar *bar = nullptr;
    if (orientation == Qt::Vertical) {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        bar = area->verticalScrollBar();
    } else {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        bar = area->horizontalScrollBar();
    }
    // The app's style sheet draws a bar with this property, in the theme's
    // quiet ink, and restyles it with the theme.
    bar->setProperty("slim", true);
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
}

void leaveRoomForSlimBar(QAbstractScrollArea *area, QLayout *contentLayout, int room)
{
    const int right = contentLayout->contentsMargins().right();
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, contentLayout,
                     [layout = QPointer<QLayout>(contentLayout), right, room](int, int maximum) {
                         if (!layout)
                             return;
                         QMargins margins = layout->contentsMargins();
                         margins.setRight(right + (maximum > 0 ? room : 0));
                         layout->setContentsMargins(margins);
                     });
}

} // namespace corvane
