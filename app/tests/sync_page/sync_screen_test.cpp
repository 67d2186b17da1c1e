/*
 * Drives the devices and sync page by clicking and typing in a real window, and checks both what
 * the page shows and what the LAN sync service behind it records. Hub requests are either handed
 * straight to the service's handle() or sent over loopback TCP to a hub, a relay or a bare socket
 * server. The page works on a service it only refers to, so tests replace or destroy the service
 * with care for which page is still open. Stored hubs and preferences are read when a service is
 * initialised, so tests write them first and then build or re-initialise the service. Network
 * answers need the event loop, hence the bounded waits after a click. A second fixture reuses the
 * first to save pictures, and is skipped unless an output directory is set.
 */
#include "dart_date.h"
#include "features/sync/sync_screen.h"
#include "platform/keychain_secure_storage.h"
#include "platform/preferences.h"
#include "platform/this_device.h"
#include "support/fake_secret_service.h"
#include "support/held_relay.h"
#include "support/loop_gap_watch.h"
#include "support/screen_fixture.h"
#include "support/screenshot.h"
#include "sync/lan_sync_service.h"
#include "sync/pair_deep_links.h"
#include "sync/sealed_envelope.h"
#include "sync_page/unreachable_hub.h"
#include "theme/lumenary_theme.h"
#include "widgets/page_route.h"
#include "widgets/qr_code_view.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

using namespace corvane;

namespace {

class SyncScreenTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        sync = std::make_unique<LanSyncService>(*store, secureStorage, preferences);
        sync->init();
        // Follows init() wherever a service is set up here, so that the syncs a test sees are the
        // ones it started itself.
        sync->stopAutoSync();
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The port in
        // use is read back with hubPort() once the hub has started.
        sync->setListenAddress(QHostAddress::LocalHost, 0);
        // Tall enough that every control of the page is on screen for the clicks.
        window->resize(1300, 2400);
        navigator->setGeometry(window->rect());
    }

    void TearDown() override
    {
        // The pages hold a reference to the service, so the base tears down while the service
        // still exists; resetting it first would leave a page with a dead reference.
        ScreenFixture::TearDown();
        sync.reset();
        // The pending host is shared by the whole process. A link left in it would fill the host
        // field of the next test's page.
        PairDeepLinks::pendingHost().setValue(std::nullopt);
    }

    SyncScreen *open(const std::optional<QString> &host = std::nullopt)
    {
        auto *page = new SyncScreen(*sync, host);
        show(page);
        return page;
    }

    // A join request from another device, as the hub's route receives it.
    void requestJoin(const QString &deviceId, const QString &name) { requestJoinOf(*sync, deviceId, name); }
    // Takes the hub as an argument so that a test with its own service can use it too. The ASSERT
    // inside ends only this helper: the calling test runs on after a failure. Status 202 means the
    // request was accepted and now waits for approval; the device is not yet trusted.
    static void requestJoinOf(LanSyncService &hub, const QString &deviceId, const QString &name)
    {
        HubRequest request;
        request.method = QStringLiteral("POST");
        request.path = QStringLiteral("/v1/pair");
        request.contentType = QStringLiteral("application/json");
        request.remoteAddress = QStringLiteral("192.168.1.44");
        // The three values go in with one arg() call, so a "%1" inside a name is not replaced
        // again. They are not escaped for JSON, so a name passed here must hold no quote or
        // backslash.
        request.body = QStringLiteral("{\"pin\":\"%1\",\"deviceId\":\"%2\",\"name\":\"%3\",\"platform\":\"android\"}")
                           .arg(hub.pairingPin(), deviceId, name)
                           .toUtf8();
        ASSERT_EQ(hub.handle(request).status, 202);
    }

    // The page as the app opens it: a route over the home, with its Back.
    SyncScreen *openRoute(PageRoute *&route)
    {
        // Pushed over whatever the navigator shows rather than through show(), so a test puts a
        // home widget there first. The route comes back through the reference because closeRoute()
        // needs it.
        auto *page = new SyncScreen(*sync, std::nullopt);
        route = new PageRoute(page, QStringLiteral("Devices & sync"));
        navigator->push(route);
        return page;
    }

    void closeRoute(PageRoute *route)
    {
        // The QPointer turns null when the route is destroyed, so the wait ends on the real
        // deletion and not just on the page leaving the screen. Afterwards the caller's route and
        // page pointers dangle until openRoute() sets them again.
        const QPointer<PageRoute> alive(route);
        press(route, QStringLiteral("Back"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5'000));
    }

    // Declared before the service, which is built on it, so that it is destroyed after it.
    // Services built later in the same test share these settings.
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<LanSyncService> sync;
};

} // namespace

