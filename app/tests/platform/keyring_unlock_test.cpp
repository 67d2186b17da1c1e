#include "platform/keychain_secure_storage.h"
#include "support/debug_capture.h"
#include "support/fake_secret_service.h"
#include "support/loop_gap_watch.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QString kService = QStringLiteral("CorvaneTest");

// QtKeychain (libsecret) against a Secret Service on the test's own bus that
// answers as the desktop's gnome-keyring does.
class KeyringUnlockTest : public KeyringBusTest
{
protected:
    void SetUp() override
    {
        KeyringBusTest::SetUp();
        service().putEntry(kService, QStringLiteral("stored"), "the stored value");
    }

    static std::optional<SecureStorageFailure> failureOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const SecureStorageError &error) {
            return error.failure();
        }
        return std::nullopt;
    }
};

// What libsecret (QtKeychain's backend) does on its own, and why the unlock
// step exists: a lookup in a locked collection whose prompt is closed gives
// no secret and no error, as gnome-keyring 42 with libsecret 0.20 did when
// checked by hand. secret-tool is libsecret's own command.
TEST_F(KeyringUnlockTest, AClosedPromptReadsAsNoSuchItemToTheLibraryItself)
{
    service().setLocked(true);
    service().setPromptAnswer(FakeSecretService::PromptAnswer::dismiss);
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), { QStringLiteral("lookup"), QStringLiteral("server"), kService,
                                                  QStringLiteral("user"), QStringLiteral("stored") });
    ASSERT_TRUE(lookup.waitForFinished(20000)) << "secret-tool (libsecret-tools) is needed";

    EXPECT_EQ(lookup.exitCode(), 1);
    EXPECT_EQ(lookup.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(lookup.readAllStandardError(), QByteArray()) << "no error, only no secret";
    EXPECT_EQ(service().promptsShown(), 1);
    EXPECT_TRUE(service().isLocked());
}

