#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

// A D-Bus session bus of the test's own, on an abstract socket, named by
// DBUS_SESSION_BUS_ADDRESS while it lives (the previous value comes back).
// The daemon also ends when the process does, if the object was never
// destroyed. Services it starts on demand are read from `dataHome`'s
// dbus-1/services as well as the system's.
class PrivateSessionBus
{
public:
    explicit PrivateSessionBus(const QString &dataHome = QString());
    ~PrivateSessionBus();
    Q_DISABLE_COPY_MOVE(PrivateSessionBus)

    // False when dbus-daemon is missing or did not start.
    bool isRunning() const { return !_address.isEmpty(); }
    QString address() const { return QString::fromUtf8(_address); }

private:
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

} // namespace corvane
