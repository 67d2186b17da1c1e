/*
 * Runs whole exchanges between two devices in one process: the fixture's service hosts on
 * loopback, and a JoiningDevice has its own store, secrets, preferences and clock. A typical test
 * connects approveWhenAsked, pairs to get a PairedHub, adds or edits records on either side,
 * syncs, and then looks at both stores and both status lines. The services are driven from the
 * test's thread, so an exchange moves on only while the event loop turns in a sync_await helper or
 * a QTest wait. Held workers, a held relay and a scripted HTTP server stop or fake a single step,
 * and movable clocks take the place of waiting.
 */
#include "dart_date.h"
#include "data/db_query.h"
#include "data/store_transaction.h"
#include "platform/memory_secure_storage.h"
#include "platform/this_device.h"
#include "state_error.h"
#include "support/held_relay.h"
#include "support/held_worker.h"
#include "support/loopback_http_server.h"
#include "support/peer_store.h"
#include "support/qt_printers.h"
#include "sync/lan_http_client.h"
#include "sync/sealed_envelope.h"
#include "sync/sync_await.h"
#include "sync/sync_fixture.h"
#include "sync/vault_payload.h"

#include <QElapsedTimer>
#include <QTest>

namespace corvane {

using namespace sync_await;

namespace {

// Success gives none, so comparing the result with an expected sentence also fails when the
// operation unexpectedly succeeds.
template<typename T> std::optional<QString> failureOf(const SyncOutcome<T> &outcome)
{
    if (outcome.ok())
        return std::nullopt;
    return outcome.failure;
}

// A second device: its own vault, secure storage and preferences.
struct JoiningDevice
{
    // Hubs given here are stored before the service exists, so that it starts as an already paired
    // device. Auto-sync is stopped after init(), which may have started it, so that only the
    // test's own calls sync.
    explicit JoiningDevice(const QList<PairedHub> &hubs = {})
    {
        if (!hubs.isEmpty())
            secrets.write(QStringLiteral("lan_paired_hubs"), pairedHubsToJson(hubs));
        service = std::make_unique<LanSyncService>(*store, secrets, preferences);
        service->init();
        service->stopAutoSync();
    }

    // The order of these fields matters. The service is given references to the store, secrets and
    // preferences, so it comes last and is destroyed first; dir comes before preferences, whose
    // path it supplies.
    PeerStore store;
    MemorySecureStorage secrets;
    QTemporaryDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<LanSyncService> service;
};

class LanSyncLoopbackTest : public SyncFixture
{
protected:
    // The address has to be set before the hub starts. Port 0 takes a free port, and the fatal
    // check keeps a test body from running without a host.
    void SetUp() override
    {
        SyncFixture::SetUp();
        service->setListenAddress(QHostAddress::LocalHost, 0);
        service->startHub();
        ASSERT_TRUE(service->isHosting());
    }

    // Built anew on each call, because the port is known only once the hub listens and may differ
    // after a restart.
    QString hubAddress() const { return QStringLiteral("127.0.0.1:%1").arg(service->hubPort()); }

    // The hub's user approves the next request as soon as it shows.
    void approveWhenAsked()
    {
        // Stays connected for the rest of the test, so later requests are approved as well.
        QObject::connect(service.get(), &LanSyncService::changed, service.get(), [this] {
            if (!service->pendingRequests().isEmpty()) {
                const QString id = service->pendingRequests().first().requestId;
                // Approval waits for the next turn of the event loop, so the service is not called
                // back from inside its own signal. The id is copied because the list of requests
                // may have changed by then.
                QTimer::singleShot(0, service.get(), [this, id] { service->approvePending(id); });
            }
        });
    }

    // Gives a person one report with two lines, one habit, one note and one attachment. holds()
    // looks for just this set, so the two have to be changed together.
    static void addRecords(LocalStore &into, const QString &who, QDateTime when)
    {
        const ProfileRecord profile = into.createProfile({ .name = who, .relation = QStringLiteral("self") });
        const auto report = into.addManualPanel(when, profile.id, who + QStringLiteral(" blood"),
                                                { line(QStringLiteral("HGB"), QStringLiteral("13.5")),
                                                  line(QStringLiteral("WBC"), QStringLiteral("6.1")) });
        into.addHabit(profile.id, { .title = who + QStringLiteral(" water"),
                                    .kind = QStringLiteral("count"),
                                    .goalValue = 8,
                                    .daysMask = QStringLiteral("1111111") });
        into.addNote(profile.id, { .title = who + QStringLiteral(" note"),
                                   .body = QStringLiteral("text"),
                                   .whenKind = QStringLiteral("none") });
        // The bytes contain the name, so Alice's and Bob's scans differ in content and in hash.
        into.addAttachmentBytes(who.toUtf8() + QByteArrayLiteral(" scan"), QStringLiteral("report"), report->id,
                                QStringLiteral("image/png"), std::nullopt);
    }

