/*
 * Picks one profile's reports out of the store and sorts a report list into groups under text keys
 * made from collection dates; both groupings share one template that takes the date-to-text
 * function as a parameter.
 */
#include "features/records/report_groups.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "widgets/date_text.h"

#include <algorithm>

namespace corvane {

namespace {

template<typename Key> ReportGroups groupBy(const QList<ReportRecord> &reports, Key key)
{
    ReportGroups groups;
    // Appending in list order keeps a newest-first input newest first inside each group.
    for (const ReportRecord &report : reports)
        groups[key(report.collectedAt.date())].append(report);
    return groups;
}

} // namespace

QList<ReportRecord> activeProfileReports(const LocalStore &store)
{
    const auto active = store.activeProfileId();
    QList<ReportRecord> reports;
    if (!active)
        return reports;
    for (const ReportRecord &report : store.reports()) {
        if (report.profileId == *active)
            reports.append(report);
    }
    // Stable, so reports collected at the same instant keep the store's order.
    std::stable_sort(reports.begin(), reports.end(), [](const ReportRecord &a, const ReportRecord &b) {
        return a.collectedAt > b.collectedAt;
    });
    return reports;
}

ReportGroups reportsByMonth(const QList<ReportRecord> &reports)
{
    return groupBy(reports, monthYearText);
}

ReportGroups reportsByDay(const QList<ReportRecord> &reports)
{
    return groupBy(reports, dayKey);
}

} // namespace corvane
