#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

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
// A call waits for its answer while the event loop keeps running.
class LanHttpClient
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    LanHttpClient();
    ~LanHttpClient();
    Q_DISABLE_COPY_MOVE(LanHttpClient)

    LanReply get(const QString &host, int port, const QString &path, const Headers &headers, int timeoutMs,
                 const std::optional<QPair<QString, QString>> &query = std::nullopt);
    LanReply post(const QString &host, int port, const QString &path, const Headers &headers,
                  const QByteArray &body, int timeoutMs);

private:
    LanReply _send(bool post, const QString &host, int port, const QString &path, const Headers &headers,
                   const QByteArray &body, int timeoutMs, const std::optional<QPair<QString, QString>> &query);

    std::unique_ptr<QNetworkAccessManager> _manager;
};

} // namespace corvane
