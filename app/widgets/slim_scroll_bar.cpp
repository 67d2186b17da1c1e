#include "widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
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

} // namespace corvane
