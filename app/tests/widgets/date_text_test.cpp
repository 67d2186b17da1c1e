/*
 * Pins the exact English text for each kind of date and time, first from QDate and QTime values
 * and then from stored strings. Stored text that does not parse comes back unchanged instead of
 * being dropped.
 */
#include "widgets/date_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace corvane;

// One pattern per kind of date; the same day reads the same on every page.
TEST(DateText, EachKindOfDateHasOnePattern)
{
    // A Monday with a one-digit day, which shows both the weekday names and the lack of a leading
    // zero.
    const QDate day(2026, 1, 5);
    const QDateTime evening(day, QTime(21, 7));
    const QDateTime morning(QDate(2025, 11, 15), QTime(9, 5));
    const struct
    {
        QString text;
        const char *expected;
    } cases[] = {
        { dayMonthYearText(day), "5 Jan 2026" },
        { dayMonthText(day), "5 Jan" },
        { monthYearText(day), "January 2026" },
        { shortMonthYearText(day), "Jan 2026" },
        { weekdayDayMonthText(day), "Mon 5 Jan" },
        { longDateText(day), "Monday, 5 January 2026" },
        { longDayMonthText(day), "Monday, 5 January" },
        { chartMonthText(QDate(2025, 11, 15)), "Nov 25" },
        { timeOfDayText(QTime(9, 5)), "9:05 AM" },
        { timeOfDayText(QTime(0, 30)), "12:30 AM" },
        { timeOfDayText(QTime(21, 7)), "9:07 PM" },
        { dateTimeText(evening), "5 Jan 2026 · 9:07 PM" },
        { dateTimeText(morning), "15 Nov 2025 · 9:05 AM" },
        { dayMonthTimeText(evening), "5 Jan · 9:07 PM" },
    };
    // The expected texts hold a middle dot outside ASCII, so they are read as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
}

// Stored days and times read in the same patterns; what is not one reads as stored.
TEST(DateText, StoredDaysAndTimesReadInTheirKindsPattern)
{
    // 2026-02-30 has the right shape but is no real day, so it stays as it is. Times may have
    // spaces around them and a one-digit hour, but not seconds: 08:00:00 is left alone.
    const struct
    {
        QString text;
        const char *expected;
    } cases[] = {
        { storedDayText(QStringLiteral("2026-01-18")), "18 Jan 2026" },
        { storedDayText(QStringLiteral("2026-02-30")), "2026-02-30" },
        { storedDayText(QStringLiteral("next week")), "next week" },
        { storedDayText(QString()), "" },
        { storedTimeText(QStringLiteral("08:00")), "8:00 AM" },
        { storedTimeText(QStringLiteral("20:30")), "8:30 PM" },
        { storedTimeText(QStringLiteral(" 7:05 ")), "7:05 AM" },
        { storedTimeText(QStringLiteral("25:00")), "25:00" },
        { storedTimeText(QStringLiteral("noon")), "noon" },
        { storedTimeText(QStringLiteral("08:00:00")), "08:00:00" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected)) << c.expected;

    // A picked time is kept in the stored form, and read back.
    EXPECT_EQ(storedTimeKey(QTime(7, 5)), QStringLiteral("07:05"));
    // Reading is looser than writing: 7:05 is accepted, though the key is written as 07:05.
    EXPECT_EQ(parseStoredTime(QStringLiteral("7:05")), QTime(7, 5));
    // Hours end at 23, so 24:00 is no time rather than midnight.
    EXPECT_EQ(parseStoredTime(QStringLiteral("24:00")), std::nullopt);
}
