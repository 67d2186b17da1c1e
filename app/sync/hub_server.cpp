/*
 * Serves the sync hub's HTTP requests to peers on the local network, one request to a connection.
 * HubServer accepts or drops each socket and counts the open connections by address; a Connection
 * then reads the head, has the route and _admit judge it before it takes the body, and hands the
 * whole request to the dispatch function given to the server. The answer may come at once or later
 * from the event loop, and the connection closes after it. Connections end themselves through
 * _closed, which keeps the server's two maps in step, so a connection must not be deleted
 * elsewhere while the server runs.
 */
#include "sync/hub_server.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace corvane {

namespace {

// Once this much lies unread, Qt stops taking data from the system, so a fast sender is slowed
// down instead of filling memory.
constexpr qint64 kSocketBufferBytes = 256 * 1024;

// Method and path must both match exactly. Any other pair gets a 404 from its head, before _admit
// is asked, so a new route has to be listed here too.
const QList<QPair<QString, QString>> kRoutes = {
    { QStringLiteral("GET"), QStringLiteral("/v1/hello") },
    { QStringLiteral("POST"), QStringLiteral("/v1/pair") },
    { QStringLiteral("GET"), QStringLiteral("/v1/pair/status") },
    { QStringLiteral("GET"), QStringLiteral("/v1/peers") },
    { QStringLiteral("GET"), QStringLiteral("/v1/vault") },
    { QStringLiteral("POST"), QStringLiteral("/v1/vault") },
};

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The status line and headers; the body is written after them as it is, so
// a vault of many megabytes is not copied on the way out.
QByteArray responseHead(const HubResponse &response)
{
    // The json flag decides first, even for an empty body; only then does an empty body get its
    // own type.
    const QByteArray type = response.json ? QByteArrayLiteral("application/json")
        : response.body.isEmpty()         ? QByteArrayLiteral("application/x-empty")
                                          : QByteArrayLiteral("text/plain");
    // The stated length and "Connection: close" tell the peer where the answer ends and that no
    // second request will be read here.
    return "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status)
        + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(response.body.size())
        + "\r\nConnection: close\r\n\r\n";
}

QString addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

bool isLocalNetworkAddress(const QHostAddress &address)
{
    if (address.isNull())
        return false;
    // Must come before the IPv4 test, which would turn away the IPv6 loopback ::1.
    if (address.isLoopback())
        return true;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // Other IPv6 addresses are refused, link-local ones (fe80::) included; only IPv4 and its
    // mapped form go on to the ranges.
    if (!isV4)
        return false;
    const QHostAddress plainV4(v4);
    static const QList<QPair<QHostAddress, int>> ranges = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
    };
    for (const auto &range : ranges) {
        if (plainV4.isInSubnet(range))
            return true;
    }
    return false;
}

// One accepted connection, from its head to the answer to its one request.
class HubServer::Connection : public QObject
{
public:
    Connection(HubServer &server, QTcpSocket *socket, const QString &remote)
        : _server(server)
        , _socket(socket)
    {
        // The socket now belongs to this object and is deleted with it.
        _socket->setParent(this);
        _socket->setReadBufferSize(kSocketBufferBytes);
        _request.remoteAddress = remote;
        _idle.setSingleShot(true);
        connect(&_idle, &QTimer::timeout, this, [this] { _end(); });
        connect(_socket, &QTcpSocket::readyRead, this, [this] { _guarded([this] { _read(); }); });
        connect(_socket, &QTcpSocket::disconnected, this, [this] { _end(); });
        // After the answer an error alone does not end the connection; the disconnected signal or
        // the idle timer does.
        connect(_socket, &QTcpSocket::errorOccurred, this, [this] {
            if (_state != State::Answered)
                _end();
        });
        _idle.start(_server.idleTimeout());
        // Bytes may have arrived before readyRead was connected, and no new signal is due for
        // them.
        _guarded([this] { _read(); });
    }

    // For the server's destructor. Leaving the Waiting state makes a late answer from the dispatch
    // function fall away.
    void abort()
    {
        _state = State::Answered;
        _socket->abort();
    }

private:
    // Head, Body and Chunked still read. Waiting means the dispatch function has the request,
    // Answered that the response is written, Ended that removal is queued.
    enum class State { Head, Body, Chunked, Waiting, Answered, Ended };

