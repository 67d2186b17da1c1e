#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

class Preferences;

enum class HealthBridgeStatus { unsupported, missingApp, ready, needsAuth, connected };

// What a successful import brought in.
struct HealthImportResult
{
    int readings = 0;
    QString summary;
};

// The bridge to the phone's health-data store. This desktop has none: the
// service reports it unsupported, connects to nothing, writes nothing and
// refuses to import. Its switches live in the preference store.
class HealthConnectService
{
public:
    static inline const QString kEnabledKey = QStringLiteral("hc_enabled");
    static inline const QString kWriteEnabledKey = QStringLiteral("hc_write_enabled");
    static inline const QString kLastSyncKey = QStringLiteral("hc_last_sync_ms");

    explicit HealthConnectService(Preferences &preferences);
    // A bridge without stored switches: they read as off and stay off.
    HealthConnectService() = default;
    virtual ~HealthConnectService() = default;

    // The bridge's name inside the page's texts.
    virtual QString displayName() const { return QStringLiteral("Not available on this device"); }

    virtual HealthBridgeStatus status() { return HealthBridgeStatus::unsupported; }
    virtual bool connect() { return false; }
    virtual void disconnect();
    virtual void setWriteEnabled(bool enabled);
    bool isWriteEnabled() const;
    // None when nothing was ever imported.
    std::optional<QDateTime> lastSyncAt() const;
    // Throws StateError "Health sync is only on Android and iPhone.".
    virtual HealthImportResult importRecent();
    virtual bool writeReading(const QDateTime &at, double value);
    virtual void openInstallPage() { }

protected:
    void _setEnabled(bool enabled);

    Preferences *_preferences = nullptr;
};

} // namespace corvane
