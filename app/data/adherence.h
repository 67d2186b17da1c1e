#pragma once

#include "data/dose_schedule.h"
#include "ordered_map.h"

#include <QDate>
#include <QString>

#include <optional>

namespace corvane {

// How a medicine went on one day.
enum class DoseDayState {
    Done, // taken doses reach the day's slot count
    Partial, // some taken, fewer than the slot count
    None, // nothing taken (the month view: and nothing skipped)
    Skipped, // month view: nothing taken, something skipped
    Off, // month view: not due that day
    Future, // month view: a due day after today
};

// "done", "partial", "none", "skipped", "off", "future".
QString doseDayStateName(DoseDayState state);

// Day key ("YYYY-MM-DD") to state, in calendar order.
using DoseDayStates = OrderedMap<QString, DoseDayState>;

// The doses of one medicine and day marked taken and skipped.
struct DoseDayCounts
{
    int taken = 0;
    int skipped = 0;
};

// What decides whether a medicine is due on a day of its course.
struct MedicationCourse
{
    std::optional<QDate> createdOn {};
    std::optional<QDate> endDay {}; // the course's last day
    int slotCount = 0; // doses a day over all live schedules
    QString daysMask = kEveryDayMask;
    std::optional<qint64> intervalDays {};
};

// The recent-days strip, which counts every day as due with the full slot count.
DoseDayState recentDayState(int taken, int slotCount);

// A day of the month view; today is never in the future.
DoseDayState monthDayState(const QDate &day, const MedicationCourse &course, const DoseDayCounts &counts,
                           const QDate &today);

} // namespace corvane
