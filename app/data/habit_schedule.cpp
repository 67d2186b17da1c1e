/*
 * Judges from stored rows whether a habit is due on a day and how that day went, and words its
 * schedule, reminder and goal for display. habitWindowStats() joins the pieces: it normalizes the
 * mask once, walks the days, finds each due day's aggregate by its key and lets habitDayState()
 * judge it. A stored value of an unexpected kind counts as absent, so the defaults here decide
 * what such a row means.
 */
#include "data/habit_schedule.h"

#include "dart_date.h"
#include "number_text.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

const QString kYesNo = QStringLiteral("yes_no");
constexpr int kDaysInWeek = 7;

// A stored number as a double; none for null or anything that is not a number.
std::optional<double> numberOf(const QVariant &value)
{
    // The kind is checked before converting, because QVariant would also turn a text such as "8"
    // into a number.
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
    case DbRow::Kind::Real:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> textOf(const QVariant &value)
{
    if (DbRow::kindOf(value) != DbRow::Kind::Text)
        return std::nullopt;
    return value.toString();
}

QString kindOf(const DbRow &habit)
{
    return textOf(habit.value(QStringLiteral("kind"))).value_or(kYesNo);
}

std::optional<double> goalOf(const DbRow &habit)
{
    return numberOf(habit.value(QStringLiteral("goal_value")));
}

bool isMarkedDone(const QVariant &done)
{
    // A bool is tested by its own type before the stored kinds. A real counts by its whole part,
    // so 1.7 is done and 2.0 is not.
    if (done.metaType().id() == QMetaType::Bool)
        return done.toBool();
    switch (DbRow::kindOf(done)) {
    case DbRow::Kind::Integer:
        return done.toLongLong() == 1;
    case DbRow::Kind::Real:
        return std::trunc(done.toDouble()) == 1.0;
    case DbRow::Kind::Text:
        return done.toString() == QStringLiteral("1");
    default:
        return false;
    }
}

bool maskDueOn(const QString &normalizedMask, const QDate &date)
{
    // Qt numbers Monday 1 to Sunday 7, so Wednesday reads index 2. An invalid date has weekday 0,
    // which the clamp turns into Monday's place. The mask must already have 7 characters, since
    // at() needs a valid index.
    const int index = std::clamp(date.dayOfWeek() - 1, 0, kDaysInWeek - 1);
    return normalizedMask.at(index) == QLatin1Char('1');
}

} // namespace

QString normalizedHabitMask(const std::optional<QString> &mask)
{
    if (!mask)
        return QStringLiteral("1111111");
    // "110" becomes "1101111", and an empty mask becomes seven ones.
    return mask->left(kDaysInWeek).leftJustified(kDaysInWeek, QLatin1Char('1'));
}

bool habitScheduledOn(const QString &daysMask, const QDate &date)
{
    return maskDueOn(normalizedHabitMask(daysMask), date);
}

HabitDayState habitDayState(std::optional<double> goal, const QString &kind, const DbRow *aggregate)
{
    if (!aggregate)
        return HabitDayState::None;
    const bool markedDone = isMarkedDone(aggregate->value(QStringLiteral("done")));
    if (kind == kYesNo)
        return markedDone ? HabitDayState::Done : HabitDayState::None;
    const double value = numberOf(aggregate->value(QStringLiteral("value"))).value_or(0.0);
    // Done is tested before partial. With a goal of 30, an unmarked 20 is partial and 30 is done;
    // a marked entry is done even with an amount of 0.
    if ((goal && *goal > 0 && value >= *goal) || markedDone)
        return HabitDayState::Done;
    return value > 0 ? HabitDayState::Partial : HabitDayState::None;
}

HabitWindowStats habitWindowStats(const DbRow &habit, const HabitDayLogs &logs, const QDateTime &start,
                                  const QDateTime &end, const QDate &today)
{
    const QString kind = kindOf(habit);
    const std::optional<double> goal = goalOf(habit);
    const QString mask = normalizedHabitMask(textOf(habit.value(QStringLiteral("days_mask"))));
    const QDate first = start.toLocalTime().date();
    // Capping at today keeps future days out of the counts; a window that starts after today runs
    // no loop at all.
    const QDate last = std::min(end.toLocalTime().date(), today);

    HabitWindowStats stats;
    // An invalid first day would stay invalid through addDays() and the loop would never end.
    if (!first.isValid() || !last.isValid())
        return stats;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (!maskDueOn(mask, day))
            continue;
        const DbRow *aggregate = logs.find(dayKey(day));
        const HabitDayState state = habitDayState(goal, kind, aggregate);
        const double value
            = aggregate ? numberOf(aggregate->value(QStringLiteral("value"))).value_or(0.0) : 0.0;
        // Amounts are summed whatever the state. With a goal of 30 and three due days holding 30,
        // 10 and nothing, unmarked, the sum is 40 over 2 valued days, with 3 scheduled, 1 done and
        // 1 partial.
        if (value > 0) {
            stats.sumValues += value;
            ++stats.valuedDays;
        }
        ++stats.scheduled;
        if (state == HabitDayState::Partial)
            ++stats.partial;
        else if (state == HabitDayState::Done)
            ++stats.done;
    }
    return stats;
}

