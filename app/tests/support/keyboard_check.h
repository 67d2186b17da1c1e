#pragma once

class QWidget;

namespace corvane {

// Every visible control under the root can take focus with Tab and has a
// name a screen reader reads; there is at least one control. Reports
// failures with `where`.
void expectControlsReachableAndNamed(QWidget *root, const char *where);

// Pressing Tab from the widget that has the focus (the first control under
// the root when none does) goes round every enabled control shown under the
// root and comes back, never leaving the root; in a choice of one (an
// exclusive group of buttons) Tab stops once and the arrow keys go on.
// Reports the controls it skipped with `where`.
void expectTabGoesRoundEveryControl(QWidget *root, const char *where);

} // namespace corvane
