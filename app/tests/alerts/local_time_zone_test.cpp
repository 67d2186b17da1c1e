/*
 * Checks how a reported zone name and a UTC offset in minutes are turned into a time zone. A table
 * of cases goes through resolveLocalTimeZone() with a replaceable test for known names, and each
 * case compares the zone, its validity and the complete debug output.
 */
#include "notifications/local_time_zone.h"
#include "support/debug_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The system database, without the old names that some installations keep
// as links, so that their renaming is what gets tested.
bool knownWithoutOldNames(const QByteArray &zoneId)
{
    return zoneId != "Asia/Calcutta" && zoneId != "Asia/Katmandu" && systemKnowsTimeZone(zoneId);
}

struct ZoneCase
{
    // No value means that the device gave no name, which leaves only the offset to go by.
    std::optional<QByteArray> name;
    int offsetMinutes;
    QByteArray zone;
    QStringList lines;
};

TEST(LocalTimeZone, NameFirstThenOffsetThenUtc)
{
    // A usable name wins over the offset, as Berlin with offset 0 shows. Etc names count the other
    // way round: 180 minutes east is Etc/GMT-3. An offset of 570 is nine and a half hours, which
    // finds no match and ends at UTC with a warning.
    const QList<ZoneCase> cases {
        { "Europe/Berlin", 0, "Europe/Berlin", {} },
        { "Asia/Calcutta", 0, "Asia/Kolkata", {} },
        { "Asia/Katmandu", 0, "Asia/Kathmandu", {} },
        { "America/Los Angeles", 0, "America/Los_Angeles", {} },
        { "Mars/Olympus",
          60,
          "Europe/Berlin",
          { "Corvane: unknown timezone \"Mars/Olympus\", using device offset" } },
        { std::nullopt, 0, "UTC", {} },
        { std::nullopt, 180, "Etc/GMT-3", {} },
        { std::nullopt, -120, "Etc/GMT+2", {} },
        { std::nullopt, -300, "America/New_York", {} },
        { std::nullopt, 345, "Asia/Kathmandu", {} },
        { std::nullopt,
          570,
          "UTC",
          { "Corvane: no IANA match for offset 570m \u2014 UTC (dose times may drift)" } },
        { "", -570, "UTC", { "Corvane: no IANA match for offset -570m \u2014 UTC (dose times may drift)" } },
    };
    for (const ZoneCase &c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)").toStdString() + " " + std::to_string(c.offsetMinutes));
        const DebugCapture debug;
        const QTimeZone zone = resolveLocalTimeZone(c.name, c.offsetMinutes, &knownWithoutOldNames);
        EXPECT_EQ(zone.id(), c.zone);
        EXPECT_TRUE(zone.isValid());
        // Compares the whole list, so a case with no lines also demands silence.
        EXPECT_EQ(debug.lines(), c.lines);
    }
}

} // namespace
} // namespace corvane
