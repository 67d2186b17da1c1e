#include "notification_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>

namespace corvane {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kServiceConnection = QStringLiteral("fake-notification-service");

} // namespace

SessionBusAddress::SessionBusAddress()
    : _wasSet(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    , _previous(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{ }

SessionBusAddress::~SessionBusAddress()
{
    if (_wasSet)
        qputenv("DBUS_SESSION_BUS_ADDRESS", _previous);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void SessionBusAddress::set(const QByteArray &address)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

PrivateSessionBus::PrivateSessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !_dir.isValid())
        return;
    _daemon.setProgram(daemon);
    _daemon.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:path=") + _dir.filePath(QStringLiteral("bus")) });
    _daemon.setProcessChannelMode(QProcess::SeparateChannels);
    _daemon.start();
    if (!_daemon.waitForStarted(5000))
        return;
    while (!_daemon.canReadLine() && _daemon.waitForReadyRead(5000)) { }
    _address = _daemon.readLine().trimmed();
    if (!_address.isEmpty())
        _variable.set(_address);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(5000))
            _daemon.kill();
        _daemon.waitForFinished(5000);
    }
}

MissingSessionBus::MissingSessionBus()
{
    _variable.set("unix:path=" + _dir.filePath(QStringLiteral("missing")).toUtf8());
}

FakeNotificationService::FakeNotificationService(const QString &address)
    : _connection(QDBusConnection::connectToBus(address, kServiceConnection))
{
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
    _notices.append({ id, appName, summary, body, actions });
    return id;
}

} // namespace corvane
