/*
 * Checks the help page and the client behind it, from the text rules up to an HTTP exchange with a
 * server on this machine. The HelpDeskChecks tests call the validation, body and address functions
 * directly. In HelpScreenTest a route is set on the server, a screen is opened on its address, the
 * form is filled in and sent, and the test waits until sending() is false. It then compares what
 * the page says and keeps with the desk's answer, and looks at what the server received.
 */
#include "support/loopback_http_server.h"
#include "support/screen_fixture.h"

#include "features/settings/help_screen.h"
#include "updates/help_desk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace corvane {
namespace {

// Handed to the settings and expected back in the failure texts, so a page that offered some other
// address would fail.
const QString kSupport = QStringLiteral("help@test.example");

TEST(HelpDeskChecks, EmailAndMessageRules)
{
    const QList<std::pair<QString, QString>> emails {
        { QString(), QStringLiteral("Enter an email so we can reply.") },
        { QStringLiteral("   "), QStringLiteral("Enter an email so we can reply.") },
        { QStringLiteral("ann@example"), QStringLiteral("That doesn\u2019t look like an email address.") },
        { QStringLiteral("ann smith@example.com"), QStringLiteral("That doesn\u2019t look like an email address.") },
        { QStringLiteral("ann@@example.com"), QStringLiteral("That doesn\u2019t look like an email address.") },
        { QStringLiteral(" ann@example.com "), QString() },
    };
    for (const auto &[email, problem] : emails)
        EXPECT_EQ(helpEmailProblem(email), problem) << email.toStdString();
    // The length is taken without the outer spaces: "  1234567  " has eleven characters but counts
    // as seven and is refused, while eight are enough.
    EXPECT_EQ(helpMessageProblem(QStringLiteral("  1234567  ")),
              QStringLiteral("Write a short message (a few words is enough)."));
    EXPECT_EQ(helpMessageProblem(QStringLiteral("12345678")), QString());
    // Compared byte for byte, so the order of the keys counts. The fields are trimmed, and a name
    // of spaces stays in the body as an empty one.
    EXPECT_EQ(helpRequestBody(QStringLiteral("  "), QStringLiteral(" a@b.co "), QStringLiteral(" Hello there ")),
              QByteArray(R"({"name":"","email":"a@b.co","message":"Hello there","source":"app"})"));
}

TEST(HelpDeskChecks, OnlyHttpsEndpointsAreUsed)
{
    // The build's address, when it set one.
    EXPECT_EQ(HelpDeskSettings::maker().isUsable(), HelpDeskSettings::maker().hasAddress());
    EXPECT_FALSE((HelpDeskSettings { .endpoint = QUrl(QStringLiteral("http://desk.example/api/help")) }).isUsable());
    // The test settings are there to reach a local server; plain http to another host stays
    // refused even through them.
    EXPECT_FALSE(HelpDeskSettings::loopbackForTests(QUrl(QStringLiteral("http://desk.example/api/help")), kSupport)
                     .isUsable());
}

class HelpScreenTest : public ScreenFixture
{
protected:
    HelpScreen *openWith(const LoopbackHttpServer::Route &route)
    {
        // Set before the screen opens. DeskAnswers calls this once per case on the same path, and
        // each call puts a new answer in place of the last.
        server.route(QStringLiteral("/api/help"), route);
        auto *screen = new HelpScreen(
            HelpDeskSettings::loopbackForTests(server.baseUrl().resolved(QUrl(QStringLiteral("/api/help"))), kSupport));
        show(screen);
        return screen;
    }

    void fill(HelpScreen *screen, const QString &email, const QString &message)
    {
        type(screen, QStringLiteral("Email"), email);
        screen->messageEdit()->setPlainText(message);
    }

    // Sends and waits for the answer.
    void send(HelpScreen *screen)
    {
        press(screen, QStringLiteral("Send message"));
        // Relies on sending() being true as soon as the press returns; otherwise the wait would
        // end at once, before an answer came.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!screen->sending()); }, 5000));
    }

