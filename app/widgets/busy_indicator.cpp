/*
 * Builds a bar whose minimum and maximum are both 0, which Qt shows as busy; it has no parent, so
 * the caller must give it an owner.
 */
#include "widgets/busy_indicator.h"

#include <QProgressBar>

namespace corvane {

QProgressBar *busyIndicator(const QString &accessibleName, int maximumWidth)
{
    auto *progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(maximumWidth);
    progress->setAccessibleName(accessibleName);
    return progress;
}

} // namespace corvane
