/*
 * Builds the real LumenaryApp in a plain QMainWindow, on in-memory storage, scripted links and a
 * sync service that logs its calls, and checks how the root behaves: which home it shows, how its
 * brightness is picked, when it syncs and how pairing links reach the navigator. The fixture makes
 * the collaborators and keeps them; makeRoot() hands them to a new app that the window owns.
 * Application palette, app colours and pending pairing host belong to the whole process, so the
 * fixture sets or resets them around each test.
 */
#include "features/lock/lock_gate.h"
#include "features/profiles/onboarding_screen.h"
#include "features/shell/desktop_shell.h"
#include "features/sync/sync_screen.h"
#include "lumenary_app.h"
#include "platform/biometrics.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "startup_fakes.h"
#include "support/store_fixture.h"
#include "sync/pair_deep_links.h"
#include "theme/lumenary_colors.h"
#include "theme/system_brightness.h"
#include "theme/theme_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

class LumenaryAppTest : public StoreFixture
{
protected:
    ~LumenaryAppTest() override
    {
        // The app in the window was built on references to the store, the lock, the theme and the
        // sync service, so it goes while they all still live. Its end also calls stopAutoSync(),
        // which writes to the log.
        window.reset();
        // Brightness and pending host are static state and would carry over into the next test of
        // the process.
        LumenaryColors::setBrightness(Brightness::light);
        PairDeepLinks::pendingHost().setValue(std::nullopt);
    }

    void SetUp() override
    {
        StoreFixture::SetUp();
        // The sync service is built on the dereferenced store, so the base set-up has to come
        // first.
        sync = std::make_unique<StepSync>(*store, log);
        // The lock reads its storage before a root is built on it, the same order in which
        // start-up does it.
        lock.load();
        useSystemBrightness(Brightness::light);
    }

    // What the desktop reports, read from the palette as on a desktop
    // without a portal.
    void useSystemBrightness(Brightness brightness)
    {
        QPalette palette;
        palette.setColor(QPalette::Window, brightness == Brightness::dark ? Qt::black : Qt::white);
        QApplication::setPalette(palette);
        // Made after the palette is set, so the new object finds the wanted colour from its first
        // moment.
        systemBrightness = std::make_unique<SystemBrightness>(false);
    }

    // Replaces the window, which destroys a root made earlier, and builds a new one on the same
    // collaborators. With waitUntilShown false it does not wait on the event loop, so a test can
    // look at the root before queued work has run.
    LumenaryApp &makeRoot(bool waitUntilShown = true)
    {
        window = std::make_unique<QMainWindow>();
        window->resize(1200, 800);
        auto *app = new LumenaryApp(*store, lock, theme, *sync,
                                    { .preferences = preferences,
                                      .clock = clock,
                                      .deepLinks = links,
                                      .systemBrightness = *systemBrightness });
        // The window takes ownership here, so the reference returned is good only until the window
        // is reset or replaced.
        window->setCentralWidget(app);
        window->show();
        if (waitUntilShown)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *app;
    }

    // Needs a window whose central widget is a LumenaryApp, as makeRoot() leaves it.
    LumenaryApp &app() const { return *qobject_cast<LumenaryApp *>(window->centralWidget()); }

    // The hosts of the sync pages on the navigator, bottom first.
    QStringList syncPageHosts() const
    {
        QStringList hosts;
        for (Route *route : app().navigator()->routes()) {
            auto *page = qobject_cast<PageRoute *>(route);
            auto *sync = page ? qobject_cast<SyncScreen *>(page->page()) : nullptr;
            hosts.append(sync ? sync->initialHost().value_or(QStringLiteral("<none>"))
                              : QStringLiteral("<other>"));
        }
        return hosts;
    }

