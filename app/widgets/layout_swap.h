#pragma once

class QBoxLayout;
class QLayout;
class QWidget;

namespace corvane {

// Hides the widget now and deletes it once control is back in the event
// loop: a button inside it may be running the handler that replaces it.
void retireWidget(QWidget *widget);

// Puts next where old stands in the layout (at the index, or at the end,
// when old is not in it), retires old and shows next at once, so that focus
// and what a reader sees follow immediately. Returns next.
QWidget *swapInLayout(QBoxLayout *layout, QWidget *old, QWidget *next, int indexWhenNew = -1);

// Empties the layout, retiring the widgets it held.
void clearLayout(QLayout *layout);

} // namespace corvane
