#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace corvane {

// A tiny HTTP responder on 127.0.0.1 for the update flows: each path gets
// a status and a body, or no answer at all.
class LoopbackHttpServer : public QObject
{
public:
    enum class Behaviour { Answer, CloseWithoutAnswer, NeverAnswer };

    struct Route
    {
        int status = 200;
        QByteArray body {};
        Behaviour behaviour = Behaviour::Answer;
    };

    LoopbackHttpServer();

    QUrl baseUrl() const;
    void route(const QString &path, const Route &route) { _routes.insert(path, route); }
    void route(const QString &path, const QByteArray &body) { _routes.insert(path, { 200, body }); }
    // Runs when a request arrives, before it is answered.
    void onRequest(std::function<void(const QString &path)> handler) { _onRequest = std::move(handler); }
    // The paths requested so far, in order.
    const QStringList &requests() const { return _requests; }
    // The request line and header lines of each request so far, in order.
    const QList<QByteArray> &requestHeads() const { return _heads; }
    // The body of each request so far, in order.
    const QList<QByteArray> &requestBodies() const { return _bodies; }

private:
    void _serve(QTcpSocket *socket);

    QTcpServer _server;
    QHash<QString, Route> _routes;
    QStringList _requests;
    QList<QByteArray> _heads;
    QList<QByteArray> _bodies;
    std::function<void(const QString &)> _onRequest;
};

// A loopback address on which nothing listens.
QUrl closedLoopbackUrl();

} // namespace corvane
