#pragma once

class QWidget;

namespace corvane {

// Every visible control under the root can take focus with Tab and has a
// name a screen reader reads; there is at least one control. Reports
// failures with `where`.
void expectControlsReachableAndNamed(QWidget *root, const char *where);

} // namespace corvane
