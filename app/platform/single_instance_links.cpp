/*
 * Passes a link from a newly started process to the instance already running, over a local socket
 * that both find by the same name. A starting process has to try handToRunningInstance() first and
 * call listen() only when that returns false, because listen() removes an existing socket of that
 * name. On the listening side _accept() takes one message per connection, ended by the disconnect,
 * and reports it through signals. Links from the command line and from the socket pass the same
 * check in acceptedLink().
 */
#include "platform/single_instance_links.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

// Bytes one hand-over may send; a link longer than that is not read.
constexpr qint64 kMaxMessageBytes = SingleInstanceLinks::kMaxLinkLength * 4;
// Counted from the moment a connection is accepted, so sending slowly does not extend it.
constexpr int kPeerTimeLimitMs = 5000;

QString userName()
{
#if defined(Q_OS_UNIX)
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
}

std::optional<QString> acceptedLink(const QString &text)
{
    // Length is counted in UTF-16 units and the scheme in any case, so "Corvane:x" passes and is
    // returned as written. What follows the scheme is not examined here.
    if (text.isEmpty() || text.size() > SingleInstanceLinks::kMaxLinkLength
        || !text.startsWith(QLatin1String("corvane:"), Qt::CaseInsensitive))
        return std::nullopt;
    return text;
}

} // namespace

SingleInstanceLinks::SingleInstanceLinks(QString serverName, std::optional<QString> initialLink,
                                         QObject *parent)
    : DeepLinkSource(parent)
    , _serverName(std::move(serverName))
    , _initialLink(std::move(initialLink))
{
    // Must be set before listen(), which creates the socket with these access rights.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstanceLinks::_accept);
}

QString SingleInstanceLinks::defaultServerName()
{
    const QString name = QStringLiteral("corvane-") + userName();
#if defined(Q_OS_UNIX)
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

std::optional<QString> SingleInstanceLinks::linkFromArguments(const QStringList &arguments)
{
    // Index 0 is the program itself; the first argument that passes wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (const auto link = acceptedLink(arguments.at(i)))
            return link;
    }
    return std::nullopt;
}

bool SingleInstanceLinks::handToRunningInstance(const QString &serverName, const std::optional<QString> &link,
                                                int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Without a link the connection still counts: its empty message makes the other side emit
    // activationRequested() alone.
    if (link)
        socket.write(link->toUtf8());
    socket.flush();
    // The time limit applies to each wait, not to their sum. A failed wait ends the loop, and the
    // result is still true, so true means that an instance was reached, not that it took the link.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) { }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstanceLinks::listen()
{
    if (_server.listen(_serverName))
        return true;
    // Nobody answered before we got here, so a socket of that name is left
    // over from an instance that did not shut down.
    if (_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(_serverName);
    return _server.listen(_serverName);
}

void SingleInstanceLinks::_accept()
{
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        // One byte past the limit tells an over-long message from a full one.
        socket->setReadBufferSize(kMaxMessageBytes + 1);
        auto *limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(kPeerTimeLimitMs);
        auto finish = [this, socket, limit] {
            // The timer doubles as the verdict: it is no longer active if it fired or if the size
            // check below stopped it, and either way the message is dropped.
            const bool inTime = limit->isActive();
            limit->stop();
            const QByteArray message = socket->isOpen() ? socket->readAll() : QByteArray();
            socket->deleteLater();
            // Comes before the link and also for a message that is then rejected.
            Q_EMIT activationRequested();
            if (!inTime || message.size() > kMaxMessageBytes)
                return;
            if (const auto link = acceptedLink(QString::fromUtf8(message).trimmed()))
                Q_EMIT linkReceived(*link);
        };
        // An over-long message is cut off at once, as one that overruns its time.
        connect(socket, &QLocalSocket::readyRead, socket, [socket, limit] {
            if (socket->bytesAvailable() > kMaxMessageBytes && limit->isActive()) {
                // Besides marking the message as rejected, this keeps later readyRead signals from
                // queuing a second disconnect.
                limit->stop();
                // Not from inside the socket's own read.
                QMetaObject::invokeMethod(socket, &QLocalSocket::disconnectFromServer, Qt::QueuedConnection);
            }
        });
        // A sender may be gone before its connection is taken up here; no disconnected signal
        // would follow, so the message is handled directly.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
        else
            connect(socket, &QLocalSocket::disconnected, this, finish, Qt::SingleShotConnection);
    }
}

} // namespace corvane
