#include "widgets/page_scroll_area.h"

#include "theme/scroll_behavior.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"

#include <QChildEvent>
#include <QScrollBar>

namespace corvane {

namespace {

// The vertical size policy the content came with.
constexpr char kOwnHeightPolicy[] = "corvaneOwnHeightPolicy";

} // namespace

ColumnScrollArea::ColumnScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is set (and replaced) by QScrollArea, which no subclass
    // hears of: it arrives in the viewport.
    viewport()->installEventFilter(this);
}

bool ColumnScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::ChildAdded) {
        if (auto *content = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) {
            if (!content->property(kOwnHeightPolicy).isValid())
                content->setProperty(kOwnHeightPolicy, int(content->sizePolicy().verticalPolicy()));
            _fitContent(content);
        }
    } else if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // Before the area measures it again: text may have come or gone.
        _fitContent(widget());
    }
    return QScrollArea::eventFilter(watched, event);
}

void ColumnScrollArea::_fitContent(QWidget *content)
{
    QSizePolicy policy = content->sizePolicy();
    // Without this the area widens its content to the content's minimum.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    // Wrapped text is shortest at the column's width: the content's minimum,
    // taken at its narrowest, would leave blank space at the column's end.
    policy.setVerticalPolicy(content->hasHeightForWidth()
                                 ? QSizePolicy::Ignored
                                 : QSizePolicy::Policy(content->property(kOwnHeightPolicy).toInt()));
    if (policy != content->sizePolicy())
        content->setSizePolicy(policy);
}

QScrollArea *pageScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new ColumnScrollArea(parent);
    scroll->setWidget(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    applyLumenaryScrollBehavior(scroll);
    // Its accessible interface is the kit's, which checks every index asked.
    installKitAccessibility(scroll);
    return scroll;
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
