/*
 * Accepts local connections and either queues them or pairs each with its own socket to the
 * upstream port. Bytes are then copied both ways, and a disconnect on one side closes the other.
 */
#include "support/held_relay.h"

#include <QTcpSocket>

namespace corvane {

HeldRelay::HeldRelay(quint16 upstream)
    : _upstream(upstream)
{
    // Port 0 lets the system pick a free one, which port() reads back.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = _server.nextPendingConnection()) {
            client->setParent(this);
            if (_open)
                _relay(client);
            else
                _held.append(client);
        }
    });
}

void HeldRelay::open()
{
    _open = true;
    for (QTcpSocket *client : std::as_const(_held))
        _relay(client);
    _held.clear();
}

void HeldRelay::_relay(QTcpSocket *client)
{
    auto *upstream = new QTcpSocket(this);
    connect(upstream, &QTcpSocket::connected, this,
            [client, upstream] { upstream->write(client->readAll()); });
    connect(client, &QTcpSocket::readyRead, this, [client, upstream] {
        // Until the upstream connects, the bytes stay in the client's read buffer, and the
        // connected handler above sends them, including what arrived during the hold.
        if (upstream->state() == QAbstractSocket::ConnectedState)
            upstream->write(client->readAll());
    });
    connect(upstream, &QTcpSocket::readyRead, this,
            [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, this, [client] { client->disconnectFromHost(); });
    connect(client, &QTcpSocket::disconnected, this, [upstream] { upstream->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, _upstream);
}

} // namespace corvane
