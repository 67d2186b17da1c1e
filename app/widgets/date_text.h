#pragma once

#include <QString>

#include <optional>

class QDate;
class QDateTime;
class QTime;

namespace corvane {

// Calendar dates as the screens write them in English: one pattern for each
// kind of date, so that the same day reads the same on every page. Dates
// typed into a field use the ISO form "2026-01-05" instead.
// "3 Feb 1988"
QString dayMonthYearText(const QDate &date);
// "3 Feb"
QString dayMonthText(const QDate &date);
// "February 1988" (month headings)
QString monthYearText(const QDate &date);
// "Feb 1988"
QString shortMonthYearText(const QDate &date);
// "Wed 3 Feb"
QString weekdayDayMonthText(const QDate &date);
// "Wednesday, 3 February 1988"
QString longDateText(const QDate &date);
// "Wednesday, 3 February" (today's heading)
QString longDayMonthText(const QDate &date);
// "Feb 88" (the ends of a chart's time axis and its tiles)
QString chartMonthText(const QDate &date);
// "9:05 AM"
QString timeOfDayText(const QTime &time);
// "3 Feb 1988 · 9:05 AM"
QString dateTimeText(const QDateTime &when);
// "3 Feb · 9:05 AM"
QString dayMonthTimeText(const QDateTime &when);

// A stored "1988-02-03" as dayMonthYearText; text that is no day reads as stored.
QString storedDayText(const QString &ymd);
// A stored "09:05" (or "9:05") as timeOfDayText; text that is no time of day reads as stored.
QString storedTimeText(const QString &hm);
// The time of a stored "09:05" (or "9:05"); none for text that is no time of day.
std::optional<QTime> parseStoredTime(const QString &hm);
// A time of day as it is stored: "09:05".
QString storedTimeKey(const QTime &time);

} // namespace corvane