TEST_F(SyncScreenTest, APairingLinkFillsTheHostFieldOnce)
{
    // The colon before the port is percent-encoded in the link, and the field shows it decoded.
    // The link is set before the page exists, so this covers a link that started the app.
    PairDeepLinks::pendingHost().setValue(QStringLiteral("corvane://pair?host=192.168.1.20%3A17843"));
    SyncScreen *page = open();
    EXPECT_EQ(page->hostFieldText(), QStringLiteral("192.168.1.20:17843"));
    // Taking the link clears it, so a page opened later does not fill its field with an old host.
    EXPECT_EQ(PairDeepLinks::pendingHost().value(), std::nullopt);

    // A link arriving while the page is open fills it too; text parseHost does not know is kept trimmed.
    PairDeepLinks::pendingHost().setValue(QStringLiteral("  hub.local:9000 "));
    // No event loop runs between setting the value and this check, so the page must react to the
    // change at once.
    EXPECT_EQ(page->hostFieldText(), QStringLiteral("hub.local:9000"));
    EXPECT_EQ(PairDeepLinks::pendingHost().value(), std::nullopt);
}

TEST_F(SyncScreenTest, HostingShowsTheQrPinAndApprovalsAndApprovingTrustsTheDevice)
{
    SyncScreen *page = open();
    EXPECT_EQ(page->findChildren<QrCodeView *>().size(), 0);
    press(page, QStringLiteral("Start as host"));
    ASSERT_TRUE(sync->isHosting());
    // A machine without a network has no local address and so nothing to encode; the code is then
    // not checked, while the PIN and approvals still are.
    if (sync->localIp()) {
        const QList<QrCodeView *> codes = page->findChildren<QrCodeView *>();
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(codes.first()->text(), PairDeepLinks::encodeHostQr(*sync->localIp()));
        // The smallest QR code has 21 modules a side, so more than 20 means a real code was built.
        EXPECT_GT(codes.first()->moduleCount(), 20);
        // The PIN must stay out of the code: a photo of it gives the address only, and the PIN
        // still has to be read from the screen.
        EXPECT_FALSE(codes.first()->text().contains(sync->pairingPin()));
    }
    EXPECT_NE(named<QWidget>(page, QStringLiteral("Join PIN ") + sync->pairingPin()), nullptr);

    requestJoin(QStringLiteral("phone-1"), QStringLiteral("Ann’s phone"));
    // Buttons repeated on every row name their row for a screen reader.
    press(page, QStringLiteral("Approve Ann’s phone"));
    ASSERT_EQ(sync->peers().size(), 1);
    EXPECT_EQ(sync->peers().first().name, QStringLiteral("Ann’s phone"));
    EXPECT_EQ(sync->statusMessage(), QStringLiteral("Approved Ann’s phone"));

    QAbstractButton *forget = named<QAbstractButton>(page, QStringLiteral("Forget Ann’s phone"));
    ASSERT_NE(forget, nullptr);
    EXPECT_EQ(forget->toolTip(), QStringLiteral("Forget"));
    QTest::mouseClick(forget, Qt::LeftButton);
    EXPECT_TRUE(sync->peers().isEmpty());
    // The button that started hosting now carries this name, and pressing it again stops the hub.
    press(page, QStringLiteral("Hosting"));
    EXPECT_FALSE(sync->isHosting());
}

