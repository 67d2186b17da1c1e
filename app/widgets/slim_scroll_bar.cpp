#include "widgets/slim_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace corvane {

void showSlimScrollBar(QAbstractScrollArea *area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The app's style sheet draws a bar with this property, in the theme's
    // quiet ink, and restyles it with the theme.
    QScrollBar *bar = area->verticalScrollBar();
    bar->setProperty("slim", true);
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
}

} // namespace corvane
