/*
 * Runs the whole Startup against a temporary folder, with a real vault on disk and fakes that log
 * their steps, and checks the order of the boot, what the window shows when it fails and what is
 * left on disk. run() makes a window and a Startup from environment() and boots; success leaves a
 * LumenaryApp in the window, failure a CorvaneBootErrorApp with the reason. Tests that start twice
 * end the first start by resetting the window and then the Startup, while storage and folders
 * carry over between the starts.
 */
#include "boot_error_app.h"
#include "data/local_store.h"
#include "data/private_temp_dir.h"
#include "features/profiles/onboarding_screen.h"
#include "lumenary_app.h"
#include "platform/app_folders.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "startup.h"
#include "startup_fakes.h"
#include "support/catalog_file.h"
#include "support/debug_capture.h"
#include "theme/system_brightness.h"
#include "widgets/navigator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace corvane;
using namespace corvane::test;

namespace {

// Start of the log line for a boot that failed; the error's text and, on the next line, its type
// follow.
const QString kBootFailed = QStringLiteral("Corvane boot failed: ");

class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
    {
        // The default vault folder is there before start-up runs. A test that wants a first start
        // without a folder changes vault, which changes the path.
        QDir().mkpath(documentsDir());
        writeCatalogFile(root.filePath(QStringLiteral("catalog.db")), QStringLiteral("1"));
        // Runs at each logged step, so a window shown at any of these points of the boot is
        // noticed, not just one visible at the end.
        log.observe = [this] {
            if (window && window->isVisible())
                shownDuringBoot = true;
        };
    }

    ~StartupTest() override
    {
        // The root in the window uses objects that the Startup owns, so the window goes first; the
        // Startup in turn uses the fakes and folders below and goes before them.
        window.reset();
        startup.reset();
    }

    QString documentsDir() const { return root.filePath(QStringLiteral("documents") + vault); }

    StoreEnvironment storeEnvironment(const StartupEnvironment &startup)
    {
        // Same storage, clock and folders as the start under test, so the seeding store makes the
        // vault and the key that start-up then opens.
        return { .secureStorage = startup.secureStorage,
                 .clock = startup.platform.clock,
                 .documentsDir = startup.documentsDir,
                 .appSupportDir = startup.appSupportDir,
                 .attachmentTempDir = startup.attachmentTempDir,
                 .catalogAssets = startup.catalogAssets };
    }

    // Writes into the vault through a store of its own before start-up opens it.
    void seed(const std::function<void(LocalStore &)> &write)
    {
        // A case with its own vault name has no folder yet, because the constructor made only the
        // default one.
        QDir().mkpath(documentsDir());
        {
            // The inner block closes the store, so the vault is free when start-up opens it.
            LocalStore store(storeEnvironment(environment()));
            store.open();
            write(store);
        }
        // Seeding has logged "store.open" already, and StepStorage logs an owner only while it is
        // missing from the list. Without this the start under test would not show that step.
        log.steps.clear();
    }

    // The steps from the alert block on, up to the root.
    QStringList alertSteps() const
    {
        // The automatic sync starts twice, before the alerts and again with the root, so the last
        // entry marks the end. In a plain run "doseWait.load" is at index 8 and the last
        // "sync.startAutoSync" at 13, so the four steps 9 to 12 are returned.
        const qsizetype from = log.steps.indexOf(QStringLiteral("doseWait.load")) + 1;
        const qsizetype to = log.steps.lastIndexOf(QStringLiteral("sync.startAutoSync"));
        return log.steps.mid(from, to - from);
    }

    StartupEnvironment environment() { return environment(storage); }
    // Takes the storage as a parameter so that a test can start on one of its own. The result
    // refers to the fixture's fakes and its lambdas capture the fixture, so it must not outlive
    // either.
    StartupEnvironment environment(SecureStorage &secureStorage)
    {
        return {
            .secureStorage = secureStorage,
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
            .initDatabase =
                [this] {
                    // Logged first, so when this step is to fail the real database set-up is not
                    // reached.
                    log.step(QStringLiteral("initDatabase"));
                    initCorvaneDatabase();
                },
            .makeSync = [this](LocalStore &store) { return std::make_unique<StepSync>(store, log); },
        };
    }

    void run()
    {
        // Tests that start again reset the window and then the Startup before calling this, so the
        // earlier start is over when the new one is built.
        window = std::make_unique<QMainWindow>();
        startup = std::make_unique<Startup>(environment());
        startup->run(*window);
    }

