/*
 * Pins down how a habit's row and its daily logs turn into due days, day states, window statistics
 * and label texts. No store is needed: small helpers build the rows, and each test runs a table of
 * cases through one function. Values stay QVariant because the type of a column can change the
 * result. The current day is passed in as an argument, so the statistics do not depend on when the
 * tests run.
 */
#include "support/time_zone_override.h"

#include "dart_date.h"
#include "data/habit_schedule.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Builds the log of one day. The done mark is a QVariant so that cases can pass it as an integer,
// a double, a text or a bool.
DbRow aggregate(const QVariant &value, const QVariant &done)
{
    return DbRow { { QStringLiteral("value"), value }, { QStringLiteral("done"), done } };
}

// Arguments left out become invalid QVariants: the column is present in the row but has no value.
DbRow habitRow(const QVariant &kind, const QVariant &goal = {}, const QVariant &mask = {})
{
    return DbRow { { QStringLiteral("kind"), kind },
                   { QStringLiteral("goal_value"), goal },
                   { QStringLiteral("days_mask"), mask } };
}

// A log for each day from first to last whose value is the day of the month,
// so that a sum shows which days were counted and how often.
HabitDayLogs dayOfMonthLogs(const QDate &first, const QDate &last)
{
    // Both ends are included. Done is 0 in each log, so the value measured against the goal
    // decides the state.
    HabitDayLogs logs;
    for (QDate day = first; day <= last; day = day.addDays(1))
        logs.insert(dayKey(day), aggregate(double(day.day()), qint64(0)));
    return logs;
}

