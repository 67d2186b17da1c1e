#pragma once

class QAbstractScrollArea;
class QLayout;

namespace corvane {

// Every scroll area shows the theme's slim bar, in its quiet ink, while
// there is more below; only an area that turns it off has none. This turns
// it on again. No area scrolls sideways.
void showSlimScrollBar(QAbstractScrollArea *area);

// While the area's vertical bar shows, the content's layout keeps this much
// more room on its right, so that the bar stands beside the content rather
// than on the border of its cards and fields.
void leaveRoomForSlimBar(QAbstractScrollArea *area, QLayout *contentLayout, int room = 8);

} // namespace corvane