    // Exceptions must not pass through Qt's signal delivery, nor out of the constructor; a failure
    // ends this connection and leaves the others running.
    template<typename Fn> void _guarded(Fn &&fn)
    {
        try {
            fn();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane hub: connection failed:") << error.what();
            _end();
        } catch (...) {
            _end();
        }
    }

    void _read()
    {
        if (_state == State::Waiting || _state == State::Answered || _state == State::Ended)
            return;
        // Each arrival restarts the timer, so it measures silence and not the length of the whole
        // request.
        _idle.start(_server.idleTimeout());
        if (_state == State::Head) {
            // Leaves room for a head of kMaxHeadBytes and its four closing bytes. A longer buffer
            // without an end was refused below, so the count asked for never drops under 4.
            _buffer += _socket->read(kMaxHeadBytes + 4 - _buffer.size());
            const qsizetype end = _buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (_buffer.size() > kMaxHeadBytes)
                    _answer(HubResponse { 431, {}, false }, false);
                return;
            }
            // One read may bring the start of the body along with the head. It is set aside here
            // because _readHead clears _buffer.
            QByteArray rest = _buffer.mid(end + 4);
            _buffer.truncate(end);
            if (!_readHead())
                return;
            if (_state == State::Chunked) {
                _chunkInput = std::move(rest);
            } else {
                // Room for the whole body at once (its length is within the
                // route's limit): a vault is not copied again each time the
                // buffer would grow.
                _buffer = std::move(rest);
                _buffer.reserve(qsizetype(_expected));
            }
        }
        // Not an else branch: a request whose body came with its head, or has none, is dispatched
        // in the same call, as no further readyRead may follow. With a length of 10 and 4 bytes
        // already here, 6 are still wanted.
        if (_state == State::Body) {
            const qint64 want = _expected - _buffer.size();
            if (want > 0)
                _buffer += _socket->read(std::min(want, _socket->bytesAvailable()));
            // Bytes past the stated length are dropped, not taken as another request.
            if (_buffer.size() > _expected)
                _buffer.truncate(_expected);
            if (_buffer.size() == _expected)
                _dispatch();
            return;
        }
        if (_state == State::Chunked) {
            _chunkInput += _socket->readAll();
            _readChunks();
        }
    }

    // False when the request was answered from its head alone.
    bool _readHead()
    {
        const QList<QByteArray> lines = _buffer.split('\n');
        // Exactly three parts, such as "GET /v1/hello HTTP/1.1"; a doubled space makes a fourth,
        // empty part and gets a 400.
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() != 3 || !start.at(2).startsWith("HTTP/1.")) {
            // Not logged: the method and path the log line needs are not known yet.
            _answer(HubResponse { 400, {}, false }, false);
            return false;
        }
        _request.method = QString::fromLatin1(start.at(0));
        const QUrl url = QUrl::fromEncoded(start.at(1));
        _request.path = url.path();
        const QUrlQuery query(url);
        if (query.hasQueryItem(QStringLiteral("requestId")))
            _request.requestId = query.queryItemValue(QStringLiteral("requestId"), QUrl::FullyDecoded);
        std::optional<qint64> length;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Of a repeated header the first one counts.
            const auto first = [&value](std::optional<QString> &into) {
                if (!into)
                    into = QString::fromUtf8(value);
            };
            if (name == "x-corvane-token")
                first(_request.token);
            else if (name == "x-corvane-pulled-updates")
                first(_request.pulledUpdates);
            else if (name == "content-type")
                first(_request.contentType);
            else if (name == "origin")
                first(_request.origin);
            else if (name == "transfer-encoding")
                chunked = value.toLower().contains("chunked");
            else if (name == "content-length") {
                bool ok = false;
                const qint64 parsed = value.toLongLong(&ok);
                // A repeated length is accepted only when it agrees: 5 and 5 pass, 5 and 6 get a
                // 400.
                if (!ok || parsed < 0 || (length && *length != parsed)) {
                    _answer(HubResponse { 400, {}, false }, false);
                    return false;
                }
                length = parsed;
            }
        }
        // The head is parsed; from here on the buffer collects the body.
        _buffer.clear();
        const bool known = std::any_of(kRoutes.cbegin(), kRoutes.cend(), [this](const auto &route) {
            return route.first == _request.method && route.second == _request.path;
        });
        if (!known) {
            _answer(HubResponse { 404, {}, false }, true);
            return false;
        }
        // Stays 0 unless _admit raises it, and then a request with any body is refused.
        qint64 limit = 0;
        if (std::optional<HubResponse> refusal = _server._admit(_request, limit)) {
            _answer(std::move(*refusal), true);
            return false;
        }
        _limit = limit;
        // Chunked encoding takes precedence; a Content-Length sent beside it is not used.
        if (chunked) {
            _state = State::Chunked;
            return true;
        }
        // Without a length the body counts as empty and the request is dispatched at once.
        _expected = length.value_or(0);
        // Checked before _read reserves the buffer, so a peer cannot claim more memory than the
        // route allows.
        if (_expected > _limit) {
            _answer(HubResponse { 500, QByteArrayLiteral("Internal Server Error"), false }, true);
            return false;
        }
        _state = State::Body;
        return true;
    }

    // Chunks are taken as they come; the body is refused as soon as it
    // passes the limit.
    void _readChunks()
    {
        // Takes as many steps as the input allows and returns when bytes are missing, to resume at
        // the same point. For "5\r\nhello\r\n0\r\n\r\n" the size line sets _chunkLeft to 5,
        // "hello" moves to the buffer, -2 drops the line end, and the size 0 dispatches.
        for (;;) {
            if (_chunkLeft > 0) {
                const qint64 take = std::min<qint64>(_chunkLeft, _chunkInput.size());
                if (_buffer.size() + take > _limit) {
                    _answer(HubResponse { 500, QByteArrayLiteral("Internal Server Error"), false }, true);
                    return;
                }
                _buffer += _chunkInput.left(take);
                _chunkInput.remove(0, take);
                _chunkLeft -= take;
                if (_chunkLeft > 0)
                    return;
                _chunkLeft = -2; // the CRLF after the data
            }
            if (_chunkLeft == -2) {
                if (_chunkInput.size() < 2)
                    return;
                _chunkInput.remove(0, 2);
                _chunkLeft = 0;
            }
            const qsizetype end = _chunkInput.indexOf("\r\n");
            if (end < 0) {
                // The size line may still be on its way, but not without end.
                if (_chunkInput.size() > 1024)
                    _answer(HubResponse { 400, {}, false }, true);
                return;
            }
            bool ok = false;
            // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=y" gives
            // 26.
            const qint64 size = _chunkInput.left(end).split(';').value(0).trimmed().toLongLong(&ok, 16);
            _chunkInput.remove(0, end + 2);
            if (!ok || size < 0) {
                _answer(HubResponse { 400, {}, false }, true);
                return;
            }
            // The closing line end and any trailer fields are not parsed; _dispatch throws them
            // away.
            if (size == 0) {
                _dispatch();
                return;
            }
            if (_buffer.size() + size > _limit) {
                _answer(HubResponse { 500, QByteArrayLiteral("Internal Server Error"), false }, true);
                return;
            }
            _chunkLeft = size;
        }
    }

    void _dispatch()
    {
        // The body goes with the request: it is not kept twice.
        HubRequest request = _request;
        request.body = std::exchange(_buffer, {});
        _chunkInput.clear();
        // A long answer (a vault) is made away from here; the peer waits
        // for it, or goes, which ends this connection.
        _state = State::Waiting;
        // Making the answer may take longer than the idle timeout, which would otherwise cut the
        // connection off.
        _idle.stop();
        // The answer can come after this object is gone, or after it has ended but is not yet
        // deleted; the pointer covers the first case and the state check the second.
        const QPointer<Connection> self(this);
        _server._dispatchLogged(std::move(request), [self](HubResponse response) {
            if (self && self->_state == State::Waiting)
                self->_answer(response, false);
        });
    }

    // Set log only for a refusal that never reaches _dispatchLogged, which writes its own line for
    // dispatched requests.
    void _answer(const HubResponse &response, bool log)
    {
        if (log)
            qDebug().noquote() << QStringLiteral("Corvane hub: %1 %2 %3 %4 refused before the body")
                                      .arg(_request.method, _request.path, QString::number(response.status),
                                           _request.remoteAddress);
        // Set before writing, so that an error while sending does not lead straight to _end.
        _state = State::Answered;
        _buffer.clear();
        _chunkInput.clear();
        _socket->write(responseHead(response));
        _socket->write(response.body);
        // Closes only after the pending bytes are sent; abort() would discard them.
        _socket->disconnectFromHost();
        // A peer that stops reading is not waited for.
        _idle.start(_server.idleTimeout());
    }

    void _end()
    {
        if (_state == State::Ended)
            return;
        // Set before abort(), whose disconnected signal calls this method again.
        _state = State::Ended;
        _idle.stop();
        _socket->abort();
        QPointer<HubServer> server(&_server);
        // Used only as a key for _closed to look up. The delay also lets _accept enter a
        // connection that ended inside its own constructor.
        Connection *self = this;
        // Out of the socket's signal first.
        QTimer::singleShot(0, &_server, [server, self] {
            if (server)
                server->_closed(self);
        });
    }

    HubServer &_server;
    QTcpSocket *_socket;
    QTimer _idle;
    State _state = State::Head;
    HubRequest _request;
    // Holds the head first, then the decoded body.
    QByteArray _buffer;
    // Chunked input not decoded yet.
    QByteArray _chunkInput;
    // Above 0: data bytes still due in this chunk. 0: a size line comes next. -2: the line end
    // after the data is due.
    qint64 _chunkLeft = 0;
    qint64 _expected = 0;
    qint64 _limit = 0;
};

