#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The folder CORVANE_SCREENSHOT_DIR names, created when missing; empty when
// the variable is unset (screenshot tests skip then).
QString screenshotDir();

// Lets the window settle, then saves it as <dir>/<name>.png.
bool saveScreenshot(QWidget *window, const QString &dir, const QString &name);

} // namespace corvane