TEST(HabitScheduleTest, MasksArePaddedWithOnesAndCutToSevenDays)
{
    // Starting on a Monday makes position i of the mask line up with day i of the loop, because
    // masks begin with Monday.
    const QDate monday(2024, 3, 11);
    // Missing places count as due: "10" becomes 1011111, with only Tuesday off. Extra places are
    // cut, so the 1 at the end of "00000001" is lost and no day is due. A character such as x
    // counts as not due but keeps its place.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        { QStringLiteral("10"), "1011111" },
        { QStringLiteral("1010100"), "1010100" },
        { QStringLiteral("11111111"), "1111111" },
        { QStringLiteral("00000001"), "0000000" },
        { QStringLiteral(""), "1111111" },
        { QStringLiteral("1x1"), "1011111" },
        { std::nullopt, "1111111" },
    };
    for (const auto &[mask, week] : cases) {
        QString due;
        for (int i = 0; i < 7; ++i)
            due += habitScheduledOn(normalizedHabitMask(mask), monday.addDays(i)) ? u'1' : u'0';
        EXPECT_EQ(due, QLatin1String(week)) << mask.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(HabitScheduleTest, DayStateFollowsTheKindTheGoalAndTheDoneMark)
{
    struct Case
    {
        const char *name;
        std::optional<double> goal;
        QString kind;
        std::optional<DbRow> day;
        HabitDayState expected;
    };
    const QString count = QStringLiteral("count");
    const QString yesNo = QStringLiteral("yes_no");
    // A done mark wins over a value short of the goal. A goal of 0 is not reached by logging 3,
    // which stays Partial. For yes/no habits the value is ignored and the mark must come to 1 as a
    // whole number: 1.5 is cut to 1 and passes, 2 does not.
    const Case cases[] = {
        { "goal reached", 8.0, count, aggregate(8.0, qint64(0)), HabitDayState::Done },
        { "short of the goal", 8.0, count, aggregate(3.0, qint64(0)), HabitDayState::Partial },
        { "short but marked done", 8.0, count, aggregate(3.0, qint64(1)), HabitDayState::Done },
        { "nothing logged", 8.0, count, std::nullopt, HabitDayState::None },
        { "goal 0", 0.0, count, aggregate(3.0, qint64(0)), HabitDayState::Partial },
        { "no goal, nothing", std::nullopt, count, aggregate(0.0, qint64(0)), HabitDayState::None },
        { "no value column", 8.0, count, DbRow { { QStringLiteral("done"), qint64(0) } },
          HabitDayState::None },
        { "duration marked 1.0", std::nullopt, QStringLiteral("duration"), aggregate(20.0, 1.0),
          HabitDayState::Done },
        { "yes/no not done with a value", std::nullopt, yesNo, aggregate(5.0, qint64(0)),
          HabitDayState::None },
        { "yes/no done", std::nullopt, yesNo, aggregate(1.0, qint64(1)), HabitDayState::Done },
        { "yes/no done as text", std::nullopt, yesNo, aggregate(1.0, QStringLiteral("1")),
          HabitDayState::Done },
        { "yes/no done as true", std::nullopt, yesNo, aggregate(1.0, true), HabitDayState::Done },
        { "yes/no done 1.5", std::nullopt, yesNo, aggregate(1.0, 1.5), HabitDayState::Done },
        { "yes/no done 2", std::nullopt, yesNo, aggregate(1.0, qint64(2)), HabitDayState::None },
    };
    // A day without a log is passed as a null pointer, not as an empty row.
    for (const Case &c : cases)
        EXPECT_EQ(habitDayState(c.goal, c.kind, c.day ? &*c.day : nullptr), c.expected) << c.name;
}

TEST(HabitScheduleTest, WindowStatisticsCountDueDaysUpToToday)
{
    const QDate monday(2024, 3, 11);
    const QDate sunday(2024, 3, 17);
    const DbRow weekdays = habitRow(QStringLiteral("yes_no"), QVariant(), QStringLiteral("1111100"));
    // Two logs fall on due days, so done is 2 and the sum 1 + 1 = 2. The Saturday log adds to
    // neither, since days that are not due are left out of the sum as well.
    HabitDayLogs done;
    done.insert(QStringLiteral("2024-03-11"), aggregate(1.0, qint64(1)));
    done.insert(QStringLiteral("2024-03-13"), aggregate(1.0, qint64(1)));
    done.insert(QStringLiteral("2024-03-16"), aggregate(1.0, qint64(1))); // Saturday: not due

    // No mask is given, so all seven days are due.
    const DbRow water = habitRow(QStringLiteral("count"), 8.0);
    // Against the goal of 8, Monday is done, Tuesday's 3 is partial and Wednesday's 0 is neither.
    // The sum is 8 + 3 = 11 over two valued days, as a 0 does not count as a value. 18 March lies
    // past the end of the window.
    HabitDayLogs glasses;
    glasses.insert(QStringLiteral("2024-03-11"), aggregate(8.0, qint64(0)));
    glasses.insert(QStringLiteral("2024-03-12"), aggregate(3.0, qint64(0)));
    glasses.insert(QStringLiteral("2024-03-13"), aggregate(0.0, qint64(0)));
    glasses.insert(QStringLiteral("2024-03-18"), aggregate(9.0, qint64(0))); // after today

    struct Case
    {
        const char *name;
        DbRow habit;
        HabitDayLogs logs;
        QDate today;
        HabitWindowStats expected;
    };
    // Counting stops at the window's end or at today, whichever comes first: with today on
    // Wednesday 13 March only Monday to Wednesday are scheduled, so 3 instead of 5. In the last
    // case the missing kind keeps done and partial at 0, although the values are still summed.
    const Case cases[] = {
        { "weekdays habit over the week ending today",
          weekdays,
          done,
          sunday,
          { .done = 2, .partial = 0, .scheduled = 5, .sumValues = 2.0, .valuedDays = 2 } },
        { "the end lies after today",
          weekdays,
          done,
          QDate(2024, 3, 13),
          { .done = 2, .partial = 0, .scheduled = 3, .sumValues = 2.0, .valuedDays = 2 } },
        { "count habit",
          water,
          glasses,
          QDate(2024, 3, 20),
          { .done = 1, .partial = 1, .scheduled = 7, .sumValues = 11.0, .valuedDays = 2 } },
        { "no kind counts as yes/no",
          habitRow(QVariant(), 8.0),
          glasses,
          sunday,
          { .done = 0, .partial = 0, .scheduled = 7, .sumValues = 11.0, .valuedDays = 2 } },
    };
    for (const Case &c : cases) {
        // The end is midnight at the start of Sunday, yet Sunday is counted: the end day belongs
        // to the window whatever its time.
        EXPECT_EQ(habitWindowStats(c.habit, c.logs, localMidnight(monday), localMidnight(sunday), c.today),
                  c.expected)
            << c.name;
    }
}

TEST(HabitScheduleTest, WindowsVisitEachCalendarDayOnceAcrossClockChanges)
{
    // Must come before the cases, because localMidnight and a QDateTime without a zone are read in
    // local time.
    const TimeZoneOverride berlin("Europe/Berlin");
    // A goal of 100 is out of reach for values of 1 to 31, so each counted day is partial and none
    // is done.
    const DbRow daily = habitRow(QStringLiteral("count"), 100.0);
    // Later than all the windows, so that today never cuts one short.
    const QDate today(2024, 12, 1);
    struct Case
    {
        const char *name;
        QDateTime start;
        QDateTime end;
        QDate first; // the days that must be counted, each once
        QDate last;
    };
    // Steps of 24 hours would fail here. Midnight on 27 October plus 24 hours is 23:00 on the same
    // day, which would count it twice. Midnight on 31 March plus 24 hours is 01:00 on 1 April, and
    // going on from there the walk would pass the end at midnight on 5 April and miss that day.
    const Case cases[] = {
        // Clocks go forward on 31 March and back on 27 October 2024.
        { "spring, midnight to midnight", localMidnight(QDate(2024, 3, 25)), localMidnight(QDate(2024, 4, 5)),
          QDate(2024, 3, 25), QDate(2024, 4, 5) },
        { "autumn, midnight to midnight", localMidnight(QDate(2024, 10, 20)),
          localMidnight(QDate(2024, 10, 31)), QDate(2024, 10, 20), QDate(2024, 10, 31) },
        { "autumn, late evening", QDateTime(QDate(2024, 10, 26), QTime(23, 30)),
          QDateTime(QDate(2024, 10, 29), QTime(23, 30)), QDate(2024, 10, 26), QDate(2024, 10, 29) },
        { "thirty days ending on the day after the change", localMidnight(QDate(2024, 3, 4)),
          localMidnight(QDate(2024, 4, 1)).addSecs(12 * 3600), QDate(2024, 3, 4), QDate(2024, 4, 1) },
    };
    for (const Case &c : cases) {
        // Logs reach three days beyond both ends, so a window that runs too far changes the sum.
        const HabitDayLogs logs = dayOfMonthLogs(c.first.addDays(-3), c.last.addDays(3));
        HabitWindowStats expected;
        // Walks by QDate, which has no clock time. The first case gives 12 days and a sum of 196
        // for March plus 15 for April, 211.
        for (QDate day = c.first; day <= c.last; day = day.addDays(1)) {
            ++expected.scheduled;
            ++expected.partial;
            ++expected.valuedDays;
            expected.sumValues += day.day();
        }
        EXPECT_EQ(habitWindowStats(daily, logs, c.start, c.end, today), expected) << c.name;
    }
}

TEST(HabitScheduleTest, ScheduleLabels)
{
    // The mask is padded and cut before it is compared: "11111" becomes every day, and "111110011"
    // becomes 1111100, the weekdays. Patterns other than these named ones show the number of due
    // days, with the singular for 1.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        { std::nullopt, "Every day" },
        { QStringLiteral("1111111"), "Every day" },
        { QStringLiteral("11111"), "Every day" },
        { QStringLiteral("1111100"), "Weekdays" },
        { QStringLiteral("111110011"), "Weekdays" },
        { QStringLiteral("0000011"), "Weekends" },
        { QStringLiteral("1000000"), "1 day / week" },
        { QStringLiteral("1010100"), "3 days / week" },
        { QStringLiteral("0000000"), "0 days / week" },
    };
    for (const auto &[mask, label] : cases)
        EXPECT_EQ(habitScheduleLabel(mask), QString::fromUtf8(label))
            << mask.value_or("(none)").toStdString();
}

