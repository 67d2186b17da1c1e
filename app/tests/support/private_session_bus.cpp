/*
 * Runs a dbus-daemon as a child process and points the session bus variable at the address it
 * prints, or points the variable at a socket path with nothing there. Both classes hold a
 * SessionBusAddress, which saves the old value when constructed and puts it back when destroyed.
 */
#include "support/private_session_bus.h"

#include <QStandardPaths>
#include <QUuid>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace corvane {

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

PrivateSessionBus::PrivateSessionBus(const QString &dataHome)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Returning early leaves _address empty, so isRunning() is false and the variable keeps its
    // value.
    if (daemon.isEmpty())
        return;
    _daemon.setProgram(daemon);
    _daemon.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:abstract=corvane-test-")
                               + QUuid::createUuid().toString(QUuid::Id128) });
    // Taken before the fork: the death signal misses a parent that ended before prctl ran, which
    // the child notices by a changed getppid().
    const pid_t parent = getpid();
    _daemon.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
    });
    if (!dataHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        _daemon.setProcessEnvironment(environment);
    }
    _daemon.setProcessChannelMode(QProcess::SeparateChannels);
    _daemon.start();
    if (!_daemon.waitForStarted(5000))
        return;
    // Waits for a whole line, as the address may come in pieces; a timeout or the daemon's exit
    // ends the loop too.
    while (!_daemon.canReadLine() && _daemon.waitForReadyRead(5000)) { }
    _address = _daemon.readLine().trimmed();
    if (!_address.isEmpty())
        _variable.set(_address);
}

// The daemon is stopped here, before the members are destroyed and _variable restores the old
// address.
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

} // namespace corvane