    // An opened attachment's copy, as a run leaves it in the shared folder.
    QString leaveCopy()
    {
        // The path is the same on each call, so a later copy takes the place of one that a start
        // has removed.
        const QString opened = root.filePath(QStringLiteral("opened"));
        QDir().mkpath(opened);
        QFile copy(QDir(opened).filePath(QStringLiteral("scan.pdf")));
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("%PDF in clear");
        return copy.fileName();
    }

    QString bootScreenText() const
    {
        // Empty when the window shows anything but the boot error, such as the root after a start
        // that succeeded.
        auto *screen = qobject_cast<CorvaneBootErrorApp *>(window->centralWidget());
        return screen ? screen->textView()->toPlainText() : QString();
    }

    QTemporaryDir root;
    // Declared before the storage, notifications and dose wait, which hold references to it and so
    // are destroyed earlier.
    StepLog log;
    StepStorage storage { log };
    UnsupportedBiometrics biometrics;
    StepNotifications notifications { log };
    StepDoseWait doseWait { log };
    FakeClock clock;
    Preferences preferences { root.filePath(QStringLiteral("preferences.ini")) };
    ScriptedLinks links;
    SystemBrightness systemBrightness { false };
    DebugCapture capture;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<QMainWindow> window;
    bool shownDuringBoot = false;
    QString vault; // a fresh vault per case of a table
};

TEST_F(StartupTest, RunsEveryStepInOrderWithTheWindowHiddenThenShowsTheRoot)
{
    run();

    // The whole list is compared, so an extra, missing or repeated step fails as well as one out
    // of order. Each step read from storage appears once, however many of its keys are read.
    EXPECT_EQ(log.steps,
              QStringList({ "initDatabase", "store.open", "lock.load", "theme.load", "sync.init",
                            "sync.startAutoSync", "sync.syncQuietly", "notifications.init", "doseWait.load",
                            // nothing to alert about: no permission asked, every list re-armed
                            "notifications.rescheduleAll:0", "notifications.replaceAllDoses:0",
                            "notifications.rescheduleAllHabits:0", "doseWait.rearmAlert",
                            // the root restarts the automatic sync
                            "sync.startAutoSync", "sync.syncQuietly" }));
    EXPECT_FALSE(shownDuringBoot);
    EXPECT_TRUE(startup->succeeded());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane"));
    // The size comes from start-up, since run() hands over a window without setting one.
    EXPECT_EQ(window->size(), QSize(1440, 900));
    auto *root = qobject_cast<LumenaryApp *>(window->centralWidget());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(qobject_cast<OnboardingScreen *>(root->home()), nullptr);
    // Start-up has to connect this handler itself; without it an action chosen on a dose alert
    // would reach nothing.
    EXPECT_TRUE(bool(notifications.onDoseAction));
    EXPECT_TRUE(capture.linesWith({ kBootFailed }).isEmpty());
}

