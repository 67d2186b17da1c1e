#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

// The recurrence rules a reminder may carry, each compared as the whole,
// untrimmed, case-sensitive text:
//   "FREQ=WEEKLY"              every 7 x 24 hours of elapsed time
//   "FREQ=MONTHLY"             every calendar month
//   "FREQ=MONTHLY;INTERVAL=3"  every 3 calendar months
//   "FREQ=MONTHLY;INTERVAL=6"  every 6 calendar months
//   "FREQ=YEARLY"              every 12 calendar months
// Any other text is not a rule: it never steps and has no label.

// Rolling forward gives up after this many steps.
inline constexpr int kMaxRollForwardSteps = 240;

// The label of a rule ("Weekly", "Every 3 months"), none for any other text.
std::optional<QString> reminderRuleLabel(const std::optional<QString> &rrule);

// One step of the rule after a due time; unchanged for a text that is not a rule.
QDateTime nextReminderDue(const QDateTime &due, const QString &rrule);

// The same wall-clock time, months later (or earlier) in the local calendar;
// a day past the end of the target month becomes its last day (31 January
// + 1 month = 28 or 29 February). Milliseconds become 0.
QDateTime addCalendarMonths(const QDateTime &when, int months);

// Steps the due time until it is after the reference, at most
// kMaxRollForwardSteps times, so a due time far behind may stay behind.
// Without a rule (none or blank) the due time is returned unchanged.
QDateTime rollForwardDue(const QDateTime &due, const std::optional<QString> &rrule,
                         const QDateTime &reference);

} // namespace corvane