    // True when the first profile of that name has exactly one report, habit, note and attachment
    // with the expected bytes. A row merged twice therefore fails the check just as a missing one
    // does.
    static bool holds(LocalStore &in, const QString &who)
    {
        for (const ProfileRecord &profile : in.profiles()) {
            if (profile.name != who)
                continue;
            QStringList reports;
            // Deleted reports stay in the table with their flag set, so the query has to leave
            // them out.
            forEachDbRow(in.db(), QStringLiteral("SELECT id FROM report WHERE profile_id = ? AND deleted = 0"),
                         { profile.id }, [&reports](const DbRow &row) { reports.append(row.text(QStringLiteral("id"))); });
            if (reports.size() != 1)
                return false;
            const QList<AttachmentRecord> files = in.listAttachments(QStringLiteral("report"), reports.first());
            // Reading the blob by its hash shows that the file's content travelled and not just
            // the record that names it.
            return in.listHabits(profile.id).size() == 1 && in.listNotes(profile.id).size() == 1
                && files.size() == 1 && in.blobContent(files.first().sha256) == who.toUtf8() + " scan";
        }
        return false;
    }
};

} // namespace

TEST_F(LanSyncLoopbackTest, TwoVaultsPairSyncBothWaysAndEndWithARevoke)
{
    JoiningDevice joiner;
    const HubHello hello = *probe(*joiner.service, hubAddress()).value;
    EXPECT_EQ(hello.deviceId, service->deviceId());
    const QString hubName = thisDeviceDefaultName();
    EXPECT_EQ(hello.name, hubName);

    // Five digits are refused with a sentence of their own, distinct from the one for a wrong PIN
    // of the right length.
    EXPECT_EQ(failureOf(pair(*joiner.service, hubAddress(), QStringLiteral("12345"))),
              QStringLiteral("Enter the 6-digit pairing PIN from the host."));
    // The host's PIN might itself be 000000; in that case 111111 is used, so the guess is wrong
    // either way.
    const QString wrong = service->pairingPin() == QLatin1String("000000") ? QStringLiteral("111111")
                                                                          : QStringLiteral("000000");
    EXPECT_EQ(failureOf(pair(*joiner.service, hubAddress(), wrong)),
              QStringLiteral("Wrong PIN — check the 6 digits on the host."));

    // Connected only now, so both refusals above came about without an approval.
    approveWhenAsked();
    // The blanks around the PIN are deliberate: input pasted with spaces has to pair as well.
    const PairedHub hub
        = *pair(*joiner.service, hubAddress(), QStringLiteral(" %1 ").arg(service->pairingPin())).value;
    EXPECT_EQ(hub.deviceId, service->deviceId());
    // After pairing, the pin field holds the vault secret that the host shared, not the six digits
    // typed in. Payloads are sealed with it later on.
    EXPECT_EQ(hub.pin, service->vaultSecret());
    EXPECT_EQ(joiner.service->pairedHubs(), QList<PairedHub> { hub });
    EXPECT_EQ(joiner.service->statusMessage(), QStringLiteral("Paired with ") + hubName);
    ASSERT_EQ(service->peers().size(), 1);
    EXPECT_EQ(service->peers().first().deviceId, joiner.service->deviceId());

    addRecords(*store, QStringLiteral("Alice"), clock.now());
    addRecords(*joiner.store, QStringLiteral("Bob"), joiner.store.clock.now());
    // The 4 on each side are the report, habit, note and attachment; the profile is not counted. A
    // failed sync becomes an empty text here, which shows up as a mismatch instead of reading a
    // missing value.
    const QString line = syncWith(*joiner.service, hub).value.value_or(QString());
    EXPECT_EQ(line,
              QStringLiteral("Synced with ") + hubName
                  + QStringLiteral(": pulled 4, they added 4 from us (reports + care)"));
    EXPECT_TRUE(holds(*store, QStringLiteral("Bob")));
    EXPECT_TRUE(holds(*joiner.store, QStringLiteral("Alice")));
    // The joiner's own rows went to the hub and must still be there just once.
    EXPECT_TRUE(holds(*joiner.store, QStringLiteral("Bob")));
    // Each side files the time under the other's device id.
    EXPECT_TRUE(joiner.service->lastSyncByDevice().contains(service->deviceId()));
    EXPECT_TRUE(service->lastSyncByDevice().contains(joiner.service->deviceId()));

    // The qualified name is needed: the variable being declared is already in scope here and hides
    // the function of the same name.
    const QList<SyncPeer> peers = sync_await::peers(*joiner.service, hub).value.value_or(QList<SyncPeer>());
    // The list has two devices, with the joining one second.
    ASSERT_EQ(peers.size(), 2);
    EXPECT_EQ(peers.at(1).deviceId, joiner.service->deviceId());

    // Revoking happens on the hub alone. The joiner still has its pairing and learns of the change
    // from the refusal of its next sync.
    service->revokePeer(joiner.service->deviceId());
    EXPECT_EQ(failureOf(syncWith(*joiner.service, hub)),
              QStringLiteral("Session expired — pair again with ") + thisDeviceDefaultName());
    // syncAll puts the hub's name before the same sentence and wraps it in "failed (...)".
    EXPECT_EQ(syncAll(*joiner.service),
              thisDeviceDefaultName() + QStringLiteral(": failed (Session expired — pair again with ")
                  + thisDeviceDefaultName() + QStringLiteral(")"));
}

TEST_F(LanSyncLoopbackTest, EachSideDoesItsVaultWorkOnItsWorkerWhileTheUiThreadKeepsTurning)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    addRecords(*store, QStringLiteral("Alice"), clock.now());
    addRecords(*joiner.store, QStringLiteral("Bob"), joiner.store.clock.now());

    // The hub's worker held while it serves the pull, then the joining
    // device's while it merges and seals: the exchange waits for the held
    // worker, the UI thread does not.
    for (const bool holdHub : { true, false }) {
        SCOPED_TRACE(holdHub ? "hub held" : "joining device held");
        // Holds back the worker of the chosen store until open(), which freezes the exchange at
        // the step that needs it.
        HeldWorker held(holdHub ? *store : *joiner.store);
        QObject receiver;
        std::optional<SyncOutcome<QString>> outcome;
        joiner.service->syncWithHub(hub, &receiver,
                                    [&](SyncOutcome<QString> got) { outcome = std::move(got); });
        // The checks below mean something only once the exchange has reached the held worker;
        // before that, an absent outcome would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.waiting() == 1; }, 10'000));
        // Timer ticks show that the event loop runs, and the absent outcome that the exchange
        // really is waiting. Both are needed to tell a free UI thread from an exchange that
        // skipped the worker.
        EXPECT_GT(timerTicksDuring(100), 0);
        EXPECT_FALSE(outcome.has_value());
        held.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000));
        EXPECT_TRUE(outcome->ok()) << outcome->failure.toStdString();
    }
    // Looked at after both rounds. The second round had no new records to carry, yet its work
    // still had to pass through the joiner's worker.
    EXPECT_TRUE(holds(*store, QStringLiteral("Bob")));
    EXPECT_TRUE(holds(*joiner.store, QStringLiteral("Alice")));
}

