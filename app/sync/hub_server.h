#pragma once

#include "sync/hub_exchange.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QHttpServer;
class QTcpServer;

namespace corvane {

// The hub's HTTP transport: an own QTcpServer bound into a QHttpServer, the
// six routes handed to one dispatcher. Every request is logged by method,
// path, status, remote address and duration, never its query, headers or body.
class HubServer : public QObject
{
    Q_OBJECT

public:
    using Dispatch = std::function<HubResponse(const HubRequest &)>;

    explicit HubServer(Dispatch dispatch, QObject *parent = nullptr);
    ~HubServer() override;

    // False with the reason in errorText when the port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorText() const { return _errorText; }
    quint16 port() const;

private:
    std::unique_ptr<QHttpServer> _http;
    QTcpServer *_tcp = nullptr; // child of _http
    Dispatch _dispatch;
    QString _errorText;
};

} // namespace corvane
