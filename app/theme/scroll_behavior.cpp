#include "theme/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScroller>

namespace corvane {

void applyLumenaryScrollBehavior(QAbstractScrollArea *area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}

} // namespace corvane