TEST_F(SyncScreenTest, PairingProbesFirstThenAsksThenChecksThePin)
{
    SyncScreen *page = open();
    int asked = 0;
    // Replaces the page's question to the user and counts how often it is asked. Returning true
    // accepts the host. The message is expected to name this very device, because the service
    // pairs with its own hub below.
    page->confirmHost = [&asked](QWidget *, const QString &message) {
        ++asked;
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("“%1” (%2)\nID ").arg(thisDeviceDefaultName(), thisPlatformWord())));
        return true;
    };
    // With an empty host field there is nothing to probe, so the page refuses before asking
    // anything.
    press(page, QStringLiteral("Pair"));
    EXPECT_EQ(snackText(), QStringLiteral("Enter the host IP shown on the other device."));
    EXPECT_EQ(asked, 0);

    sync->startHub();
    type(page, QStringLiteral("Host address"), QStringLiteral("127.0.0.1:%1").arg(sync->hubPort()));
    // Five digits, one short of a valid PIN. The count of one question further down shows that the
    // host was probed and confirmed before the PIN was found wanting.
    type(page, QStringLiteral("PIN"), QStringLiteral("12345"));
    press(page, QStringLiteral("Pair"));
    EXPECT_TRUE(page->isBusy()); // the click returns at once
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->isBusy(); }, 10'000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(snackText(), QStringLiteral("Enter the 6-digit pairing PIN from the host."));
    EXPECT_EQ(page->hostFieldText(), QStringLiteral("127.0.0.1:%1").arg(sync->hubPort()));
    EXPECT_FALSE(page->isBusy());
}

TEST_F(SyncScreenTest, ClosingThePageWhilePairOrSyncRunsDropsTheirAnswersAndTheServiceKeepsThem)
{
    show(new QWidget);
    // Given only the store, while the fixture's secure storage and preferences stay with the
    // joining service, so the two sides do not share those objects.
    LanSyncService hub(*store);
    hub.init();
    hub.stopAutoSync();
    hub.setListenAddress(QHostAddress::LocalHost, 0);
    hub.startHub();
    ASSERT_TRUE(hub.isHosting());

    // Stands between the device and the hub. Because pairing uses the relay's port, the later sync
    // goes through it as well and can be held there.
    HeldRelay relay(hub.hubPort());
    relay.open();

    // Pair: the page closes while it waits for the host's approval, which
    // comes afterwards.
    PageRoute *route = nullptr;
    SyncScreen *page = openRoute(route);
    page->confirmHost = [](QWidget *, const QString &) { return true; };
    type(page, QStringLiteral("Host address"), QStringLiteral("127.0.0.1:%1").arg(relay.port()));
    type(page, QStringLiteral("PIN"), hub.pairingPin());
    press(page, QStringLiteral("Pair"));
    // A pending request proves that the pairing has reached the hub and now waits for approval.
    // Closing the page before this point would test a different moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.pendingRequests().isEmpty(); }, 10'000));
    closeRoute(route);
    hub.approvePending(hub.pendingRequests().first().requestId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->pairedHubs().size() == 1; }, 10'000));
    EXPECT_EQ(sync->statusMessage(), QStringLiteral("Paired with ") + thisDeviceDefaultName());
    // The service's status tells of the success, but no snack bar may appear on behalf of a page
    // that is gone.
    EXPECT_EQ(snackText(), QString());

    // Sync: the hub answers only after the page has closed.
    relay.hold();
    // The relay is already holding, so the sync's request cannot be answered before the page
    // closes. One held connection shows that the request is on its way.
    page = openRoute(route);
    press(page, QStringLiteral("Sync ") + thisDeviceDefaultName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.held() == 1; }, 10'000));
    EXPECT_TRUE(page->isBusy());
    closeRoute(route);
    relay.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->lastSyncByDevice().contains(hub.deviceId()); }, 30'000));
    EXPECT_TRUE(sync->statusMessage()->startsWith(QStringLiteral("Synced with ") + thisDeviceDefaultName() + QStringLiteral(": pulled ")));
    EXPECT_EQ(snackText(), QString());
}

