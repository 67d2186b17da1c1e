/*
 * Carries scroll offsets and keyboard focus from one view to the view that replaces it. Focus is
 * kept as an index into the Tab-reachable controls, not as a pointer, since the new view has other
 * widgets; the index means the same control only while both views create their controls in the
 * same order.
 */
#include "widgets/view_spot.h"

#include "widgets/layout_swap.h"

#include <QBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {

namespace {

QList<QWidget *> focusableControls(const QWidget *view)
{
    const auto *area = qobject_cast<const QScrollArea *>(view);
    // In a scroll area only the content is searched, so the area's own scroll bars are not
    // counted.
    const QWidget *content = area && area->widget() ? area->widget() : view;
    QList<QWidget *> controls;
    for (QWidget *child : content->findChildren<QWidget *>()) {
        if (child->focusPolicy() & Qt::TabFocus)
            controls.append(child);
    }
    return controls;
}

// A view just put in a layout has no size yet: lay it out now, so that its
// scroll range and its controls' places are known.
void layOut(QWidget *view)
{
    // The parent's layout goes first, as it sizes the view that the content is then laid out in.
    // Scroll bars clamp values to their range, so offsets set before this could be lost.
    if (QWidget *parent = view->parentWidget(); parent && parent->layout())
        parent->layout()->activate();
    if (auto *area = qobject_cast<QScrollArea *>(view); area && area->widget() && area->widget()->layout())
        area->widget()->layout()->activate();
}

} // namespace

ViewSpot viewSpotOf(const QWidget *view)
{
    ViewSpot spot;
    if (!view)
        return spot;
    if (const auto *area = qobject_cast<const QScrollArea *>(view))
        spot.scroll = QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    const QList<QWidget *> controls = focusableControls(view);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (controls.at(i)->hasFocus())
            spot.focused = int(i);
    }
    return spot;
}

void restoreViewSpot(QWidget *view, const ViewSpot &spot)
{
    if (!view)
        return;
    layOut(view);
    if (auto *area = qobject_cast<QScrollArea *>(view)) {
        area->horizontalScrollBar()->setValue(spot.scroll.x());
        area->verticalScrollBar()->setValue(spot.scroll.y());
    }
    if (spot.focused < 0)
        return;
    const QList<QWidget *> controls = focusableControls(view);
    // With fewer controls than before the last one takes the focus: index 4 among 3 controls
    // becomes 2.
    if (!controls.isEmpty())
        controls.at(std::min(spot.focused, int(controls.size()) - 1))->setFocus(Qt::OtherFocusReason);
}

QWidget *swapKeepingSpot(QBoxLayout *layout, QWidget *old, QWidget *next)
{
    // Read before the swap, while the old view still has its offsets and focus.
    const ViewSpot spot = viewSpotOf(old);
    swapInLayout(layout, old, next);
    restoreViewSpot(next, spot);
    return next;
}

} // namespace corvane
