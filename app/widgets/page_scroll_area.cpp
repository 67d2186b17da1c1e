#include "widgets/page_scroll_area.h"

#include "theme/scroll_behavior.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"

#include <QScrollArea>
#include <QScrollBar>

namespace corvane {

QScrollArea *pageScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    applyLumenaryScrollBehavior(scroll);
    // Its accessible interface is the kit's, which checks every index asked.
    installKitAccessibility(scroll);
    return scroll;
}

void scrollUpAndDownOnly(QScrollArea *scroll)
{
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area widens its content to the content's minimum otherwise.
    QWidget *content = scroll->widget();
    QSizePolicy policy = content->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    content->setSizePolicy(policy);
}

void replaceScrollContent(QScrollArea *scroll, QWidget *content)
{
    const int at = scroll->verticalScrollBar()->value();
    // Taking the content out of the area unparents it: focus leaves it first.
    releaseFocusWithin(scroll->widget());
    if (QWidget *old = scroll->takeWidget()) {
        // Kept under the area meanwhile, so that it still finds the window's navigator.
        old->setParent(scroll);
        retireWidget(old);
    }
    scroll->setWidget(content);
    scroll->verticalScrollBar()->setValue(at);
}

} // namespace corvane