TEST_F(LanSyncLoopbackTest, ADenialOrAnUnreachableHostEndsPairingWithItsSentence)
{
    JoiningDevice joiner;
    QObject::connect(service.get(), &LanSyncService::changed, service.get(), [this] {
        if (!service->pendingRequests().isEmpty()) {
            const QString id = service->pendingRequests().first().requestId;
            // Deferred like the approval in approveWhenAsked, for the same reason.
            QTimer::singleShot(0, service.get(), [this, id] { service->denyPending(id); });
        }
    });
    EXPECT_EQ(failureOf(pair(*joiner.service, hubAddress(), service->pairingPin())),
              QStringLiteral("The host denied this device."));
    // A refused pairing must leave no stored hub behind.
    EXPECT_TRUE(joiner.service->pairedHubs().isEmpty());

    // Read while the hub still listens. After stopHub() nothing accepts connections there, which
    // gives an address that cannot be reached.
    const quint16 closed = service->hubPort();
    service->stopHub();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(closed);
    const auto probed = failureOf(probe(*joiner.service, where));
    ASSERT_TRUE(probed);
    // Only the fixed opening is compared, as the text in the brackets tells the cause of the
    // failed connection.
    EXPECT_TRUE(probed->startsWith(QStringLiteral("Cannot reach ") + where + QStringLiteral(" (")))
        << probed->toStdString();
    // The PIN has six digits so that pairing gets past its length check and as far as the
    // connection.
    const auto paired = failureOf(pair(*joiner.service, where, QStringLiteral("123456")));
    ASSERT_TRUE(paired);
    EXPECT_TRUE(paired->endsWith(QStringLiteral("that the host firewall allows port %1.").arg(closed)))
        << paired->toStdString();
}

TEST_F(LanSyncLoopbackTest, HubAnswersThatBreakTheRulesEndPairing)
{
    // Takes the hub's place and answers each path with whatever was last set for it, which lets a
    // test send replies that a real hub would not.
    LoopbackHttpServer fake;
    const QString address = fake.baseUrl().host() + QLatin1Char(':') + QString::number(fake.baseUrl().port());
    JoiningDevice joiner;
    // Each row spoils one thing. The short key has 15 characters, while the row without a token
    // has a key of 16, so that the missing token is what ends the pairing.
    const struct
    {
        const char *name;
        LoopbackHttpServer::Route pair;
        const char *failure;
    } cases[] = {
        { "202 without a request id", { 202, "{\"status\":\"pending\"}" }, "Host did not return a pairing request id." },
        { "a short vault key",
          { 200, "{\"status\":\"approved\",\"token\":\"t\",\"vaultKey\":\"123456789012345\"}" },
          "Host did not share a vault key. Update Corvane on the host and pair again." },
        { "no token", { 200, "{\"status\":\"approved\",\"vaultKey\":\"0123456789abcdef\"}" },
          "Host did not return a session token." },
        { "too many tries", { 429, "{\"error\":\"rate_limited\"}" },
          "Too many wrong PIN tries — wait a minute and try again." },
        { "a server error", { 500, "" }, "Pairing failed (HTTP 500). Check Wi\u2011Fi and try again." },
    };
    for (const auto &c : cases) {
        fake.route(QStringLiteral("/v1/pair"), c.pair);
        EXPECT_EQ(failureOf(pair(*joiner.service, address, QStringLiteral("123456"))),
                  QString::fromUtf8(c.failure))
            << c.name;
    }
    // A well-formed answer is not enough: the reply has to say that it comes from a hub.
    fake.route(QStringLiteral("/v1/hello"), QByteArrayLiteral("{\"hub\":false}"));
    EXPECT_EQ(failureOf(probe(*joiner.service, address)),
              QStringLiteral("That address is not a Corvane host."));
    EXPECT_TRUE(joiner.service->pairedHubs().isEmpty());

    // A pull answered 500 is not merged, but the push still happens.
    const PairedHub hub { QStringLiteral("h"), QStringLiteral("Den"), fake.baseUrl().host(), fake.baseUrl().port(),
                          QStringLiteral("t"), QStringLiteral("0123456789abcdef") };
    // The same path serves pull and push, so both are answered 500. The sync still reports
    // success, with zeros on both sides.
    fake.route(QStringLiteral("/v1/vault"), { 500, "" });
    EXPECT_EQ(syncWith(*joiner.service, hub).value.value_or(QString()),
              QStringLiteral("Synced with Den: pulled 0, they added 0 from us (reports + care)"));
    // The last recorded request has a body opening with these eight bytes, which shows that a push
    // was sent after the failed pull.
    EXPECT_EQ(fake.requestBodies().last().left(8), QByteArrayLiteral("{\"v\":1,\""));
}

TEST_F(LanSyncLoopbackTest, TheFirstHubFailingLeavesTheSecondToSync)
{
    const quint16 port = service->hubPort();
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub good = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;

    // Opened and closed again just to learn a port number on which nothing listens.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();
    const PairedHub dead { QStringLiteral("gone"), QStringLiteral("Attic"), QStringLiteral("127.0.0.1"), deadPort,
                           QStringLiteral("t"), QStringLiteral("0123456789abcdef") };
    // A further device that starts with both pairings stored, the unreachable one first, so that
    // its failure comes before the good hub's turn.
    JoiningDevice both({ dead, good });
    const QString line = syncAll(*both.service);
    // The outcomes stand in the order of the hubs, joined by a middle dot. Checking start and end
    // leaves open the connection error between them.
    EXPECT_TRUE(line.startsWith(QStringLiteral("Attic: failed ("))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" · Synced with ") + thisDeviceDefaultName()
                              + QStringLiteral(": pulled 0, they added 0 from us (reports + care)")))
        << line.toStdString();
    Q_UNUSED(port)
}

