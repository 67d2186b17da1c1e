#pragma once

#include <QProgressBar>
#include <QString>

namespace corvane {

// The kit's indicator of a load under way: a short bar that runs without
// an end, named for a screen reader.
QProgressBar *busyIndicator(const QString &accessibleName, int maximumWidth = 160);

} // namespace corvane
