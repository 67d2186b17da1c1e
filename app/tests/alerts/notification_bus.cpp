/*
 * Plays the desktop's notification service on a given bus: it records each Notify call and can
 * send ActionInvoked signals back. The constructor and destructor claim and release the object
 * path and the service name.
 */
#include "notification_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>

namespace corvane {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kName = QStringLiteral("org.freedesktop.Notifications");
// Connections are shared by name within the process, so only one fake can be registered at a time.
const QString kServiceConnection = QStringLiteral("fake-notification-service");

} // namespace

FakeNotificationService::FakeNotificationService(const QString &address)
    : _connection(QDBusConnection::connectToBus(address, kServiceConnection))
{
    // The object comes first, so that a caller who sees the name finds something to answer; if it
    // fails, the name is not claimed.
    _registered = _connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && _connection.registerService(kName);
}

FakeNotificationService::~FakeNotificationService()
{
    _connection.unregisterService(kName);
    _connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kServiceConnection);
}

void FakeNotificationService::sendActionInvoked(uint id, const QString &actionKey)
{
    // Neither value is checked against the recorded notices, which lets a test send unknown ids
    // and undeclared actions.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    _connection.send(signal);
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(replacesId)
    Q_UNUSED(appIcon)
    Q_UNUSED(hints)
    Q_UNUSED(expireTimeout)
    const uint id = uint(_notices.size()) + 100;
    // The replaced id is ignored, so every call adds a notice: the first gets 100, the second 101.
    _notices.append({ id, appName, summary, body, actions });
    return id;
}

} // namespace corvane