// Approving a device while the desktop's keyring is locked shows its unlock
// prompt; while the prompt waits for the user the window answers: the
// button says what it waits for, a screen reader is answered, and the window
// closes when asked.
TEST_F(SyncScreenTest, AKeyringPromptThatWaitsLeavesTheWindowAnsweringAndClosable)
{
    // Kept for the process, as the keyring bus is (see KeyringBus).
    static auto *keyring = new KeyringBus;
    ASSERT_TRUE(keyring->service && keyring->service->isRegistered());
    FakeSecretService &secrets = *keyring->service;
    KeychainSecureStorage storage(QStringLiteral("CorvaneSyncPageTest"));
    storage.prepare();
    LanSyncService hub(*store, storage, preferences);
    hub.init();
    hub.stopAutoSync();
    hub.setListenAddress(QHostAddress::LocalHost, 0);
    hub.startHub();
    ASSERT_TRUE(hub.isHosting());
    SyncScreen *page = new SyncScreen(hub, std::nullopt);
    show(page);
    requestJoinOf(hub, QStringLiteral("phone-1"), QStringLiteral("Ann’s phone"));
    secrets.setPromptAnswer(FakeSecretService::PromptAnswer::never);
    secrets.setLocked(true);
    // Waits until the storage itself has noticed the lock. Approving earlier could run on its old
    // knowledge that the keyring is open, and no prompt would come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 5000));
    const PromptDeadline deadline(secrets, 4000);
    // Started after the set-up waits, so that the longest gap read below is about the click, the
    // waiting prompt and the close.
    const LoopGapWatch gaps;

    press(page, QStringLiteral("Approve Ann’s phone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.promptsWaiting() == 1; }, 5000)) << "the prompt never showed";
    // Lets the loop run on with the prompt up, so that a block which starts only after the prompt
    // appears is measured too.
    QTest::qWait(200);

    auto *waiting = named<QAbstractButton>(page, QStringLiteral("Waiting for the keyring… Ann’s phone"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isEnabled());
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(waiting);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->text(QAccessible::Description).contains(QStringLiteral("keyring"))) << reader->text(QAccessible::Description).toStdString();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_LT(gaps.longestMs(), 2000) << "the window stopped answering while the prompt waited";
    // Trust follows storage: the device becomes a peer only after the keyring has kept its record,
    // so an unanswered prompt leaves the list empty.
    EXPECT_TRUE(hub.peers().isEmpty()) << "trusted before the keyring stored it";

    // The answer comes after the window was closed, and the approval still completes in the
    // service.
    secrets.answerWaitingPrompts(FakeSecretService::PromptAnswer::complete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.peers().size() == 1; }, 10'000));
    EXPECT_EQ(hub.statusMessage(), QStringLiteral("Approved Ann’s phone"));
}

TEST_F(SyncScreenTest, AnUnreachableHubATimeOutAndANonJsonAnswerShowTheGeneralSentence)
{
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer garbled;
    ASSERT_TRUE(garbled.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&garbled, &QTcpServer::newConnection, &garbled, [&garbled] {
        // One newConnection signal can stand for several waiting sockets, so the loop takes them
        // until none is left.
        while (QTcpSocket *socket = garbled.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // A well-formed answer with status 200 whose body is not JSON. The length of 9
                // matches the body: 3 for the opening tag, 2 for the text, 4 for the closing tag.
                // The sync thus fails on the content, not on a broken transfer.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                              "Connection: close\r\n\r\n<p>hi</p>");
                socket->disconnectFromHost();
            });
        }
    });
    // Binding a port and releasing it gives a number that was just free, so a connection to it is
    // refused at once instead of running into the time-out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    const struct
    {
        const char *name;
        quint16 port;
    } cases[] = { { "unreachable", closedPort },
                  { "time-out", silent.serverPort() },
                  { "not JSON", garbled.serverPort() } };
    for (const auto &c : cases) {
        secureStorage.write(QStringLiteral("lan_paired_hubs"),
                            pairedHubsToJson({ PairedHub {
                                QStringLiteral("hub-1"), QStringLiteral("Den"), QStringLiteral("127.0.0.1"),
                                c.port, QStringLiteral("t"), QStringLiteral("0123456789abcdef") } }));
        // The page of the previous round still refers to the service replaced on the next line, so
        // another widget is shown in its place first.
        show(new QWidget);
        sync = std::make_unique<LanSyncService>(*store, secureStorage, preferences);
        sync->init();
        sync->stopAutoSync();
        // Bounds the silent server's case at 2 seconds, well inside the 20 seconds the wait below
        // allows.
        sync->setVaultTimeout(2'000);
        SyncScreen *page = open();
        press(page, QStringLiteral("Sync Den"));
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->isBusy(); }, 20'000)) << c.name;
        EXPECT_EQ(snackText(), QStringLiteral("Sync failed. Check Wi\u2011Fi and try again.")) << c.name;
        // An earlier success line does not stay up.
        EXPECT_EQ(sync->statusMessage(),
                  QStringLiteral("Den: failed (Sync failed. Check Wi\u2011Fi and try again.)"))
            << c.name;
    }
}

