#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace corvane {

// Sets DBUS_SESSION_BUS_ADDRESS while it lives, and restores it after.
class SessionBusAddress
{
public:
    SessionBusAddress();
    ~SessionBusAddress();
    Q_DISABLE_COPY_MOVE(SessionBusAddress)

    void set(const QByteArray &address);

private:
    bool _wasSet;
    QByteArray _previous;
};

// A D-Bus session bus of the test's own, in a temporary folder, named by
// DBUS_SESSION_BUS_ADDRESS while it lives (the previous value comes back).
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

    // False when dbus-daemon is missing or did not start.
    bool isRunning() const { return !_address.isEmpty(); }
    QString address() const { return QString::fromUtf8(_address); }

private:
    QTemporaryDir _dir;
    QProcess _daemon;
    QByteArray _address;
    SessionBusAddress _variable;
};

// Points DBUS_SESSION_BUS_ADDRESS at a socket that does not exist while it lives.
class MissingSessionBus
{
public:
    MissingSessionBus();

private:
    QTemporaryDir _dir;
    SessionBusAddress _variable;
};

// A desktop notification service that records what it is asked to show and
// can send the signals a real one sends.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    // Takes the service name on the bus at the address.
    explicit FakeNotificationService(const QString &address);
    ~FakeNotificationService() override;

    bool isRegistered() const { return _registered; }
    const QList<Notice> &notices() const { return _notices; }
    void sendActionInvoked(uint id, const QString &actionKey);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);

private:
    QDBusConnection _connection;
    bool _registered = false;
    QList<Notice> _notices;
};

} // namespace corvane