HubServer::HubServer(Dispatch dispatch, Admit admit, QObject *parent)
    : QObject(parent)
    , _dispatch(std::move(dispatch))
    , _admit(std::move(admit))
    , _peerAddress([](const QTcpSocket &socket) { return socket.peerAddress(); })
{ }

HubServer::~HubServer()
{
    if (_tcp)
        _tcp->close();
    // Connections have no parent object, so they are deleted by hand. The map is emptied first and
    // the loop runs over a copy, so nothing it triggers can change the list.
    const QList<Connection *> open = _connections.keys();
    _connections.clear();
    for (Connection *connection : open) {
        connection->abort();
        delete connection;
    }
}

bool HubServer::listen(const QHostAddress &address, quint16 port)
{
    _tcp = new QTcpServer(this);
    if (!_tcp->listen(address, port)) {
        // Copied before the server object that holds it is deleted. With _tcp null again, port()
        // reports 0.
        _errorText = _tcp->errorString();
        delete _tcp;
        _tcp = nullptr;
        return false;
    }
    connect(_tcp, &QTcpServer::newConnection, this, &HubServer::_accept);
    return true;
}

quint16 HubServer::port() const
{
    // The port really in use, also when listen() was given 0 and the system picked one.
    return _tcp ? _tcp->serverPort() : 0;
}

