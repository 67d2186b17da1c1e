#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace corvane {

// Where help-desk messages go and the address users can write to instead.
// Only an https endpoint is used; any other one reads as unreachable.
struct HelpDeskSettings
{
    QUrl endpoint;
    QString supportEmail;
    bool loopback = false; // tests only: plain http on 127.0.0.1, no proxy

    // The values this build was configured with.
    static HelpDeskSettings maker();
    static HelpDeskSettings loopbackForTests(const QUrl &endpoint, const QString &supportEmail);

    bool isUsable() const;
    // Whether the build gave the desk an address at all.
    bool hasAddress() const { return !endpoint.isEmpty(); }
};

// What the help page says when the build has no help-desk address.
inline const QString kNoHelpDeskAddress
    = QStringLiteral("This build has no help-desk address set, so messages cannot be sent from here.");

// The field checks; an empty text when the input passes.
QString helpEmailProblem(const QString &email);
QString helpMessageProblem(const QString &message);

// {"name","email","message","source":"app"}, each text trimmed.
QByteArray helpRequestBody(const QString &name, const QString &email, const QString &message);

// What one send came to.
struct HelpDeskAnswer
{
    bool sent = false;
    QString text; // the result line

    friend bool operator==(const HelpDeskAnswer &, const HelpDeskAnswer &) = default;
};

// Reads the desk's answer to a request that got a status.
HelpDeskAnswer interpretHelpAnswer(int status, const QByteArray &body, const QString &supportEmail);
// The answer when the desk could not be reached or answered unreadably.
HelpDeskAnswer helpUnreachable(const QString &supportEmail);

// Sends one message and reports its answer once, within the time limit.
class HelpDeskClient : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeLimit { 20 };

    explicit HelpDeskClient(HelpDeskSettings settings, QObject *parent = nullptr);
    ~HelpDeskClient() override;

    const HelpDeskSettings &settings() const { return _settings; }
    void setTimeLimit(std::chrono::milliseconds limit) { _limit.setInterval(limit); }
    bool isSending() const { return _reply != nullptr; }

    // Ignored while a send runs.
    void send(const QString &name, const QString &email, const QString &message);

Q_SIGNALS:
    void answered(const HelpDeskAnswer &answer);

private:
    void _finish();

    HelpDeskSettings _settings;
    std::unique_ptr<QNetworkAccessManager> _network;
    QPointer<QNetworkReply> _reply;
    QTimer _limit;
};

} // namespace corvane
