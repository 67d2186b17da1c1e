#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace corvane {

// The locale dates and times are written in, whatever the machine's: English (United States).
QLocale englishUs();

// Calendar dates and times that overflow the way lenient date constructors
// do: month 13 is January of the next year, 30 February is 2 March (or
// 1 March in a leap year), hour 24:30 is 00:30 of the next day. Fields may be
// negative or too large; the result is always valid (a wall-clock time that a
// daylight-saving gap skips moves forward by the length of the gap).
QDate lenientDate(int year, int month, int day);
QDateTime lenientLocalDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0, int millisecond = 0);
// The same wall-clock arithmetic in a given zone.
QDateTime lenientDateTimeIn(const QTimeZone &zone, int year, int month, int day, int hour = 0,
                            int minute = 0, int second = 0, int millisecond = 0);

// Local midnight of a day; in a zone whose midnight does not exist on that
// day, the first valid instant after it.
QDateTime localMidnight(const QDate &day);

// "YYYY-MM-DD", the year padded to four digits.
QString dayKey(const QDate &day);
// A local date and time as ISO 8601 text without a zone designator,
// "2024-03-11T09:05:00.250" (milliseconds always; a time holds no microseconds).
QString localIsoText(const QDateTime &when);
// Parses "YYYY-MM-DD" strictly (valid calendar day); none otherwise.
std::optional<QDate> parseDayKey(const QString &text);

// Parses the ISO 8601 forms a tolerant parser accepts: "2024-03-11",
// "20240311", with a time after "T" or a space ("10:15", "101500",
// "10:15:30.123456", "10:15:30,5"), and an optional zone ("Z", "+05:30",
// "+0530", "-05"). Without a zone the time is local; with one, the instant
// is kept with that offset (UTC for "Z"). Out-of-range fields overflow as in
// lenientLocalDateTime. Anything else is none.
std::optional<QDateTime> parseIso8601(const QString &text);

// Epoch milliseconds for an instant, and back (local time, in the zone in
// force at the call).
qint64 toEpochMs(const QDateTime &when);
QDateTime fromEpochMs(qint64 ms);

// While one lives, fromEpochMs on this thread reuses its last result when
// asked for the same instant again. Stored rows come in runs of one time
// (the readings of one report), and each conversion asks the system for its
// zone; a run of rows is read long before a zone change could matter, but a
// result kept beyond it would be stale. Scopes nest.
class EpochMsRunScope
{
public:
    EpochMsRunScope();
    ~EpochMsRunScope();
    Q_DISABLE_COPY_MOVE(EpochMsRunScope)
};

} // namespace corvane
