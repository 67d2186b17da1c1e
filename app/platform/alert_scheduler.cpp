#include "platform/alert_scheduler.h"

#include "dart_date.h"

#include <algorithm>

namespace corvane {

namespace {

QDate stepDate(const QDate &first, AlertRepeat repeat, int steps)
{
    switch (repeat) {
    case AlertRepeat::daily:
        return first.addDays(steps);
    case AlertRepeat::weekly:
        return first.addDays(7 * qint64(steps));
    case AlertRepeat::monthly:
        return first.addMonths(steps); // keeps the last day of a shorter month
    case AlertRepeat::none:
        break;
    }
    return first;
}

} // namespace

QDateTime nextAlertTime(const QDateTime &anchor, AlertRepeat repeat, const QDateTime &after)
{
    if (anchor > after)
        return anchor;
    if (repeat == AlertRepeat::none || !anchor.isValid() || !after.isValid())
        return {};
    const QTimeZone zone = anchor.timeZone();
    const QDate firstDay = anchor.date();
    const QTime time = anchor.time();
    // Skips the whole periods between anchor and `after` at once, then steps.
    int steps = 1;
    if (repeat != AlertRepeat::monthly) {
        const int period = repeat == AlertRepeat::weekly ? 7 : 1;
        steps = std::max<qint64>(1, firstDay.daysTo(after.toTimeZone(zone).date()) / period);
    } else {
        const QDate afterDay = after.toTimeZone(zone).date();
        steps = std::max(1, (afterDay.year() - firstDay.year()) * 12 + afterDay.month() - firstDay.month());
    }
    for (;; ++steps) {
        const QDate day = stepDate(firstDay, repeat, steps);
        // Built as wall-clock time, so a time that a clock change skips still gives an instant.
        const QDateTime next = lenientDateTimeIn(zone, day.year(), day.month(), day.day(), time.hour(),
                                                 time.minute(), time.second(), time.msec());
        if (next > after)
            return next;
    }
}

} // namespace corvane
