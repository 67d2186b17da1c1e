/*
 * Checks the date arithmetic behind recurring reminders, on plain values and without a store.
 * addCalendarMonths moves a time by whole months, nextReminderDue picks one step from the exact
 * rule text, and rollForwardDue repeats steps until the due time lies after a reference or its
 * bound is reached. Labels and isRecurring come last; isRecurring is the looser of the two, as it
 * accepts texts that never step.
 */
#include "support/time_zone_override.h"

#include "data/care_records.h"
#include "data/reminder_recurrence.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Unlike the fixture's helper this one takes milliseconds, which the case that drops them needs.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

const QString kWeekly = QStringLiteral("FREQ=WEEKLY");
const QString kMonthly = QStringLiteral("FREQ=MONTHLY");
constexpr qint64 kWeekSecs = 7 * 24 * 3600;

// Elapsed and wall-clock steps agree only in a zone without clock changes,
// unless a test picks a zone of its own.
class ReminderRecurrenceTest : public ::testing::Test
{
    TimeZoneOverride _utc { "UTC" };
};

// Months are counted across year ends and the day is then cut to the length of the target month.
// January 2024 minus 13 months is December 2022, and 31 January plus one month is 28 February in
// 2023 but 29 February in 2024.
TEST_F(ReminderRecurrenceTest, AddCalendarMonthsKeepsTheWallClockAndClampsTheDay)
{
    struct Case
    {
        QDateTime from;
        int months;
        QDateTime expected;
    };
    const Case cases[] = {
        { local(2023, 1, 31, 10, 30), 1, local(2023, 2, 28, 10, 30) },
        { local(2024, 1, 31, 10, 30), 1, local(2024, 2, 29, 10, 30) },
        { local(2024, 3, 31, 8, 0), -1, local(2024, 2, 29, 8, 0) },
        { local(2023, 3, 31, 8, 0), -1, local(2023, 2, 28, 8, 0) },
        { local(2023, 11, 15, 9, 0), 3, local(2024, 2, 15, 9, 0) },
        { local(2023, 8, 31, 9, 0), 3, local(2023, 11, 30, 9, 0) },
        { local(2024, 1, 15, 9, 0), -13, local(2022, 12, 15, 9, 0) },
        { local(2024, 2, 29, 9, 0), 12, local(2025, 2, 28, 9, 0) },
        { local(2024, 12, 31, 23, 59), 25, local(2027, 1, 31, 23, 59) },
        // Milliseconds are dropped, seconds kept.
        { local(2024, 5, 10, 7, 15, 42, 500), 1, local(2024, 6, 10, 7, 15, 42) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(addCalendarMonths(c.from, c.months), c.expected)
            << c.from.toString(Qt::ISODate).toStdString() << " + " << c.months;
}

// Matching is exact: a trailing blank or lower case makes the text no rule, and the due time comes
// back unchanged. A caller that repeats the step must therefore allow for no progress.
TEST_F(ReminderRecurrenceTest, NextReminderDueStepsByTheRuleAndLeavesOtherTextsAlone)
{
    const QDateTime from = local(2024, 1, 31, 9, 0);
    struct Case
    {
        QString rule;
        QDateTime expected;
    };
    const Case cases[] = {
        { kWeekly, local(2024, 2, 7, 9, 0) },
        { kMonthly, local(2024, 2, 29, 9, 0) },
        { QStringLiteral("FREQ=MONTHLY;INTERVAL=3"), local(2024, 4, 30, 9, 0) },
        { QStringLiteral("FREQ=MONTHLY;INTERVAL=6"), local(2024, 7, 31, 9, 0) },
        { QStringLiteral("FREQ=YEARLY"), local(2025, 1, 31, 9, 0) },
        // Not rules: the exact text counts.
        { QStringLiteral("FREQ=DAILY"), from },
        { QStringLiteral("FREQ=WEEKLY "), from },
        { QStringLiteral("freq=weekly"), from },
        { QString(), from },
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextReminderDue(from, c.rule), c.expected) << c.rule.toStdString();

    // A monthly chain from the 31st keeps the shorter day once it has clamped.
    const QDateTime february = nextReminderDue(local(2023, 1, 31, 9, 0), kMonthly);
    EXPECT_EQ(february, local(2023, 2, 28, 9, 0));
    EXPECT_EQ(nextReminderDue(february, kMonthly), local(2023, 3, 28, 9, 0));
}

// A week is 604800 elapsed seconds, so over the spring change 09:00 becomes 10:00 on the wall. A
// month keeps 09:00 on the wall, so 28 March to 28 April lasts 31 * 24 - 1 = 743 hours.
TEST_F(ReminderRecurrenceTest, WeeklyStepsKeepElapsedTimeAndMonthlyStepsTheWallClockAcrossAClockChange)
{
    // Replaces the fixture's UTC for this test alone, so local() below builds its times in the
    // Berlin zone.
    const TimeZoneOverride berlin("Europe/Berlin");
    // Clocks go forward on 31 March 2024 at 02:00.
    const QDateTime beforeChange = local(2024, 3, 28, 9, 0);
    const QDateTime weekLater = nextReminderDue(beforeChange, kWeekly);
    EXPECT_EQ(beforeChange.secsTo(weekLater), kWeekSecs);
    EXPECT_EQ(weekLater.toLocalTime(), local(2024, 4, 4, 10, 0));

    const QDateTime monthLater = nextReminderDue(beforeChange, kMonthly);
    EXPECT_EQ(monthLater.toLocalTime(), local(2024, 4, 28, 9, 0));
    EXPECT_EQ(beforeChange.secsTo(monthLater), (31 * 24 - 1) * 3600);

    // 31 March 02:30 does not exist that night; the step lands just after the gap.
    EXPECT_EQ(addCalendarMonths(local(2024, 1, 31, 2, 30), 2).toLocalTime(), local(2024, 3, 31, 3, 30));
}

// A due time equal to the reference still counts as passed, so 19 February goes through 26
// February, 4 March and 11 March 09:00 to 18 March. The monthly case runs 31 January, 29 February,
// 29 March, since each step starts from the clamped day. After 240 steps the result is returned as
// it stands, so it can still lie at or before the reference.
TEST_F(ReminderRecurrenceTest, RollForwardDueStepsUntilAfterTheReferenceWithinTheBound)
{
    const QDateTime now = local(2024, 3, 11, 9, 0);
    struct Case
    {
        const char *name;
        QDateTime due;
        std::optional<QString> rule;
        QDateTime expected;
    };
    const Case cases[] = {
        { "no rule", local(2024, 1, 1, 9, 0), std::nullopt, local(2024, 1, 1, 9, 0) },
        { "blank rule", local(2024, 1, 1, 9, 0), QStringLiteral("  "), local(2024, 1, 1, 9, 0) },
        { "due exactly now moves one step", now, kWeekly, local(2024, 3, 18, 9, 0) },
        { "due after now stays", now.addSecs(1), kWeekly, now.addSecs(1) },
        { "missed weeks are skipped", local(2024, 2, 19, 9, 0), kWeekly, local(2024, 3, 18, 9, 0) },
        { "monthly from the 31st", local(2023, 12, 31, 8, 0), kMonthly, local(2024, 3, 29, 8, 0) },
        { "unknown rule never moves", local(2024, 1, 1, 9, 0), QStringLiteral("FREQ=DAILY"),
          local(2024, 1, 1, 9, 0) },
        // 300 weeks behind: the 240 steps stop 60 weeks short.
        { "bounded", now.addSecs(-300 * kWeekSecs), kWeekly, now.addSecs(-60 * kWeekSecs) },
        { "exactly 240 steps behind reaches now and stays", now.addSecs(-240 * kWeekSecs), kWeekly, now },
    };
    for (const Case &c : cases)
        EXPECT_EQ(rollForwardDue(c.due, c.rule, now), c.expected) << c.name;
}

// The texts that get a label here are the ones that step a due time; a single leading blank is
// enough to lose it.
TEST_F(ReminderRecurrenceTest, RulesHaveLabelsAndOtherTextsNone)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        { kWeekly, QStringLiteral("Weekly") },
        { kMonthly, QStringLiteral("Monthly") },
        { QStringLiteral("FREQ=MONTHLY;INTERVAL=3"), QStringLiteral("Every 3 months") },
        { QStringLiteral("FREQ=MONTHLY;INTERVAL=6"), QStringLiteral("Every 6 months") },
        { QStringLiteral("FREQ=YEARLY"), QStringLiteral("Yearly") },
        { QStringLiteral("FREQ=DAILY"), std::nullopt },
        { QStringLiteral(" FREQ=WEEKLY"), std::nullopt },
        { QString(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &[rule, label] : cases)
        EXPECT_EQ(ReminderRecord::labelForRrule(rule), label)
            << rule.value_or(QStringLiteral("(none)")).toStdString();
}

// Only blankness is judged, so FREQ=DAILY is recurring although nextReminderDue does not move it.
// Do not take true as a promise that the due time will advance.
TEST_F(ReminderRecurrenceTest, AnyNonBlankRuleCountsAsRecurring)
{
    ReminderRecord reminder;
    EXPECT_FALSE(reminder.isRecurring());
    reminder.rrule = QStringLiteral(" ");
    EXPECT_FALSE(reminder.isRecurring());
    reminder.rrule = QStringLiteral("FREQ=DAILY");
    EXPECT_TRUE(reminder.isRecurring());
}

} // namespace
} // namespace corvane
