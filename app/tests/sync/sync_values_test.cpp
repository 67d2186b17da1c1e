/*
 * Pins down how stored sync data, peer names, PIN failures and typed addresses are read, above all
 * when they are damaged or incomplete. The PIN tests pass their own times to PinAttempts, so lock
 * periods are checked to the second without waiting.
 */
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "sync/pin_attempts.h"
#include "sync/sync_values.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane {

TEST(SyncValuesTest, PairedHubsKeepTheirKeyOrderAndDefaults)
{
    const PairedHub hub { QStringLiteral("id-1"), QStringLiteral("Den"), QStringLiteral("192.168.1.5"), 9000,
                          QStringLiteral("tok"), QStringLiteral("secret") };
    EXPECT_EQ(hub.toJson().toCompactText(),
              QStringLiteral("{\"deviceId\":\"id-1\",\"name\":\"Den\",\"host\":\"192.168.1.5\",\"port\":9000,"
                             "\"token\":\"tok\",\"pin\":\"secret\"}"));
    // The same hub twice stays two entries: reading does not merge duplicates.
    EXPECT_EQ(pairedHubsFromJson(pairedHubsToJson({ hub, hub })), (QList<PairedHub> { hub, hub }));

    // Bad entries are skipped and reading goes on: b has a number for its host and 7 is no object,
    // so a and c remain. The port 9001.7 is cut to 9001, not rounded.
    const QList<PairedHub> read = pairedHubsFromJson(QStringLiteral(
        "[{\"deviceId\":\"a\",\"host\":\"h\",\"token\":\"t\",\"port\":9001.7},"
        "{\"deviceId\":\"b\",\"host\":5,\"token\":\"t\"},7,"
        "{\"deviceId\":\"c\",\"host\":\"h2\",\"token\":\"t\"}]"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).name, QStringLiteral("Desktop"));
    EXPECT_EQ(read.at(0).port, 9001);
    EXPECT_EQ(read.at(0).pin, QString());
    EXPECT_EQ(read.at(1).port, kHubPort);
    EXPECT_TRUE(pairedHubsFromJson(QStringLiteral("not json")).isEmpty());
}

TEST(SyncValuesTest, StoredSessionsAreReadUntilTheFirstDamage)
{
    // Two kinds of damage differ here. The entry h2 lacks a deviceId and is merely skipped, while
    // h4 has a name of the wrong type and ends the reading, so the sound h5 is lost as well. That
    // leaves h1 and h3.
    const QList<HubSession> read = sessionsFromJson(QStringLiteral(
        "[{\"token\":\"h1\",\"deviceId\":\"d1\",\"lastSeen\":\"2024-03-11T09:05:00.250\"},"
        "{\"token\":\"h2\"},"
        "{\"token\":\"h3\",\"deviceId\":\"d3\",\"name\":\"Den\",\"platform\":\"linux\",\"lastSeen\":null},"
        "{\"token\":\"h4\",\"deviceId\":\"d4\",\"name\":4},"
        "{\"token\":\"h5\",\"deviceId\":\"d5\"}]"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).peer.name, QStringLiteral("Device"));
    EXPECT_EQ(read.at(0).peer.platform, QStringLiteral("device"));
    EXPECT_EQ(read.at(0).peer.lastSeen, QDateTime(QDate(2024, 3, 11), QTime(9, 5, 0, 250)));
    EXPECT_EQ(read.at(1).peer.name, QStringLiteral("Den"));
    EXPECT_FALSE(read.at(1).peer.lastSeen.has_value());

    // Defaults filled in on reading are written out as real values, and a missing time as null, so
    // the text differs from what was read.
    EXPECT_EQ(sessionsToJson(read),
              QStringLiteral("[{\"token\":\"h1\",\"deviceId\":\"d1\",\"name\":\"Device\",\"platform\":\"device\","
                             "\"lastSeen\":\"2024-03-11T09:05:00.250\"},{\"token\":\"h3\",\"deviceId\":\"d3\","
                             "\"name\":\"Den\",\"platform\":\"linux\",\"lastSeen\":null}]"));
    EXPECT_TRUE(sessionsFromJson(QStringLiteral("{}")).isEmpty());
}

TEST(SyncValuesTest, PeerNamesBecomePlainShortText)
{
    // U+202E and U+2066 change the direction in which text is shown. They vanish without leaving a
    // gap, and the outer white space goes too.
    EXPECT_EQ(cleanPeerText(QStringLiteral("  Lap\u202Etop\u2066\n\t ")), QStringLiteral("Laptop"));
    EXPECT_EQ(cleanPeerText(QStringLiteral("<b>Den</b>")), QStringLiteral("<b>Den</b>")); // shown as plain text
    EXPECT_EQ(cleanPeerText(QString(80, u'x')).size(), 64);
}