namespace {

// Replaces the quiet sync by a counter, so the timers that call it can be tested without touching
// the network.
class CountingSync : public LanSyncService
{
public:
    using LanSyncService::LanSyncService;
    void syncQuietly() override
    {
        ++runs;
        lastRun.start();
    }
    int runs = 0;
    QElapsedTimer lastRun;
};

} // namespace

TEST_F(LanSyncLoopbackTest, ABurstOfEditsGivesOneSyncTwoSecondsAfterTheLast)
{
    // The stored hub makes the service a paired one. Its port 1 is not contacted, since the
    // overridden syncQuietly makes no connection.
    MemorySecureStorage secrets;
    secrets.write(QStringLiteral("lan_paired_hubs"),
                  pairedHubsToJson({ PairedHub { QStringLiteral("h"), QStringLiteral("Den"),
                                                 QStringLiteral("127.0.0.1"), 1, QStringLiteral("t"),
                                                 QStringLiteral("0123456789abcdef") } }));
    CountingSync sync(*store, secrets, *preferences);
    sync.init();
    sync.startAutoSync();
    sync.startAutoSync(); // restarted, not doubled
    EXPECT_EQ(sync.runs, 3); // init's start and the two direct runs
    // Clears the runs from starting up, so that what follows counts the burst alone.
    sync.runs = 0;

    QElapsedTimer sinceLastCall;
    for (int i = 0; i < 5; ++i) {
        sync.scheduleSyncSoon();
        // Restarted with each edit, so it ends up measuring from the last one.
        sinceLastCall.start();
        // The last of the five calls comes about 4 × 150 = 600 ms after the first. This is where
        // the 1.4 s below comes from: 2,000 - 600.
        QTest::qWait(150);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync.runs > 0; }, 5'000));
    EXPECT_EQ(sync.runs, 1);
    // A coarse timer may fire up to a twentieth early; a timer not restarted
    // by each edit would fire 1.4 s after the last.
    EXPECT_GE(sinceLastCall.elapsed(), 1'800);
    // Waits on after the first run, because a timer left over from an earlier call would add its
    // run shortly afterwards.
    QTest::qWait(300);
    EXPECT_EQ(sync.runs, 1);
}

TEST_F(LanSyncLoopbackTest, QuietSyncsKeepEightSecondsApart)
{
    JoiningDevice joiner;
    approveWhenAsked();
    ASSERT_TRUE(pair(*joiner.service, hubAddress(), service->pairingPin()).ok());
    // Runs one quiet sync to its end and returns the recorded time of the last sync with the hub.
    // A call that was skipped returns the earlier time unchanged.
    const auto quietSync = [&joiner] {
        joiner.service->syncQuietly();
        // It runs from the event loop: the caller does not wait for the hub.
        EXPECT_TRUE(QTest::qWaitFor([&joiner] { return !joiner.service->quietSyncRunning(); }, 20'000));
        return joiner.service->lastSyncByDevice().value(joiner.service->pairedHubs().first().deviceId);
    };

    const QDateTime first = quietSync();
    ASSERT_TRUE(first.isValid());
    joiner.store.clock.advanceMs(3'000); // a resume three seconds later does nothing
    EXPECT_EQ(quietSync(), first);
    // Now nine seconds after the first sync, but only six after the skipped call. The sync runs
    // only if the skipped call did not start the eight seconds anew.
    joiner.store.clock.advanceMs(6'000);
    EXPECT_GT(quietSync(), first);
}

} // namespace corvane

namespace corvane {

namespace {

// "Delete all data" as the settings page does it: the pause, then the wipe.
void deleteAllData(LocalStore &store, LanSyncService &sync)
{
    // The pause comes first, so that a sync already under way cannot write rows back into the
    // vault after the wipe.
    sync.pauseHubSync();
    store.wipeEverything();
}

int liveProfiles(LocalStore &store)
{
    return int(store.profiles().size());
}

} // namespace

TEST_F(LanSyncLoopbackTest, AfterDeletingAllDataNothingComesBackAcrossARestartUntilSyncIsTurnedOn)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    addRecords(*store, QStringLiteral("Alice"), clock.now());
    addRecords(*joiner.store, QStringLiteral("Bob"), joiner.store.clock.now());
    // Puts Alice on both devices. The hub still has her after the joiner's wipe, so an unwanted
    // sync would visibly bring her back.
    ASSERT_TRUE(syncWith(*joiner.service, hub).ok());
    ASSERT_TRUE(holds(*joiner.store, QStringLiteral("Alice")));

    // The joining device deletes everything and restarts.
    deleteAllData(*joiner.store, *joiner.service);
    // The old service is gone before the next one opens the same store. The new one gets the same
    // secrets and preferences, so the pause must have been kept outside the service object to
    // survive.
    joiner.service.reset();
    joiner.service = std::make_unique<LanSyncService>(*joiner.store, joiner.secrets, joiner.preferences);
    joiner.service->init();
    EXPECT_TRUE(joiner.service->hubSyncPaused());
    EXPECT_FALSE(joiner.service->autoSyncActive());
    // The pairing itself is still usable as an argument; it is the pause on this device that
    // refuses the sync.
    EXPECT_EQ(syncWith(*joiner.service, hub).failure, LanSyncService::kSyncPaused);
    joiner.service->syncQuietly();
    EXPECT_FALSE(joiner.service->quietSyncRunning());
    // Gives work that might have been queued a chance to run before the vault is found empty.
    QTest::qWait(200);
    EXPECT_EQ(liveProfiles(*joiner.store), 0);

    // The hub deletes everything and restarts: it refuses the vault both ways.
    deleteAllData(*store, *service);
    // A new service knows nothing of the loopback address set in SetUp, so that is set again
    // before the hub starts.
    service.reset();
    service = makeService();
    service->setListenAddress(QHostAddress::LocalHost, 0);
    service->startHub();
    EXPECT_TRUE(service->hubSyncPaused());
    // Takes over the joiner's pairing but with the port read afresh, because the restarted hub was
    // again given a free one.
    JoiningDevice other(
        { PairedHub { hub.deviceId, hub.name, hub.host, service->hubPort(), hub.token, hub.pin } });
    addRecords(*other.store, QStringLiteral("Cleo"), other.store.clock.now());
    const SyncOutcome<QString> refused = syncWith(*other.service, other.service->pairedHubs().first());
    // This refusal comes from the hub and names it, unlike kSyncPaused, which a device gives for
    // its own pause.
    EXPECT_EQ(refused.failure, QStringLiteral("Sync is paused on ") + thisDeviceDefaultName() + QStringLiteral("."));
    EXPECT_EQ(liveProfiles(*store), 0);
    // Nothing came down either: the paused hub refuses in both directions.
    EXPECT_FALSE(holds(*other.store, QStringLiteral("Alice")));

    // Turned on again from the devices page, sync works both ways.
    service->resumeHubSync();
    // Auto-sync is kept off around resuming, so that the syncs below are the ones the test asks
    // for.
    joiner.service->stopAutoSync();
    joiner.service->resumeHubSync();
    joiner.service->stopAutoSync();
    EXPECT_TRUE(syncWith(*other.service, other.service->pairedHubs().first()).ok());
    // The refused attempt left Cleo's records untouched on their device, so the first sync after
    // resuming can deliver them.
    EXPECT_TRUE(holds(*store, QStringLiteral("Cleo")));
}

TEST_F(LanSyncLoopbackTest, APullInFlightWhenAllDataIsDeletedMergesNothing)
{
    JoiningDevice joiner;
    approveWhenAsked();
    PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    addRecords(*store, QStringLiteral("Alice"), clock.now());

    // Stands between joiner and hub. The pairing's port is pointed at it, which is why hub is not
    // const here.
    HeldRelay relay(service->hubPort());
    hub.port = relay.port();
    QObject receiver;
    std::optional<SyncOutcome<QString>> outcome;
    joiner.service->syncWithHub(hub, &receiver, [&](SyncOutcome<QString> got) { outcome = std::move(got); });
    // Waits until the relay holds one item, so the deletion falls in the middle of the exchange
    // and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.held() == 1; }, 10'000));
    deleteAllData(*joiner.store, *joiner.service);
    relay.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000));
    // The pause is looked at again after the held traffic is let through; having been allowed to
    // start does not entitle the sync to merge.
    EXPECT_EQ(outcome->failure, LanSyncService::kSyncPaused);
    EXPECT_EQ(liveProfiles(*joiner.store), 0);
    // The hub has no sync time for the joiner, so the exchange broke off without being completed
    // there either.
    EXPECT_FALSE(service->lastSyncByDevice().contains(joiner.service->deviceId()));
}

// Haemoglobin saved as 99 on a device whose hub's clock runs two days ahead:
// it stands through every periodic sync after it, reaches the hub, and a
// sync with nothing new writes nothing.
TEST_F(LanSyncLoopbackTest, AnEditMadeAfterRowsFromAClockAheadStandsAndReachesThatDevice)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    // Moves the hub's clock alone, so the rows made next carry times two days in the joiner's
    // future.
    clock.advanceMs(2LL * 24 * 3600 * 1000);
    const ProfileRecord ann = store->createProfile({ .name = QStringLiteral("Ann"), .relation = QStringLiteral("self") });
    const QString report = store->addManualPanel(clock.now(), ann.id, QStringLiteral("Blood"),
                                                 { line(QStringLiteral("HGB"), QStringLiteral("14")) })
                               ->id;
    ASSERT_TRUE(syncWith(*joiner.service, hub).ok());
    // Fatal, because first() below needs an observation to be there.
    ASSERT_EQ(joiner.store->observations().size(), 1);

    // By the joiner's own clock the edit is still nearly two days older than the hub's row. If raw
    // times alone decided, the hub's 14 would win over 99.
    joiner.store.clock.advanceMs(60'000);
    joiner.store->updateManualPanel(joiner.store.clock.now(), report,
                                    { line(QStringLiteral("HGB"), QStringLiteral("99")) });
    joiner.store->updateProfile(ann.id, QStringLiteral("Anna"));
    QString last;
    // Checked after each of three rounds, because an old row could also return in a later sync,
    // once the edit has travelled to the hub and back.
    for (int periodic = 0; periodic < 3; ++periodic) {
        SCOPED_TRACE(periodic);
        // Both clocks move by the same amount, so the gap between them stays as it was.
        joiner.store.clock.advanceMs(40'000);
        clock.advanceMs(40'000);
        last = syncWith(*joiner.service, hub).value.value_or(QString());
        EXPECT_EQ(joiner.store->observations().first().valueReported, QStringLiteral("99"));
        EXPECT_EQ(joiner.store->profiles().first().name, QStringLiteral("Anna"));
    }
    EXPECT_EQ(store->observations().first().valueReported, QStringLiteral("99"));
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Anna"));
    // Taken from the third round: by then both sides agree, so the line has zeros and no "updated"
    // part.
    EXPECT_EQ(last, QStringLiteral("Synced with ") + thisDeviceDefaultName()
                        + QStringLiteral(": pulled 0, they added 0 from us (reports + care)"));
}

// With the hub's clock two days ahead, the joining device saves 99, syncs,
// then saves 77 and syncs: the second edit stands on both devices, and the
// hub's copy of the first never comes back over it.
TEST_F(LanSyncLoopbackTest, TwoEditsInARowAgainstAHubWhoseClockRunsAheadBothReachIt)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    clock.advanceMs(2LL * 24 * 3600 * 1000);
    const ProfileRecord ann
        = store->createProfile({ .name = QStringLiteral("Ann"), .relation = QStringLiteral("self") });
    const QString report = store
                               ->addManualPanel(clock.now(), ann.id, QStringLiteral("Blood"),
                                                { line(QStringLiteral("HGB"), QStringLiteral("14")) })
                               ->id;
    ASSERT_TRUE(syncWith(*joiner.service, hub).ok());

    // The second round is the harder one: the hub's row now comes from the joiner's own first
    // edit, and 77 has to win over that as well.
    for (const QString &value : { QStringLiteral("99"), QStringLiteral("77") }) {
        SCOPED_TRACE(value.toStdString());
        joiner.store.clock.advanceMs(60'000);
        clock.advanceMs(60'000);
        // Passes the report's own collection time back in, so that the value is what changes.
        joiner.store->updateManualPanel(joiner.store->reports().first().collectedAt, report,
                                        { line(QStringLiteral("HGB"), value) });
        ASSERT_TRUE(syncWith(*joiner.service, hub).ok());
        EXPECT_EQ(joiner.store->observations().first().valueReported, value);
        EXPECT_EQ(store->observations().first().valueReported, value);
    }
    // One more exchange without an edit, in which the hub's copy of 99 would have a chance to
    // return.
    ASSERT_TRUE(syncWith(*joiner.service, hub).ok());
    EXPECT_EQ(joiner.store->observations().first().valueReported, QStringLiteral("77"));
    EXPECT_EQ(store->observations().first().valueReported, QStringLiteral("77"));
    // The joining device names the hub, so that its user can set that clock right.
    EXPECT_EQ(joiner.service->clockNotes(),
              QStringList { thisDeviceDefaultName()
                            + QStringLiteral("\u2019s clock is 2 days ahead of this device\u2019s") });
    // The hub sees a clock that is behind its own, and that gives no line: only a device running
    // ahead is named.
    EXPECT_EQ(service->clockNotes(), QStringList {});
}

// A merge that stops after some of its steps committed (here a row is
// refused: a full disk, say) leaves those rows in the vault: they are shown
// at once, and the devices page says the sync stopped part way. Both sides:
// the joiner merging its pull, the hub merging a push.
TEST_F(LanSyncLoopbackTest, AMergeThatStopsPartWayShowsWhatItCommittedAndSaysSo)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    // The trigger makes each insert into note fail, while the other tables still take rows. A
    // merge therefore breaks at the notes, with earlier steps already committed.
    const auto refuseNotes = [](LocalStore &on) {
        on.db().execute(
            QStringLiteral("CREATE TRIGGER fault BEFORE INSERT ON note BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    };
    const auto names = [](LocalStore &of) {
        QStringList shown;
        for (const ProfileRecord &profile : of.profiles())
            shown.append(profile.name);
        return shown;
    };

    addRecords(*store, QStringLiteral("Alice"), clock.now());
    refuseNotes(*joiner.store);
    EXPECT_FALSE(syncWith(*joiner.service, hub).ok());
    // The profile and the report had been merged before the refused note, so they must be visible
    // although the sync as a whole failed.
    EXPECT_EQ(names(*joiner.store), QStringList { QStringLiteral("Alice") });
    EXPECT_EQ(joiner.store->reports().size(), 1);
    ASSERT_TRUE(joiner.service->statusMessage());
    EXPECT_TRUE(joiner.service->statusMessage()->contains(QStringLiteral("stopped part way")))
        << joiner.service->statusMessage()->toStdString();

    // The trigger has to go before Bob is added, because addRecords writes a note into this same
    // store.
    joiner.store->db().execute(QStringLiteral("DROP TRIGGER fault"));
    addRecords(*joiner.store, QStringLiteral("Bob"), joiner.store.clock.now());
    // Set only after Alice's records are in place, so that the hub's next note insert is the one
    // from the merge.
    refuseNotes(*store);
    // The hub answers the refused push with an error, which counts 0 added.
    syncWith(*joiner.service, hub);
    EXPECT_TRUE(names(*store).contains(QStringLiteral("Bob")));
    // Alice's own report and Bob's, which was committed before his note was refused.
    EXPECT_EQ(store->reports().size(), 2);
    ASSERT_TRUE(service->statusMessage());
    EXPECT_TRUE(service->statusMessage()->contains(QStringLiteral("stopped part way")))
        << service->statusMessage()->toStdString();
}

// The clock line gives how far the other device's clock ran ahead when its
// vault arrived, to the nearest day, on both sides of an exchange; a merge
// that takes its time (here a minute) does not shorten it.
TEST_F(LanSyncLoopbackTest, TheClockLineGivesTheGapAtArrivalToTheNearestDay)
{
    constexpr qint64 kHour = 3600LL * 1000;
    constexpr qint64 kDay = 24 * kHour;
    // Worked through: 3 days less 2 hours is 70 hours or 2.9 days, shown as 3; 4 days and 13 hours
    // is 109 hours or 4.5 days, shown as 5; 26 hours is 1.1 days, shown as 1. Twenty hours would
    // round to 1 as well but gives no line, so small gaps are left out before rounding comes in.
    const struct
    {
        const char *name;
        qint64 aheadMs;
        const char *shown; // empty: no line
    } cases[] = {
        { "five days", 5 * kDay, "5 days" },
        { "three days less two hours", 3 * kDay - 2 * kHour, "3 days" },
        { "four days and thirteen hours", 4 * kDay + 13 * kHour, "5 days" },
        { "a day and two hours", kDay + 2 * kHour, "1 day" },
        { "twenty hours", 20 * kHour, "" },
    };
    // Builds the expected list. An empty text stands for no line at all, which is an empty list
    // and not a list with an empty entry.
    const auto notes = [](const QString &name, const char *shown) {
        if (!*shown)
            return QStringList {};
        return QStringList { name + QStringLiteral("\u2019s clock is ") + QString::fromUtf8(shown)
                             + QStringLiteral(" ahead of this device\u2019s") };
    };

    // The hub, merging a push from a device whose clock runs ahead.
    const QString token = pairDevice(QStringLiteral("dev-b"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("pushed to the hub: ") + c.name);
        // A vault with an export time and a format but no rows, so the gap can come only from
        // exported_at. That time is set ahead of the hub's clock as it stands at this moment.
        HubRequest push
            = post(QStringLiteral("/v1/vault"),
                   SealedEnvelope::sealCompact(
                       QStringLiteral("{\"exported_at\":\"%1\",\"format\":\"lumenary-export-v1\"}")
                           .arg(localIsoText(clock.now().addMSecs(c.aheadMs))),
                       service->vaultSecret()),
                   token);
        // Held before the request is handed over, so the merge cannot run before the clock has
        // been moved.
        HeldWorker held(*store);
        std::optional<int> status;
        service->respond(push, [&status](const HubResponse &answer) { status = answer.status; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.waiting() == 1; }, 10'000));
        // A minute of hub time passes between the arrival of the vault and its merge.
        clock.advanceMs(60'000);
        held.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return status.has_value(); }, 20'000));
        ASSERT_EQ(*status, 200);
        // Each exchange replaces the line before it: the twenty-hour row must end with none,
        // although the previous row left "1 day".
        EXPECT_EQ(service->clockNotes(), notes(QStringLiteral("Laptop"), c.shown));
    }

    // A joining device, merging what it pulled from a hub whose clock runs ahead.
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    // One gap that gives a line and one that gives none are enough for this direction.
    for (const auto &c : { cases[0], cases[4] }) {
        SCOPED_TRACE(std::string("pulled from the hub: ") + c.name);
        // Set from the joiner's clock rather than moved on from its own, since the rounds above
        // have already advanced the hub's clock by a minute each.
        clock.setNow(joiner.store.clock.now().addMSecs(c.aheadMs));
        HeldWorker held(*joiner.store);
        QObject receiver;
        std::optional<SyncOutcome<QString>> outcome;
        joiner.service->syncWithHub(hub, &receiver,
                                    [&](SyncOutcome<QString> got) { outcome = std::move(got); });
        // The pull has arrived and its merge now waits for the joiner's worker, so the minute
        // below falls between arrival and merge.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.waiting() == 1; }, 10'000));
        joiner.store.clock.advanceMs(60'000);
        clock.advanceMs(60'000);
        held.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000));
        ASSERT_TRUE(outcome->ok()) << outcome->failure.toStdString();
        EXPECT_EQ(joiner.service->clockNotes(), notes(hub.name, c.shown));
    }
}

// A record edited on one device is an update on both devices' lines,
// whichever of the two edited it; only new records count as pulled or added.
// A medicine saved by its editor (its schedule row retired and written anew)
// is one record.
TEST_F(LanSyncLoopbackTest, AnEditCountsAsOneUpdateOnBothLinesWhicheverDeviceMadeIt)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    const ProfileRecord ann
        = store->createProfile({ .name = QStringLiteral("Ann"), .relation = QStringLiteral("self") });
    const QString habit = store->addHabit(ann.id,
                                          { .title = QStringLiteral("Walk"),
                                            .kind = QStringLiteral("yes_no"),
                                            .daysMask = QStringLiteral("1111111") });
    const QString report = store
                               ->addManualPanel(clock.now(), ann.id, QStringLiteral("Blood"),
                                                { line(QStringLiteral("HGB"), QStringLiteral("14")) })
                               ->id;
    // The medicine and its schedule are written in one transaction, so neither is stored without
    // the other.
    const QString medicine = inStoreTransaction(*store, [&] {
        const QString id = store->addMedication(
            ann.id, { .name = QStringLiteral("Metformin"), .kind = QStringLiteral("allopathic") });
        store->addMedicationSchedule(id, { QStringLiteral("08:00") });
        return id;
    });
    const QString synced = QStringLiteral("Synced with ") + thisDeviceDefaultName() + QStringLiteral(": ");
    // The 3 are the habit, the report and the medicine. The profile and the medicine's schedule
    // row are not counted by themselves.
    EXPECT_EQ(syncWith(*joiner.service, hub).value.value_or(QString()),
              synced + QStringLiteral("pulled 3, they added 0 from us (reports + care)"));

    // The full set of fields is passed again, with kind and days as they were, so that the title
    // is the one thing that changes.
    const auto renameHabit = [&habit](LocalStore &on, const QString &title) {
        on.updateHabit(
            habit,
            { .title = title, .kind = QStringLiteral("yes_no"), .daysMask = QStringLiteral("1111111") });
    };
    const auto editReport = [&report](LocalStore &on, const QString &value) {
        on.updateManualPanel(on.reports().first().collectedAt, report,
                             { line(QStringLiteral("HGB"), value) });
    };
    // As the medicine editor saves: the medicine, then its schedule anew.
    const auto editStrength = [&medicine](LocalStore &on, const QString &strength) {
        // Three rows are touched here: the medicine, the retired schedule and the new one. The
        // expected lines still speak of one update.
        inStoreTransaction(on, [&] {
            on.updateMedication(medicine,
                                { .name = QStringLiteral("Metformin"),
                                  .kind = QStringLiteral("allopathic"),
                                  .strength = strength },
                                std::nullopt);
            on.softDeleteMedicationSchedules(medicine);
            on.addMedicationSchedule(medicine, { QStringLiteral("08:00") });
        });
    };
    // "Here" is the device whose line it is, so the two lines of one exchange mirror each other:
    // an edit by the joiner reads "updated 0 here, 1 there" on its own line and "updated 1 here, 0
    // there" on the hub's.
    const QString editedHere
        = QStringLiteral("pulled 0, they added 0 from us (reports + care); updated 0 here, 1 there");
    const QString editedOnHub
        = QStringLiteral("pulled 0, they added 0 from us (reports + care); updated 1 here, 0 there");
    const QString mergedEdit = QStringLiteral("0 reports, 0 care rows; updated 1 here, 0 there");
    const QString pulledEdit = QStringLiteral("0 reports, 0 care rows; updated 0 here, 1 there");
    // The rows build on one another, since they run in order on the same two stores. The last row
    // shows that the "updated" part disappears when nothing changed.
    const struct
    {
        const char *name;
        std::function<void()> edit;
        QString joinerLine;
        QString hubLine; // after the exchange
    } cases[] = {
        { "a habit edited on the joining device",
          [&] { renameHabit(*joiner.store, QStringLiteral("Walk far")); }, editedHere, mergedEdit },
        { "a habit edited on the hub", [&] { renameHabit(*store, QStringLiteral("Walk near")); }, editedOnHub,
          pulledEdit },
        { "a report edited on the joining device", [&] { editReport(*joiner.store, QStringLiteral("15")); },
          editedHere, mergedEdit },
        { "a report edited on the hub", [&] { editReport(*store, QStringLiteral("16")); }, editedOnHub,
          pulledEdit },
        { "a medicine's strength edited on the joining device",
          [&] { editStrength(*joiner.store, QStringLiteral("500 mg")); }, editedHere, mergedEdit },
        { "a medicine's strength edited on the hub", [&] { editStrength(*store, QStringLiteral("850 mg")); },
          editedOnHub, pulledEdit },
        { "nothing edited", [] {}, QStringLiteral("pulled 0, they added 0 from us (reports + care)"),
          QStringLiteral("0 reports, 0 care rows") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A minute passes on both devices, so that each edit is later than the one from the row
        // before.
        clock.advanceMs(60'000);
        joiner.store.clock.advanceMs(60'000);
        c.edit();
        EXPECT_EQ(syncWith(*joiner.service, hub).value.value_or(QString()), synced + c.joinerLine);
        EXPECT_EQ(service->statusMessage().value_or(QString()),
                  QStringLiteral("Merged from ") + joiner.service->deviceName() + QStringLiteral(": ")
                      + c.hubLine);
    }
    // In each pair of rows the hub edited last, so its values are the ones that have to stand at
    // the end.
    EXPECT_EQ(joiner.store->listHabits(ann.id).first().value(QStringLiteral("title")),
              QStringLiteral("Walk near"));
    EXPECT_EQ(store->observations().first().valueReported, QStringLiteral("16"));
    EXPECT_EQ(joiner.store->listAllMedications(ann.id).first().strength, QStringLiteral("850 mg"));
}

// A device that sums the hub's "reportsAdded" and "careRowsAdded" as what it
// pushed still counts an edit: the rows the hub wrote, updates among them,
// and beside them how many of those were updates.
TEST_F(LanSyncLoopbackTest, TheHubsAnswerToAPushedEditCountsItAmongTheRowsItWrote)
{
    JoiningDevice joiner;
    approveWhenAsked();
    const PairedHub hub = *pair(*joiner.service, hubAddress(), service->pairingPin()).value;
    const ProfileRecord ann
        = store->createProfile({ .name = QStringLiteral("Ann"), .relation = QStringLiteral("self") });
    const QString note = store->addNote(ann.id,
                                        { .title = QStringLiteral("Flu"),
                                          .body = QStringLiteral("Fever"),
                                          .whenKind = QStringLiteral("none") });
    ASSERT_TRUE(syncWith(*joiner.service, hub).ok());

    // The push is posted by hand because syncWith() returns a finished sentence, while this test
    // needs the hub's raw answer.
    LanHttpClient client;
    // Sends the joiner's vault as it stands, sealed with the shared secret and with the pairing
    // token in a header. No pull goes before it, unlike in a full sync.
    const auto push = [&] {
        std::optional<LanReply> reply;
        QObject receiver;
        client.post(QStringLiteral("127.0.0.1"), service->hubPort(), QStringLiteral("/v1/vault"),
                    { { QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json") },
                      { QByteArrayLiteral("x-corvane-token"), hub.token.toUtf8() } },
                    VaultPayload(*joiner.store).exportSealed(hub.pin), 60'000, &receiver,
                    [&reply](LanReply got) { reply = std::move(got); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 60'000));
        return reply.value_or(LanReply {});
    };
    // Only the joiner's clock moves, which makes its edit later than the note it pulled.
    joiner.store.clock.advanceMs(60'000);
    joiner.store->updateNote(note,
                             { .title = QStringLiteral("Flu"),
                               .body = QStringLiteral("Fever, then a cough"),
                               .whenKind = QStringLiteral("none") });
    // The one edited note counts in careRowsAdded and again in rowsUpdated, while the hub's own
    // line takes it out of the care rows: 1 - 1 = 0, updated 1. As the same vault is sent twice,
    // the second answer has zeros throughout.
    const struct
    {
        const char *name;
        QByteArray answer;
        QString hubLine;
    } cases[] = {
        { "an edited note",
          "{\"ok\":true,\"profilesAdded\":0,\"reportsAdded\":0,\"careRowsAdded\":1,\"rowsUpdated\":1}",
          QStringLiteral("0 reports, 0 care rows; updated 1 here") },
        { "the same again",
          "{\"ok\":true,\"profilesAdded\":0,\"reportsAdded\":0,\"careRowsAdded\":0,\"rowsUpdated\":0}",
          QStringLiteral("0 reports, 0 care rows") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LanReply answer = push();
        EXPECT_EQ(answer.status, 200);
        // Compared byte for byte, so the order of the keys and the lack of spaces are part of what
        // is checked.
        EXPECT_EQ(answer.body, c.answer);
        EXPECT_EQ(service->statusMessage().value_or(QString()),
                  QStringLiteral("Merged from ") + joiner.service->deviceName() + QStringLiteral(": ")
                      + c.hubLine);
    }
    // The counts alone would not show that the new text reached the hub's note.
    EXPECT_EQ(store->listNotes(ann.id).first().value(QStringLiteral("body")),
              QStringLiteral("Fever, then a cough"));
}

} // namespace corvane
