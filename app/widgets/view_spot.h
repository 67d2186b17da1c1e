#pragma once

#include <QPoint>

class QBoxLayout;
class QWidget;

namespace corvane {

// Where a list stood before it is rebuilt: its scroll offsets and which of
// its controls had the keyboard, counted by position. A rebuild that puts
// the list back at its spot leaves the user where they were.
struct ViewSpot
{
    QPoint scroll;
    int focused = -1;
};

// Of a scroll area, or of any widget (its offsets are then zero).
ViewSpot viewSpotOf(const QWidget *view);
// Scrolls the rebuilt view back (as far as its new content reaches) and
// gives the keyboard to the control at the same position, when there is one.
void restoreViewSpot(QWidget *view, const ViewSpot &spot);

// swapInLayout() that keeps the old view's spot in the new one.
QWidget *swapKeepingSpot(QBoxLayout *layout, QWidget *old, QWidget *next);

} // namespace corvane
