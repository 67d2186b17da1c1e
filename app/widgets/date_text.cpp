/*
 * Turns dates and times into display text and converts stored day and time strings to and from it.
 * The display functions each pass a Kind to text(), which looks up its pattern and formats through
 * the englishUs() locale, so changing one pattern changes that text wherever it is shown. The
 * stored-text functions parse first and hand back their input unchanged when parsing fails.
 */
#include "widgets/date_text.h"

#include "dart_date.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <iterator>

namespace corvane {

namespace {

// The one pattern of each kind of date.
enum class Kind {
    dayMonthYear,
    dayMonth,
    monthYear,
    shortMonthYear,
    weekdayDayMonth,
    longDate,
    longDayMonth,
    chartMonth,
    timeOfDay,
    dateTime,
    dayMonthTime
};

// Indexed by the value of Kind, so the entries must stand in the enumerators' order.
constexpr const char *kPatterns[] = {
    "d MMM yyyy", // dayMonthYear
    "d MMM", // dayMonth
    "MMMM yyyy", // monthYear
    "MMM yyyy", // shortMonthYear
    "ddd d MMM", // weekdayDayMonth
    "dddd, d MMMM yyyy", // longDate
    "dddd, d MMMM", // longDayMonth
    "MMM yy", // chartMonth
    "h:mm AP", // timeOfDay
    "d MMM yyyy · h:mm AP", // dateTime
    "d MMM · h:mm AP", // dayMonthTime
};
// Catches a missing or extra pattern but not two that are swapped. It counts up to dayMonthTime,
// which must therefore stay the last enumerator.
static_assert(std::size(kPatterns) == static_cast<std::size_t>(Kind::dayMonthTime) + 1);

// A template, so that QDate, QTime and QDateTime each reach their own QLocale::toString overload.
// The patterns go through fromUtf8 because some hold a "·".
template<typename When> QString text(Kind kind, const When &when)
{
    return englishUs().toString(when, QString::fromUtf8(kPatterns[static_cast<int>(kind)]));
}

} // namespace

QString dayMonthYearText(const QDate &date)
{
    return text(Kind::dayMonthYear, date);
}
QString dayMonthText(const QDate &date)
{
    return text(Kind::dayMonth, date);
}
QString monthYearText(const QDate &date)
{
    return text(Kind::monthYear, date);
}
QString shortMonthYearText(const QDate &date)
{
    return text(Kind::shortMonthYear, date);
}
QString weekdayDayMonthText(const QDate &date)
{
    return text(Kind::weekdayDayMonth, date);
}
QString longDateText(const QDate &date)
{
    return text(Kind::longDate, date);
}
QString longDayMonthText(const QDate &date)
{
    return text(Kind::longDayMonth, date);
}
QString chartMonthText(const QDate &date)
{
    return text(Kind::chartMonth, date);
}
QString timeOfDayText(const QTime &time)
{
    return text(Kind::timeOfDay, time);
}
QString dateTimeText(const QDateTime &when)
{
    return text(Kind::dateTime, when);
}
QString dayMonthTimeText(const QDateTime &when)
{
    return text(Kind::dayMonthTime, when);
}

QString storedDayText(const QString &ymd)
{
    // Only the parser sees the trimmed text; the fallback returns ymd with its spaces.
    const std::optional<QDate> day = parseDayKey(ymd.trimmed());
    return day ? dayMonthYearText(*day) : ymd;
}

std::optional<QTime> parseStoredTime(const QString &hm)
{
    const QStringList parts = hm.trimmed().split(QLatin1Char(':'));
    bool hoursRead = false;
    bool minutesRead = false;
    // With other than two parts the flags stay false, so "9" and "9:05:00" are refused. "9:05"
    // gives QTime(9, 5), while "24:00" reads as numbers but is no valid QTime.
    const QTime time
        = parts.size() == 2 ? QTime(parts.at(0).toInt(&hoursRead), parts.at(1).toInt(&minutesRead)) : QTime();
    if (!hoursRead || !minutesRead || !time.isValid())
        return std::nullopt;
    return time;
}

QString storedTimeText(const QString &hm)
{
    const std::optional<QTime> time = parseStoredTime(hm);
    return time ? timeOfDayText(*time) : hm;
}

QString storedTimeKey(const QTime &time)
{
    // HH pads the hour, so a time read from "9:05" is written back as "09:05".
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace corvane
