/*
 * Checks the three parts of pairing by link: reading a host out of a text, writing a host into the
 * link of a QR code, and holding the host that waits to be used. Reading gives a host or nothing,
 * and a written link has to read back as the same host and port.
 */
#include "sync/pair_deep_links.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvane;

TEST(PairDeepLinks, ParseHostTakesPairingLinksAndBareIpv4Addresses)
{
    // Blanks around the text and the host are trimmed, the last of two host fields wins, and no
    // port is added where none is given. A link may carry a name such as hub.local, but bare text
    // has to be an IPv4 address.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        { "corvane://pair?host=192.168.1.20:17843", "192.168.1.20:17843" },
        { "  corvane://pair?host=%20192.168.1.20%20  ", "192.168.1.20" },
        { "corvane://pair?host=10.0.0.2+", "10.0.0.2" }, // a form field: '+' is a blank
        { "corvane:///hub/pair?host=hub.local:17843", "hub.local:17843" },
        { "corvane://pair?host=10.0.0.1&host=10.0.0.2", "10.0.0.2" },
        { "corvane://pair?host=%20", std::nullopt },
        { "corvane://pair", std::nullopt },
        { "corvane://settings?host=10.0.0.2", std::nullopt },
        { "https://pair?host=10.0.0.2", std::nullopt },
        { "10.0.0.7", "10.0.0.7" },
        { " 10.0.0.7:17843\n", "10.0.0.7:17843" },
        { "10.0.0.7:8", std::nullopt }, // a port has 2 to 5 digits
        { "10.0.0.7:178430", std::nullopt },
        { "10.0.0.256", std::nullopt },
        { "10.0.0", std::nullopt },
        { "hub.local:17843", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[text, host] : cases)
        EXPECT_EQ(PairDeepLinks::parseHost(text), host) << text.toStdString();
}

TEST(PairDeepLinks, TheQrLinkEscapesTheColonAndReadsBack)
{
    const QString link = PairDeepLinks::encodeHostQr(QStringLiteral("192.168.1.5"));
    // The host came without a port, so 17843 was added, and its colon is written as %3A.
    EXPECT_EQ(link, QStringLiteral("corvane://pair?host=192.168.1.5%3A17843"));
    EXPECT_EQ(PairDeepLinks::parseHost(link), QStringLiteral("192.168.1.5:17843"));
    EXPECT_EQ(PairDeepLinks::parseHost(QStringLiteral("CORVANE://PAIR?host=192.168.1.5%3A17843")),
              QStringLiteral("192.168.1.5:17843"));
    EXPECT_EQ(PairDeepLinks::parseHost(QStringLiteral("corvane://open/pair?host=10.0.0.2")),
              QStringLiteral("10.0.0.2"));
}

TEST(PairDeepLinks, PendingHostNotifiesOnlyOnChange)
{
    PendingPairHost &pending = PairDeepLinks::pendingHost();
    EXPECT_EQ(&pending, &PairDeepLinks::pendingHost());
    QSignalSpy changes(&pending, &PendingPairHost::changed);
    pending.setValue(QStringLiteral("10.0.0.2"));
    pending.setValue(QStringLiteral("10.0.0.2"));
    pending.setValue(std::nullopt);
    // Three calls, two changes: the repeated host is silent. The last call also leaves the shared
    // holder empty for later tests.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(pending.value(), std::nullopt);
}
