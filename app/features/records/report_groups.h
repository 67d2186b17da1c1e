#pragma once

#include "data/models.h"
#include "ordered_map.h"

#include <QList>
#include <QString>

namespace corvane {

class LocalStore;

// The active profile's reports, newest collected first; none without an
// active profile.
QList<ReportRecord> activeProfileReports(const LocalStore &store);

using ReportGroups = OrderedMap<QString, QList<ReportRecord>>;

// The reports by the month of their collection ("November 2025"), in the
// order the reports come.
ReportGroups reportsByMonth(const QList<ReportRecord> &reports);
// The reports by their local collection day ("2025-11-02"), in the order
// the reports come.
ReportGroups reportsByDay(const QList<ReportRecord> &reports);

} // namespace corvane
