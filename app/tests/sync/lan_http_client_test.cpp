/*
 * Runs LanHttpClient over real loopback sockets against a server that plays back fixed bytes. The
 * server lives in the test's own thread, so an answer leaves it only while the event loop turns
 * inside a QTest wait. One test checks that large and empty bodies arrive whole however their end
 * is marked, the other that an answer is dropped once its receiver is destroyed.
 */
#include "sync/lan_http_client.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvane {
namespace {

// Answers every request on 127.0.0.1 with one fixed response, then closes.
class OneAnswerServer
{
public:
    explicit OneAnswerServer(QByteArray response)
        : _response(std::move(response))
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            // One newConnection signal may stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the request's headers. readyRead can fire again on the
                    // same socket, and the property keeps a second copy of the response from being
                    // written.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(_response);
                    // Closes only after the pending bytes have been written, so a response of
                    // megabytes still leaves whole. The close is also what ends a body sent
                    // without a length.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free one, which port() then reports.
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost, 0));
    }

    int port() const { return _server.serverPort(); }

private:
    QTcpServer _server;
    QByteArray _response;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// Turns the callback into a return value by running the event loop until the reply is there; none
// after 30 seconds.
std::optional<LanReply> fetch(LanHttpClient &client, int port, QObject *context)
{
    std::optional<LanReply> answer;
    client.get(QStringLiteral("127.0.0.1"), port, QStringLiteral("/v1/vault"), {}, 30'000, context,
               [&answer](LanReply reply) { answer = std::move(reply); });
    QTest::qWaitFor([&] { return answer.has_value(); }, 30'000);
    return answer;
}

TEST(LanHttpClient, ALargeAnswerArrivesWholeWithOrWithoutItsLength)
{
    // Several times the slice the client takes in per turn, and not a
    // multiple of it.
    const QByteArray body = randomBytes(5 * 1024 * 1024 + 321);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    struct Case
    {
        const char *name;
        QByteArray response;
    };
    const Case cases[] = {
        { "with its length",
          head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body },
        { "until the connection closes", head + "Connection: close\r\n\r\n" + body },
        { "empty", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" },
    };
    for (const Case &c : cases) {
        OneAnswerServer server(c.response);
        LanHttpClient client;
        QObject context;
        const std::optional<LanReply> reply = fetch(client, server.port(), &context);
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_EQ(reply->failure, LanReply::Failure::None) << c.name;
        if (c.response.startsWith("HTTP/1.1 404")) {
            EXPECT_EQ(reply->status, 404) << c.name;
            EXPECT_TRUE(reply->body.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(reply->status, 200) << c.name;
            EXPECT_EQ(reply->body.size(), body.size()) << c.name;
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary
            // data.
            EXPECT_TRUE(reply->body == body) << c.name;
        }
    }
}

TEST(LanHttpClient, AnAnswerForAReceiverThatIsGoneIsDropped)
{
    const QByteArray body = randomBytes(3 * 1024 * 1024);
    OneAnswerServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                           + "\r\nConnection: close\r\n\r\n" + body);
    LanHttpClient client;
    auto context = std::make_unique<QObject>();
    bool answered = false;
    client.get(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("/v1/vault"), {}, 30'000,
               context.get(), [&answered](const LanReply &) { answered = true; });
    // Gone before the answer comes in; the reply is still read to its end.
    context.reset();
    // A callback that must not come gives nothing to wait for, so the loop simply turns for a
    // second.
    QTest::qWait(1'000);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace corvane
