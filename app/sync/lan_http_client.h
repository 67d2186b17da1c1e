#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace corvane {

// What came back from a hub: a status whenever the hub answered, else the
// kind of transport failure and its message.
struct LanReply
{
    enum class Failure { None, Timeout, Socket, Other };

    std::optional<int> status;
    QByteArray body;
    Failure failure = Failure::None;
    QString message;
};

// Plain HTTP to devices on the local network: no proxy, no redirects (a
// token must never be sent elsewhere), and a total time limit per request.
// A call returns at once; its answer comes later from the event loop to
// `done`, unless `context` is gone by then.
class LanHttpClient
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Done = std::function<void(LanReply)>;

    LanHttpClient();
    ~LanHttpClient();
    Q_DISABLE_COPY_MOVE(LanHttpClient)

    void get(const QString &host, int port, const QString &path, const Headers &headers, int timeoutMs,
             QObject *context, Done done, const std::optional<QPair<QString, QString>> &query = std::nullopt);
    void post(const QString &host, int port, const QString &path, const Headers &headers,
              const QByteArray &body, int timeoutMs, QObject *context, Done done);

private:
    void _send(bool post, const QString &host, int port, const QString &path, const Headers &headers,
               const QByteArray &body, int timeoutMs, const std::optional<QPair<QString, QString>> &query,
               QObject *context, Done done);

    std::unique_ptr<QNetworkAccessManager> _manager;
};

} // namespace corvane
