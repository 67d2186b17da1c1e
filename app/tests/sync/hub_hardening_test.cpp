#include "sync/hub_server.h"
#include "sync/sync_await.h"
#include "sync/sync_fixture.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace corvane {

namespace {

// The process's peak resident memory in KiB, and its reset (Linux).
qint64 peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

class HubHardeningTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        service->setListenAddress(QHostAddress::LocalHost, 0);
        service->startHub();
        ASSERT_TRUE(service->isHosting());
        hub = service->hubServer();
    }

    quint16 port() const { return service->hubPort(); }

    // Connects from 127.0.0.1, or another loopback address.
    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from = QHostAddress::LocalHost)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, port());
        return socket;
    }

    // What the hub answers on the socket until it closes it.
    static QByteArray answerOn(QTcpSocket &socket, int waitMs = 10'000)
    {
        QByteArray answer;
        const bool closed = QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            waitMs);
        EXPECT_TRUE(closed) << "the hub left the connection open";
        return answer + socket.readAll();
    }

    QByteArray hello()
    {
        const auto socket = connectFrom();
        socket->write("GET /v1/hello HTTP/1.1\r\nHost: hub\r\n\r\n");
        return answerOn(*socket);
    }

    HubServer *hub = nullptr;
};

} // namespace

TEST_F(HubHardeningTest, IdleCrowdsAndHugeBodiesLeaveTheHubServingWithBoundedMemory)
{
    const QByteArray token = pairDevice().toUtf8();
    resetPeak();
    const qint64 before = peakKib();

    // Two thousand connections from one address that never send a byte:
    // only a few are kept open.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    idle.reserve(2'000);
    for (int i = 0; i < 2'000; ++i)
        idle.push_back(connectFrom(QHostAddress(QStringLiteral("127.0.0.2"))));
    const bool settled = QTest::qWaitFor(
        [&] {
            return std::all_of(idle.cbegin(), idle.cend(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::ConnectedState
                    || socket->state() == QAbstractSocket::UnconnectedState;
            });
        },
        30'000);
    EXPECT_TRUE(settled);
    QTest::qWait(200);
    EXPECT_LE(hub->openConnections(), HubServer::kMaxConnectionsPerAddress);

    // A vault of 2 GiB announced by a trusted device is refused on its head,
    // before one byte of it was sent.
    const auto big = connectFrom();
    big->write("POST /v1/vault HTTP/1.1\r\nHost: hub\r\nContent-Type: application/json\r\nx-corvane-token: "
               + token + "\r\nContent-Length: 2147483648\r\n\r\n");
    EXPECT_TRUE(answerOn(*big).startsWith("HTTP/1.1 500 "));

    // Without a length, a chunked body is refused as soon as it passes the cap.
    service->setVaultBodyCap(1024 * 1024);
    const auto chunked = connectFrom();
    ASSERT_TRUE(chunked->waitForConnected(5'000));
    chunked->write(
        "POST /v1/vault HTTP/1.1\r\nHost: hub\r\nContent-Type: application/json\r\nx-corvane-token: " + token
        + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray piece
        = QByteArray::number(256 * 1024, 16) + "\r\n" + QByteArray(256 * 1024, 'x') + "\r\n";
    qint64 sent = 0;
    QByteArray refusal;
    for (int i = 0; i < 64 && refusal.isEmpty() && chunked->state() == QAbstractSocket::ConnectedState; ++i) {
        chunked->write(piece);
        sent += piece.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return chunked->bytesToWrite() == 0; }, 5'000));
        QTest::qWait(20);
        refusal += chunked->readAll();
    }
    refusal += answerOn(*chunked);
    // The answer can be lost to the reset of a connection closed while the
    // sender still writes; the close itself is what must come.
    EXPECT_EQ(chunked->state(), QAbstractSocket::UnconnectedState);
    if (!refusal.isEmpty())
        EXPECT_TRUE(refusal.startsWith("HTTP/1.1 500 ")) << refusal.left(40).toStdString();
    EXPECT_LE(sent, 8 * piece.size());

    // A good request from another address is still served.
    const QByteArray answer = hello();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.left(40).toStdString();
    EXPECT_TRUE(answer.contains("\"hub\":true"));
    const qint64 grown = peakKib() - before;
    // The 2,000 client sockets live in this process too (with the
    // sanitizer's own bookkeeping): far below the 2 GiB announced, the
    // hub kept none of it.
    if (before > 0)
        EXPECT_LT(grown, 128 * 1024) << "peak grew by " << grown << " KiB";
}

TEST_F(HubHardeningTest, APublicAddressIsClosedUnreadAndSilentConnectionsAreClosed)
{
    hub->setPeerAddress([](const QTcpSocket &) { return QHostAddress(QStringLiteral("203.0.113.9")); });
    const auto outsider = connectFrom();
    outsider->write("GET /v1/hello HTTP/1.1\r\nHost: hub\r\n\r\n");
    EXPECT_EQ(answerOn(*outsider), QByteArray());
    EXPECT_EQ(hub->openConnections(), 0);

    hub->setPeerAddress([](const QTcpSocket &socket) { return socket.peerAddress(); });
    hub->setIdleTimeout(300);
    const auto silent = connectFrom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->openConnections() == 1; }, 5'000));
    EXPECT_EQ(answerOn(*silent, 5'000), QByteArray());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hub->openConnections() == 0; }, 5'000));
    EXPECT_TRUE(hello().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(HubHardeningTest, AKeychainFailingAtPinRotationKeepsTheOldPinAndTheHubServing)
{
    const QString pin = service->pairingPin();
    secureStorage.setAvailable(false);
    // The rotation comes due.
    auto *rotation = service->findChild<QTimer *>(QStringLiteral("pinRotation"));
    ASSERT_NE(rotation, nullptr);
    rotation->start(1);
    QTest::qWait(100);
    rotation->stop();
    EXPECT_EQ(service->pairingPin(), pin);
    secureStorage.setAvailable(true);
    EXPECT_EQ(secureStorage.read(QStringLiteral("lan_pairing_pin")), pin);
    EXPECT_TRUE(hello().startsWith("HTTP/1.1 200 OK\r\n"));

    // The old PIN still pairs.
    const HubResponse pending = service->handle(pairRequest(pin));
    EXPECT_EQ(pending.status, 202);
}

} // namespace corvane
