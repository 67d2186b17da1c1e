#pragma once

class QAbstractScrollArea;

namespace corvane {

// Scroll bars are hidden app-wide (content scrolls by dragging and the
// wheel). Where content can be cut off without another cue, this gives the
// area a slim vertical bar in the theme's quiet ink, shown while there is
// more to scroll to, following light and dark.
void showSlimScrollBar(QAbstractScrollArea *area);

} // namespace corvane
