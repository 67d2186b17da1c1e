/*
 * Builds, writes and parses dates and times, with out-of-range fields carried over instead of
 * refused. The lenient constructors and the ISO 8601 parser share one path: the fields are first
 * normalised to a wall-clock date and time without a zone, and a zone is applied only then, where
 * a daylight-saving gap may need resolving. Conversion from epoch milliseconds stands apart and
 * keeps a per-thread memo that is used only while a run scope lives.
 */
#include "dart_date.h"

#include "ecma_regex.h"

#include <functional>

namespace corvane {

QLocale englishUs()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Rounds towards minus infinity, where C++ division truncates towards zero: -1 / 12 is 0, but here
// -1. Negative fields rely on this to borrow from the next larger one.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A wall-clock date and time after carrying every overflowing field.
struct WallClock
{
    QDate date;
    QTime time;
};

WallClock normalise(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                    qint64 millisecond)
{
    // Counted from 0, month 0 has index -1, which gives December of the year before.
    const qint64 monthIndex = month - 1;
    year += floorDiv(monthIndex, 12);
    const int monthOfYear = int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    const qint64 ms = (((hour * 60) + minute) * 60 + second) * 1000 + millisecond;
    // Hour -1 is -3600000 ms: one day is borrowed and 82800000 ms remain, 23:00 of the day before.
    // The remainder always lies within one day, as QTime needs.
    const qint64 extraDays = floorDiv(ms, kMsPerDay);
    // Days are counted from the first of the month, so day 0 is the last day of the month before,
    // and 30 February 2023 is 1 February plus 29 days, 2 March.
    const QDate first(int(year), monthOfYear, 1);
    return {first.addDays(day - 1 + extraDays), QTime::fromMSecsSinceStartOfDay(int(ms - extraDays * kMsPerDay))};
}

// Builds a wall-clock time in a zone (or local time). Inside a gap the time
// is read with the offset in force before the gap, which lands as far past
// the gap as it was into it.
QDateTime resolveWallClock(const WallClock &wall, const std::function<QDateTime(QDate, QTime)> &make,
                           const std::function<QDateTime(qint64)> &fromMs)
{
    const QDateTime exact = make(wall.date, wall.time);
    if (exact.isValid())
        return exact;
    // The same time a day earlier supplies the offset from before the gap. With 02:00 to 03:00
    // skipped and an offset of -5 hours, 02:30 becomes 07:30 UTC, which reads 03:30 at the new
    // offset of -4 hours.
    const QDateTime dayBefore = make(wall.date.addDays(-1), wall.time);
    const int offset = dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0;
    const QDateTime asUtc(wall.date, wall.time, Qt::UTC);
    return fromMs(asUtc.toMSecsSinceEpoch() - qint64(offset) * 1000);
}

QDateTime resolveLocal(const WallClock &wall)
{
    return resolveWallClock(
        wall, [](QDate d, QTime t) { return QDateTime(d, t, Qt::LocalTime); },
        [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); });
}

} // namespace

QDate lenientDate(int year, int month, int day)
{
    return normalise(year, month, day, 0, 0, 0, 0).date;
}

QDateTime lenientLocalDateTime(int year, int month, int day, int hour, int minute, int second,
                               int millisecond)
{
    return resolveLocal(normalise(year, month, day, hour, minute, second, millisecond));
}

QDateTime lenientDateTimeIn(const QTimeZone &zone, int year, int month, int day, int hour, int minute,
                            int second, int millisecond)
{
    return resolveWallClock(
        normalise(year, month, day, hour, minute, second, millisecond),
        [&zone](QDate d, QTime t) { return QDateTime(d, t, zone); },
        [&zone](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, zone); });
}

QDateTime localMidnight(const QDate &day)
{
    // startOfDay() gives the first valid instant when midnight is skipped.
    return day.startOfDay(Qt::LocalTime);
}

QString localIsoText(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const QTime time = local.time();
    return dayKey(local.date())
        + QStringLiteral("T%1:%2:%3.%4")
              .arg(time.hour(), 2, 10, QLatin1Char('0'))
              .arg(time.minute(), 2, 10, QLatin1Char('0'))
              .arg(time.second(), 2, 10, QLatin1Char('0'))
              .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

QString dayKey(const QDate &day)
{
    const int year = day.year();
    // The sign is written apart so that it takes no place in the padding: year -44 gives "-0044".
    // parseDayKey reads back only unsigned four-digit years.
    return (year < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1-%2-%3")
              .arg(std::abs(year), 4, 10, QLatin1Char('0'))
              .arg(day.month(), 2, 10, QLatin1Char('0'))
              .arg(day.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDayKey(const QString &text)
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Built directly, not through normalise, so that "2023-02-30" is refused instead of becoming 2
    // March.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> parseIso8601(const QString &text)
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part captures an empty text, which toInt reads as 0: "T10" is 10:00:00.
    auto field = [&m](int group) { return m.captured(group).toInt(); };
    // Fractions beyond milliseconds are dropped.
    const int millisecond = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const WallClock wall = normalise(field(1), field(2), field(3), field(4), field(5), field(6),
                                     m.hasCaptured(7) ? millisecond : 0);
    // Overflowing months and days have been carried by now; what fails here is a year QDate does
    // not have, such as 0000.
    if (!wall.date.isValid())
        return std::nullopt;
    if (!m.hasCaptured(8))
        return resolveLocal(wall);
    const QDateTime utcWall(wall.date, wall.time, Qt::UTC);
    if (!m.hasCaptured(9)) // "Z"
        return utcWall;
    const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
    // Seconds east of UTC: "+05:30" gives 19800.
    const int offset = sign * (field(10) * 3600 + field(11) * 60);
    const QDateTime withOffset(wall.date, wall.time, Qt::OffsetFromUTC, offset);
    if (withOffset.isValid())
        return withOffset;
    // The wall clock was read as UTC, so taking the offset away gives the true instant, now
    // expressed in UTC.
    return utcWall.addSecs(-offset); // an offset Qt cannot carry: keep the instant
}

qint64 toEpochMs(const QDateTime &when)
{
    return when.toMSecsSinceEpoch();
}

namespace {

// The last conversion made under a scope; `local` and `ms` mean something only while `valid` is
// set.
struct EpochMsMemo
{
    int scopes = 0;
    bool valid = false;
    qint64 ms = 0;
    QDateTime local;
};

// One per thread, so no lock is needed, and a scope must end on the thread that began it.
thread_local EpochMsMemo epochMsMemo;

} // namespace

EpochMsRunScope::EpochMsRunScope()
{
    // Only the outermost scope clears the memo; an inner one goes on using what the outer has
    // converted.
    if (epochMsMemo.scopes++ == 0)
        epochMsMemo.valid = false;
}

EpochMsRunScope::~EpochMsRunScope()
{
    if (--epochMsMemo.scopes == 0)
        epochMsMemo.valid = false;
}

QDateTime fromEpochMs(qint64 ms)
{
    EpochMsMemo &memo = epochMsMemo;
    if (memo.scopes == 0)
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    // `valid` is tested as well because 0 ms is a real instant, the epoch, and would match a memo
    // not yet filled.
    if (!memo.valid || memo.ms != ms) {
        memo.local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        memo.ms = ms;
        memo.valid = true;
    }
    return memo.local;
}

} // namespace corvane
