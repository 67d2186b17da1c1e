/*
 * Checks date arithmetic that carries out-of-range fields over, wall-clock times in zones with
 * skipped hours, epoch milliseconds, day keys and ISO 8601 parsing. Expected values are mostly
 * built straight from QDate, QTime and QDateTime, so they do not pass through the functions under
 * test. One test changes the process's TZ variable and has to put it back, because other tests
 * here read the local zone.
 */
#include "dart_date.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTimeZone>

#include <ctime>

using namespace corvane;

TEST(DartDate, LenientDateOverflows)
{
    // Months are carried first, then days: for 2023, 25, 400 month 25 is January 2025, and day 400
    // lies 399 days after its first, which is 4 February 2026. Month 0 is the December before, day
    // 0 the last day of the month before.
    const struct {
        int y, m, d;
        QDate expected;
    } cases[] = {
        {2024, 3, 11, QDate(2024, 3, 11)},  {2023, 13, 1, QDate(2024, 1, 1)},
        {2023, 2, 30, QDate(2023, 3, 2)},   {2024, 2, 30, QDate(2024, 3, 1)},
        {2024, 3, 0, QDate(2024, 2, 29)},   {2024, 1, -1, QDate(2023, 12, 30)},
        {2024, 0, 1, QDate(2023, 12, 1)},   {2024, -13, 1, QDate(2022, 11, 1)},
        {2024, 4, 31, QDate(2024, 5, 1)},   {2023, 25, 400, QDate(2026, 2, 4)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lenientDate(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DartDate, LenientDateTimeCarriesTimeFields)
{
    // UTC skips no hours, so these rows test the carry alone: hour -25 on 11 March goes back 25
    // hours from midnight to 23:00 on 9 March.
    const QTimeZone utc(QTimeZone::utc());
    const struct {
        int y, mo, d, h, mi, s, ms;
        QDate date;
        QTime time;
    } cases[] = {
        {2024, 3, 11, 24, 30, 0, 0, QDate(2024, 3, 12), QTime(0, 30)},
        {2024, 12, 31, 23, 59, 60, 0, QDate(2025, 1, 1), QTime(0, 0)},
        {2024, 3, 1, 0, -1, 0, 0, QDate(2024, 2, 29), QTime(23, 59)},
        {2024, 3, 11, 10, 0, 0, -1, QDate(2024, 3, 11), QTime(9, 59, 59, 999)},
        {2024, 3, 11, 49, 0, 0, 0, QDate(2024, 3, 13), QTime(1, 0)},
        {2024, 3, 11, -25, 0, 0, 0, QDate(2024, 3, 9), QTime(23, 0)},
    };
    for (const auto &c : cases) {
        const QDateTime dt = lenientDateTimeIn(utc, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(dt.date(), c.date) << c.h << ":" << c.mi;
        EXPECT_EQ(dt.time(), c.time) << c.h << ":" << c.mi;
        // Local time does the same wall-clock arithmetic (these days have no gap
        // in any zone that matters here).
        const QDateTime local = lenientLocalDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(local, QDateTime(c.date, c.time, Qt::LocalTime));
        // QDateTime's == compares instants, so a result in another time spec could still pass the
        // line above.
        EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    }
}

TEST(DartDate, SkippedWallClockTimesMoveForward)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // Needs the system's time zone data; without it the checks below would say nothing about gaps.
    ASSERT_TRUE(berlin.isValid() && saoPaulo.isValid());
    // 02:30 does not exist on 31 March 2024 in Berlin.
    const QDateTime inGap = lenientDateTimeIn(berlin, 2024, 3, 31, 2, 30);
    ASSERT_TRUE(inGap.isValid());
    // Read with the offset before the gap, 02:30 at +1 h is 01:30 UTC, which the clock shows as
    // 03:30 at +2 h.
    EXPECT_EQ(inGap.time(), QTime(3, 30));
    EXPECT_EQ(inGap.offsetFromUtc(), 7200);
    // Sao Paulo skipped midnight on 4 November 2018.
    const QDateTime midnight = lenientDateTimeIn(saoPaulo, 2018, 11, 4);
    ASSERT_TRUE(midnight.isValid());
    // A day whose midnight is skipped starts at the first time that exists.
    EXPECT_EQ(midnight.time(), QTime(1, 0));
    // The last minute before the gap still has the winter offset.
    EXPECT_EQ(lenientDateTimeIn(berlin, 2024, 3, 31, 1, 59).offsetFromUtc(), 3600);
}

TEST(DartDate, LocalMidnightAndEpochMs)
{
    const QDateTime midnight = localMidnight(QDate(2024, 1, 15));
    EXPECT_EQ(midnight, QDateTime(QDate(2024, 1, 15), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(fromEpochMs(toEpochMs(midnight)), midnight);
    // Compared in UTC because the local date and time of the epoch depend on the machine's zone.
    EXPECT_EQ(fromEpochMs(0).toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(fromEpochMs(0).timeSpec(), Qt::LocalTime);
    // A UTC input must count as the instant it names: 10:15 is 36,900 s after that day's midnight,
    // wherever the test runs.
    EXPECT_EQ(toEpochMs(QDateTime(QDate(2024, 3, 11), QTime(10, 15), Qt::UTC)), 1710152100000);
}

TEST(DartDate, EpochMsReadsTheZoneInForce)
{
    // A zone change reaches the process through TZ.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousZone = qgetenv("TZ");
    // tzset makes the C library read TZ again; restoring the variable alone could leave the old
    // zone in force.
    const auto restoreZone = qScopeGuard([&] {
        hadZone ? qputenv("TZ", previousZone) : qunsetenv("TZ");
        tzset();
    });
    const auto setZone = [](const char *zone) {
        qputenv("TZ", zone);
        tzset();
    };

    const qint64 ms = 1'700'000'000'000; // 22:13:20 UTC on 14 November 2023
    setZone("UTC0");
    EXPECT_EQ(fromEpochMs(ms).time(), QTime(22, 13, 20));
    // POSIX zone texts count offsets westward, so "-5:30" is ahead of UTC: 22:13:20 becomes
    // 03:43:20 on the next day.
    setZone("IST-5:30");
    EXPECT_EQ(fromEpochMs(ms).time(), QTime(3, 43, 20));
    EXPECT_EQ(fromEpochMs(ms).date(), QDate(2023, 11, 15));
    {
        // Inside a run the answers must equal those outside it. Going a second forward, back again
        // and then repeating the same value shows that what is kept for one instant is not handed
        // out for another.
        const EpochMsRunScope run;
        EXPECT_EQ(fromEpochMs(ms + 1000).time(), QTime(3, 43, 21));
        EXPECT_EQ(fromEpochMs(ms).time(), QTime(3, 43, 20));
        EXPECT_EQ(fromEpochMs(ms).time(), QTime(3, 43, 20));
    }
    // What a run kept is gone with it.
    setZone("UTC0");
    EXPECT_EQ(fromEpochMs(ms).time(), QTime(22, 13, 20));
}

TEST(DartDate, DayKeys)
{
    EXPECT_EQ(dayKey(QDate(2024, 3, 1)), QStringLiteral("2024-03-01"));
    EXPECT_EQ(dayKey(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    EXPECT_EQ(parseDayKey(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    // Day keys are strict where lenientDate carries over: "2024-02-30" is refused here, not read
    // as 1 March. Missing zero padding, a trailing space and a five-digit year are refused too.
    for (const char *text : {"2024-02-30", "2023-02-29", "2024-3-1", "2024-03-01 ", "20240301", "",
                             "2024-13-01", "2024/03/01", "02024-03-01"})
        EXPECT_FALSE(parseDayKey(QString::fromUtf8(text)).has_value()) << text;
}

TEST(DartDate, ParsesIso8601Forms)
{
    const auto local = [](QDate d, QTime t) { return QDateTime(d, t, Qt::LocalTime); };
    const auto offset = [](QDate d, QTime t, int seconds) { return QDateTime(d, t, Qt::OffsetFromUTC, seconds); };
    const QDate day(2024, 3, 11);
    // A text without a zone is local time, Z gives UTC, and a numeric offset stays on the result:
    // +05:30 is 19,800 s. Fractions are cut to milliseconds, so .123456789 gives 123 and ",5"
    // gives 500. Overflowing days, hours and seconds are carried, not refused.
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-11", local(day, QTime(0, 0))},
        {"20240311", local(day, QTime(0, 0))},
        {"2024-03-11T10:15", local(day, QTime(10, 15))},
        {"2024-03-11 10:15:30", local(day, QTime(10, 15, 30))},
        {"20240311T101500", local(day, QTime(10, 15))},
        {"2024-03-11T10", local(day, QTime(10, 0))},
        {"2024-03-11T10:15:30.123456789", local(day, QTime(10, 15, 30, 123))},
        {"2024-03-11T10:15:30,5", local(day, QTime(10, 15, 30, 500))},
        {"2024-03-11T10:15:30.12", local(day, QTime(10, 15, 30, 120))},
        {"2024-03-11T10:15:30Z", QDateTime(day, QTime(10, 15, 30), Qt::UTC)},
        {"2024-03-11T10:15z", QDateTime(day, QTime(10, 15), Qt::UTC)},
        {"2024-03-11T10:15+05:30", offset(day, QTime(10, 15), 19800)},
        {"2024-03-11T10:15+0530", offset(day, QTime(10, 15), 19800)},
        {"2024-03-11T10:15+05", offset(day, QTime(10, 15), 18000)},
        {"2024-03-11T10:15:00 -08:00", offset(day, QTime(10, 15), -28800)},
        {"2024-02-30", local(QDate(2024, 3, 1), QTime(0, 0))},
        {"2024-03-11T24:30", local(QDate(2024, 3, 12), QTime(0, 30))},
        {"2024-03-11T23:59:60Z", QDateTime(QDate(2024, 3, 12), QTime(0, 0), Qt::UTC)},
    };
    for (const auto &c : cases) {
        const auto parsed = parseIso8601(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        // 10:15+05:30 and 04:45Z are equal as instants, so the spec and the offset need checks of
        // their own.
        EXPECT_EQ(parsed->timeSpec(), c.expected.timeSpec()) << c.text;
        EXPECT_EQ(parsed->offsetFromUtc(), c.expected.offsetFromUtc()) << c.text;
    }
    // Among the refusals are a zone without a time, a T with nothing after it, a one-digit offset
    // and a decimal point without digits.
    for (const char *text : {"", "2024/03/11", "11-03-2024", "2024-3-11", "2024-03-11x", "2024-03-11T",
                             "2024-03-11T1015Zx", "2024-03-11Z", "2024-03-11T10:15+5", "24-03-11",
                             "2024-03-11T10:15:30."})
        EXPECT_FALSE(parseIso8601(QString::fromUtf8(text)).has_value()) << text;
}
