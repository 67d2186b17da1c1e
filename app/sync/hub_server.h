#pragma once

#include "sync/hub_exchange.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace corvane {

// Whether an address is on the local network the hub serves: loopback,
// private and link-local ranges.
bool isLocalNetworkAddress(const QHostAddress &address);

// The hub's HTTP transport on a socket server of its own. A connection from
// outside the local network is closed before anything is read; open
// connections are capped per address and in all, and closed when idle. The
// request head is read first and judged by `admit` before any of the body:
// a body announced (or found) larger than the route allows is refused
// without being kept. One request per connection. Every request is logged
// by method, path, status, remote address and duration, never its query,
// headers or body.
class HubServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerAddress = 8;
    static constexpr int kIdleMs = 15'000;
    static constexpr int kMaxHeadBytes = 16 * 1024;

    // Answers a request through `respond`, at once or later from the event
    // loop; the connection waits for it without a time limit of its own.
    using Dispatch = std::function<void(HubRequest, HubRespond)>;
    // Judges a request by its head (the body is still empty): an answer
    // refuses it at once; otherwise `bodyLimit` is the most it may send.
    using Admit = std::function<std::optional<HubResponse>(const HubRequest &head, qint64 &bodyLimit)>;
    // Where a connection comes from; tests put another address in.
    using PeerAddress = std::function<QHostAddress(const QTcpSocket &)>;

    HubServer(Dispatch dispatch, Admit admit, QObject *parent = nullptr);
    ~HubServer() override;

    // False with the reason in errorText when the port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorText() const { return _errorText; }
    quint16 port() const;
    int openConnections() const { return int(_connections.size()); }
    void setPeerAddress(PeerAddress peerAddress) { _peerAddress = std::move(peerAddress); }
    // How long a connection may stay silent (15 s unless changed).
    void setIdleTimeout(int ms) { _idleMs = ms; }
    int idleTimeout() const { return _idleMs; }

private:
    class Connection;

    void _accept();
    void _closed(Connection *connection);
    void _dispatchLogged(HubRequest request, HubRespond respond);

    Dispatch _dispatch;
    Admit _admit;
    PeerAddress _peerAddress;
    QTcpServer *_tcp = nullptr;
    QHash<Connection *, QString> _connections; // each with its address key
    QHash<QString, int> _perAddress;
    QString _errorText;
    int _idleMs = kIdleMs;
};

} // namespace corvane
