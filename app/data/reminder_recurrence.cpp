/*
 * Steps a due time along a small table of recurrence texts. The label and the stepping both look
 * the text up in kRules, so the two accept the same rules. rollForwardDue repeats nextReminderDue,
 * which adds a fixed number of seconds or hands over to addCalendarMonths.
 */
#include "data/reminder_recurrence.h"

#include "dart_date.h"
#include "text_util.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr qint64 kWeekSeconds = 7 * 24 * 60 * 60;

struct Rule
{
    const char16_t *text;
    const char16_t *label;
    int months; // 0: one week of elapsed time
};

constexpr std::array<Rule, 5> kRules { {
    { u"FREQ=WEEKLY", u"Weekly", 0 },
    { u"FREQ=MONTHLY", u"Monthly", 1 },
    { u"FREQ=MONTHLY;INTERVAL=3", u"Every 3 months", 3 },
    { u"FREQ=MONTHLY;INTERVAL=6", u"Every 6 months", 6 },
    { u"FREQ=YEARLY", u"Yearly", 12 },
} };

const Rule *findRule(const QString &text)
{
    for (const Rule &rule : kRules) {
        if (text == QStringView(rule.text))
            return &rule;
    }
    return nullptr;
}

} // namespace

std::optional<QString> reminderRuleLabel(const std::optional<QString> &rrule)
{
    const Rule *rule = rrule ? findRule(*rrule) : nullptr;
    if (!rule)
        return std::nullopt;
    return QString::fromUtf16(rule->label);
}

QDateTime nextReminderDue(const QDateTime &due, const QString &rrule)
{
    const Rule *rule = findRule(rrule);
    if (!rule)
        return due;
    if (rule->months == 0)
        return due.addSecs(kWeekSeconds);
    return addCalendarMonths(due, rule->months);
}

QDateTime addCalendarMonths(const QDateTime &when, int months)
{
    if (!when.isValid())
        return when;
    const QDateTime local = when.toLocalTime();
    const QDate date = local.date();
    int year = date.year();
    // Division truncates toward zero, so the remainder keeps the sign of months and one correction
    // by 12 is enough. November + 3 gives 14, so February of the next year; March - 14 gives month
    // 1 of the year before.
    int month = date.month() + months % 12;
    year += months / 12;
    if (month > 12) {
        month -= 12;
        ++year;
    } else if (month < 1) {
        month += 12;
        --year;
    }
    const int day = std::min(date.day(), QDate(year, month, 1).daysInMonth());
    const QTime time = local.time();
    // Built as wall-clock time, so a time that a clock change skips still gives an instant.
    return lenientLocalDateTime(year, month, day, time.hour(), time.minute(), time.second());
}

QDateTime rollForwardDue(const QDateTime &due, const std::optional<QString> &rrule,
                         const QDateTime &reference)
{
    if (!rrule || trim(*rrule).isEmpty())
        return due;
    QDateTime next = due;
    // Each step starts from the last result, so a shortened day stays short: 31 January, 28
    // February, 28 March. For a text that is no rule, next never moves and the step limit ends the
    // loop.
    for (int steps = 0; next <= reference && steps < kMaxRollForwardSteps; ++steps)
        next = nextReminderDue(next, *rrule);
    return next;
}

} // namespace corvane
