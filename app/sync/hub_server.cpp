#include "sync/hub_server.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>

namespace corvane {

namespace {

std::optional<QString> header(const QHttpServerRequest &request, const QByteArray &name)
{
    // Header names compare without regard to case.
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

HubRequest hubRequestOf(const QHttpServerRequest &request)
{
    HubRequest hub;
    hub.method = request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST")
                                                                       : QStringLiteral("GET");
    hub.path = request.url().path();
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(QStringLiteral("requestId")))
        hub.requestId = query.queryItemValue(QStringLiteral("requestId"), QUrl::FullyDecoded);
    hub.token = header(request, "x-corvane-token");
    hub.contentType = header(request, "content-type");
    hub.origin = header(request, "origin");
    hub.body = request.body();
    QHostAddress remote = request.remoteAddress();
    bool isV4 = false;
    const quint32 v4 = remote.toIPv4Address(&isV4);
    hub.remoteAddress = isV4 ? QHostAddress(v4).toString() : remote.toString();
    return hub;
}

QHttpServerResponse httpResponseOf(HubResponse response)
{
    const auto status = QHttpServerResponse::StatusCode(response.status);
    if (response.json)
        return QHttpServerResponse(QByteArrayLiteral("application/json"), std::move(response.body), status);
    if (response.body.isEmpty())
        return QHttpServerResponse(status);
    return QHttpServerResponse(std::move(response.body), status);
}

} // namespace

HubServer::HubServer(Dispatch dispatch, QObject *parent)
    : QObject(parent)
    , _dispatch(std::move(dispatch))
{ }

HubServer::~HubServer()
{
    // The socket server is the HTTP server's child, whichever of the two
    // claims it; the open connections go with them.
    if (_tcp)
        _tcp->close();
    _http.reset();
}

bool HubServer::listen(const QHostAddress &address, quint16 port)
{
    _http = std::make_unique<QHttpServer>();
    _tcp = new QTcpServer(_http.get());
    if (!_tcp->listen(address, port)) {
        _errorText = _tcp->errorString();
        _http.reset();
        _tcp = nullptr;
        return false;
    }
    const auto handler = [this](const QHttpServerRequest &request) {
        QElapsedTimer timer;
        timer.start();
        HubResponse response;
        try {
            response = _dispatch(hubRequestOf(request));
        } catch (...) {
            response = HubResponse { 500, QByteArrayLiteral("Internal Server Error"), false };
        }
        qDebug().noquote() << QStringLiteral("Corvane hub: %1 %2 %3 %4 %5 ms")
                                  .arg(request.method() == QHttpServerRequest::Method::Post
                                           ? QStringLiteral("POST")
                                           : QStringLiteral("GET"),
                                       request.url().path(), QString::number(response.status),
                                       request.remoteAddress().toString(),
                                       QString::number(timer.elapsed()));
        return httpResponseOf(std::move(response));
    };
    const auto get = QHttpServerRequest::Method::Get;
    const auto post = QHttpServerRequest::Method::Post;
    _http->route(QStringLiteral("/v1/hello"), get, handler);
    _http->route(QStringLiteral("/v1/pair"), post, handler);
    _http->route(QStringLiteral("/v1/pair/status"), get, handler);
    _http->route(QStringLiteral("/v1/peers"), get, handler);
    _http->route(QStringLiteral("/v1/vault"), get, handler);
    _http->route(QStringLiteral("/v1/vault"), post, handler);
    _http->bind(_tcp);
    return true;
}

quint16 HubServer::port() const
{
    return _tcp ? _tcp->serverPort() : 0;
}

} // namespace corvane
