/*
 * Condenses the store's observations and reports into the few figures a family card shows, and
 * turns a stored birth date into a date and an age. The summary is computed afresh on each call by
 * walking the full lists and skipping other profiles, so nothing here has to be kept up to date.
 */
#include "features/family/profile_summary.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/tests/tests_logic.h"

#include <QSet>

namespace corvane {

ProfileSummary ProfileSummary::of(const LocalStore &store, const QString &profileId)
{
    ProfileSummary summary;
    QSet<QString> tracked;
    for (const ObservationRecord &observation : store.observations()) {
        if (observation.profileId != profileId)
            continue;
        // A set, so five readings of one parameter count as one tracked test.
        tracked.insert(observation.parameterCode);
        // Only a strictly later reading replaces the one held, so of two with the same time the
        // first in the list stays.
        if (observation.parameterCode.toUpper() == QStringLiteral("WEIGHT")
            && (!summary.latestWeight || observation.observedAt > summary.latestWeight->observedAt))
            summary.latestWeight = observation;
    }
    summary.trackedCount = static_cast<int>(tracked.size());
    // Flagged as the tests page counts them, so that the two pages agree: a
    // test whose latest reading is back in range no longer needs attention.
    summary.attentionCount = deriveTests(store.observations(), profileId).flaggedCount;

    for (const ReportRecord &report : store.reports()) {
        if (report.profileId != profileId)
            continue;
        ++summary.reportCount;
        const int year = report.collectedAt.date().year();
        // Both limits are found by comparing, so the reports may come in any order. An empty
        // optional means no report has been seen yet and takes the first one.
        if (!summary.firstReportYear || year < *summary.firstReportYear)
            summary.firstReportYear = year;
        if (!summary.lastReportAt || report.collectedAt > *summary.lastReportAt)
            summary.lastReportAt = report.collectedAt;
    }
    return summary;
}

std::optional<QDate> profileBirthDate(const std::optional<QString> &dob)
{
    if (!dob || dob->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> parsed = parseIso8601(*dob);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

std::optional<QString> profileAgeLabel(const std::optional<QString> &dob, const QDate &today)
{
    const std::optional<QDate> born = profileBirthDate(dob);
    if (!born)
        return std::nullopt;
    int years = today.year() - born->year();
    // Takes a year off until the birthday is reached: born in June 2000, in May 2030 the
    // difference is 30 and the age 29.
    if (today.month() < born->month() || (today.month() == born->month() && today.day() < born->day()))
        --years;
    // A birth date later in the current year gives 0 - 1 = -1 and also ends here.
    if (years < 0)
        return std::nullopt;
    return years == 1 ? QStringLiteral("1 yr") : QString::number(years) + QStringLiteral(" yrs");
}

} // namespace corvane
