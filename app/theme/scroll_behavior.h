#pragma once

class QAbstractScrollArea;

namespace corvane {

// Lists scroll by dragging with the mouse as well as with the wheel and the
// keys. Their bars stay as every bar is: the theme's slim one, shown while
// there is more to scroll to. Not for text fields: dragging there selects
// text.
void applyLumenaryScrollBehavior(QAbstractScrollArea *area);

} // namespace corvane