TEST_F(SyncScreenTest, PausedSyncShowsItsSwitchAndTurningItOnResumes)
{
    sync->pauseHubSync();
    SyncScreen *page = open();
    EXPECT_NE(named<QAbstractButton>(page, QStringLiteral("Sync is paused")), nullptr);
    press(page, QStringLiteral("Sync is paused"));
    EXPECT_FALSE(sync->hubSyncPaused());
    // The switch must also change the stored preference, or sync would be paused again at the next
    // start.
    EXPECT_EQ(preferences.getBool(QStringLiteral("lan_sync_paused")), false);
    EXPECT_NE(named<QAbstractButton>(page, QStringLiteral("Sync is on")), nullptr);
}

// A trusted device whose clock runs three days ahead pushes its vault: the
// page names it, so that its user can set that clock right.
TEST_F(SyncScreenTest, ADeviceWhoseClockRunsMoreThanADayAheadIsNamed)
{
    sync->startHub();
    requestJoin(QStringLiteral("phone-1"), QStringLiteral("Ann’s phone"));
    // This id links the join request, its approval and the status query. The device gets its token
    // from the status answer after approval, and the pushes below need that token.
    const QString requestId = sync->pendingRequests().first().requestId;
    sync->approvePending(requestId);
    HubRequest status;
    status.method = QStringLiteral("GET");
    status.path = QStringLiteral("/v1/pair/status");
    status.requestId = requestId;
    status.remoteAddress = QStringLiteral("192.168.1.44");
    const QString token = QJsonDocument::fromJson(sync->handle(status).body)
                              .object()
                              .value(QStringLiteral("token"))
                              .toString();

    // Pushes a vault whose export time is the fixture's clock moved ahead by the given
    // milliseconds, sealed with the hub's own secret so that the hub can open it. Arguments
    // written as plain int products stay in range up to 24 days; 25 days would be 2,160,000,000
    // and overflow.
    const auto pushFrom = [&](qint64 aheadMs) {
        HubRequest push;
        push.method = QStringLiteral("POST");
        push.path = QStringLiteral("/v1/vault");
        push.contentType = QStringLiteral("application/json");
        push.token = token;
        push.remoteAddress = QStringLiteral("192.168.1.44");
        push.body = SealedEnvelope::sealCompact(
            QStringLiteral("{\"exported_at\":\"%1\",\"format\":\"lumenary-export-v1\"}")
                .arg(localIsoText(clock.now().addMSecs(aheadMs))),
            sync->vaultSecret());
        ASSERT_EQ(sync->handle(push).status, 200);
    };
    const auto clockLines = [](SyncScreen *page) {
        QStringList lines;
        for (TextLabel *label : page->findChildren<TextLabel *>(QStringLiteral("syncClockLine")))
            lines.append(label->text());
        return lines;
    };
    // 20 hours is under the one-day threshold, so the page opened next names no device.
    pushFrom(20 * 3600 * 1000);
    SyncScreen *page = open();
    EXPECT_EQ(clockLines(page), QStringList {});

    // The 5 minutes on top keep the difference above three whole days, so the text reads "3 days"
    // even if a moment is lost on the way.
    pushFrom(3 * 24 * 3600 * 1000 + 5 * 60 * 1000);
    // The page is already open here, so it gets a turn of the event loop to take in the new
    // reading.
    QCoreApplication::processEvents();
    EXPECT_EQ(clockLines(page),
              QStringList { QStringLiteral("Ann’s phone’s clock is 3 days ahead of this device’s") });
}