TEST_F(KeyringUnlockTest, EachAnswerAtTheUnlockStepAndWhatTheStorageThenDoes)
{
    struct Case
    {
        const char *name;
        bool locked;
        FakeSecretService::PromptAnswer answer;
        std::optional<SecureStorageFailure> failure;
        int prompts;
    };
    using Answer = FakeSecretService::PromptAnswer;
    const QList<Case> cases = {
        { "open keyring", false, Answer::complete, std::nullopt, 0 },
        { "locked, unlocked at the prompt", true, Answer::complete, std::nullopt, 1 },
        { "locked, prompt closed", true, Answer::dismiss, SecureStorageFailure::dismissed, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        service().setLocked(c.locked);
        service().setPromptAnswer(c.answer);
        KeychainSecureStorage storage(kService);
        storage.readAhead({ QStringLiteral("stored"), QStringLiteral("missing") });

        EXPECT_EQ(failureOf([&] { storage.prepare(); }), c.failure);

        if (!c.failure) {
            EXPECT_TRUE(storage.knownOpen());
            EXPECT_EQ(storage.read(QStringLiteral("stored")), QStringLiteral("the stored value"));
            EXPECT_EQ(storage.read(QStringLiteral("missing")), std::nullopt);
            storage.write(QStringLiteral("new"), QStringLiteral("written"));
            EXPECT_EQ(service().entries(kService).value(QStringLiteral("new")), "written");
        } else {
            // Nothing more is asked: no second prompt, no read, no write.
            EXPECT_FALSE(storage.knownOpen());
            EXPECT_EQ(failureOf([&] { storage.read(QStringLiteral("stored")); }), c.failure);
            EXPECT_EQ(failureOf([&] { storage.write(QStringLiteral("stored"), QStringLiteral("x")); }),
                      c.failure);
            EXPECT_EQ(service().callsOf(QStringLiteral("GetSecrets")), 0);
            EXPECT_EQ(service().callsOf(QStringLiteral("CreateItem")), 0);
            EXPECT_EQ(service().entries(kService),
                      (QMap<QString, QByteArray> { { QStringLiteral("stored"), "the stored value" } }));
        }
        EXPECT_EQ(service().promptsShown(), c.prompts);
    }
}

TEST_F(KeyringUnlockTest, AServiceThatRefusesOrNeverAnswersEndsTheStepWithinTheDeadline)
{
    struct Case
    {
        const char *name;
        FakeSecretService::Mode mode;
        SecureStorageFailure failure;
    };
    const QList<Case> cases = {
        { "refuses", FakeSecretService::Mode::refuse, SecureStorageFailure::denied },
        { "never answers", FakeSecretService::Mode::silent, SecureStorageFailure::noAnswer },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        service().setMode(c.mode);
        KeychainSecureStorage storage(kService);
        storage.setDeadline(QDeadlineTimer(1500));
        storage.readAhead({ QStringLiteral("stored") });
        QElapsedTimer took;
        took.start();

        EXPECT_EQ(failureOf([&] { storage.prepare(); }), c.failure);
        EXPECT_EQ(failureOf([&] { storage.read(QStringLiteral("stored")); }), c.failure);

        EXPECT_LT(took.elapsed(), 5000) << "one deadline for the step and every read after it";
        EXPECT_EQ(service().promptsShown(), 0);
        service().setMode(FakeSecretService::Mode::normal);
    }
}

// A keyring that locks while the app runs (a timeout, a screen lock) is not
// read again: what the run read answers from memory, and an entry never read
// is refused rather than prompted for.
TEST_F(KeyringUnlockTest, AKeyringThatLocksMidRunIsNeverAskedToReadAgain)
{
    service().setLocked(true);
    KeychainSecureStorage storage(kService);
    storage.prepare();
    ASSERT_EQ(storage.read(QStringLiteral("stored")), QStringLiteral("the stored value"));
    ASSERT_EQ(service().promptsShown(), 1);

    service().setLocked(true);
    const int lookups = service().callsOf(QStringLiteral("SearchItems"));

    EXPECT_EQ(storage.read(QStringLiteral("stored")), QStringLiteral("the stored value"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 20000));
    EXPECT_EQ(failureOf([&] { storage.read(QStringLiteral("never read")); }), SecureStorageFailure::locked);
    EXPECT_EQ(service().callsOf(QStringLiteral("SearchItems")), lookups);
    EXPECT_EQ(service().promptsShown(), 1);
}

// Whether the keyring is open is kept from what the service says when a
// collection locks or unlocks: asking it is no call to the service, so work
// on the UI thread never waits on the keyring to learn it. A service whose
// signal does not carry the new state is asked for it.
TEST_F(KeyringUnlockTest, WhetherTheKeyringIsOpenFollowsTheServicesSignalsWithoutAskingIt)
{
    for (const auto &[name, sent] :
         { std::pair { "the new state sent", FakeSecretService::LockSignals::changedWithValue },
           std::pair { "only that it changed", FakeSecretService::LockSignals::changedOnly } }) {
        SCOPED_TRACE(name);
        service().setLockSignals(sent);
        KeychainSecureStorage storage(kService);
        storage.prepare();
        ASSERT_EQ(storage.read(QStringLiteral("stored")), QStringLiteral("the stored value"));
        const int asked = service().callsOf(QStringLiteral("Get"));

        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(storage.knownOpen());
        EXPECT_EQ(service().callsOf(QStringLiteral("Get")), asked) << "no call to the service";

        service().setLocked(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 20000)) << "locked by the desktop";
        service().setLocked(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return storage.knownOpen(); }, 20000)) << "unlocked again";
        EXPECT_EQ(service().promptsShown(), 0);
    }
}

// A write the user asked for while the keyring is locked opens it with its
// prompt first, without holding the calling thread: the event loop turns
// while the prompt waits, a closed prompt writes nothing, and a storage that
// went first (the app quit) writes nothing, whatever the user answers later.
TEST_F(KeyringUnlockTest, AWriteThatWaitsForItsPromptLeavesTheCallerTurning)
{
    using Answer = FakeSecretService::PromptAnswer;
    struct Case
    {
        const char *name;
        Answer answer;
        bool storageGoes;
        std::optional<SecureStorageFailure> failure;
        QByteArray stored;
    };
    const QList<Case> cases = {
        { "unlocked at the prompt", Answer::complete, false, std::nullopt, "written" },
        { "prompt closed", Answer::dismiss, false, SecureStorageFailure::dismissed, "the stored value" },
        { "the app quits first", Answer::complete, true, std::nullopt, "the stored value" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto storage = std::make_unique<KeychainSecureStorage>(kService);
        storage->prepare();
        service().setPromptAnswer(Answer::never);
        service().setLocked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !storage->knownOpen(); }, 20000));
        const LoopGapWatch gaps;
        QObject receiver;
        std::optional<SecureStorageAnswer> got;
        storage->writeLater(QStringLiteral("stored"), QStringLiteral("written"), &receiver,
                            [&got](const SecureStorageAnswer &answer) { got = answer; });

        ASSERT_TRUE(QTest::qWaitFor([&] { return service().promptsWaiting() == 1; }, 20000));
        QTest::qWait(200);
        EXPECT_FALSE(got.has_value());
        EXPECT_LT(gaps.longestMs(), 1000);
        if (c.storageGoes)
            storage.reset();
        service().answerWaitingPrompts(c.answer);

        if (c.storageGoes) {
            QTest::qWait(300);
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
            EXPECT_EQ(got->error ? std::optional(got->error->failure()) : std::nullopt, c.failure);
        }
        EXPECT_EQ(service().entries(kService).value(QStringLiteral("stored")), c.stored);
        EXPECT_EQ(service().promptsShown(), 1);
    }
}

