#include "sync/lan_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace corvane {

namespace {

LanReply::Failure failureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return LanReply::Failure::Timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return LanReply::Failure::Socket;
    default:
        return LanReply::Failure::Other;
    }
}

} // namespace

LanHttpClient::LanHttpClient()
    : _manager(std::make_unique<QNetworkAccessManager>())
{
    _manager->setProxy(QNetworkProxy::NoProxy);
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LanHttpClient::~LanHttpClient() = default;

void LanHttpClient::get(const QString &host, int port, const QString &path, const Headers &headers,
                        int timeoutMs, QObject *context, Done done,
                        const std::optional<QPair<QString, QString>> &query)
{
    _send(false, host, port, path, headers, {}, timeoutMs, query, context, std::move(done));
}

void LanHttpClient::post(const QString &host, int port, const QString &path, const Headers &headers,
                         const QByteArray &body, int timeoutMs, QObject *context, Done done)
{
    _send(true, host, port, path, headers, body, timeoutMs, std::nullopt, context, std::move(done));
}

void LanHttpClient::_send(bool post, const QString &host, int port, const QString &path,
                          const Headers &headers, const QByteArray &body, int timeoutMs,
                          const std::optional<QPair<QString, QString>> &query, QObject *context, Done done)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host); // brackets an IPv6 address by itself
    url.setPort(port);
    url.setPath(path);
    if (query) {
        QUrlQuery items;
        items.addQueryItem(query->first, QString::fromLatin1(QUrl::toPercentEncoding(query->second)));
        url.setQuery(items);
    }
    if (!url.isValid()) {
        LanReply reply;
        reply.failure = LanReply::Failure::Other;
        reply.message = url.errorString();
        // Answered from the event loop all the same: callers never get
        // their answer inside the call.
        QTimer::singleShot(0, context, [done = std::move(done), reply] { done(reply); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply *network = post ? _manager->post(request, body) : _manager->get(request);
    // The reply goes with its answer, or with the client.
    auto *deadline = new QTimer(network);
    deadline->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(deadline, &QTimer::timeout, network, [network, timedOut] {
        *timedOut = true;
        network->abort();
    });
    QObject::connect(network, &QNetworkReply::finished, network, &QObject::deleteLater);
    QObject::connect(network, &QNetworkReply::finished, context, [network, timedOut, done = std::move(done)] {
        LanReply reply;
        const QVariant status = network->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*timedOut) {
            reply.failure = LanReply::Failure::Timeout;
            reply.message = QStringLiteral("timed out");
        } else if (status.isValid()) {
            // A 403 or 404 also sets an error; the status decides.
            reply.status = status.toInt();
            reply.body = network->readAll();
        } else {
            reply.failure = failureOf(network->error());
            reply.message = network->errorString();
        }
        done(std::move(reply));
    });
    deadline->start(timeoutMs);
}

} // namespace corvane