TEST(PinAttemptsTest, FiveWrongPinsLockAnAddressForAMinute)
{
    PinAttempts attempts;
    const QDateTime start(QDate(2024, 3, 11), QTime(9, 0));
    // Four failures are still allowed; the fifth, below, sets the lock.
    for (int i = 0; i < 4; ++i)
        attempts.noteBad(QStringLiteral("a"), start);
    EXPECT_FALSE(attempts.rateLimited(QStringLiteral("a"), start));
    attempts.noteBad(QStringLiteral("a"), start);
    EXPECT_TRUE(attempts.rateLimited(QStringLiteral("a"), start.addSecs(59)));
    EXPECT_FALSE(attempts.rateLimited(QStringLiteral("b"), start));
    // Locking sets the count back to 0, so the address starts counting afresh after the lock.
    EXPECT_EQ(attempts.bucket(QStringLiteral("a"))->count, 0);
    // The lock holds at 59 seconds and is over at exactly 60.
    EXPECT_FALSE(attempts.rateLimited(QStringLiteral("a"), start.addSecs(60)));
    // A good PIN removes the address's entry altogether and does not just zero it.
    attempts.noteGood(QStringLiteral("a"));
    EXPECT_FALSE(attempts.bucket(QStringLiteral("a")).has_value());
}

TEST(PinAttemptsTest, TheGlobalBudgetPausesEveryoneAndTheTableStaysBounded)
{
    PinAttempts attempts;
    const QDateTime start(QDate(2024, 3, 11), QTime(9, 0));
    // Failures older than ten minutes no longer count.
    for (int i = 0; i < PinAttempts::kGlobalBudget - 1; ++i)
        EXPECT_FALSE(attempts.noteBad(QStringLiteral("old%1").arg(i), start));
    const QDateTime later = start.addSecs(601);
    // Each failure uses its own address, so no single one reaches five and only the global count
    // grows. If the older failures still counted at 601 seconds, the first call here would already
    // return true.
    for (int i = 0; i < PinAttempts::kGlobalBudget - 1; ++i)
        EXPECT_FALSE(attempts.noteBad(QStringLiteral("n%1").arg(i), later));
    EXPECT_TRUE(attempts.noteBad(QStringLiteral("last"), later));
    // This address never failed, which shows that the pause applies to everyone.
    EXPECT_TRUE(attempts.rateLimited(QStringLiteral("anyone"), later.addSecs(59)));
    EXPECT_FALSE(attempts.rateLimited(QStringLiteral("anyone"), later.addSecs(61)));

    // One new address per minute, 50 more than the table may hold; i = 300 gives 10.0.1.44. Some
    // entries must therefore be dropped, though the test does not fix which.
    for (int i = 0; i < PinAttempts::kMaxBuckets + 50; ++i)
        attempts.noteBad(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), later.addSecs(1000 + i * 60));
    EXPECT_LE(attempts.bucketCount(), PinAttempts::kMaxBuckets);
}

TEST(ParseHostPortTest, AddressTextsGiveHostAndPort)
{
    // Without a usable port the default is taken. After a closing bracket a bad port is dropped,
    // but "pc.local:abc" and ":9000" stay whole as the host. A bare "fe80::1" is not split at its
    // colons. The port 99999 comes back as it stands, so callers cannot assume a value within
    // 65535.
    const struct
    {
        const char *text;
        const char *host;
        int port;
    } cases[] = {
        { "192.168.1.20", "192.168.1.20", 17843 },
        { " 192.168.1.20:9000 ", "192.168.1.20", 9000 },
        { "HTTPS://192.168.1.20:17843/v1/hello", "192.168.1.20", 17843 },
        { "http://pc.local/x", "pc.local", 17843 },
        { "[fe80::1]:9000", "fe80::1", 9000 },
        { "[fe80::1]", "fe80::1", 17843 },
        { "[fe80::1]:x", "fe80::1", 17843 },
        { "pc.local:abc", "pc.local:abc", 17843 },
        { "fe80::1", "fe80::1", 17843 },
        { ":9000", ":9000", 17843 },
        { "host:99999", "host", 99999 },
    };
    for (const auto &c : cases) {
        const auto [host, port] = LanSyncService::parseHostPort(QLatin1String(c.text));
        EXPECT_EQ(host, QLatin1String(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    // Spaces alone count as blank, and the message is compared in full because it is worded for
    // the user.
    for (const char *blank : { "", "   " }) {
        try {
            LanSyncService::parseHostPort(QLatin1String(blank));
            ADD_FAILURE() << "no failure for a blank address";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Enter the host IP shown on the other device."));
        }
    }
}

} // namespace corvane
