#pragma once

#include "data/db_row.h"
#include "ordered_map.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// A habit's day aggregates by day "YYYY-MM-DD".
using HabitDayLogs = OrderedMap<QString, DbRow>;

// A days mask has one character per weekday, Monday first; "1" means due.
// Absent is every day; a short mask is padded with "1", a long one cut to 7.
QString normalizedHabitMask(const std::optional<QString> &mask);

// True when the habit is due on the date's weekday.
bool habitScheduledOn(const QString &daysMask, const QDate &date);

enum class HabitDayState { None, Partial, Done };

// The state of a day from its aggregate (null for a day without entries). A
// count or duration reaching a goal above 0 is done; an amount short of it
// partial, unless an entry is marked done.
HabitDayState habitDayState(std::optional<double> goal, const QString &kind, const DbRow *aggregate);

// How a habit fared over a window of calendar days.
struct HabitWindowStats
{
    int done = 0; // due days up to today that were done
    int partial = 0; // ... partly done
    int scheduled = 0; // days of the window up to today on which the habit was due
    double sumValues = 0; // the amounts above 0 logged on those days
    int valuedDays = 0; // the days with an amount above 0

    friend bool operator==(const HabitWindowStats &, const HabitWindowStats &) = default;
};

// Visits each calendar day from the local date of start to that of end, both
// included, once, whatever clock changes lie between; days after today count
// nowhere.
HabitWindowStats habitWindowStats(const DbRow &habit, const HabitDayLogs &logs, const QDateTime &start,
                                  const QDateTime &end, const QDate &today);

// "Every day", "Weekdays", "Weekends", "1 day / week", "3 days / week".
QString habitScheduleLabel(const std::optional<QString> &daysMask);
// "Off", "On" without a time, else the time as "8:00 am".
QString habitReminderLabel(const DbRow &habit);
// "8 glasses", "30 min", "2.5"; "—" for a yes-or-no habit or no goal.
QString habitGoalLabel(const DbRow &habit);

// A built-in habit to start from; goal and unit are empty for a yes-or-no habit.
struct HabitTemplate
{
    QString key {};
    QString title {};
    QString kind {};
    QString goal {};
    QString unit {};
    QString section {};

    friend bool operator==(const HabitTemplate &, const HabitTemplate &) = default;
};

// The built-in templates offered for lifestyle habits, in their fixed order.
QList<HabitTemplate> habitTemplatesFor();

} // namespace corvane
