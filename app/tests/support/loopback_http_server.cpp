/*
 * Answers HTTP requests on a loopback port the system picks, from a table of routes keyed by path.
 * Each accepted socket feeds _serve, which gathers bytes until head and body are complete, records
 * the request, runs the handler and then acts on the route. It all runs in the event loop, so a
 * test that blocks the loop gets no answer.
 */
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
    // One request may arrive over several readyRead signals, so its bytes so far are kept on its
    // own socket.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0 || socket->property("served").toBool())
        return;
    // A request with a body is served once all of it has arrived.
    qsizetype contentLength = 0;
    for (const QByteArray &line : request.left(headEnd).split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:"))
            contentLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    // The 4 is the length of the blank line's \r\n\r\n: with headEnd 50 and a content length of
    // 10, it waits for 64 bytes.
    if (request.size() - (headEnd + 4) < contentLength)
        return;
    socket->setProperty("served", true);
    _bodies.append(request.mid(headEnd + 4, contentLength));

    const QString path = QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1));
    _requests.append(path);
    _heads.append(request.left(request.indexOf("\r\n\r\n")));
    if (_onRequest)
        _onRequest(path);

    // Looked up after the handler has run, so the handler can still set the route for this very
    // request. The path includes any query string.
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