// Choosing a theme while the keyring is locked applies at once; the keyring
// keeps the choice once its prompt is answered, and nothing waits for it.
TEST_F(KeyringUnlockTest, AThemeChosenWhileTheKeyringIsLockedAppliesWithoutWaitingForItsPrompt)
{
    KeychainSecureStorage storage(kService);
    storage.prepare();
    ThemeController theme(storage);
    theme.load();
    service().setPromptAnswer(FakeSecretService::PromptAnswer::never);
    service().setLocked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 20000));
    const PromptDeadline deadline(service(), 3000);
    QElapsedTimer took;
    took.start();

    theme.setMode(ThemeMode::dark);

    EXPECT_LT(took.elapsed(), 1000) << "the choice waited for the keyring's prompt";
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().promptsWaiting() == 1; }, 20000));
    service().answerWaitingPrompts(FakeSecretService::PromptAnswer::complete);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return service().entries(kService).value(ThemeController::storageKey) == QByteArrayLiteral("dark"); },
        5000));
}

// A write the keyring does not take leaves a debug line that says why,
// whether the keyring's library gave a reason or the unlock step found one,
// and never the value that was to be written.
TEST_F(KeyringUnlockTest, ARefusedWriteIsLoggedWithItsReasonAndWithoutTheSecret)
{
    using Answer = FakeSecretService::PromptAnswer;
    const QString secret = QStringLiteral("s3cret-value-41");
    struct Case
    {
        const char *name;
        std::function<void(KeychainSecureStorage &)> refuse;
        bool waits; // written without waiting, as sync writes
        QString reason; // empty: whatever the keyring said, as long as it said something
    };
    const QList<Case> cases = {
        { "the unlock prompt closed at the start",
          [](KeychainSecureStorage &storage) {
              service().setLocked(true);
              service().setPromptAnswer(Answer::dismiss);
              EXPECT_THROW(storage.prepare(), SecureStorageError);
          },
          true, QStringLiteral("the keyring's unlock prompt was closed") },
        { "the prompt of a later write closed",
          [](KeychainSecureStorage &storage) {
              storage.prepare();
              service().setPromptAnswer(Answer::dismiss);
              service().setLocked(true);
              ASSERT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 20000));
          },
          false, QStringLiteral("the keyring's unlock prompt was closed") },
        { "the service refusing the write",
          [](KeychainSecureStorage &storage) {
              storage.prepare();
              service().setMode(FakeSecretService::Mode::refuse);
          },
          true, QString() },
    };
    const QString prefix = QStringLiteral("Corvane: secure key storage: ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        KeychainSecureStorage storage(kService);
        DebugCapture log;
        c.refuse(storage);
        if (c.waits) {
            EXPECT_TRUE(failureOf([&] { storage.write(QStringLiteral("stored"), secret); }).has_value());
        } else {
            QObject receiver;
            std::optional<SecureStorageAnswer> got;
            storage.writeLater(QStringLiteral("stored"), secret, &receiver,
                               [&got](const SecureStorageAnswer &answer) { got = answer; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
            EXPECT_FALSE(got->ok());
        }

        const QStringList lines = log.linesWith({ prefix });
        ASSERT_FALSE(lines.isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
        for (const QString &line : lines) {
            const QString reason = line.mid(line.indexOf(prefix) + prefix.size()).trimmed();
            EXPECT_FALSE(reason.isEmpty()) << line.toStdString();
            if (!c.reason.isEmpty()) {
                EXPECT_TRUE(reason.contains(c.reason)) << line.toStdString();
            }
        }
        EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(secret));
        service().setMode(FakeSecretService::Mode::normal);
    }
}

} // namespace