TEST_F(SyncScreenTest, PartialStoresTheProfileSyncedAs)
{
    // With a single profile, choosing Partial has just one candidate: it becomes both the set that
    // is synced and the profile synced as.
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    SyncScreen *page = open();
    press(page, QStringLiteral("Partial"));
    EXPECT_EQ(sync->syncScope(), QStringLiteral("partial"));
    EXPECT_EQ(sync->syncProfileIds(), QStringList { ann.id });
    EXPECT_EQ(sync->syncAsProfileId(), ann.id);
    EXPECT_EQ(preferences.getString(QStringLiteral("lan_sync_as_profile")), ann.id);
    press(page, QStringLiteral("Full"));
    EXPECT_EQ(sync->syncScope(), QStringLiteral("full"));
    EXPECT_TRUE(sync->syncProfileIds().isEmpty());
}

TEST_F(SyncScreenTest, ARebuildUnderTheFocusedButtonLeavesNoWidgetPointingAtADeletedOneAndGivesTheFocusBack)
{
    // Written before the new service is built, since init() reads the stored hubs. No page is open
    // yet, so the old service can be replaced directly.
    storeUnreachableHub(secureStorage, QStringLiteral("Hana desktop"));
    sync = std::make_unique<LanSyncService>(*store, secureStorage, preferences);
    sync->init();
    sync->stopAutoSync();
    SyncScreen *page = open();

    // Every widget that goes is noted, and whatever a widget still points at
    // as its focused descendant must not be one of them.
    QSet<const QObject *> tracked;
    // These pointers are only compared, never followed, because the objects behind them no longer
    // exist.
    QSet<const QObject *> gone;
    // Gone before the sets: what is deleted after the test notes nothing.
    QObject noting;
    // Called again and again, since each rebuild brings new widgets; the tracked set keeps a
    // widget from being connected twice.
    const auto track = [&] {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!tracked.contains(w)) {
                tracked.insert(w);
                QObject::connect(w, &QObject::destroyed, &noting, [&gone](QObject *o) { gone.insert(o); });
            }
        }
    };
    const auto danglingFocus = [&] {
        QStringList found;
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.append(window.get());
        // A new widget can be given the address of a deleted one. Such an address is in both sets,
        // and checking against the live widgets keeps it from being reported as dangling.
        const QSet<const QObject *> live(widgets.cbegin(), widgets.cend());
        for (QWidget *w : std::as_const(widgets)) {
            if (QWidget *remembered = w->focusWidget(); gone.contains(remembered) && !live.contains(remembered))
                found << QString::fromLatin1(w->metaObject()->className());
        }
        return found;
    };

    QAbstractButton *syncButton = named<QAbstractButton>(page, QStringLiteral("Sync Hana desktop"));
    ASSERT_NE(syncButton, nullptr);
    syncButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(syncButton->hasFocus());
    track();
    // Pressed from the keyboard: the page rebuilds under the button, busy,
    // and again when the failed sync ends.
    QTest::keyClick(syncButton, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Runs on each poll, so that widgets which exist only while the page is busy are noted
            // as well.
            track();
            return !page->isBusy();
        },
        20'000));
    // Carries out pending deleteLater() calls now. Otherwise replaced widgets could still be alive
    // and the check below would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Guards the test itself: if no widget was deleted, there was no rebuild and nothing to
    // dangle.
    EXPECT_FALSE(gone.isEmpty());
    EXPECT_EQ(danglingFocus(), QStringList());
    // What a screen reader asks the window, walking down to the focus.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window.get());
    // There is no expectation in the loop: a stale pointer on the way would crash it. It ends at a
    // node that has no focused child or names itself, and 40 levels bound it if nodes form a ring.
    for (int depth = 0; node && depth < 40; ++depth) {
        QAccessibleInterface *next = node->focusChild();
        node = next == node ? nullptr : next;
    }
    // The focus is back on the rebuilt page's Sync button, not lost or moved on.
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_EQ(nameOf(window->focusWidget()), QStringLiteral("Sync Hana desktop"));
}

