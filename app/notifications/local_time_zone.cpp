/*
 * Turns the device's reported zone name and UTC offset into a QTimeZone. Spellings of the name are
 * tried first, then a table of zones by offset, then a fixed Etc zone, and UTC when nothing fits.
 * The caller supplies the test for which ids are known, and a candidate is used only if it passes.
 */
#include "notifications/local_time_zone.h"

#include <QByteArrayList>
#include <QDebug>

#include <array>

namespace corvane {

namespace {

struct OffsetZone
{
    int minutes;
    const char *zone;
};

constexpr std::array<OffsetZone, 12> kOffsetZones { {
    { 0, "UTC" },
    { 60, "Europe/Berlin" },
    { 120, "Europe/Helsinki" },
    { 330, "Asia/Kolkata" },
    { 345, "Asia/Kathmandu" },
    { 360, "Asia/Dhaka" },
    { 480, "Asia/Shanghai" },
    { 540, "Asia/Tokyo" },
    { -300, "America/New_York" },
    { -360, "America/Chicago" },
    { -420, "America/Denver" },
    { -480, "America/Los_Angeles" },
} };

// The name as given stays first, so a spelling the system knows wins over its variants.
// "America/New York" also yields "America/New_York"; a variant equal to an earlier candidate is
// not added twice.
QByteArrayList nameCandidates(const QByteArray &name)
{
    QByteArrayList candidates { name };
    auto add = [&candidates](const QByteArray &candidate) {
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    };
    add(QByteArray(name).replace(' ', '_'));
    if (name == "Asia/Calcutta")
        add("Asia/Kolkata");
    if (name == "Asia/Katmandu")
        add("Asia/Kathmandu");
    return candidates;
}

std::optional<QByteArray> zoneForOffset(int offsetMinutes)
{
    for (const OffsetZone &entry : kOffsetZones) {
        if (entry.minutes == offsetMinutes)
            return QByteArray(entry.zone);
    }
    return std::nullopt;
}

// The sign of the Etc zone names is the opposite of the offset's: UTC+3 is "Etc/GMT-3".
std::optional<QByteArray> etcZoneForOffset(int offsetMinutes)
{
    // These names carry whole hours only, so 570 gives none, while -180 gives "Etc/GMT+3". Zero is
    // left to the table's UTC entry.
    if (offsetMinutes == 0 || offsetMinutes % 60 != 0)
        return std::nullopt;
    const int hours = offsetMinutes / 60;
    return QByteArray("Etc/GMT") + (hours > 0 ? "-" : "+") + QByteArray::number(std::abs(hours));
}

} // namespace

bool systemKnowsTimeZone(const QByteArray &zoneId)
{
    return QTimeZone::isTimeZoneIdAvailable(zoneId) || QTimeZone(zoneId).isValid();
}

QTimeZone resolveLocalTimeZone(const std::optional<QByteArray> &zoneName, int offsetMinutes,
                               const TimeZoneKnown &isKnown)
{
    if (zoneName && !zoneName->isEmpty()) {
        for (const QByteArray &candidate : nameCandidates(*zoneName)) {
            if (isKnown(candidate))
                return QTimeZone(candidate);
        }
        qDebug().noquote() << QStringLiteral("Corvane: unknown timezone \"%1\", using device offset")
                                  .arg(QString::fromUtf8(*zoneName));
    }
    // The table goes first because its regional zones can carry daylight saving rules, which Etc
    // zones lack. 330 finds "Asia/Kolkata"; 180 is not in the table and falls to "Etc/GMT-3".
    for (const std::optional<QByteArray> &zone :
         { zoneForOffset(offsetMinutes), etcZoneForOffset(offsetMinutes) }) {
        if (zone && isKnown(*zone))
            return QTimeZone(*zone);
    }
    qDebug().noquote() << QStringLiteral(
                              "Corvane: no IANA match for offset %1m \u2014 UTC (dose times may drift)")
                              .arg(offsetMinutes);
    return QTimeZone::utc();
}

} // namespace corvane