TEST_F(StartupTest, AFailingStepEndsTheBootAndTheWindowShowsWhy)
{
    // One case per guarded step: what it throws, the text the screen shows and the type that
    // stands in the log.
    struct Case
    {
        QString failing;
        std::function<void(const QString &)> fail;
        QString shownError;
        QString shownStack;
    };
    const auto brokenStep = [](const QString &step) { throw StateError(step + QStringLiteral(" broke")); };
    const QList<Case> cases = {
        // the database layer is guarded like the steps after it
        { "initDatabase",
          [](const QString &) { throw DatabaseError("the database library is not SQLCipher", 1); },
          "the database library is not SQLCipher", "corvane::DatabaseError" },
        { "store.open", brokenStep, "store.open broke", "corvane::StateError" },
        { "lock.load", brokenStep, "lock.load broke", "corvane::StateError" },
        { "theme.load", brokenStep, "theme.load broke", "corvane::StateError" },
        { "sync.init", brokenStep, "sync.init broke", "corvane::StateError" },
        { "notifications.init", brokenStep, "notifications.init broke", "corvane::StateError" },
        // an error without a text
        { "doseWait.load", [](const QString &) { throw 42; }, "Startup failed", "int" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        window.reset();
        startup.reset();
        DebugCapture lines;
        // Clears the steps of the case before, but also drops the observer, which is why it is set
        // again below.
        log = {};
        log.failing = c.failing;
        log.fail = c.fail;
        shownDuringBoot = false;
        log.observe = [this] {
            if (window && window->isVisible())
                shownDuringBoot = true;
        };

        run();

        // A step is logged before it throws, so the failing one has to be the last entry.
        EXPECT_EQ(log.steps.last(), c.failing) << "no step runs after the failing one";
        EXPECT_FALSE(shownDuringBoot);
        EXPECT_FALSE(startup->succeeded());
        EXPECT_TRUE(window->isVisible());
        // A thrown value without a text leaves the message in the log empty, while the screen
        // falls back to "Startup failed". For the thrown 42 the log has the prefix, a line break
        // and "int".
        const QString logged = c.shownError == QLatin1String("Startup failed") ? QString() : c.shownError;
        EXPECT_EQ(lines.linesWith({ kBootFailed }),
                  QStringList { kBootFailed + logged + "\n" + c.shownStack });
        // The error's type is logged, never shown.
        EXPECT_EQ(bootScreenText(), CorvaneBootErrorApp::text(c.shownError, std::nullopt));
    }
}

TEST_F(StartupTest, AKeyringThatDoesNotAnswerLeavesTheVaultAsItIsAndSaysWhatToDo)
{
    struct Case
    {
        SecureStorageFailure failure;
        QString says;
    };
    const QList<Case> cases = {
        { SecureStorageFailure::unavailable, "start the keyring" },
        { SecureStorageFailure::locked, "Unlock it" },
        { SecureStorageFailure::denied, "Allow Corvane" },
        { SecureStorageFailure::dismissed, "unlock the keyring when it asks" },
    };
    // Makes the vault and its keys, so each failure below meets a vault that already exists.
    run();
    ASSERT_TRUE(startup->succeeded());
    const std::optional<QString> passphrase = storage.read(SecureKeys::kDatabaseKeyName);
    ASSERT_TRUE(passphrase);
    // Every case is a new start on that same vault, with a different reason why the keyring gives
    // no answer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        window.reset();
        startup.reset();
        // The kept key is gone (as "Delete all data" drops it), so the open
        // has to read the passphrase.
        storage.remove(SecureKeys::kDatabaseRawKeyName);
        storage.setFailure(c.failure);
        DebugCapture lines;

        run();

        ASSERT_FALSE(startup->succeeded());
        const QString text = bootScreenText();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // The screen shows exactly the message of the storage error, with no type name or other
        // detail added.
        EXPECT_EQ(text, CorvaneBootErrorApp::text(SecureStorageError(c.failure).message(), std::nullopt));
        // Words that say nothing to a user, or would send them to reinstall although the vault is
        // intact.
        for (const char *jargon : { "StateError", "corvane::", "D-Bus", "Reinstall" })
            EXPECT_FALSE(text.contains(QLatin1String(jargon), Qt::CaseInsensitive)) << jargon;
        // The boot ended while opening the store, so there is no lock yet.
        EXPECT_EQ(startup->lock(), nullptr);
        // Lifted before the next line, because the test itself reads the passphrase from the same
        // storage.
        storage.setFailure(std::nullopt);
        EXPECT_EQ(storage.read(SecureKeys::kDatabaseKeyName), passphrase) << "never written over";
    }
    // And the vault still opens once the keyring answers.
    window.reset();
    startup.reset();
    run();
    EXPECT_TRUE(startup->succeeded());
}

// A keyring that reads as empty while the vault exists (as some keyrings
// answer a dismissed unlock) makes no new passphrase.
TEST_F(StartupTest, AMissingPassphraseBesideAnExistingVaultIsNeverMadeAnew)
{
    run();
    ASSERT_TRUE(startup->succeeded());
    const QString passphrase = *storage.read(SecureKeys::kDatabaseKeyName);
    window.reset();
    startup.reset();
    // Both keys go: with either one left, the store would still have something to try on the
    // vault.
    storage.remove(SecureKeys::kDatabaseRawKeyName);
    storage.remove(SecureKeys::kDatabaseKeyName);

    run();

    ASSERT_FALSE(startup->succeeded());
    EXPECT_TRUE(bootScreenText().contains("does not hold the key of this vault"));
    // A newly made passphrase could not open the vault that is there, and storing it would hide
    // that the right one is missing.
    EXPECT_EQ(storage.read(SecureKeys::kDatabaseKeyName), std::nullopt);

    // With the old passphrase back the same vault opens, so the failed start has not replaced it.
    storage.write(SecureKeys::kDatabaseKeyName, passphrase);
    window.reset();
    startup.reset();
    run();
    EXPECT_TRUE(startup->succeeded());
}

