#include "boot_error_app.h"
#include "data/local_store.h"
#include "features/profiles/onboarding_screen.h"
#include "lumenary_app.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "startup.h"
#include "startup_fakes.h"
#include "support/debug_capture.h"
#include "theme/system_brightness.h"
#include "widgets/navigator.h"

#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kBootFailed = QStringLiteral("Corvane boot failed: ");

class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
    {
        QDir().mkpath(documentsDir());
        log.observe = [this] {
            if (window && window->isVisible())
                shownDuringBoot = true;
        };
    }

    ~StartupTest() override
    {
        window.reset();
        startup.reset();
    }

    QString documentsDir() const { return root.filePath(QStringLiteral("documents")); }

    StartupEnvironment environment()
    {
        return {
            .secureStorage = storage,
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
            .initDatabase =
                [this] {
                    log.step(QStringLiteral("initDatabase"));
                    initCorvaneDatabase();
                },
            .makeSync = [this](LocalStore &store) { return std::make_unique<StepSync>(store, log); },
        };
    }

    void run()
    {
        window = std::make_unique<QMainWindow>();
        startup = std::make_unique<Startup>(environment());
        startup->run(*window);
    }

    QString bootScreenText() const
    {
        auto *screen = qobject_cast<CorvaneBootErrorApp *>(window->centralWidget());
        return screen ? screen->textView()->toPlainText() : QString();
    }

    QTemporaryDir root;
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
};

TEST_F(StartupTest, RunsEveryStepInOrderWithTheWindowHiddenThenShowsTheRoot)
{
    run();

    EXPECT_EQ(log.steps,
              QStringList({ "initDatabase", "store.open", "lock.load", "theme.load", "sync.init",
                            "sync.startAutoSync", "sync.syncQuietly", "notifications.init", "doseWait.load",
                            // the root restarts the automatic sync
                            "sync.startAutoSync", "sync.syncQuietly" }));
    EXPECT_FALSE(shownDuringBoot);
    EXPECT_TRUE(startup->succeeded());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(window->size(), QSize(1440, 900));
    auto *root = qobject_cast<LumenaryApp *>(window->centralWidget());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(qobject_cast<OnboardingScreen *>(root->home()), nullptr);
    EXPECT_TRUE(bool(notifications.onDoseAction));
    EXPECT_TRUE(capture.linesWith({ kBootFailed }).isEmpty());
}

TEST_F(StartupTest, AFailingStepEndsTheBootAndTheWindowShowsWhy)
{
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
        { "initDatabase", [](const QString &) { throw DatabaseError("the database library is not SQLCipher", 1); },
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
        log = {};
        log.failing = c.failing;
        log.fail = c.fail;
        shownDuringBoot = false;
        log.observe = [this] {
            if (window && window->isVisible())
                shownDuringBoot = true;
        };

        run();

        EXPECT_EQ(log.steps.last(), c.failing) << "no step runs after the failing one";
        EXPECT_FALSE(shownDuringBoot);
        EXPECT_FALSE(startup->succeeded());
        EXPECT_TRUE(window->isVisible());
        const QString logged = c.shownError == QLatin1String("Startup failed") ? QString() : c.shownError;
        EXPECT_EQ(lines.linesWith({ kBootFailed }), QStringList { kBootFailed + logged + "\n" + c.shownStack });
        EXPECT_EQ(bootScreenText(), CorvaneBootErrorApp::text(c.shownError, c.shownStack));
    }
}

TEST_F(StartupTest, WithoutAKeyringTheBootErrorScreenSaysSo)
{
    storage.setAvailable(false);

    run();

    const QString error = QStringLiteral("Secure key storage is not available on this PC.");
    EXPECT_EQ(capture.linesWith({ kBootFailed }), QStringList { kBootFailed + error + "\ncorvane::StateError" });
    EXPECT_EQ(bootScreenText(),
              "Corvane could not open its local vault on this PC.\n\n" + error
                  + "\n\nReinstall the latest build from https://corvane.example/download, or write to "
                    "support@corvane.example if it keeps failing.\n\ncorvane::StateError\n");
    EXPECT_FALSE(log.steps.contains("lock.load"));
    EXPECT_EQ(startup->lock(), nullptr);
}

TEST_F(StartupTest, AVaultThatTheStoredKeyDoesNotOpenFailsWithoutShowingAKey)
{
    run();
    ASSERT_TRUE(startup->succeeded());
    const QString rightKey = *storage.read(SecureKeys::kDatabaseKeyName);
    window.reset();
    startup.reset();
    const QString wrongKey = QString(rightKey).replace(0, 8, QStringLiteral("AAAAAAAA"));
    storage.write(SecureKeys::kDatabaseKeyName, wrongKey);

    DebugCapture lines;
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

} // namespace