    StepLog log;
    MemorySecureStorage lockStorage;
    UnsupportedBiometrics biometrics;
    AppLockController lock { lockStorage, biometrics, clock };
    ThemeController theme { lockStorage };
    Preferences preferences { root.filePath(QStringLiteral("preferences.ini")) };
    ScriptedLinks links;
    std::unique_ptr<SystemBrightness> systemBrightness;
    std::unique_ptr<StepSync> sync;
    // Declared after the objects the root refers to. Members are destroyed in reverse order, so
    // the window would go before them even without the reset in the destructor.
    std::unique_ptr<QMainWindow> window;
};

TEST_F(LumenaryAppTest, OnboardingUntilTheFirstProfileThenTheShellUnderTheOneLockGate)
{
    LumenaryApp &app = makeRoot();
    auto *onboarding = qobject_cast<OnboardingScreen *>(app.home());
    ASSERT_NE(onboarding, nullptr);

    addProfile(QStringLiteral("Ann"));
    Q_EMIT onboarding->done();
    // Turns the event loop once, so a change of home that is queued rather than made inside done()
    // has happened by the checks below.
    QTest::qWait(0);

    EXPECT_EQ(&this->app(), &app) << "the root stays; only its home changes";
    EXPECT_NE(qobject_cast<AppShell *>(app.home()), nullptr);
    // The one gate holds the navigator and the navigator holds the home, so pages pushed over the
    // home lie under the lock too.
    const QList<LockGate *> gates = window->findChildren<LockGate *>();
    ASSERT_EQ(gates.size(), 1);
    EXPECT_EQ(gates.first()->child(), app.navigator());
    EXPECT_EQ(app.home()->parentWidget(), app.navigator());

    // A root made while a profile exists starts on the shell.
    makeRoot();
    EXPECT_NE(qobject_cast<AppShell *>(this->app().home()), nullptr);
}

namespace {

// Counts the widgets of a window restyled after they were styled: moving a
// styled widget to a new parent restyles it and everything it holds.
class RestyleCounter : public QObject
{
public:
    explicit RestyleCounter(const QWidget *window)
        : _window(window)
    {
        // A filter on the application sees the events of all widgets of this thread, also of those
        // created later; eventFilter() narrows them down to the one window.
        qApp->installEventFilter(this);
    }
    ~RestyleCounter() override { qApp->removeEventFilter(this); }

    QStringList restyled;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Qt sets WA_WState_Polished when a widget gets its first style, so first stylings are not
        // counted. isAncestorOf() is false for the window itself, so a widget that passes has a
        // parent to name below.
        if (event->type() == QEvent::StyleChange && widget && widget->testAttribute(Qt::WA_WState_Polished)
            && _window->isAncestorOf(widget))
            restyled.append(QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in ")
                            + QString::fromLatin1(widget->parentWidget()->metaObject()->className()));
        // False lets the event go on to its widget.
        return false;
    }

private:
    const QWidget *_window;
};

} // namespace

TEST_F(LumenaryAppTest, TheShellIsBuiltWhereItStaysSoNothingIsStyledTwice)
{
    addProfile(QStringLiteral("Ann"));
    window = std::make_unique<QMainWindow>();
    // The counter has to exist before the root enters the window, which is why this test builds
    // the root by hand instead of through makeRoot().
    RestyleCounter counter(window.get());
    auto *app = new LumenaryApp(*store, lock, theme, *sync,
                                { .preferences = preferences,
                                  .clock = clock,
                                  .deepLinks = links,
                                  .systemBrightness = *systemBrightness });
    window->setCentralWidget(app);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    ASSERT_NE(qobject_cast<AppShell *>(app->home()), nullptr);
    EXPECT_TRUE(counter.restyled.isEmpty()) << counter.restyled.size() << " restyled, the first "
                                            << counter.restyled.mid(0, 5).join(QStringLiteral(", ")).toStdString();
}

