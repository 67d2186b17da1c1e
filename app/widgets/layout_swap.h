#pragma once

class QBoxLayout;
class QLayout;
class QWidget;

namespace corvane {

// Hides the widget now and deletes it once control is back in the event
// loop: a button inside it may be running the handler that replaces it.
// Focus inside it leaves first (see releaseFocusWithin), and it and its
// children leave the accessibility cache at once, so that a screen reader
// can no longer reach them through what it kept.
void retireWidget(QWidget *widget);

// Every ancestor remembers its focused descendant until focus moves on; a
// widget that leaves its parent or is deleted while one still points into it
// leaves that pointer dangling, and the next screen reader that asks the
// window what has focus is handed a deleted widget. Clears what points into
// the widget; call it before taking a widget out of its parent.
void releaseFocusWithin(QWidget *widget);

// Puts next where old stands in the layout (at the index, or at the end,
// when old is not in it), retires old and shows next at once, so that focus
// and what a reader sees follow immediately. Returns next.
QWidget *swapInLayout(QBoxLayout *layout, QWidget *old, QWidget *next, int indexWhenNew = -1);

// Empties the layout, retiring the widgets it held.
void clearLayout(QLayout *layout);

// Empties the layout and takes the widgets it held out of their parent at
// once, out of the page and of what a reader sees; they are deleted later.
// They are retired as retireWidget does first.
void clearLayoutAtOnce(QLayout *layout);

} // namespace corvane
