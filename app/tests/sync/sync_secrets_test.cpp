#include "platform/preferences.h"
#include "support/store_fixture.h"
#include "sync_fixture.h"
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

// A token is in use only once the storage holds it, and a device stays out
// only once the storage has forgotten it: whatever the keyring does meanwhile
// (locked, or refusing a write), the hub admits after a restart exactly what
// it admitted before.
class SyncTokensTest : public SyncFixture
{
protected:
    bool admits(const QString &token)
    {
        return service->handle(get(QStringLiteral("/v1/peers"), token)).status == 200;
    }

    // The tokens the hub gives for its answer to a join request, once its
    // user approves what waits (the approval's own failure left as it is).
    QStringList tokensFor(const HubResponse &answer)
    {
        if (answer.status == 200)
            return { json(answer).value(QStringLiteral("token")).toString() };
        const QString requestId = json(answer).value(QStringLiteral("requestId")).toString();
        try {
            service->approvePending(requestId);
        } catch (const std::exception &) {
        }
        const QString token = json(service->handle(statusRequest(requestId))).value(QStringLiteral("token")).toString();
        return token.isEmpty() ? QStringList() : QStringList { token };
    }
};

TEST_F(SyncTokensTest, WhatTheHubAdmitsIsWhatItAdmitsAfterARestart)
{
    struct Case
    {
        const char *name;
        // The tokens it hands out, given the token of the device paired first.
        std::function<QStringList(const QString &token)> act;
    };
    const QList<Case> cases = {
        { "pairing again with its token while the keyring is locked",
          [this](const QString &token) {
              secureStorage.setLockedSilently(true);
              HubRequest again = pairRequest(service->pairingPin());
              again.token = token;
              const QHash<QString, QString> stored = secureStorage.entries();
              const HubResponse answer = service->handle(again);
              // A write now would show the keyring's prompt to nobody in particular.
              EXPECT_EQ(secureStorage.entries(), stored) << "the hub wrote to the locked keyring unasked";
              return tokensFor(answer);
          } },
        { "an approval whose keyring write fails",
          [this](const QString &) {
              secureStorage.setFailure(SecureStorageFailure::dismissed);
              return tokensFor(service->handle(pairRequest(service->pairingPin(), QStringLiteral("dev-c"))));
          } },
        { "a removal whose keyring write fails",
          [this](const QString &) {
              secureStorage.setFailure(SecureStorageFailure::dismissed);
              try {
                  service->revokePeer(QStringLiteral("dev-b"));
              } catch (const std::exception &) {
              }
              return QStringList();
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : secureStorage.entries().keys()) {
            if (key.startsWith(QStringLiteral("lan_")))
                secureStorage.remove(key);
        }
        service = makeService();
        const QString first = pairDevice();
        ASSERT_FALSE(first.isEmpty());
        const QStringList tokens = QStringList { first } + c.act(first);
        QList<bool> before;
        for (const QString &token : tokens)
            before.append(admits(token));
        secureStorage.setLockedSilently(false);
        secureStorage.setFailure(std::nullopt);

        service.reset();
        service = makeService();

        for (qsizetype i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(admits(tokens.at(i)), before.at(i)) << "token " << i;
        service.reset();
    }
}

} // namespace
