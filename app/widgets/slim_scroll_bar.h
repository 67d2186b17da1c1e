#pragma once

#include <Qt>

class QAbstractScrollArea;
class QLayout;

namespace corvane {

// Scroll bars are hidden app-wide (content scrolls by dragging and the
// wheel). Where content can be cut off without another cue, this gives the
// area a slim bar in the theme's quiet ink for the direction it scrolls,
// shown while there is more to scroll to, following light and dark.
void showSlimScrollBar(QAbstractScrollArea *area, Qt::Orientation orientation = Qt::Vertical);

// While the area's vertical bar shows, the content's layout keeps this much
// more room on its right, so that the bar stands beside the content rather
// than on the border of its cards and fields.
void leaveRoomForSlimBar(QAbstractScrollArea *area, QLayout *contentLayout, int room = 8);

} // namespace corvane