// Every read of a refusing keyring shows the user a prompt; start-up asks once.
TEST_F(StartupTest, ARefusingKeyringIsAskedOnce)
{
    class CountingStorage : public MemorySecureStorage
    {
    public:
        std::optional<QString> read(const QString &key) override
        {
            // Counted before the base class answers, so a read that is refused counts too.
            ++reads;
            return MemorySecureStorage::read(key);
        }
        int reads = 0;
    };
    CountingStorage counting;
    counting.setFailure(SecureStorageFailure::dismissed);
    // run() builds its environment on the fixture's storage, so this start is put together by
    // hand.
    window = std::make_unique<QMainWindow>();
    startup = std::make_unique<Startup>(environment(counting));

    startup->run(*window);

    EXPECT_FALSE(startup->succeeded());
    // The store knows two keys, the raw one and the passphrase. Trying the other after a refusal
    // would make this 2 and show a second prompt.
    EXPECT_EQ(counting.reads, 1);
    window.reset();
    startup.reset(); // before the storage it holds
}

// Two starts that cannot reach each other (another runtime folder, another
// session) share only the vault folder: the second refuses to open it.
TEST_F(StartupTest, ASecondStartOnTheSameVaultRefusesWhileTheFirstRuns)
{
    run();
    ASSERT_TRUE(startup->succeeded());
    // Kept beside the first start, which run() would replace. Both use the same folders and the
    // same stored keys, so neither a missing key nor another path can be the reason for the
    // refusal.
    auto secondWindow = std::make_unique<QMainWindow>();
    auto second = std::make_unique<Startup>(environment());

    second->run(*secondWindow);

    EXPECT_FALSE(second->succeeded());
    // A refused start keeps no store, so nothing of it can write to the vault the first start is
    // using.
    EXPECT_EQ(second->store(), nullptr);
    auto *screen = qobject_cast<CorvaneBootErrorApp *>(secondWindow->centralWidget());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->textView()->toPlainText().contains("already open with this vault"));

    // Once the first has closed, a start opens it again.
    secondWindow.reset();
    // The second start is ended before the first, so the next run() meets a vault that nobody
    // holds.
    second.reset();
    window.reset();
    startup.reset();
    run();
    EXPECT_TRUE(startup->succeeded());
}

// Opened attachments lie in clear in a folder that every start on this
// account uses: only the start that holds the vault empties it, when it
// opens the vault and when it ends.
TEST_F(StartupTest, OnlyTheStartThatHoldsTheVaultEmptiesTheOpenedAttachmentsFolder)
{
    const QString leftByAnEarlierRun = leaveCopy();
    run();
    ASSERT_TRUE(startup->succeeded());
    // Removed by a start that succeeded, so by one that held the vault.
    EXPECT_FALSE(QFile::exists(leftByAnEarlierRun));

    // Same path as the copy before, now standing for an attachment opened while the first start
    // runs.
    const QString openNow = leaveCopy();
    auto secondWindow = std::make_unique<QMainWindow>();
    auto second = std::make_unique<Startup>(environment());
    second->run(*secondWindow);
    ASSERT_FALSE(second->succeeded());
    secondWindow.reset();
    second.reset();
    // Checked after the second start has ended, so neither its refusal nor its end has emptied the
    // folder.
    EXPECT_TRUE(QFile::exists(openNow));

    window.reset();
    startup.reset();
    // The first start held the vault until now, so its end clears the copy.
    EXPECT_FALSE(QFile::exists(openNow));
}