TEST_F(LumenaryAppTest, ThemeFollowsTheChosenModeAndTheSystemWhenAskedTo)
{
    struct Case
    {
        ThemeMode mode;
        Brightness system;
        Brightness shown;
    };
    // In the last two cases the system reports the opposite of the chosen mode, so a root that
    // still followed the system would fail them.
    const QList<Case> cases = {
        { ThemeMode::system, Brightness::light, Brightness::light },
        { ThemeMode::system, Brightness::dark, Brightness::dark },
        { ThemeMode::light, Brightness::dark, Brightness::light },
        { ThemeMode::dark, Brightness::light, Brightness::dark },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ThemeController::modeToText(c.mode).toStdString());
        // Each root is made in system mode and gets the mode of its case afterwards, so the change
        // is tested on a running root.
        theme.setMode(ThemeMode::system);
        useSystemBrightness(c.system);
        LumenaryApp &app = makeRoot();
        theme.setMode(c.mode);
        EXPECT_EQ(app.brightness(), c.shown);
        EXPECT_EQ(LumenaryColors::brightness(), c.shown);
        // The app's Paper colour ends up in the same palette that useSystemBrightness() sets, so
        // each case has to set the palette anew before its root is made.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  LumenaryColors::color(LumenaryColors::Token::Paper, c.shown));
    }
    // QLocale() is the process default, used wherever text is formatted without naming a locale.
    EXPECT_EQ(QLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane"));
}

TEST_F(LumenaryAppTest, RestartsAutoSyncSyncsQuietlyOnResumeAndStopsWhenGone)
{
    makeRoot();
    // The window becoming active at the start is no resume.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // A second "sync.syncQuietly" here would mean that the signal above was taken for a resume.
    EXPECT_EQ(log.steps, QStringList({ "sync.startAutoSync", "sync.syncQuietly" }));
    EXPECT_TRUE(sync->autoSyncActive());

    log.steps.clear();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // Five signals, two syncs: Inactive then Active is one resume, the repeated Active adds none,
    // and Hidden then Active is the other.
    EXPECT_EQ(log.steps, QStringList({ "sync.syncQuietly", "sync.syncQuietly" }));

    log.steps.clear();
    // Destroys the root along with the window. The sync service is the fixture's and stays, so it
    // can still be asked below.
    window.reset();
    EXPECT_EQ(log.steps, QStringList { "sync.stopAutoSync" });
    EXPECT_FALSE(sync->autoSyncActive());
}

TEST_F(LumenaryAppTest, PairingLinksOpenTheSyncPageWithTheHostAfterTheFrame)
{
    links.launchLink = QStringLiteral("corvane://pair?host=192.168.1.20:17843");
    makeRoot(false);
    EXPECT_TRUE(syncPageHosts().isEmpty()) << "nothing is pushed while the root is being built";
    EXPECT_EQ(PairDeepLinks::pendingHost().value(), QStringLiteral("192.168.1.20:17843"));
    // One turn of the event loop lets the root push the page for the host it had parked.
    QTest::qWait(0);
    EXPECT_EQ(syncPageHosts(), QStringList { "192.168.1.20:17843" });

    // The https link has the wrong scheme and is dropped, while the bare IPv4 address with a port
    // is accepted, so one page is added.
    links.arrive(QStringLiteral("https://pair?host=10.0.0.9"));
    links.arrive(QStringLiteral("10.0.0.7:17843"));
    QTest::qWait(0);
    EXPECT_EQ(syncPageHosts(), QStringList({ "192.168.1.20:17843", "10.0.0.7:17843" }));
    // The sync page took the host into its join card; the holder is empty again.
    EXPECT_EQ(PairDeepLinks::pendingHost().value(), std::nullopt);
}

TEST_F(LumenaryAppTest, ALaunchLinkThatCannotBeReadDoesNotStopLaterLinks)
{
    // Makes initialLink() throw while the root is being set up; the root still has to listen for
    // links that arrive later.
    links.launchLinkFails = true;
    makeRoot();
    links.arrive(QStringLiteral("corvane://pair?host=10.0.0.2"));
    QTest::qWait(0);
    EXPECT_EQ(syncPageHosts(), QStringList { "10.0.0.2" });
}

} // namespace