void HubServer::_accept()
{
    // One newConnection signal can stand for several waiting sockets.
    while (QTcpSocket *socket = _tcp->nextPendingConnection()) {
        try {
            const QHostAddress peer = _peerAddress(*socket);
            const QString key = addressText(peer);
            // Refused before a byte is read: outside the local network, or
            // past the caps.
            if (!isLocalNetworkAddress(peer) || _connections.size() >= kMaxConnections
                || _perAddress.value(key) >= kMaxConnectionsPerAddress) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto *connection = new Connection(*this, socket, key);
            _connections.insert(connection, key);
            ++_perAddress[key];
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane hub: could not take a connection:") << error.what();
            socket->abort();
            socket->deleteLater();
        }
    }
}

void HubServer::_closed(Connection *connection)
{
    // Looked up before the pointer is used: a connection already removed is left alone and not
    // counted down twice.
    const auto found = _connections.constFind(connection);
    if (found == _connections.cend())
        return;
    // Copied, since erasing the entry invalidates the iterator.
    const QString key = *found;
    _connections.erase(found);
    // An address without connections loses its entry, so the map does not grow with every peer
    // ever seen.
    if (--_perAddress[key] <= 0)
        _perAddress.remove(key);
    connection->deleteLater();
}

void HubServer::_dispatchLogged(HubRequest request, HubRespond respond)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // Shared, because copies of the callback must agree on whether the request was answered; only
    // the first answer is logged and passed on.
    auto answered = std::make_shared<bool>(false);
    // Method, path and address are copied here because the request itself is moved away below.
    const HubRespond logged = [timer, answered, respond = std::move(respond), method = request.method,
                               path = request.path, remote = request.remoteAddress](HubResponse response) {
        if (std::exchange(*answered, true))
            return;
        qDebug().noquote() << QStringLiteral("Corvane hub: %1 %2 %3 %4 %5 ms")
                                  .arg(method, path, QString::number(response.status), remote,
                                       QString::number(timer->elapsed()));
        respond(std::move(response));
    };
    try {
        _dispatch(std::move(request), logged);
    } catch (...) {
        // If the dispatch function answered before it threw, this 500 is dropped by the same flag.
        logged(HubResponse { 500, QByteArrayLiteral("Internal Server Error"), false });
    }
}

} // namespace corvane
