#pragma once

class QAbstractScrollArea;

namespace corvane {

// Lists scroll by dragging with the mouse as well as with the wheel and the
// keys, and never show scroll bars. Not for text fields: dragging there
// selects text.
void applyLumenaryScrollBehavior(QAbstractScrollArea *area);

} // namespace corvane
