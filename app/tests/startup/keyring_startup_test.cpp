#include "boot_error_app.h"
#include "data/local_store.h"
#include "data/recovery_backup.h"
#include "features/lock/lock_screen.h"
#include "lumenary_app.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/keychain_secure_storage.h"
#include "platform/preferences.h"
#include "startup.h"
#include "startup_fakes.h"
#include "support/catalog_file.h"
#include "support/fake_secret_service.h"
#include "sync/hub_exchange.h"
#include "sync/sync_values.h"
#include "theme/system_brightness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kService = QStringLiteral("CorvaneStartTest");

// The whole start against a Secret Service on the test's own bus that answers
// as the desktop's gnome-keyring does, through QtKeychain and libsecret.
class KeyringStartupTest : public KeyringBusTest
{
protected:
    void SetUp() override
    {
        KeyringBusTest::SetUp();
        writeCatalogFile(root.filePath(QStringLiteral("catalog.db")), QStringLiteral("1"));
    }

    void TearDown() override { stop(); }

    QString documentsDir() const { return root.filePath(QStringLiteral("documents")); }
    QString vaultPath() const { return QDir(documentsDir()).filePath(QStringLiteral("user.db")); }

    // One start of the app, as main() runs it, on a keychain storage of its own.
    void start(QDeadlineTimer deadline = QDeadlineTimer(30'000))
    {
        stop();
        storage = std::make_unique<KeychainSecureStorage>(kService);
        storage->setDeadline(deadline);
        storage->readAhead(startupSecretKeys());
        window = std::make_unique<QMainWindow>();
        startup = std::make_unique<Startup>(StartupEnvironment {
            .secureStorage = *storage,
            .biometrics = biometrics,
            .notifications = notifications,
            .doseWait = doseWait,
            .platform = { .preferences = preferences,
                          .clock = clock,
                          .deepLinks = links,
                          .systemBrightness = systemBrightness },
            .documentsDir = documentsDir(),
            .appSupportDir = root.filePath(QStringLiteral("support")),
            .attachmentTempDir = root.filePath(QStringLiteral("opened")),
            .catalogAssets
            = { root.filePath(QStringLiteral("catalog.db")), root.filePath(QStringLiteral("drugs.json")) },
        });
        startup->run(*window);
        storage->setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        storage->settleReadAhead();
    }

    void stop()
    {
        window.reset();
        startup.reset();
        storage.reset();
    }

    // Every text the screen shows, labels and text views alike.
    static QString screenText(QWidget *screen)
    {
        QStringList texts;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            texts.append(label->text());
        for (const QTextEdit *view : screen->findChildren<QTextEdit *>())
            texts.append(view->toPlainText());
        return texts.join(QLatin1Char('\n'));
    }

    // Presses the button and waits for the window to show what follows.
    void pressButton(const QString &text)
    {
        const QPointer<QWidget> before = window->centralWidget();
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->text() == text) {
                button->click();
                EXPECT_TRUE(QTest::qWaitFor([&] { return window->centralWidget() != before; }, 10'000));
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    QString bootScreenText() const
    {
        auto *screen = qobject_cast<CorvaneBootErrorApp *>(window->centralWidget());
        return screen ? screen->textView()->toPlainText() : QString();
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A hub this device joined, and the secrets a hub of its own keeps.
    void storePairedDevices()
    {
        PairedHub hub;
        hub.deviceId = QStringLiteral("hub-1");
        hub.name = QStringLiteral("Desk");
        hub.host = QStringLiteral("127.0.0.1");
        hub.port = 1; // nothing listens: an exchange fails at once
        hub.token = QStringLiteral("token");
        hub.pin = QStringLiteral("0123456789abcdef0123");
        service().putEntry(kService, QStringLiteral("lan_paired_hubs"), pairedHubsToJson({ hub }).toUtf8());
        service().putEntry(kService, QStringLiteral("lan_vault_secret"), "fedcba9876543210fedcba9876543210");
        service().putEntry(kService, QStringLiteral("lan_pairing_pin"), "123456");
    }

    QTemporaryDir root;
    StepLog log;
    UnsupportedBiometrics biometrics;
    StepNotifications notifications { log };
    StepDoseWait doseWait { log };
    FakeClock clock;
    Preferences preferences { root.filePath(QStringLiteral("preferences.ini")) };
    ScriptedLinks links;
    SystemBrightness systemBrightness { false };
    std::unique_ptr<KeychainSecureStorage> storage;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<QMainWindow> window;
};

// A closed prompt ends the start with the boot error that says to unlock the
// keyring, after one prompt, and every stored item is as it was, byte for byte.
TEST_F(KeyringStartupTest, AClosedPromptChangesNothingAndShowsOnePrompt)
{
    struct Case
    {
        const char *name;
        bool vaultThere;
        bool pairedDevices;
    };
    const QList<Case> cases = {
        { "vault present", true, false },
        { "vault not at its path (a drive not mounted)", false, false },
        { "paired devices", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QDir(documentsDir()).removeRecursively();
        if (c.pairedDevices)
            storePairedDevices();
        start();
        ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
        stop();
        if (!c.vaultThere)
            ASSERT_TRUE(QFile::rename(vaultPath(), vaultPath() + QStringLiteral(".away")));
        const QMap<QString, QByteArray> before = service().entries(kService);
        const QByteArray vaultBefore = fileBytes(vaultPath());
        service().setLocked(true);
        service().setPromptAnswer(FakeSecretService::PromptAnswer::dismiss);

        start();

        EXPECT_FALSE(startup->succeeded());
        EXPECT_EQ(qobject_cast<LumenaryApp *>(window->centralWidget()), nullptr);
        EXPECT_TRUE(bootScreenText().contains(QStringLiteral("unlock the keyring when it asks")))
            << bootScreenText().toStdString();
        EXPECT_FALSE(bootScreenText().contains(QStringLiteral("another keyring")));
        EXPECT_EQ(service().promptsShown(), 1);
        stop();
        service().setLocked(false);
        EXPECT_EQ(service().entries(kService), before);
        EXPECT_EQ(fileBytes(vaultPath()), vaultBefore);
        EXPECT_EQ(QFile::exists(vaultPath()), c.vaultThere);
    }
}

// With the app lock on, a closed prompt never opens the records, and an
// unlocked keyring opens them behind the lock screen.
TEST_F(KeyringStartupTest, WithTheAppLockOnTheRecordsNeverShowWithoutThePin)
{
    start();
    ASSERT_TRUE(startup->succeeded());
    startup->lock()->setPin(QStringLiteral("2468"));
    stop();
    service().setLocked(true);

    service().setPromptAnswer(FakeSecretService::PromptAnswer::dismiss);
    start();
    EXPECT_FALSE(startup->succeeded());
    EXPECT_EQ(qobject_cast<LumenaryApp *>(window->centralWidget()), nullptr);
    EXPECT_EQ(service().promptsShown(), 1);

    service().setPromptAnswer(FakeSecretService::PromptAnswer::complete);
    start();
    ASSERT_TRUE(startup->succeeded());
    EXPECT_TRUE(startup->lock()->enabled());
    EXPECT_FALSE(startup->lock()->unlocked());
    auto *lockScreen = window->findChild<LockScreen *>();
    ASSERT_NE(lockScreen, nullptr);
    EXPECT_TRUE(lockScreen->isVisible());
    EXPECT_EQ(service().promptsShown(), 2) << "one per start";
}

TEST_F(KeyringStartupTest, AKeyringThatNeverAnswersEndsTheStartAtItsDeadline)
{
    service().setMode(FakeSecretService::Mode::silent);
    QElapsedTimer took;
    took.start();

    start(QDeadlineTimer(2000));

    EXPECT_FALSE(startup->succeeded());
    EXPECT_TRUE(bootScreenText().contains(QStringLiteral("did not answer"))) << bootScreenText().toStdString();
    EXPECT_LT(took.elapsed(), 10'000);
    service().setMode(FakeSecretService::Mode::normal);
}

// A keyring that locks while the app runs: the next sync asks nothing of it
// (no prompt, no read) and writes nothing; sync waits and says so.
TEST_F(KeyringStartupTest, AKeyringThatLocksMidRunIsNotAskedByTheNextSync)
{
    storePairedDevices();
    start();
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    LanSyncService &sync = *startup->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.quietSyncRunning(); }, 10'000));
    service().setLocked(true);
    // The app hears of it as the desktop says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage->knownOpen(); }, 5000));
    const QMap<QString, QByteArray> before = service().entries(kService);
    const int reads = service().callsOf(QStringLiteral("GetSecrets"));
    const int writes = service().callsOf(QStringLiteral("CreateItem"));

    bool done = false;
    sync.syncAllHubs(window.get(), [&done](const QString &) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10'000));
    sync.refreshPairingPin(true);

    EXPECT_EQ(service().promptsShown(), 0);
    EXPECT_EQ(service().callsOf(QStringLiteral("GetSecrets")), reads);
    EXPECT_EQ(service().callsOf(QStringLiteral("CreateItem")), writes);
    EXPECT_EQ(service().entries(kService), before);
    EXPECT_TRUE(sync.keyringWaiting());
}

// The recovery key's state is read with the start's other secrets: a keyring
// that locks later still answers it from what was read, never with "none".
TEST_F(KeyringStartupTest, TheRecoveryKeyStateIsReadAtStartAndKnownOnceTheKeyringLocks)
{
    start();
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    const QString key = RecoveryBackup(*storage, clock, documentsDir()).createRecoveryKey();
    start();
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();

    service().setLocked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage->knownOpen(); }, 5000));
    RecoveryBackup recovery(*storage, clock, documentsDir());

    EXPECT_TRUE(recovery.hasRecoveryKey());
    EXPECT_EQ(recovery.storedRecoveryKey(), key);
    EXPECT_EQ(service().promptsShown(), 0);
}

// A vault that is away (its drive not mounted) while the keyring holds its
// keys is said, with its folder; a new vault is made only when the user
// chooses it, and "Try again" opens the vault once it is back.
TEST_F(KeyringStartupTest, AVaultThatIsAwayIsSaidAndNeverMadeAnewSilently)
{
    start();
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    startup->store()->createProfile({ .name = QStringLiteral("Ada"), .relation = QStringLiteral("self") });
    stop();
    const QString away = documentsDir() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(documentsDir(), away));

    start();

    EXPECT_FALSE(startup->succeeded());
    EXPECT_EQ(qobject_cast<LumenaryApp *>(window->centralWidget()), nullptr);
    const QString said = window->centralWidget() ? screenText(window->centralWidget()) : QString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(documentsDir()))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("not mounted"))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(vaultPath()));

    // The drive is back.
    QDir(documentsDir()).removeRecursively();
    ASSERT_TRUE(QDir().rename(away, documentsDir()));
    pressButton(QStringLiteral("Try again"));
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    ASSERT_NE(qobject_cast<LumenaryApp *>(window->centralWidget()), nullptr);
    ASSERT_EQ(startup->store()->profiles().size(), 1);
    stop();

    // Away again, and the user starts over on purpose.
    ASSERT_TRUE(QDir().rename(documentsDir(), away));
    start();
    ASSERT_FALSE(startup->succeeded());
    pressButton(QStringLiteral("Start a new vault"));
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    EXPECT_TRUE(startup->store()->profiles().isEmpty());
    EXPECT_TRUE(QFile::exists(vaultPath()));
    EXPECT_EQ(service().promptsShown(), 0);
}

// A hub request notes when its device was last seen, and background writes
// check that the keyring is open: neither asks the keyring anything on the
// UI thread (the open state follows the keyring's own signals, and the
// write does not wait), and the write still lands.
TEST_F(KeyringStartupTest, HubRequestsAskTheKeyringNothingOnTheUiThread)
{
    start();
    ASSERT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    LanSyncService &sync = *startup->sync();
    HubRequest pair;
    pair.method = QStringLiteral("POST");
    pair.path = QStringLiteral("/v1/pair");
    pair.contentType = QStringLiteral("application/json");
    pair.remoteAddress = QStringLiteral("192.168.1.20");
    pair.body = QStringLiteral("{\"pin\":\"%1\",\"deviceId\":\"dev-b\"}").arg(sync.pairingPin()).toUtf8();
    const QString requestId
        = QJsonDocument::fromJson(sync.handle(pair).body).object().value(QStringLiteral("requestId")).toString();
    sync.approvePending(requestId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.waitsForKeyring(); }, 5000));
    HubRequest status;
    status.method = QStringLiteral("GET");
    status.path = QStringLiteral("/v1/pair/status");
    status.requestId = requestId;
    status.remoteAddress = pair.remoteAddress;
    const QString token
        = QJsonDocument::fromJson(sync.handle(status).body).object().value(QStringLiteral("token")).toString();
    ASSERT_FALSE(token.isEmpty());
    const QByteArray stored = service().entries(kService).value(QStringLiteral("lan_hub_sessions"));
    const int asked = service().callsOf(QStringLiteral("Get"));

    HubRequest peers;
    peers.method = QStringLiteral("GET");
    peers.path = QStringLiteral("/v1/peers");
    peers.token = token;
    peers.remoteAddress = pair.remoteAddress;
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);
        EXPECT_EQ(sync.handle(peers).status, 200);
    }

    EXPECT_EQ(service().callsOf(QStringLiteral("Get")), asked) << "whether the keyring is open was asked";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return service().entries(kService).value(QStringLiteral("lan_hub_sessions")) != stored; }, 5000))
        << "the last sight is stored";
    EXPECT_EQ(service().promptsShown(), 0);
}

} // namespace