TEST(SyncScreenFreshness, TextsByAge)
{
    // A fixed moment makes the clock text predictable: 61 minutes before 10:06 is 9:05. Within the
    // hour the age is given in minutes, past it the time of day.
    const QDateTime now(QDate(2026, 1, 5), QTime(10, 6));
    const struct
    {
        std::optional<QDateTime> last;
        const char *text;
    } cases[] = {
        { std::nullopt, "Not synced yet" },
        { now.addSecs(-59), "Just now" },
        { now.addSecs(-59 * 60), "59 min ago" },
        { now.addSecs(-61 * 60), "9:05 AM" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncScreen::freshnessText(c.last, now), QLatin1String(c.text));
}

// Pictures of the page for a person to look at; run by scripts/screenshots.sh.
class SyncScreenshots : public SyncScreenTest
{
protected:
    void SetUp() override
    {
        // Checked before the base set-up, so that a run without the directory builds no service.
        // The skip returns from here and the test body does not run.
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        SyncScreenTest::SetUp();
        // Replaces the extra-tall size used for clicking with one that suits a picture.
        window->resize(1300, 1000);
        navigator->setGeometry(window->rect());
    }

    QString out;
};

TEST_F(SyncScreenshots, SyncPausedAfterDeletingAllData)
{
    addProfile(QStringLiteral("Ann"));
    secureStorage.write(
        QStringLiteral("lan_paired_hubs"),
        pairedHubsToJson({ PairedHub { QStringLiteral("hub-1"), QStringLiteral("Study desktop"),
                                       QStringLiteral("192.168.1.20"), 17843, QStringLiteral("t"),
                                       QStringLiteral("0123456789abcdef") } }));
    // The fixture's set-up ran init() while no hub was stored; running it again loads the one just
    // written.
    sync->init();
    sync->stopAutoSync();
    sync->pauseHubSync();
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        // The theme is applied before the page is built, so each picture shows a page made under
        // its own colours.
        applyLumenaryTheme(b);
        window->resize(1100, 700);
        navigator->setGeometry(window->rect());
        open();
        EXPECT_TRUE(saveScreenshot(
            window.get(), out,
            QStringLiteral("sync-paused-%1")
                .arg(b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))));
    }
}

TEST_F(SyncScreenshots, HostingAndJoined)
{
    addProfile(QStringLiteral("Ann"));
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        sync->startHub();
        requestJoin(QStringLiteral("3f2b1c9e-phone"), QStringLiteral("Ann’s phone"));
        SyncScreen *page = open();
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("sync-hosting-%1").arg(tag)));
        sync->stopHub();

        secureStorage.write(QStringLiteral("lan_paired_hubs"),
                            pairedHubsToJson({ PairedHub { QStringLiteral("hub-1"), QStringLiteral("Study desktop"),
                                                           QStringLiteral("192.168.1.20"), 17843, QStringLiteral("t"),
                                                           QStringLiteral("0123456789abcdef") } }));
        // The page opened while hosting stays on screen and follows the service, so this one page
        // gives both the hosting and the joined picture.
        sync->init();
        sync->stopAutoSync();
        Q_UNUSED(page)
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("sync-joined-%1").arg(tag)));
        // Removes the hub and reloads, so that the dark round starts unpaired like the light one.
        secureStorage.remove(QStringLiteral("lan_paired_hubs"));
        sync->init();
        sync->stopAutoSync();
    }
}