// The vault's folder is made by a first start, private; a start that finds
// the vault away (its drive not mounted: no folder, or the empty folder the
// drive mounts on) while the keys show one was made says so and changes
// nothing on disk: no folder made, nothing written into the empty one, and
// the opened copies of a run still going elsewhere on this account stay.
TEST_F(StartupTest, AStartWhoseVaultIsAwayMakesNothingAndLeavesTheOpenedCopies)
{
    // Another name gives a path that the constructor has not made, so this is a true first start.
    vault = QStringLiteral("-first");
    ASSERT_FALSE(QFileInfo::exists(documentsDir()));
    run();
    ASSERT_TRUE(startup->succeeded());
    // Neither the group nor others may read the folder that start-up made.
    EXPECT_EQ(QFileInfo(documentsDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    window.reset();
    startup.reset();
    const QString away = documentsDir() + QStringLiteral(".away");
    // Moving the folder aside plays the drive that is not mounted; the keys stay in storage and
    // still tell that a vault was made.
    ASSERT_TRUE(QDir().rename(documentsDir(), away));
    const QString openElsewhere = leaveCopy();

    // First the folder is missing altogether, then it is there but empty, like a mount point
    // without its drive.
    for (const bool mountPoint : { false, true }) {
        SCOPED_TRACE(mountPoint ? "empty folder" : "no folder");
        // An hour back, so anything created in the folder would move its time to the present and
        // show in the comparison below.
        const auto lastChanged = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        if (mountPoint) {
            ASSERT_TRUE(QDir().mkdir(documentsDir()));
            std::filesystem::last_write_time(documentsDir().toStdString(), lastChanged);
        }

        run();

        EXPECT_FALSE(startup->succeeded());
        EXPECT_TRUE(bootScreenText().contains(QStringLiteral("not mounted")))
            << bootScreenText().toStdString();
        // The folder exists only where the test made it; in the first case start-up must not have
        // created one.
        EXPECT_EQ(QFileInfo::exists(documentsDir()), mountPoint);
        if (mountPoint)
            EXPECT_EQ(std::filesystem::last_write_time(documentsDir().toStdString()), lastChanged)
                << "something was written into the empty folder";
        EXPECT_TRUE(QFile::exists(openElsewhere));
        window.reset();
        startup.reset();
        EXPECT_TRUE(QFile::exists(openElsewhere)) << "emptied as the start ended";
    }

    // Put back with a move, the vault is where it was, and the start that
    // opens it takes the folder of opened copies over.
    ASSERT_TRUE(QDir().rmdir(documentsDir()));
    // The target must not exist for the rename to work, so the empty folder was removed first.
    // That removal succeeds only on an empty folder, so it also shows that nothing was left
    // inside.
    ASSERT_TRUE(QDir().rename(away, documentsDir()));
    run();
    EXPECT_TRUE(startup->succeeded()) << bootScreenText().toStdString();
    EXPECT_FALSE(QFile::exists(openElsewhere));
}

// Asking where the vault and the support files live makes no folder: the
// place of a vault that is away stays empty until a new vault is chosen.
TEST(AppFoldersTest, NamingTheFoldersMakesNone)
{
    QTemporaryDir home;
    const QList<QByteArray> variables { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" };
    // An entry without a value stands for a variable that was not set, which differs from one set
    // to an empty text, so each can be put back as it was.
    QList<std::optional<QByteArray>> kept;
    for (const QByteArray &name : variables) {
        kept.append(qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                : std::nullopt);
        // HOME becomes the temporary folder and the others paths in it named after the variable,
        // such as XDG_DATA_HOME. None of these is created here, so anything found later was made
        // by the calls under test.
        qputenv(name.constData(), QFile::encodeName(name == "HOME" ? home.path() : home.filePath(name)));
    }

    const QStringList named { vaultDocumentsDir(), appSupportDir(), defaultPrivateTempDir() };

    // The environment is put back before the checks, which need only the names already taken and
    // the temporary folder.
    for (qsizetype i = 0; i < variables.size(); ++i) {
        if (kept.at(i))
            qputenv(variables.at(i).constData(), *kept.at(i));
        else
            qunsetenv(variables.at(i).constData());
    }
    for (const QString &path : named)
        EXPECT_TRUE(path.startsWith(home.path())) << path.toStdString();
    // Hidden entries count too, since configuration folders in a home usually begin with a dot.
    EXPECT_TRUE(
        QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << QDir(home.path())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
}

TEST_F(StartupTest, AVaultThatTheStoredKeyDoesNotOpenFailsWithoutShowingAKey)
{
    run();
    ASSERT_TRUE(startup->succeeded());
    const QString rightKey = *storage.read(SecureKeys::kDatabaseKeyName);
    window.reset();
    startup.reset();
    // Changes the first eight characters and keeps the length, so the key is wrong in value but
    // not in form.
    const QString wrongKey = QString(rightKey).replace(0, 8, QStringLiteral("AAAAAAAA"));
    storage.write(SecureKeys::kDatabaseKeyName, wrongKey);

    DebugCapture lines;
    // Otherwise "store.open" would still be listed from the first start, and StepStorage would not
    // log it again.
    log.steps.clear();
    run();

    ASSERT_FALSE(startup->succeeded());
    EXPECT_EQ(log.steps.last(), QStringLiteral("store.open"));
    const QStringList failures = lines.linesWith({ kBootFailed });
    ASSERT_EQ(failures.size(), 1);
    for (const QString &shown : { failures.first(), bootScreenText() }) {
        EXPECT_FALSE(shown.contains(rightKey));
        EXPECT_FALSE(shown.contains(wrongKey));
        EXPECT_FALSE(shown.contains(QStringLiteral("PRAGMA"), Qt::CaseInsensitive));
    }
    EXPECT_FALSE(startup->bootError()->error.isEmpty());
}

TEST_F(StartupTest, AlertsAreReArmedForEveryProfileAndPermissionAskedOnlyWhenSomethingAlerts)
{
    const QDateTime now = clock.now();
    struct Case
    {
        QString name;
        std::function<void(LocalStore &)> write;
        QStringList steps;
    };
    // Returns a function that seeds one profile with one habit, so two cases differ only in
    // whether the habit alerts.
    const auto habit = [](bool reminderEnabled) {
        return [reminderEnabled](LocalStore &store) {
            const QString ann = store.createProfile({ .name = "Ann", .relation = "self" }).id;
            store.addHabit(ann,
                           { .title = "Walk",
                             .kind = "yes_no",
                             .daysMask = "1111111",
                             .reminderEnabled = reminderEnabled,
                             .reminderHm = "08:00" });
        };
    };
    // Each list is handed over even when it is empty, and its count spans all profiles. A habit
    // with its alert off is still counted as 1, but permission is not asked for it.
    const QList<Case> cases = {
        { "habit with its alert off",
          habit(false),
          { "notifications.rescheduleAll:0", "notifications.replaceAllDoses:0",
            "notifications.rescheduleAllHabits:1", "doseWait.rearmAlert" } },
        { "habit with its alert on",
          habit(true),
          { "notifications.ensurePermission", "notifications.rescheduleAll:0",
            "notifications.replaceAllDoses:0", "notifications.rescheduleAllHabits:1",
            "doseWait.rearmAlert" } },
        { "a reminder of each of two profiles",
          [now](LocalStore &store) {
              for (const QString name : { "Ann", "Ben" }) {
                  const QString id = store.createProfile({ .name = name, .relation = "self" }).id;
                  // Due ten days ago and repeating weekly, so its later dates are three days ago
                  // and four days ahead. Only the last one passes the check against now below.
                  store.addReminder(id, "custom", "Check-up", now.addDays(-10), std::nullopt,
                                    QStringLiteral("FREQ=WEEKLY"));
              }
          },
          { "notifications.ensurePermission", "notifications.rescheduleAll:2",
            "notifications.replaceAllDoses:0", "notifications.rescheduleAllHabits:0",
            "doseWait.rearmAlert" } },
        { "a dose schedule",
          [](LocalStore &store) {
              const QString ann = store.createProfile({ .name = "Ann", .relation = "self" }).id;
              const QString med = store.addMedication(ann, { .name = "Metformin", .kind = "tablet" });
              // Two times given in one call make one schedule, hence the count of 1 and not 2.
              store.addMedicationSchedule(med, { "08:00", "20:00" });
          },
          { "notifications.ensurePermission", "notifications.rescheduleAll:0",
            "notifications.replaceAllDoses:1", "notifications.rescheduleAllHabits:0",
            "doseWait.rearmAlert" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        window.reset();
        startup.reset();
        // Set after the earlier start has ended and before seeding, so the seed and the start both
        // work in a folder of this case's own.
        vault = c.name;
        seed(c.write);

        run();

        ASSERT_TRUE(startup->succeeded());
        EXPECT_EQ(alertSteps(), c.steps);
        // Recurring reminders were moved past now before they were re-armed.
        for (const ProfileRecord &profile : startup->store()->profiles()) {
            // The clock is a fake, so the same moment that the reminders were dated from can serve
            // as the limit here.
            for (const ReminderRecord &reminder : startup->store()->listReminders(profile.id))
                EXPECT_GT(reminder.dueAt, now);
        }
    }
}

TEST_F(StartupTest, AFailureWhileReArmingAlertsIsLoggedAndTheAppStarts)
{
    // The count belongs to the step's name. The vault has no dose schedules, so the step to break
    // ends in 0.
    log.failing = QStringLiteral("notifications.replaceAllDoses:0");

    run();

    const QString prefix = QStringLiteral("Corvane: failed to reschedule alerts: ");
    // A failure here has a prefix of its own, which keeps it apart from a failed boot, but the
    // text and type follow in the same form.
    EXPECT_EQ(capture.linesWith({ prefix }),
              QStringList { prefix + "notifications.replaceAllDoses:0 broke\ncorvane::StateError" });
    // One failing part leaves none of the others unarmed.
    EXPECT_EQ(alertSteps(),
              QStringList({ "notifications.rescheduleAll:0", "notifications.replaceAllDoses:0",
                            "notifications.rescheduleAllHabits:0", "doseWait.rearmAlert" }));
    EXPECT_TRUE(startup->succeeded());
    EXPECT_NE(qobject_cast<LumenaryApp *>(window->centralWidget()), nullptr);
    EXPECT_TRUE(capture.linesWith({ kBootFailed }).isEmpty());
}

TEST_F(StartupTest, DoseActionsMarkTodaysSlotSnoozeOrDoNothing)
{
    QString ann;
    QString med;
    // The ids are needed outside the seeding store, so they are captured by reference and used in
    // the cases below.
    seed([&](LocalStore &store) {
        ann = store.createProfile({ .name = "Ann", .relation = "self" }).id;
        med = store.addMedication(ann, { .name = "Metformin", .kind = "tablet" });
    });
    run();
    ASSERT_TRUE(startup->succeeded());
    const QDate today = clock.now().date();

    struct Case
    {
        QString action;
        QString time;
        std::optional<QString> status; // of the mark written, if any
        QTime slot;
        QString step; // what the alert layer was asked, if anything
    };
    // A part of the time that is no number counts as 0 and a missing minute does too: "x:15" is
    // 00:15, "7:x" is 07:00 and "8" is 08:00. Actions are matched with their case, so "Taken" does
    // nothing, just like the unknown "later".
    const QList<Case> cases = {
        { "taken", "21:30", "taken", QTime(21, 30), {} },
        { "taken", "8", "taken", QTime(8, 0), {} },
        { "skip", "x:15", "skipped", QTime(0, 15), {} },
        { "skip", "7:x", "skipped", QTime(7, 0), {} },
        { "snooze15", "08:00", std::nullopt, {}, "notifications.snooze:" + med + "@08:00" },
        { "Taken", "08:00", std::nullopt, {}, {} },
        { "later", "08:00", std::nullopt, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.action + " " + c.time).toStdString());
        // Removes the mark of the case before, so a row found below was written by this action.
        startup->store()->db().execute(QStringLiteral("DELETE FROM medication_log"));
        log.steps.clear();
        DebugCapture lines;

        // Calls the handler that start-up installed, as an action on an alert would.
        notifications.onDoseAction(c.action, med, c.time);

        const QList<DbRow> marks = startup->store()->db().queryRows(
            QStringLiteral("SELECT status, scheduled_for, acted_by_profile_id FROM medication_log"));
        if (c.status) {
            ASSERT_EQ(marks.size(), 1);
            EXPECT_EQ(marks.first().text("status"), *c.status);
            // The slot is stored in milliseconds, from today's date by the start-up clock and the
            // time that came with the action.
            EXPECT_EQ(marks.first().integer("scheduled_for"), QDateTime(today, c.slot).toMSecsSinceEpoch());
            // The action names only the medicine; the mark is put down to the profile the medicine
            // belongs to.
            EXPECT_EQ(marks.first().text("acted_by_profile_id"), ann);
        } else {
            EXPECT_TRUE(marks.isEmpty());
        }
        // Taking or skipping a dose leaves no step in the log; only a snooze is passed on to the
        // alert layer.
        EXPECT_EQ(log.steps, c.step.isEmpty() ? QStringList() : QStringList { c.step });
        EXPECT_TRUE(lines.lines().isEmpty());
    }

    // A failure inside the handler goes nowhere.
    log.failing = "notifications.snooze:" + med + "@08:00";
    DebugCapture lines;
    // The fake throws a StateError inside the handler. If it got out, it would fail the test at
    // this call; the empty capture shows that it was not logged either.
    notifications.onDoseAction(QStringLiteral("snooze15"), med, QStringLiteral("08:00"));
    EXPECT_TRUE(lines.lines().isEmpty());
}

} // namespace
