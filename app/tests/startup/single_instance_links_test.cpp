/*
 * Checks how a second start of the program passes its link to the instance already running. A link
 * is picked from the command line, sent over a local socket and comes out of the listening
 * instance as linkReceived, with activationRequested asking it to come forward. Sender and
 * receiver live in one thread here, so the receiving side works only while a signal spy waits and
 * turns the event loop.
 */
#include "platform/single_instance_links.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class SingleInstanceLinksTest : public ::testing::Test
{
protected:
    // A path inside the test's own temporary folder, so the socket meets neither a real instance
    // nor another test.
    QString serverName() const { return dir.filePath(QStringLiteral("corvane-test")); }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceLinksTest, LinkFromArgumentsTakesTheFirstLinkOfOurScheme)
{
    // 20 characters of prefix and 2048 digits make 2068; a link this long is refused, not
    // shortened.
    const QString tooLong = QStringLiteral("corvane://pair?host=") + QString(2048, QLatin1Char('1'));
    // The scheme is matched without regard to case, options before the link are passed over, and
    // the link comes back exactly as typed.
    const QList<std::pair<QStringList, std::optional<QString>>> cases = {
        { { "corvane" }, std::nullopt },
        { { "corvane", "corvane://pair?host=10.0.0.2" }, "corvane://pair?host=10.0.0.2" },
        { { "corvane", "--verbose", "CORVANE://pair?host=1", "corvane://pair?host=2" },
          "CORVANE://pair?host=1" },
        { { "corvane://pair?host=10.0.0.2" }, std::nullopt }, // the program itself
        { { "corvane", "https://pair?host=10.0.0.2" }, std::nullopt },
        { { "corvane", tooLong }, std::nullopt },
    };
    for (const auto &[arguments, link] : cases)
        EXPECT_EQ(SingleInstanceLinks::linkFromArguments(arguments), link)
            << arguments.join(' ').left(80).toStdString();
}

TEST_F(SingleInstanceLinksTest, ALaterStartHandsItsLinkToTheRunningInstance)
{
    EXPECT_FALSE(SingleInstanceLinks::handToRunningInstance(serverName(),
                                                            QStringLiteral("corvane://pair?host=1"), 200))
        << "nobody is running yet";

    SingleInstanceLinks first(serverName(), std::nullopt);
    ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
    QSignalSpy links(&first, &DeepLinkSource::linkReceived);
    QSignalSpy activations(&first, &SingleInstanceLinks::activationRequested);

    EXPECT_TRUE(SingleInstanceLinks::handToRunningInstance(serverName(),
                                                           QStringLiteral("corvane://pair?host=10.0.0.2")));
    ASSERT_TRUE(activations.wait(2000));
    // A start without a link still activates the running instance, hence two activations but one
    // link below.
    EXPECT_TRUE(SingleInstanceLinks::handToRunningInstance(serverName(), std::nullopt));
    ASSERT_TRUE(activations.wait(2000));

    EXPECT_EQ(activations.count(), 2);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().toString(), QStringLiteral("corvane://pair?host=10.0.0.2"));
}

TEST_F(SingleInstanceLinksTest, WhatIsNotALinkOfOurSchemeIsDropped)
{
    SingleInstanceLinks first(serverName(), std::nullopt);
    ASSERT_TRUE(first.listen());
    QSignalSpy links(&first, &DeepLinkSource::linkReceived);
    QSignalSpy activations(&first, &SingleInstanceLinks::activationRequested);

    // One message is no link at all; the other has the right scheme but is 9020 bytes long.
    const QList<QByteArray> messages = { "rm -rf ~", QByteArray("corvane://pair?host=").append(9000, '1') };
    for (const QByteArray &message : messages) {
        QLocalSocket peer;
        peer.connectToServer(serverName());
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(message);
        peer.waitForBytesWritten(1000);
        peer.disconnectFromServer();
        // Even a dropped message activates the instance. Waiting for that shows the message was
        // handled, so the count of zero links below is not merely taken too early.
        ASSERT_TRUE(activations.wait(2000));
    }
    EXPECT_EQ(links.count(), 0);
}

TEST_F(SingleInstanceLinksTest, ASocketLeftByAnInstanceThatDiedIsTakenOver)
{
    // A plain file at the socket's path plays the socket file that a dead process leaves behind;
    // listen() has to get past it.
    QFile stale(serverName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstanceLinks instance(serverName(), QStringLiteral("corvane://pair?host=10.0.0.2"));
    EXPECT_TRUE(instance.listen()) << instance.errorString().toStdString();
    EXPECT_EQ(instance.initialLink(), QStringLiteral("corvane://pair?host=10.0.0.2"));
    // An answered hand-over shows that the instance can really be reached at that path.
    EXPECT_TRUE(SingleInstanceLinks::handToRunningInstance(serverName(), std::nullopt));
}

} // namespace
