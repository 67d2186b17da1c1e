#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace corvane {

// A relay on 127.0.0.1 that holds every connection until opened, then
// passes it on to the port behind it: a server that answers as late as the
// test wants. Connections made after open() are passed on at once.
class HeldRelay : public QObject
{
public:
    explicit HeldRelay(quint16 upstream);

    quint16 port() const { return _server.serverPort(); }
    int held() const { return int(_held.size()); }
    void open();
    // Holds the connections that come from now on.
    void hold() { _open = false; }

private:
    void _relay(QTcpSocket *client);

    quint16 _upstream;
    bool _open = false;
    QTcpServer _server;
    QList<QTcpSocket *> _held;
};

} // namespace corvane
