/*
 * Puts a scroll area's vertical bar back to showing when needed, and widens a content layout's
 * right margin while that bar has something to scroll.
 */
#include "widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>

namespace corvane {

void showSlimScrollBar(QAbstractScrollArea *area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void leaveRoomForSlimBar(QAbstractScrollArea *area, QLayout *contentLayout, int room)
{
    // Read once, so that room does not pile up: from a margin of 12 and a room of 8 the handler
    // sets 20 or 12.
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
