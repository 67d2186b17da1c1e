#include "sync/lan_http_client.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace corvane {

namespace {

// The most room set aside up front for an answer from what its head announces.
constexpr qint64 kMaxReservedBody = qint64(512) * 1024 * 1024;
// The most of an answer taken in one turn of the event loop.
constexpr qint64 kBodySlice = qint64(1) * 1024 * 1024;

// Takes an answer in as it arrives, a slice per turn of the event loop, into
// room set aside once: a vault of many megabytes is neither copied in one go
// when it ends nor holds the loop while it comes in. Lives on the reply.
class Intake : public QObject
{
public:
    explicit Intake(QNetworkReply *reply)
        : QObject(reply)
        , _reply(reply)
    {
        connect(reply, &QNetworkReply::readyRead, this, [this] { _take(); });
        connect(reply, &QNetworkReply::finished, this, [this] {
            _finished = true;
            _take();
        });
    }

    // Called once, with the whole body, after the reply has finished.
    std::function<void(QByteArray)> onDone;

private:
    void _take()
    {
        if (!_scheduled)
            _drain();
    }

    void _drain()
    {
        if (_body.capacity() == 0) {
            const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > 0 && length <= kMaxReservedBody)
                _body.reserve(qsizetype(length));
        }
        const qint64 slice = std::min(_reply->bytesAvailable(), kBodySlice);
        if (slice > 0) {
            const qsizetype at = _body.size();
            _body.resize(at + qsizetype(slice));
            const qint64 got = _reply->read(_body.data() + at, slice);
            _body.resize(at + qsizetype(std::max<qint64>(got, 0)));
        }
        if (_reply->bytesAvailable() > 0) {
            _scheduled = true;
            QTimer::singleShot(0, this, [this] {
                _scheduled = false;
                _drain();
            });
        } else if (_finished && onDone) {
            std::exchange(onDone, {})(std::move(_body));
        }
    }

    QNetworkReply *_reply;
    QByteArray _body;
    bool _finished = false;
    bool _scheduled = false;
};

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
    // What comes in after the reply finished is taken in, not timed out.
    QObject::connect(network, &QNetworkReply::finished, deadline, &QTimer::stop);
    const QPointer<QObject> receiver(context);
    auto *intake = new Intake(network);
    intake->onDone = [network, timedOut, receiver, done = std::move(done)](QByteArray body) {
        network->deleteLater();
        if (!receiver)
            return;
        LanReply reply;
        const QVariant status = network->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*timedOut) {
            reply.failure = LanReply::Failure::Timeout;
            reply.message = QStringLiteral("timed out");
        } else if (status.isValid()) {
            // A 403 or 404 also sets an error; the status decides.
            reply.status = status.toInt();
            reply.body = std::move(body);
        } else {
            reply.failure = failureOf(network->error());
            reply.message = network->errorString();
        }
        // Called from the reply's signal: nothing may reach the event loop.
        try {
            done(std::move(reply));
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: a network answer could not be taken:")
                               << error.what();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Corvane: a network answer could not be taken");
        }
    };
    deadline->start(timeoutMs);
}

} // namespace corvane
