/*
 * Keeps a health bridge's switches and reads its last sync time in the preference store, but moves
 * no health data. Without a store, the setters do nothing and the getters answer off or none.
 */
#include "platform/health_connect_service.h"

#include "platform/preferences.h"
#include "state_error.h"

namespace corvane {

HealthConnectService::HealthConnectService(Preferences &preferences)
    : _preferences(&preferences)
{ }

void HealthConnectService::disconnect()
{
    _setEnabled(false);
    // The sync time is left alone, so lastSyncAt() still answers after a disconnect.
    setWriteEnabled(false);
}

void HealthConnectService::setWriteEnabled(bool enabled)
{
    if (_preferences)
        _preferences->setBool(kWriteEnabledKey, enabled);
}

bool HealthConnectService::isWriteEnabled() const
{
    return _preferences && _preferences->getBool(kWriteEnabledKey).value_or(false);
}

std::optional<QDateTime> HealthConnectService::lastSyncAt() const
{
    const std::optional<qint64> ms = _preferences ? _preferences->getInt(kLastSyncKey) : std::nullopt;
    if (!ms)
        return std::nullopt;
    // A stored 0 counts as a time, the start of 1970 in UTC, because the check above tests for a
    // missing value, not for zero.
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
}

HealthImportResult HealthConnectService::importRecent()
{
    throw StateError(QStringLiteral("Health sync is only on Android and iPhone."));
}

bool HealthConnectService::writeReading(const QDateTime &, double)
{
    return false;
}

void HealthConnectService::_setEnabled(bool enabled)
{
    if (_preferences)
        _preferences->setBool(kEnabledKey, enabled);
}

} // namespace corvane