QString habitScheduleLabel(const std::optional<QString> &daysMask)
{
    // Normalizing first lets the comparisons below use whole masks: a short "11111" is padded and
    // reads "Every day".
    const QString mask = normalizedHabitMask(daysMask);
    if (mask == QStringLiteral("1111111"))
        return QStringLiteral("Every day");
    if (mask == QStringLiteral("1111100"))
        return QStringLiteral("Weekdays");
    if (mask == QStringLiteral("0000011"))
        return QStringLiteral("Weekends");
    const qsizetype days = mask.count(QLatin1Char('1'));
    return days == 1 ? QStringLiteral("1 day / week") : QStringLiteral("%1 days / week").arg(days);
}

QString habitReminderLabel(const DbRow &habit)
{
    // An absent number also differs from 1.0, so a missing flag reads as "Off".
    if (numberOf(habit.value(QStringLiteral("reminder_enabled"))) != 1.0)
        return QStringLiteral("Off");
    const QString time = trim(textOf(habit.value(QStringLiteral("reminder_hm"))).value_or(QString()));
    if (time.isEmpty())
        return QStringLiteral("On");
    const QStringList parts = time.split(QLatin1Char(':'));
    // A text without a colon cannot be split into hours and minutes and is shown as it stands.
    if (parts.size() < 2)
        return time;
    const qint64 hours = parseInt(parts.at(0)).value_or(0);
    const qint64 minutes = parseInt(parts.at(1)).value_or(0);
    // The remainder keeps the sign of hours in C++, so 12 is added before the second one. Hour 0
    // or 12 gives 0, shown as 12: "13:5" becomes "1:05 pm" and "0:30" becomes "12:30 am".
    const qint64 clockHour = ((hours % 12) + 12) % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(clockHour == 0 ? 12 : clockHour)
        .arg(QString::number(minutes).rightJustified(2, QLatin1Char('0')))
        .arg(hours >= 12 ? QStringLiteral("pm") : QStringLiteral("am"));
}

QString habitGoalLabel(const DbRow &habit)
{
    const QString kind = kindOf(habit);
    const std::optional<double> goal = goalOf(habit);
    if (kind == kYesNo || !goal || *goal <= 0)
        return QStringLiteral("—");
    const QString number = wholeOrShortestText(*goal);
    const QString unit = trim(textOf(habit.value(QStringLiteral("unit_label"))).value_or(QString()));
    if (!unit.isEmpty())
        return number + QLatin1Char(' ') + unit;
    // Minutes are assumed just for a duration without a unit of its own; other kinds show the bare
    // number.
    return kind == QStringLiteral("duration") ? number + QStringLiteral(" min") : number;
}

QList<HabitTemplate> habitTemplatesFor()
{
    static const QList<HabitTemplate> templates {
        { QStringLiteral("walk"), QStringLiteral("Walk"), QStringLiteral("duration"), QStringLiteral("30"),
          QStringLiteral("min"), QStringLiteral("lifestyle") },
        { QStringLiteral("water"), QStringLiteral("Drink water"), QStringLiteral("count"),
          QStringLiteral("8"), QStringLiteral("glasses"), QStringLiteral("lifestyle") },
        { QStringLiteral("stretch"),
          QStringLiteral("Stretch"),
          QStringLiteral("yes_no"),
          {},
          {},
          QStringLiteral("lifestyle") },
        { QStringLiteral("sleep_early"),
          QStringLiteral("Sleep by 10:30"),
          QStringLiteral("yes_no"),
          {},
          {},
          QStringLiteral("lifestyle") },
        { QStringLiteral("meditate"), QStringLiteral("Meditate"), QStringLiteral("duration"),
          QStringLiteral("10"), QStringLiteral("min"), QStringLiteral("lifestyle") },
    };
    QList<HabitTemplate> lifestyle;
    for (const HabitTemplate &habitTemplate : templates) {
        // A template without a section counts as lifestyle too.
        if (habitTemplate.section.isEmpty() || habitTemplate.section == QStringLiteral("lifestyle"))
            lifestyle.append(habitTemplate);
    }
    return lifestyle;
}

} // namespace corvane
