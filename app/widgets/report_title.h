#pragma once

#include <QString>

namespace corvane {

// The title shown for a report: a trailing UUID (with the separators before
// it) dropped, runs of underscores and blanks made one blank, "Untitled
// report" for a blank title. Never empty.
QString displayReportTitle(const QString &raw);

} // namespace corvane
