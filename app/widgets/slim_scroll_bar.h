#pragma once

#include <Qt>

class QAbstractScrollArea;

namespace corvane {

// Scroll bars are hidden app-wide (content scrolls by dragging and the
// wheel). Where content can be cut off without another cue, this gives the
// area a slim bar in the theme's quiet ink for the direction it scrolls,
// shown while there is more to scroll to, following light and dark.
void showSlimScrollBar(QAbstractScrollArea *area, Qt::Orientation orientation = Qt::Vertical);

} // namespace corvane
