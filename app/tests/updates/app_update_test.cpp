/*
 * Checks how an application learns of a newer release: version texts are compared, a feed's HTTP
 * answer is turned into one status, and the whole request is run against a local server. The
 * interpreting tests pass body, status code and kernel name straight in, so they need no network.
 * The last test goes through checkAppUpdate and covers the request itself and the failure to
 * connect. The expected texts name 0.2.9 as the running version, so the version cases and messages
 * have to move together with it.
 */
#include "updates/app_update.h"

#include "support/loopback_http_server.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString kNotNewer = QStringLiteral("This copy is 0.2.9. No newer release is published.");
const QString kUnreadable = QStringLiteral("Could not read the release list. Try again.");
const QString kUnreachable = QStringLiteral("Could not reach GitHub. Try again.");

// The parts are pasted in without escaping, so the tag must be plain text and assets must already
// be JSON.
QByteArray release(const QByteArray &tag, const QByteArray &assets = "[]")
{
    return "{\"tag_name\":\"" + tag + "\",\"assets\":" + assets + "}";
}

TEST(AppUpdate, VersionsCompareByNumbers)
{
    // Each case is measured against 0.2.9. Parts compare as numbers, so 0.2.10 is newer although
    // it sorts before 0.2.9 as text. Two parts are enough, a suffix after - or + does not count,
    // and a text that does not parse, such as 1 or 0.x.1, is not newer.
    const struct
    {
        const char *version;
        bool newer;
    } cases[] = {
        { "0.3.0", true },       { "0.2.10", true }, { "0.2.9", false },  { "0.2.9.1", false },
        { "0.3", true },         { "1", false },     { "V0.3.0", false }, { "0.3.0-beta.1+77", true },
        { "1.0.0+build", true }, { "0.2.8", false }, { "0.x.1", false },  { "", false },
        { "0.2.9-rc.1", false }, { "10.0.0", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(_isNewer(QString::fromLatin1(c.version)), c.newer) << c.version;
    // A missing third part reads as zero, while a lone number gives no version at all.
    EXPECT_EQ(versionParts(QStringLiteral("0.3")), (std::array<int, 3> { 0, 3, 0 }));
    EXPECT_EQ(versionParts(QStringLiteral("1")), std::nullopt);
}

TEST(AppUpdate, TheAnswerOfTheFeedBecomesOneMessage)
{
    // Two assets could serve as the installer. The first in list order is expected, and its
    // upper-case ending shows that the match ignores case.
    const QByteArray installer
        = R"([{"name":"notes.txt","browser_download_url":"https://x.example/notes.txt"},
        {"name":"App-Setup.EXE","browser_download_url":"https://x.example/app-setup.exe"},
        {"name":"other-setup.exe","browser_download_url":"https://x.example/other-setup.exe"}])";
    // The fields a case leaves out of expected keep their defaults, so comparing the whole status
    // also proves that no version or link slips in beside an error message.
    const struct
    {
        const char *name;
        int status;
        QByteArray body;
        AppUpdateStatus expected;
    } cases[] = {
        { "no release", 404, "{}", { .message = kNotNewer } },
        { "server error", 500, release("v9.0.0", installer), { .message = kUnreadable } },
        { "not JSON", 200, "<html>", { .message = kUnreachable } },
        { "an array", 200, "[]", { .message = kUnreadable } },
        { "not newer", 200, release("v0.2.9", installer), { .message = kNotNewer } },
        { "no tag", 200, "{\"assets\":[]}", { .message = kNotNewer } },
        { "newer with installer",
          200,
          release("v0.3.0", installer),
          { .latestVersion = QStringLiteral("0.3.0"),
            .downloadUri = QUrl(QStringLiteral("https://x.example/app-setup.exe")),
            .message = QStringLiteral("0.3.0 is available. The download is unsigned, so the system will ask "
                                      "before it installs.") } },
        { "newer without installer",
          200,
          release("0.3.0", R"([{"name":"app.dmg","browser_download_url":"https://x.example/app.dmg"}])"),
          { .latestVersion = QStringLiteral("0.3.0"),
            .message
            = QStringLiteral("0.3.0 is published. The installer for this system is not on that release.") } },
        { "newer with assets that are not a list",
          200,
          release("0.3.0", "{}"),
          { .latestVersion = QStringLiteral("0.3.0"),
            .message
            = QStringLiteral("0.3.0 is published. The installer for this system is not on that release.") } },
        { "an installer over plain http",
          200,
          release("0.3.0",
                  R"([{"name":"a-setup.exe","browser_download_url":"http://x.example/a-setup.exe"}])"),
          { .latestVersion = QStringLiteral("0.3.0"),
            .message
            = QStringLiteral("0.3.0 is published. The installer for this system is not on that release.") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The kernel name is given, so the result is the same on whatever system runs the test.
        EXPECT_EQ(interpretRelease(c.body, c.status, QStringLiteral("winnt")), c.expected);
    }
}

// Elsewhere than on Windows a Windows installer is not this system's.
TEST(AppUpdate, AWindowsInstallerIsNotOfferedOnOtherSystems)
{
    const QByteArray body = release(
        "v0.3.0",
        R"([{"name":"corvane-0.3.0-setup.exe","browser_download_url":"https://x.example/a-setup.exe"}])");
    const AppUpdateStatus published {
        .latestVersion = QStringLiteral("0.3.0"),
        .message
        = QStringLiteral("0.3.0 is published. The installer for this system is not on that release.")
    };
    for (const char *kernel : { "linux", "darwin", "freebsd" })
        EXPECT_EQ(interpretRelease(body, 200, QString::fromLatin1(kernel)), published) << kernel;
#ifdef Q_OS_LINUX
    EXPECT_EQ(interpretRelease(body, 200), published) << "this system";
#endif
    // The same body does yield a link for winnt, so the refusals above come from the kernel name
    // and not from the asset.
    EXPECT_EQ(interpretRelease(body, 200, QStringLiteral("winnt")).downloadUri,
              QUrl(QStringLiteral("https://x.example/a-setup.exe")));
}

TEST(AppUpdate, TheCheckAsksTheFeedOnce)
{
    EXPECT_TRUE(ReleaseFeed::maker().host.isUsable());
    EXPECT_FALSE(ReleaseFeed::maker().owner.isEmpty());
    EXPECT_FALSE(ReleaseFeed::maker().repository.isEmpty());

    LoopbackHttpServer server;
    server.route(QStringLiteral("/repos/maker/app/releases/latest"), release("v0.2.10"));
    // The path routed above is built from these two names: /repos/maker/app/releases/latest.
    const ReleaseFeed feed { UpdateHost::loopbackForTests(server.baseUrl()), QStringLiteral("maker"),
                             QStringLiteral("app") };
    const AppUpdateStatus status = checkAppUpdate(feed);
    EXPECT_EQ(status.latestVersion, QStringLiteral("0.2.10"));
    // Stops here if the count is wrong, since first() needs a non-empty list.
    ASSERT_EQ(server.requestHeads().size(), 1);
    // Header names ignore case, so the head is lowered before the search; the leading line break
    // ties each match to the start of a header.
    const QByteArray head = server.requestHeads().first().toLower();
    EXPECT_TRUE(head.contains("\r\naccept: application/vnd.github+json"));
    EXPECT_TRUE(head.contains("\r\nuser-agent: corvane"));

    server.route(QStringLiteral("/repos/maker/app/releases/latest"), { .status = 404 });
    EXPECT_EQ(checkAppUpdate(feed).message, kNotNewer);

    // Nothing listens at this address, so the connection itself fails.
    const ReleaseFeed nobody { UpdateHost::loopbackForTests(closedLoopbackUrl()), QStringLiteral("maker"),
                               QStringLiteral("app") };
    EXPECT_EQ(checkAppUpdate(nobody), (AppUpdateStatus { .message = kUnreachable }));
    // This is the server's own address, but taken through fromBaseUrl it ends as unreachable. The
    // feeds above therefore need loopbackForTests.
    const ReleaseFeed plain { UpdateHost::fromBaseUrl(server.baseUrl()), QStringLiteral("maker"),
                              QStringLiteral("app") };
    EXPECT_EQ(checkAppUpdate(plain).message, kUnreachable);
}

} // namespace
} // namespace corvane