TEST(HabitScheduleTest, ReminderLabels)
{
    // Hour 0 shows as 12 am and hour 12 as 12 pm. Minutes are padded, so "21:5" gives 9:05 pm.
    // Parts that are not numbers count as 0, while a text without a colon is shown trimmed as it
    // is. A blank or missing time gives "On". The enabled mark must be a number equal to 1; unlike
    // the done mark above, the text "1" does not count.
    const std::tuple<QVariant, QVariant, const char *> cases[] = {
        { qint64(1), "08:00", "8:00 am" },
        { qint64(1), "13:05", "1:05 pm" },
        { qint64(1), "00:30", "12:30 am" },
        { qint64(1), "12:00", "12:00 pm" },
        { 1.0, "21:5", "9:05 pm" },
        { qint64(1), " 7 ", "7" },
        { qint64(1), "ab:cd", "12:00 am" },
        { qint64(1), "  ", "On" },
        { qint64(1), QVariant(), "On" },
        { qint64(0), "08:00", "Off" },
        { QStringLiteral("1"), "08:00", "Off" },
        { QVariant(), "08:00", "Off" },
    };
    for (const auto &[enabled, time, label] : cases) {
        const DbRow habit { { QStringLiteral("reminder_enabled"), enabled },
                            { QStringLiteral("reminder_hm"), time } };
        EXPECT_EQ(habitReminderLabel(habit), QString::fromUtf8(label)) << time.toString().toStdString();
    }
}

