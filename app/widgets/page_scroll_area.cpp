#include "widgets/page_scroll_area.h"

#include "theme/scroll_behavior.h"

#include <QScrollArea>

namespace corvane {

QScrollArea *pageScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    applyLumenaryScrollBehavior(scroll);
    return scroll;
}

} // namespace corvane
