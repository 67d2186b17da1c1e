/*
 * Plays a wallet service on a private bus connection. QtDBus hands each call to the virtual
 * object, which queues it to the wallet's own thread; there it is noted and answered. The bus name
 * is claimed separately, either at once or when a trigger file appears, so a test decides when
 * callers can find the service. The list of calls is shared with the test's thread under a mutex.
 */
#include "support/fake_kde_wallet.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>

namespace corvane {

class FakeKdeWalletObject : public QDBusVirtualObject
{
public:
    FakeKdeWalletObject(QDBusConnection connection, QString serviceName)
        : _connection(std::move(connection))
        , _serviceName(std::move(serviceName))
    { }

    QString introspect(const QString &) const override { return {}; }

    // Returning true tells QtDBus that the message is taken; the reply follows later from _handle.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        // Called on QtDBus's own thread: the work moves to the wallet's.
        QMetaObject::invokeMethod(this, [this, message] { _handle(message); }, Qt::QueuedConnection);
        return true;
    }

    // On the wallet's thread: checks for the trigger file until it appears.
    void watchFor(const QString &triggerFile)
    {
        // A timer works on the thread it is made on, so this must run on the wallet's thread and
        // not in the caller's.
        auto *poll = new QTimer(this);
        QObject::connect(poll, &QTimer::timeout, this, [this, poll, triggerFile] {
            if (!QFile::exists(triggerFile))
                return;
            // Stopped first, so the name is requested just once.
            poll->stop();
            _connection.registerService(_serviceName);
        });
        poll->start(5);
    }

    // Guards calls, which the wallet's thread appends to while a test may be reading it.
    mutable QMutex mutex;
    QStringList calls;

private:
    void _handle(const QDBusMessage &message)
    {
        // Only method calls expect a reply.
        if (message.type() != QDBusMessage::MethodCallMessage)
            return;
        {
            // Noted before the reply goes out, so a caller that has its answer already finds its
            // call in the list. The lock is not held while sending.
            const QMutexLocker hold(&mutex);
            calls.append(message.member());
        }
        if (message.member() == QLatin1String("networkWallet"))
            _connection.send(message.createReply(QStringLiteral("kdewallet")));
        else
            _connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                      QStringLiteral("Not a real wallet")));
    }

    QDBusConnection _connection;
    QString _serviceName;
};

namespace {

QString nextConnectionName()
{
    // Connection names are shared by the whole process, so each wallet needs its own to get a
    // separate connection.
    static std::atomic<int> count { 0 };
    return QStringLiteral("fake-kde-wallet-%1").arg(++count);
}

} // namespace

FakeKdeWallet::FakeKdeWallet(const QString &address, const QString &serviceName)
    : _connectionName(nextConnectionName())
    , _serviceName(serviceName)
{
    QDBusConnection connection = QDBusConnection::connectToBus(address, _connectionName);
    _object = std::make_unique<FakeKdeWalletObject>(connection, serviceName);
    // SubPath passes on calls to any path below /modules, so one object serves whichever wallet
    // name is used.
    connection.registerVirtualObject(QStringLiteral("/modules"), _object.get(), QDBusConnection::SubPath);
    _thread.setObjectName(QStringLiteral("fake-kde-wallet"));
    _object->moveToThread(&_thread);
    _thread.start();
}

FakeKdeWallet::~FakeKdeWallet()
{
    {
        // This handle ends with the block, before the connection is closed by name.
        QDBusConnection connection(_connectionName);
        connection.unregisterService(_serviceName);
        connection.unregisterObject(QStringLiteral("/modules"), QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(_connectionName);
    // The thread ends after the bus is cut off, and the object is deleted last because its events
    // and its timer run on that thread.
    _thread.quit();
    _thread.wait();
    _object.reset();
}

bool FakeKdeWallet::takeName()
{
    // Looks up the open connection by its name; false when the bus does not grant the service
    // name.
    return QDBusConnection(_connectionName).registerService(_serviceName);
}

bool FakeKdeWallet::writeServiceFile(const QString &dataHome, const QString &serviceName,
                                     const QString &triggerFile)
{
    // The bus searches this folder below a data directory for services it can start. The folder is
    // made before the file is opened, and a failure of either gives false.
    const QString services = QDir(dataHome).filePath(QStringLiteral("dbus-1/services"));
    QFile file(QDir(services).filePath(serviceName + QStringLiteral(".service")));
    // The command lives until the name is taken (the bus drops the start if
    // it ends first), then goes on its own.
    return QDir().mkpath(services) && file.open(QIODevice::WriteOnly)
        && file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c 'touch \"%2\"; exec sleep 5'\n")
                          .arg(serviceName, triggerFile)
                          .toUtf8())
        > 0;
}

void FakeKdeWallet::takeNameWhenStarted(const QString &triggerFile)
{
    // Queued to the object's thread, where watchFor has to create its timer.
    QMetaObject::invokeMethod(
        _object.get(), [object = _object.get(), triggerFile] { object->watchFor(triggerFile); },
        Qt::QueuedConnection);
}

QStringList FakeKdeWallet::calls() const
{
    const QMutexLocker hold(&_object->mutex);
    return _object->calls;
}

} // namespace corvane
