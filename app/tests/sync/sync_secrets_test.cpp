#include "platform/preferences.h"
#include "support/store_fixture.h"
#include "sync/lan_sync_service.h"
#include "sync/sync_values.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QString kHubs = QStringLiteral("lan_paired_hubs");
const QString kPin = QStringLiteral("lan_pairing_pin");
const QString kVault = QStringLiteral("lan_vault_secret");

// The sync service's secrets in a keyring that reads as empty while locked.
class SyncSecretsTest : public StoreFixture
{
protected:
    void storeHub()
    {
        // Nothing listens on port 1: a background exchange fails at once.
        PairedHub hub;
        hub.deviceId = QStringLiteral("hub-1");
        hub.name = QStringLiteral("Desk");
        hub.host = QStringLiteral("127.0.0.1");
        hub.port = 1;
        hub.token = QStringLiteral("token");
        hub.pin = QStringLiteral("0123456789abcdef0123");
        secureStorage.write(kHubs, pairedHubsToJson({ hub }));
    }

    std::unique_ptr<LanSyncService> makeService()
    {
        auto service = std::make_unique<LanSyncService>(*store, secureStorage, preferences);
        service->setListenAddress(QHostAddress::LocalHost, 0);
        return service;
    }

    Preferences preferences { root.filePath(QStringLiteral("preferences.ini")) };
};

TEST_F(SyncSecretsTest, ALockedKeyringAtStartIsNotTakenForAnEmptyOne)
{
    storeHub();
    secureStorage.write(kPin, QStringLiteral("123456"));
    secureStorage.write(kVault, QStringLiteral("fedcba9876543210fedcba9876543210"));
    const QHash<QString, QString> before = secureStorage.entries();
    secureStorage.setLockedSilently(true);
    auto service = makeService();

    EXPECT_THROW(service->init(), SecureStorageError);

    secureStorage.setLockedSilently(false);
    EXPECT_EQ(secureStorage.entries(), before) << "nothing new written over what paired devices use";
}

// With a paired hub stored, a vault secret and PIN that read as absent are
// not made anew in the keyring: hosting says why instead.
TEST_F(SyncSecretsTest, NoNewVaultSecretWhileADeviceIsPaired)
{
    storeHub();
    auto service = makeService();

    service->init();

    EXPECT_FALSE(secureStorage.entries().contains(kVault));
    EXPECT_FALSE(secureStorage.entries().contains(kPin));
    EXPECT_EQ(service->pairingPin().size(), 6);
    service->startHub();
    EXPECT_FALSE(service->isHosting());
    ASSERT_TRUE(service->lastError());
    EXPECT_TRUE(service->lastError()->contains(QStringLiteral("sync key is missing")));
    service->stopAutoSync();
}

// Background work (the PIN's rotation, a hub's answers, the quiet sync) never
// writes to a keyring that locked mid-run, so no prompt shows that nobody
// asked for; sync waits and says so until the user acts.
TEST_F(SyncSecretsTest, AKeyringThatLocksMidRunMakesBackgroundSyncWaitForTheUser)
{
    storeHub();
    secureStorage.write(kPin, QStringLiteral("123456"));
    secureStorage.write(kVault, QStringLiteral("fedcba9876543210fedcba9876543210"));
    auto service = makeService();
    service->init();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->quietSyncRunning(); }, 10000));
    service->stopAutoSync();
    const QHash<QString, QString> before = secureStorage.entries();
    secureStorage.setLockedSilently(true);
    QSignalSpy changed(service.get(), &LanSyncService::changed);

    service->refreshPairingPin(true);

    EXPECT_EQ(service->pairingPin(), QStringLiteral("123456")) << "a PIN that cannot be stored is not used";
    EXPECT_TRUE(service->keyringWaiting());
    EXPECT_GE(changed.count(), 1);
    clock.advanceMs(LanSyncService::kQuietSyncGapMs + 1000);
    service->syncQuietly();
    EXPECT_FALSE(service->quietSyncRunning());
    secureStorage.setLockedSilently(false);
    EXPECT_EQ(secureStorage.entries(), before);

    service->resumeAfterKeyring();

    EXPECT_FALSE(service->keyringWaiting());
    EXPECT_EQ(secureStorage.entries(), before);
    service->refreshPairingPin(true);
    EXPECT_NE(service->pairingPin(), QStringLiteral("123456")) << "rotation goes on once the keyring is open";
    EXPECT_EQ(secureStorage.read(kPin), service->pairingPin());
}

} // namespace
