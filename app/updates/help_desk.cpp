/*
 * Posts a support message to the help desk as JSON and turns whatever comes back into one text for
 * the user. HelpDeskClient runs one request at a time: send() posts the body and starts the time
 * limit, _finish() passes the status and body to interpretHelpAnswer(), and answered() carries the
 * result. helpEmailProblem() and helpMessageProblem() return an empty string for acceptable input;
 * send() does not run them itself.
 */
#include "updates/help_desk.h"

#include "ecma_regex.h"
#include "json_writer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#ifndef CORVANE_HELP_DESK_URL
#error "CORVANE_HELP_DESK_URL is set by the build"
#endif
#ifndef CORVANE_SUPPORT_EMAIL
#error "CORVANE_SUPPORT_EMAIL is set by the build"
#endif

namespace corvane {

HelpDeskSettings HelpDeskSettings::maker()
{
    // An empty setting gives an empty address, not a relative one.
    const QString endpoint = QStringLiteral(CORVANE_HELP_DESK_URL);
    return { .endpoint = endpoint.isEmpty() ? QUrl() : QUrl(endpoint),
             .supportEmail = QStringLiteral(CORVANE_SUPPORT_EMAIL) };
}

HelpDeskSettings HelpDeskSettings::loopbackForTests(const QUrl &endpoint, const QString &supportEmail)
{
    return { .endpoint = endpoint, .supportEmail = supportEmail, .loopback = true };
}

bool HelpDeskSettings::isUsable() const
{
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return false;
    if (endpoint.scheme() == QStringLiteral("https"))
        return true;
    return loopback && endpoint.scheme() == QStringLiteral("http")
        && endpoint.host() == QStringLiteral("127.0.0.1");
}

QString helpEmailProblem(const QString &email)
{
    static const QRegularExpression pattern = ecmaRegex(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Enter an email so we can reply.");
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("That doesn\u2019t look like an email address.");
    return {};
}

QString helpMessageProblem(const QString &message)
{
    // Counts UTF-16 units after trimming: "Hi there" has exactly 8 and passes, while spaces at the
    // ends do not help.
    return message.trimmed().size() < 8 ? QStringLiteral("Write a short message (a few words is enough).")
                                        : QString();
}

QByteArray helpRequestBody(const QString &name, const QString &email, const QString &message)
{
    OrderedJson body = OrderedJson::object();
    // The fields are trimmed as the two checks trim them, so the text that was checked is the text
    // that is sent.
    body.insert(QStringLiteral("name"), OrderedJson::string(name.trimmed()));
    body.insert(QStringLiteral("email"), OrderedJson::string(email.trimmed()));
    body.insert(QStringLiteral("message"), OrderedJson::string(message.trimmed()));
    body.insert(QStringLiteral("source"), OrderedJson::string(QStringLiteral("app")));
    return body.toCompactText().toUtf8();
}

namespace {

// ", or email <address>." or, without an address, ".".
QString orEmail(const QString &supportEmail)
{
    return supportEmail.isEmpty() ? QStringLiteral(".")
                                  : QStringLiteral(", or email ") + supportEmail + QStringLiteral(".");
}

} // namespace

HelpDeskAnswer helpUnreachable(const QString &supportEmail)
{
    return { .sent = false,
             .text
             = QStringLiteral("Could not reach support. Check your connection") + orEmail(supportEmail) };
}

HelpDeskAnswer interpretHelpAnswer(int status, const QByteArray &body, const QString &supportEmail)
{
    QJsonParseError error;
    // An empty body counts as an empty object, so a bare 2xx status still means sent. Parsing
    // comes before the status check: an HTML error page from a gateway reads as unreachable,
    // whatever its status.
    const QJsonDocument document = QJsonDocument::fromJson(body.isEmpty() ? QByteArray("{}") : body, &error);
    if (error.error != QJsonParseError::NoError)
        return helpUnreachable(supportEmail);
    const QJsonObject object = document.object();

    if (status < 200 || status >= 300) {
        const QJsonValue problem = object.value(QStringLiteral("error"));
        if (problem.isObject()) {
            const QJsonValue message = problem.toObject().value(QStringLiteral("message"));
            if (message.isString())
                return { .sent = false, .text = message.toString() };
            // A message of another type means the answer is not in the expected form. A missing or
            // null one falls through to the general text below.
            if (!message.isUndefined() && !message.isNull())
                return helpUnreachable(supportEmail);
        }
        return { .sent = false, .text = QStringLiteral("Could not send. Try again") + orEmail(supportEmail) };
    }

    const QJsonValue ticket = object.value(QStringLiteral("ticket"));
    // A ticket that is present but not text, such as the number 42, makes even a 2xx answer count
    // as unreachable. A missing, null or empty ticket still means sent, just without a ticket in
    // the text.
    if (!ticket.isUndefined() && !ticket.isNull() && !ticket.isString())
        return helpUnreachable(supportEmail);
    if (ticket.isString() && !ticket.toString().isEmpty())
        return { .sent = true,
                 .text = QStringLiteral("Sent. We'll reply by email. Ticket ") + ticket.toString()
                     + QStringLiteral(".") };
    return { .sent = true, .text = QStringLiteral("Sent. We'll reply by email.") };
}

HelpDeskClient::HelpDeskClient(HelpDeskSettings settings, QObject *parent)
    : QObject(parent)
    , _settings(std::move(settings))
    , _network(std::make_unique<QNetworkAccessManager>())
{
    // Test requests go straight to the local server, past any proxy set for the application.
    if (_settings.loopback)
        _network->setProxy(QNetworkProxy::NoProxy);
    _limit.setSingleShot(true);
    _limit.setInterval(kTimeLimit);
    // abort() makes the reply emit finished(), so a timeout is answered through _finish() like any
    // other end of a request.
    connect(&_limit, &QTimer::timeout, this, [this] {
        if (_reply)
            _reply->abort();
    });
}

HelpDeskClient::~HelpDeskClient()
{
    if (_reply) {
        // Must come before abort(), whose finished() signal would otherwise run _finish() and emit
        // answered() from an object being destroyed.
        _reply->disconnect(this);
        _reply->abort();
    }
}

void HelpDeskClient::send(const QString &name, const QString &email, const QString &message)
{
    // A call made while a request is running is dropped, and no separate answer is emitted for it.
    if (_reply)
        return;
    if (!_settings.isUsable()) {
        // Answered from the event loop, as a real request would be.
        QTimer::singleShot(0, this, [this] {
            Q_EMIT answered(_settings.hasAddress()
                                ? helpUnreachable(_settings.supportEmail)
                                : HelpDeskAnswer { .sent = false, .text = kNoHelpDeskAddress });
        });
        return;
    }
    QNetworkRequest request(_settings.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A set _reply also marks the client as busy until _finish() clears it.
    _reply = _network->post(request, helpRequestBody(name, email, message));
    connect(_reply, &QNetworkReply::finished, this, &HelpDeskClient::_finish);
    _limit.start();
}

void HelpDeskClient::_finish()
{
    _limit.stop();
    QNetworkReply *reply = _reply;
    // Cleared before answered() is emitted, so that a slot connected to it can call send() again
    // at once.
    _reply = nullptr;
    if (!reply)
        return;
    // Deletion is deferred because this runs inside the reply's own signal and the reply is still
    // read below.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Error statuses are answers too: only a reply without one is a failure.
    Q_EMIT answered(status.isValid() ? interpretHelpAnswer(status.toInt(), reply->readAll(), _settings.supportEmail)
                                     : helpUnreachable(_settings.supportEmail));
}

} // namespace corvane