TEST(HabitScheduleTest, GoalLabels)
{
    // Whole goals lose their decimals and units are trimmed. A blank unit falls back to "min" for
    // durations and to nothing for counts. Yes/no habits, a missing kind, and goals that are
    // missing, 0 or negative show a dash.
    const std::tuple<QVariant, QVariant, QVariant, const char *> cases[] = {
        { "count", 8.0, "glasses", "8 glasses" }, { "count", 2.5, " glasses ", "2.5 glasses" },
        { "count", qint64(8), QVariant(), "8" },  { "duration", 20.0, QVariant(), "20 min" },
        { "duration", 30.0, "  ", "30 min" },     { "duration", 45.0, "minutes", "45 minutes" },
        { "yes_no", 8.0, "glasses", "—" },        { QVariant(), 8.0, "glasses", "—" },
        { "count", 0.0, "glasses", "—" },         { "count", -1.0, "glasses", "—" },
        { "count", QVariant(), "glasses", "—" },
    };
    for (const auto &[kind, goal, unit, label] : cases) {
        const DbRow habit { { QStringLiteral("kind"), kind },
                            { QStringLiteral("goal_value"), goal },
                            { QStringLiteral("unit_label"), unit } };
        // The dash is not a Latin-1 character, so the labels are read as UTF-8.
        EXPECT_EQ(habitGoalLabel(habit), QString::fromUtf8(label)) << label;
    }
}

TEST(HabitScheduleTest, BuiltInTemplatesInTheirOrder)
{
    const QList<HabitTemplate> templates = habitTemplatesFor();
    QStringList keys;
    for (const HabitTemplate &habitTemplate : templates)
        keys.append(habitTemplate.key);
    // Order matters as well as content; the positions 1 and 3 used below depend on it.
    EXPECT_EQ(keys, QStringList({ "walk", "water", "stretch", "sleep_early", "meditate" }));
    // The goal is kept as text, "8", and is empty for the yes/no template below.
    EXPECT_EQ(templates.at(1),
              (HabitTemplate { "water", "Drink water", "count", "8", "glasses", "lifestyle" }));
    EXPECT_EQ(templates.at(3),
              (HabitTemplate { "sleep_early", "Sleep by 10:30", "yes_no", "", "", "lifestyle" }));
}

} // namespace
} // namespace corvane
