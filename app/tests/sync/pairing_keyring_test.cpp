#include "platform/keychain_secure_storage.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "support/fake_secret_service.h"
#include "support/loop_gap_watch.h"
#include "support/peer_store.h"
#include "sync/sync_await.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {

using namespace sync_await;

namespace {

const QString kService = QStringLiteral("CorvanePairingTest");

// A hub whose keyring answers at once, and a device whose keyring is the
// desktop's (QtKeychain over the test Secret Service).
class PairingKeyringTest : public KeyringBusTest
{
protected:
    void SetUp() override
    {
        KeyringBusTest::SetUp();
        hub = std::make_unique<LanSyncService>(*hubStore, hubSecrets, hubPreferences);
        hub->init();
        hub->stopAutoSync();
        hub->setListenAddress(QHostAddress::LocalHost, 0);
        hub->startHub();
        ASSERT_TRUE(hub->isHosting());
        // The hub's user approves what asks, as soon as it shows.
        QObject::connect(hub.get(), &LanSyncService::changed, hub.get(), [this] {
            for (const PendingPairRequest &request : hub->pendingRequests()) {
                if (!approved.contains(request.requestId)) {
                    approved.insert(request.requestId);
                    QTimer::singleShot(0, hub.get(), [this, id = request.requestId] { hub->approvePending(id); });
                }
            }
        });
        startDevice();
    }

    void TearDown() override
    {
        device.reset();
        deviceSecrets.reset();
        hub.reset();
    }

    // The device's app starts (again): its keyring is open at the start.
    void startDevice()
    {
        deviceSecrets = std::make_unique<KeychainSecureStorage>(kService);
        deviceSecrets->prepare();
        device = std::make_unique<LanSyncService>(*deviceStore, *deviceSecrets, devicePreferences);
        device->init();
        device->stopAutoSync();
    }

    // The device's app quits.
    void quitDevice()
    {
        device.reset();
        deviceSecrets.reset();
    }

    QString hubAddress() const { return QStringLiteral("127.0.0.1:%1").arg(hub->hubPort()); }

    PeerStore hubStore;
    MemorySecureStorage hubSecrets;
    QTemporaryDir hubDir;
    Preferences hubPreferences { hubDir.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<LanSyncService> hub;
    QSet<QString> approved;

    PeerStore deviceStore;
    QTemporaryDir deviceDir;
    Preferences devicePreferences { deviceDir.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<KeychainSecureStorage> deviceSecrets;
    std::unique_ptr<LanSyncService> device;
};

} // namespace

// Pairing again while the device's keyring is locked: whatever happens to
// the keyring's prompt, the device goes on syncing with the pairing it has,
// and the hub lists it once; the page's line says what happened.
TEST_F(PairingKeyringTest, PairingAgainWithALockedKeyringLeavesTheDeviceSyncingWithItsOldToken)
{
    using Answer = FakeSecretService::PromptAnswer;
    struct Case
    {
        const char *name;
        Answer answer; // at the prompt, when one shows
        bool refused; // the keyring refuses the step outright
        bool quits; // the app quits while the prompt is up; then the user unlocks
    };
    const QList<Case> cases = {
        { "prompt closed", Answer::dismiss, false, false },
        { "keyring refuses", Answer::complete, true, false },
        { "app quits before the answer", Answer::never, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        quitDevice();
        hubSecrets.remove(QStringLiteral("lan_hub_sessions"));
        hub.reset();
        SetUp();
        const SyncOutcome<PairedHub> first = pair(*device, hubAddress(), hub->pairingPin());
        ASSERT_TRUE(first.ok()) << first.failure.toStdString();
        ASSERT_TRUE(syncWith(*device, *first.value).ok());
        const QString firstToken = first.value->token;

        service().setPromptAnswer(c.answer);
        service().setLocked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !deviceSecrets->knownOpen(); }, 5000));
        if (c.refused)
            service().setMode(FakeSecretService::Mode::refuse);
        const PromptDeadline deadline(service(), 4000);
        const LoopGapWatch gaps;
        QObject receiver;
        std::optional<SyncOutcome<PairedHub>> again;
        device->pairWithHub(hubAddress(), hub->pairingPin(), &receiver,
                            [&again](SyncOutcome<PairedHub> outcome) { again = std::move(outcome); });
        if (c.quits) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return service().promptsWaiting() == 1; }, 10'000));
            quitDevice();
            service().answerWaitingPrompts(Answer::complete);
            QTest::qWait(300);
            EXPECT_EQ(service().entries(kService).value(QStringLiteral("lan_paired_hubs")),
                      pairedHubsToJson({ *first.value }).toUtf8())
                << "the answer after the app quit wrote the new pairing";
            startDevice();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }, 20'000));
            ASSERT_FALSE(again->ok());
            EXPECT_TRUE(again->failure.contains(QStringLiteral("goes on syncing with its earlier pairing")))
                << again->failure.toStdString();
            EXPECT_EQ(device->statusMessage(), again->failure);
        }
        EXPECT_LT(gaps.longestMs(), 2000) << "the window stopped answering while the keyring was asked";
        service().setMode(FakeSecretService::Mode::normal);
        service().setLocked(false);

        ASSERT_EQ(device->pairedHubs().size(), 1);
        EXPECT_EQ(device->pairedHubs().first().token, firstToken);
        for (int sync = 0; sync < 2; ++sync) {
            const SyncOutcome<QString> line = syncWith(*device, device->pairedHubs().first());
            EXPECT_TRUE(line.ok()) << line.failure.toStdString();
        }
        ASSERT_EQ(hub->peers().size(), 1);
        EXPECT_EQ(hub->peers().first().deviceId, device->deviceId());
    }
}

// Pairing again with the keyring open: the device takes its new token, and
// the hub ends the old one once the new one has been used.
TEST_F(PairingKeyringTest, TheHubEndsTheOldTokenOnceTheNewOneIsUsed)
{
    const SyncOutcome<PairedHub> first = pair(*device, hubAddress(), hub->pairingPin());
    ASSERT_TRUE(first.ok()) << first.failure.toStdString();
    const SyncOutcome<PairedHub> again = pair(*device, hubAddress(), hub->pairingPin());
    ASSERT_TRUE(again.ok()) << again.failure.toStdString();
    ASSERT_NE(again.value->token, first.value->token);
    EXPECT_EQ(device->pairedHubs(), QList<PairedHub> { *again.value });
    ASSERT_EQ(hub->peers().size(), 1);

    // Not used yet: the old token still syncs (a device that could not
    // store the new one would go on with it).
    EXPECT_TRUE(syncWith(*device, *first.value).ok());
    EXPECT_TRUE(syncWith(*device, *again.value).ok());
    EXPECT_EQ(syncWith(*device, *first.value).failure,
              QStringLiteral("Session expired — pair again with ") + hub->deviceName());
    EXPECT_TRUE(syncWith(*device, *again.value).ok());

    // And so after a restart of the hub.
    hub.reset();
    hub = std::make_unique<LanSyncService>(*hubStore, hubSecrets, hubPreferences);
    hub->init();
    hub->stopAutoSync();
    hub->setListenAddress(QHostAddress::LocalHost, 0);
    hub->startHub();
    PairedHub moved = *again.value;
    moved.port = hub->hubPort();
    PairedHub old = *first.value;
    old.port = hub->hubPort();
    EXPECT_TRUE(syncWith(*device, moved).ok());
    EXPECT_FALSE(syncWith(*device, old).ok());
}

} // namespace corvane