    LoopbackHttpServer server;
};

TEST_F(HelpScreenTest, FieldChecksStopTheSend)
{
    // The desk would accept this message, so it is the page's own checks that must keep it from
    // going out.
    HelpScreen *screen = openWith({ 201, R"({"ticket":"T-1"})" });
    // Both fields are wrong, the message with seven characters, and both errors are expected: the
    // check does not stop at the first.
    fill(screen, QString(), QStringLiteral("1234567"));
    press(screen, QStringLiteral("Send message"));
    EXPECT_EQ(field(screen, QStringLiteral("Email"))->error(), QStringLiteral("Enter an email so we can reply."));
    EXPECT_EQ(screen->messageError(), QStringLiteral("Write a short message (a few words is enough)."));
    // A request would only arrive once events run, so some time has to pass before an empty list
    // proves anything.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(screen->status().has_value());
}

TEST_F(HelpScreenTest, DeskAnswers)
{
    const QString unreachable = QStringLiteral("Could not reach support. Check your connection, or email ") + kSupport
        + QStringLiteral(".");
    struct Case
    {
        LoopbackHttpServer::Route route;
        bool sent;
        QString status;
    };
    // A success code with an empty body counts as sent, without a ticket. A 400 shows the desk's
    // own message if it has one, else a general text. An HTML error page, a ticket that is a
    // number and not a string, and a dropped connection all read as unreachable, even though the
    // number came with a 201.
    const QList<Case> cases {
        { { 201, R"({"ticket":"HD-42"})" }, true, QStringLiteral("Sent. We'll reply by email. Ticket HD-42.") },
        { { 200, {} }, true, QStringLiteral("Sent. We'll reply by email.") },
        { { 400, R"({"error":{"message":"Too many messages today."}})" }, false,
          QStringLiteral("Too many messages today.") },
        { { 400, {} }, false, QStringLiteral("Could not send. Try again, or email ") + kSupport + QStringLiteral(".") },
        { { 500, "<html><body>Oops</body></html>" }, false, unreachable },
        { { 201, R"({"ticket":42})" }, false, unreachable },
        { { 0, {}, LoopbackHttpServer::Behaviour::CloseWithoutAnswer }, false, unreachable },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        HelpScreen *screen = openWith(c.route);
        fill(screen, QStringLiteral("ann@example.com"), QStringLiteral("  The sync page is empty  "));
        send(screen);
        EXPECT_EQ(screen->sent(), c.sent);
        EXPECT_EQ(screen->status(), c.status);
        // A success empties the message; a failure keeps it for another try.
        EXPECT_EQ(screen->messageEdit()->toPlainText().isEmpty(), c.sent);
        EXPECT_EQ(field(screen, QStringLiteral("Email"))->text(), QStringLiteral("ann@example.com"));
        // The button is found under its usual name again, which shows that the form has left its
        // sending state after a success and a failure alike.
        EXPECT_TRUE(named<QAbstractButton>(screen, QStringLiteral("Send message"))->isEnabled());
    }
    // Header names do not depend on case in HTTP, so the head is lowered before it is compared.
    // The cases all send the same form, so the first request stands for the rest.
    const QByteArray head = server.requestHeads().first().toLower();
    EXPECT_TRUE(head.startsWith("post /api/help"));
    EXPECT_TRUE(head.contains("content-type: application/json"));
    const QJsonObject body = QJsonDocument::fromJson(server.requestBodies().first()).object();
    // Name, email, message and source, and nothing else: a field added to the request has to be
    // allowed for here.
    EXPECT_EQ(body.keys().size(), 4);
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QString());
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(), QStringLiteral("The sync page is empty"));
    EXPECT_EQ(body.value(QStringLiteral("source")).toString(), QStringLiteral("app"));
}

TEST_F(HelpScreenTest, NoAnswerWithinTheLimitFreesTheForm)
{
    HelpScreen *screen = openWith({ 0, {}, LoopbackHttpServer::Behaviour::NeverAnswer });
    // Set before the press, and far below the five seconds waited further down, so that the
    // client's own limit is what ends the send.
    screen->client().setTimeLimit(std::chrono::milliseconds(200));
    fill(screen, QStringLiteral("ann@example.com"), QStringLiteral("Waiting for an answer"));
    press(screen, QStringLiteral("Send message"));
    // No events have run since the press, so the page must lock the form at once and not when the
    // request gets going. The button has another name by now, hence the different lookup.
    EXPECT_TRUE(screen->sending());
    EXPECT_FALSE(named<QAbstractButton>(screen, QStringLiteral("Sending\u2026"))->isEnabled());
    EXPECT_FALSE(screen->messageEdit()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!screen->sending()); }, 5000));
    // Running out of time gives the same text as a dropped connection.
    EXPECT_TRUE(screen->status()->startsWith(QStringLiteral("Could not reach support. Check your connection, or email ")));
    EXPECT_TRUE(screen->messageEdit()->isEnabled());
}

TEST_F(HelpScreenTest, WithoutAnAddressThePageSaysSoAndSendsNothing)
{
    // Default settings hold neither an endpoint nor a support address, so the page has to explain
    // itself and keep the button disabled.
    auto *screen = new HelpScreen(HelpDeskSettings {});
    show(screen);
    QStringList texts;
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (label->isVisibleTo(screen))
            texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(
        QStringLiteral("This build has no help-desk address set, so messages cannot be sent from here.")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Your health records stay on this device \u2014 only what you type here is sent.")))
        << "no support address to offer either";
    EXPECT_FALSE(named<QAbstractButton>(screen, QStringLiteral("Send message"))->isEnabled());

    // The client is tried without the page, whose disabled button would stop the send. It must
    // still answer through its signal, or a caller would wait for good.
    HelpDeskClient client { HelpDeskSettings {} };
    std::optional<HelpDeskAnswer> answer;
    QObject::connect(&client, &HelpDeskClient::answered, [&answer](const HelpDeskAnswer &a) { answer = a; });
    client.send({}, QStringLiteral("ann@example.com"), QStringLiteral("Is anyone there?"));
    // ASSERT, because the lines below read the optional and need it to hold a value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(answer->text, kNoHelpDeskAddress);
    EXPECT_FALSE(answer->sent);
}

} // namespace
} // namespace corvane
