/*
 * Attaches left-button drag scrolling to the area's viewport, the widget that receives its mouse
 * events.
 */
#include "theme/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScroller>

namespace corvane {

void applyLumenaryScrollBehavior(QAbstractScrollArea *area)
{
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}

} // namespace corvane
