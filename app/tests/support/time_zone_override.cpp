/*
 * Swaps TZ on construction and restores or unsets it on destruction, calling tzset() each time so
 * the C library rereads it.
 */
#include "support/time_zone_override.h"

#include <ctime>

namespace corvane {

TimeZoneOverride::TimeZoneOverride(const QByteArray &zone)
    : _hadZone(qEnvironmentVariableIsSet("TZ"))
    , _previous(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

TimeZoneOverride::~TimeZoneOverride()
{
    if (_hadZone)
        qputenv("TZ", _previous);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace corvane
