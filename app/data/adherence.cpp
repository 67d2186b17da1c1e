/*
 * Turns dose counts into the state of a day, under two sets of rules. recentDayState looks at the
 * counts alone. monthDayState first settles whether the day is due and whether it is still to
 * come, and reads the counts only after that; the first check that matches decides.
 */
#include "data/adherence.h"

namespace corvane {

QString doseDayStateName(DoseDayState state)
{
    switch (state) {
    case DoseDayState::Done:
        return QStringLiteral("done");
    case DoseDayState::Partial:
        return QStringLiteral("partial");
    case DoseDayState::None:
        return QStringLiteral("none");
    case DoseDayState::Skipped:
        return QStringLiteral("skipped");
    case DoseDayState::Off:
        return QStringLiteral("off");
    case DoseDayState::Future:
        return QStringLiteral("future");
    }
    Q_UNREACHABLE();
    return {};
}

DoseDayState recentDayState(int taken, int slotCount)
{
    // With 0 slots no day is Done: 0 taken gives None, 1 taken gives Partial.
    if (slotCount > 0 && taken >= slotCount)
        return DoseDayState::Done;
    return taken == 0 ? DoseDayState::None : DoseDayState::Partial;
}

DoseDayState monthDayState(const QDate &day, const MedicationCourse &course, const DoseDayCounts &counts,
                           const QDate &today)
{
    // Both end dates are themselves inside the course.
    const bool due = !(course.createdOn && day < *course.createdOn)
        && !(course.endDay && day > *course.endDay) && course.slotCount > 0
        && medicationDayIsScheduled(day, course.daysMask, course.intervalDays, course.createdOn);
    if (!due)
        return DoseDayState::Off;
    if (day > today)
        return DoseDayState::Future;
    if (counts.taken >= course.slotCount)
        return DoseDayState::Done;
    if (counts.taken >= 1)
        return DoseDayState::Partial;
    // Reached only with nothing taken: 1 taken and 1 skipped of 2 slots is Partial.
    if (counts.skipped >= 1)
        return DoseDayState::Skipped;
    return DoseDayState::None;
}

} // namespace corvane
