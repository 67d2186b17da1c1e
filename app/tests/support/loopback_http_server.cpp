#include "support/loopback_http_server.h"

#include <QTcpSocket>

namespace corvane {

LoopbackHttpServer::LoopbackHttpServer()
{
    _server.listen(QHostAddress::LocalHost);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _serve(socket); });
        }
    });
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()));
}

void LoopbackHttpServer::_serve(QTcpSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);

    const QString path = QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1));
    _requests.append(path);
    _heads.append(request.left(request.indexOf("\r\n\r\n")));
    if (_onRequest)
        _onRequest(path);

    const Route route = _routes.value(path, { 404, "not here" });
    switch (route.behaviour) {
    case Behaviour::NeverAnswer:
        return;
    case Behaviour::CloseWithoutAnswer:
        socket->disconnectFromHost();
        return;
    case Behaviour::Answer:
        socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\nContent-Length: "
                      + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n" + route.body);
        socket->disconnectFromHost();
        return;
    }
}

QUrl closedLoopbackUrl()
{
    // Bind a port, then free it: nothing listens there afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace corvane
