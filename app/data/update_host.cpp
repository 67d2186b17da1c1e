#include "data/update_host.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

#ifndef CORVANE_UPDATE_BASE_URL
#error "CORVANE_UPDATE_BASE_URL is set by the build"
#endif

namespace corvane {

namespace {

QString couldNotReach(const QString &host)
{
    return QStringLiteral("Could not reach ") + host + QStringLiteral(". Try again later.");
}

const QString kNoNetwork = QStringLiteral("No network. Try again when you are online.");
const QString kTimedOut = QStringLiteral("Update timed out. Try again.");

// Failures before any answer: no connection at all reads as being offline,
// a stopped transfer as a time-out, anything else as a host that misbehaved.
QString failureMessage(QNetworkReply::NetworkError error, const QString &host)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return kNoNetwork;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return kTimedOut;
    default:
        return couldNotReach(host);
    }
}

} // namespace

const QString UpdateHost::kBundled = QStringLiteral("bundled");
const QString UpdateHost::kDownloaded = QStringLiteral("downloaded");
const QString UpdateHost::kSeparator = QStringLiteral(" \u00b7 ");

QString UpdateHost::originText(const std::optional<QString> &updated, const QString &source)
{
    QString text;
    if (updated && !updated->isEmpty())
        text += kSeparator + *updated;
    return text + kSeparator + (source == kDownloaded ? QStringLiteral("hosted") : QStringLiteral("in app"));
}

std::optional<QString> HostResponse::problem() const
{
    if (failure)
        return failure;
    if (status != 200)
        return QStringLiteral("Host returned ") + QString::number(status)
            + QStringLiteral(". Try again later.");
    return std::nullopt;
}

UpdateHost::UpdateHost(const QUrl &base, bool usable, bool loopback)
    : _base(base)
    , _usable(usable)
    , _loopback(loopback)
{ }

UpdateHost UpdateHost::maker()
{
    return fromBaseUrl(QUrl(QStringLiteral(CORVANE_UPDATE_BASE_URL)));
}

UpdateHost UpdateHost::fromBaseUrl(const QUrl &base)
{
    const bool https = base.isValid() && base.scheme() == QStringLiteral("https") && !base.host().isEmpty();
    return UpdateHost(base, https, false);
}

UpdateHost UpdateHost::loopbackForTests(const QUrl &base)
{
    const bool loopback = base.isValid() && base.scheme() == QStringLiteral("http")
        && base.host() == QStringLiteral("127.0.0.1");
    return loopback ? UpdateHost(base, true, true) : fromBaseUrl(base);
}

HostResponse UpdateHost::get(const QString &path, std::chrono::milliseconds timeLimit,
                             const QList<std::pair<QByteArray, QByteArray>> &headers) const
{
    if (!_usable)
        return { .failure = couldNotReach(hostName()) };

    QNetworkAccessManager manager;
    if (_loopback)
        manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(_base.toString(QUrl::StripTrailingSlash) + path));
    // Redirects are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    // The reply arrives through this thread's events, so a wait without a
    // loop would never see it. Every caller in the application runs this on
    // a pool thread (the settings page's downloads), where this is the
    // thread's only loop, not a nested one: it dispatches this request's
    // events only, and no widget or store call runs inside it.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeLimit);
    if (!reply->isFinished())
        loop.exec();
    limit.stop();

    // The application quitting ends the wait early, like a time-out.
    if (timedOut || !reply->isFinished()) {
        reply->abort();
        return { .failure = kTimedOut };
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() == QNetworkReply::NoError)
        return { .status = status.toInt(), .body = reply->readAll() };
    if (status.isValid() && status.toInt() != 200)
        return { .status = status.toInt() };
    return { .failure = failureMessage(reply->error(), hostName()) };
}

} // namespace corvane
