/*
 * Drives the settings page by its row titles and checks what the user reads against what the lock,
 * the theme and the fake services end up holding. A test sets up the fakes, opens the page,
 * presses rows, then compares snack bar, subtitles and state. The update status and the download
 * result are copied into the page's services when it is built, so they must be set before opening.
 * The keyring tests swap the lock's storage for a keychain over a fake Secret Service, where a
 * change stays pending until the unlock prompt is answered.
 */
#include "settings_fixture.h"

#include "platform/keychain_secure_storage.h"
#include "support/fake_secret_service.h"
#include "support/lock_await.h"
#include "support/loop_gap_watch.h"
#include "widgets/toggle_switch.h"

#include <QAccessible>
#include <QLineEdit>

namespace corvane {
namespace {

class SettingsScreenTest : public SettingsFixture
{
protected:
    // Null when the row is missing or its first button is not a ToggleSwitch; activate() turns a
    // null into a test failure, but a direct call on the result would crash.
    ToggleSwitch *switchOf(const QString &title) const { return qobject_cast<ToggleSwitch *>(buttonOf(title)); }

    // Answers the "Set a PIN" dialog that pressing the App lock switch opens.
    void setPin(const QString &pin, const QString &confirm, bool enable = true)
    {
        // Queued before the press, because activate() comes back with the dialog already answered
        // and a callback queued after it would come too late. The strings are captured by value
        // since the callback runs later than this statement.
        later([this, pin, confirm, enable] {
            Route *dialog = top();
            ASSERT_NE(dialog, nullptr);
            type(dialog, QStringLiteral("PIN (4\u20138 digits)"), pin);
            type(dialog, QStringLiteral("Confirm PIN"), confirm);
            press(dialog, enable ? QStringLiteral("Enable") : QStringLiteral("Cancel"));
        });
        activate(switchOf(QStringLiteral("App lock")));
    }
    // Sets the PIN and waits until the lock has stored it, or failed to.
    void setPinAndWait(const QString &pin, const QString &confirm)
    {
        setPin(pin, confirm);
        // The wait ends on failure as well as success, so callers still have to check
        // lock->enabled(). A PIN the dialog refuses starts no change, and the wait then ends at
        // once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !lock->changing(); }, 10'000));
    }
};

TEST_F(SettingsScreenTest, TwoColumnsFromAWidthOf740)
{
    EXPECT_TRUE(SettingsScreen::useTwoColumns(740));
    // The limit is inclusive and takes fractions: 740 gives two columns, 739.9 does not.
    EXPECT_FALSE(SettingsScreen::useTwoColumns(739.9));

    openPage(1200);
    EXPECT_TRUE(page->twoColumns());
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("twoColumns")), nullptr);
    window->resize(700, 900);
    // The navigator does not follow the window by itself here; openPage() sets its geometry by
    // hand in the same way. The page changes its columns some time after the resize, hence the
    // waits below.
    navigator->setGeometry(window->rect());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!page->twoColumns()); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(page->findChild<QWidget *>(QStringLiteral("oneColumn")) != nullptr); }, 2000));
}

TEST_F(SettingsScreenTest, OpeningShowsLoadingUntilTheStatusesArrive)
{
    updateStatus = { .message = QStringLiteral("This copy is 0.2.9. No newer release is published.") };
    // Repeats the steps of openPage() without its settle(), which would return only after the
    // loading texts had been replaced.
    window->resize(1200, 900);
    auto *home = new QWidget;
    show(home);
    page = new SettingsScreen(*store, *lock, *theme, *sync, [] {}, true, services());
    (new PageRoute(page))->open(home);
    // These reads must come before anything runs the event loop, or a load could finish and the
    // text be gone.
    EXPECT_EQ(page->catalogStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(page->medicineStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(subtitleOf(QStringLiteral("Corvane 0.2.9")), QStringLiteral("Checking GitHub\u2026"));

    settle();
    EXPECT_NE(page->catalogStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_NE(page->medicineStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(subtitleOf(QStringLiteral("Corvane 0.2.9")),
              QStringLiteral("This copy is 0.2.9. No newer release is published."));
    // Opening the page asks for the app update exactly once, with no press needed.
    EXPECT_EQ(*updateChecks, 1);
    // The presenter set-up has its row.
    EXPECT_FALSE(page->findChildren<QWidget *>(QStringLiteral("Present to doctor")).isEmpty());
}

TEST_F(SettingsScreenTest, PinSetUpNeedsFourToEightMatchingDigits)
{
    struct Case
    {
        QString pin;
        QString confirm;
        bool lockOn;
    };
    // Three digits fail although they match, 1234/1235 fails on the mismatch, and 4 and 8 are the
    // two ends of the accepted length.
    const QList<Case> cases {
        { QStringLiteral("123"), QStringLiteral("123"), false },
        { QStringLiteral("1234"), QStringLiteral("1235"), false },
        { QStringLiteral("1234"), QStringLiteral("1234"), true },
        { QStringLiteral("12345678"), QStringLiteral("12345678"), true },
    };
    openPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin.toStdString() + "/" + c.confirm.toStdString());
        // The cases share one page and one lock. The third case leaves the lock on, so before the
        // fourth it has to be turned off: pressing a switch that is on turns the lock off instead
        // of opening the PIN dialog.
        if (lock->enabled())
            ASSERT_EQ(lock_await::disable(*lock), std::nullopt);
        setPinAndWait(c.pin, c.confirm);
        EXPECT_EQ(lock->enabled(), c.lockOn);
        // The switch must agree with the lock, so a refused PIN may not leave it showing on.
        EXPECT_EQ(switchOf(QStringLiteral("App lock"))->isChecked(), c.lockOn);
        if (!c.lockOn) {
            EXPECT_EQ(snackText(), QStringLiteral("PINs must match and be at least 4 digits."));
        }
    }
}

TEST_F(SettingsScreenTest, PinFieldsTakeNoNinthDigitAndCancelLeavesTheLockOff)
{
    openPage();
    QString typed;
    later([this, &typed] {
        // Ten characters go in and eight stay: the ninth digit and the letter are both dropped,
        // leaving 12345678.
        type(top(), QStringLiteral("PIN (4\u20138 digits)"), QStringLiteral("123456789a"));
        typed = field(top(), QStringLiteral("PIN (4\u20138 digits)"))->text();
        press(top(), QStringLiteral("Cancel"));
    });
    activate(switchOf(QStringLiteral("App lock")));
    // Readable straight after the press, because the dialog has been filled in and cancelled by
    // the time activate() returns.
    EXPECT_EQ(typed, QStringLiteral("12345678"));
    EXPECT_FALSE(lock->enabled());
    EXPECT_FALSE(switchOf(QStringLiteral("App lock"))->isChecked());
    // An entry that was never written and one that is empty both count as no PIN.
    EXPECT_TRUE(secureStorage.read(AppLockController::kPinKey).value_or(QString()).isEmpty());
}

TEST_F(SettingsScreenTest, BiometricRowFollowsAvailabilityAndTheLock)
{
    openPage();
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("Biometric unlock")).isEmpty());
    // Takes the first page away so that the next openPage() builds a new one, which meets the fake
    // with a finger enrolled.
    page->close();
    top()->dismiss();

    biometrics.enrolled = true;
    openPage();
    ASSERT_NE(switchOf(QStringLiteral("Biometric unlock")), nullptr);
    EXPECT_EQ(subtitleOf(QStringLiteral("Biometric unlock")), QStringLiteral("Turn on App lock first"));
    // With biometrics available but the lock off, the row is present but its switch is disabled;
    // setting a PIN below is what enables it, on the same page.
    EXPECT_FALSE(switchOf(QStringLiteral("Biometric unlock"))->isEnabled());

    setPinAndWait(QStringLiteral("2468"), QStringLiteral("2468"));
    EXPECT_TRUE(switchOf(QStringLiteral("Biometric unlock"))->isEnabled());
    activate(switchOf(QStringLiteral("Biometric unlock")));
    EXPECT_TRUE(lock->biometricEnabled());
}

TEST_F(SettingsScreenTest, ThemeChoiceIsStoredAndShown)
{
    openPage();
    EXPECT_EQ(subtitleOf(QStringLiteral("Theme")), QStringLiteral("System"));
    later([this] {
        // The choices are found by their visible text, so renaming "Dark" in the dialog would
        // leave it unanswered.
        for (QAbstractButton *choice : top()->findChildren<QAbstractButton *>()) {
            if (choice->text() == QStringLiteral("Dark"))
                choice->click();
        }
    });
    pressRow(QStringLiteral("Theme"));
    EXPECT_EQ(theme->mode(), ThemeMode::dark);
    EXPECT_EQ(subtitleOf(QStringLiteral("Theme")), QStringLiteral("Dark"));
}

TEST_F(SettingsScreenTest, CustomParametersOnlyShowTheirMessage)
{
    openPage();
    pressRow(QStringLiteral("Custom parameters"));
    EXPECT_EQ(snackText(), QStringLiteral("Custom parameters arrive with catalogue v1.1."));
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsScreenTest, FoundInstallerIsOfferedAndOpenedOnlyOverHttps)
{
    // Must precede openPage(): services() copies the status, and a later assignment would not
    // reach a page already open.
    updateStatus = { .latestVersion = QStringLiteral("0.3.0"),
                     .downloadUri = QUrl(QStringLiteral("https://example.com/corvane-setup.exe")),
                     .message = QStringLiteral("0.3.0 is available. The download is unsigned, so the system will "
                                               "ask before it installs.") };
    openPage();
    EXPECT_EQ(buttonOf(QStringLiteral("Corvane 0.2.9"))->text(), QStringLiteral("Download"));
    // Unlike the status, this flag is read through the fixture at the moment of the press, so it
    // can change while the page is open.
    browserOpens = false;
    pressRow(QStringLiteral("Corvane 0.2.9"));
    EXPECT_EQ(snackText(), QStringLiteral("Could not open the download. Try again."));
    EXPECT_EQ(buttonOf(QStringLiteral("Corvane 0.2.9"))->text(), QStringLiteral("Download"));
    // The fake records the address even when it reports failure, so one entry shows that the https
    // link really was handed to the browser.
    EXPECT_EQ(opened.size(), 1);
    page->close();
    top()->dismiss();

    // The same installer over plain http. It needs a new page because the old one keeps its copy
    // of the status.
    updateStatus.downloadUri = QUrl(QStringLiteral("http://example.com/corvane-setup.exe"));
    browserOpens = true;
    opened.clear();
    openPage();
    pressRow(QStringLiteral("Corvane 0.2.9"));
    // The browser would have accepted the link this time, so an empty list shows the page refused
    // it before calling openUrl. The user reads the same sentence as for a failed open.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(snackText(), QStringLiteral("Could not open the download. Try again."));
}

TEST_F(SettingsScreenTest, CatalogueUpdateRunsOnceAtATimeAndReportsItsOutcome)
{
    catalogDownload = { .outcome = CatalogUpdateResult { .ok = false,
                                                         .message = QStringLiteral("Already up to date.") } };
    openPage();
    pressRow(QStringLiteral("Catalogue version"));
    // While it runs the button reads "Updating…" and a second press does nothing.
    if (page->catalogBusy()) {
        EXPECT_EQ(buttonOf(QStringLiteral("Catalogue version"))->text(), QStringLiteral("Updating\u2026"));
        pressRow(QStringLiteral("Catalogue version"));
    }
    settle();
    // Still one download after up to two presses. The second press is made only while the first is
    // running, since after the end it would rightly start another.
    EXPECT_EQ(*catalogDownloads, 1);
    EXPECT_EQ(snackText(), QStringLiteral("Already up to date."));
    // An outcome that is not ok must not report a change to the owner of the page; the successful
    // run below raises the count to 1.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(buttonOf(QStringLiteral("Catalogue version"))->text(), QStringLiteral("Update"));

    page->close();
    top()->dismiss();
    catalogDownload = { .outcome = CatalogUpdateResult { .ok = true, .message = QStringLiteral("Catalogue updated.") } };
    openPage();
    pressRow(QStringLiteral("Catalogue version"));
    settle();
    EXPECT_EQ(snackText(), QStringLiteral("Catalogue updated."));
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsScreenTest, MedicineLibraryUpdateShowsTheHostsAnswer)
{
    openPage();
    pressRow(QStringLiteral("Medicine library"));
    settle();
    // The host of this build is not usable in tests: its sentence is shown unchanged.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not reach"))) << snackText().toStdString();
    // A failed update gives the button back, so the user can try again.
    EXPECT_EQ(buttonOf(QStringLiteral("Medicine library"))->text(), QStringLiteral("Update"));
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsScreenTest, RowsOpenTheirPages)
{
    openPage();
    // The titles are matched exactly, including the non-breaking hyphen (U+2011) in "Wi‑Fi"; an
    // ordinary hyphen would find no row.
    for (const auto &[rowTitle, pageName] : QList<std::pair<QString, QString>> {
             { QStringLiteral("Devices & Wi\u2011Fi sync"), QStringLiteral("Devices & sync") },
             { QStringLiteral("Health Connect / HealthKit"), QStringLiteral("Not available on this device") },
             { QStringLiteral("Help"), QStringLiteral("Help") } }) {
        SCOPED_TRACE(rowTitle.toStdString());
        pressRow(rowTitle);
        auto *route = qobject_cast<PageRoute *>(top());
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->page()->accessibleName(), pageName);
        route->dismiss();
        // The next row may be pressed only once the settings page is on top again, otherwise top()
        // could still return the page just dismissed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(qobject_cast<PageRoute *>(top()) && qobject_cast<PageRoute *>(top())->page() == page); }, 2000));
    }
}

// The lock's settings kept by the desktop's keyring (QtKeychain over the
// test Secret Service), which locks while the page is open.
class LockSettingsKeyringTest : public SettingsScreenTest
{
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // Kept for the process, as the keyring bus is (see KeyringBus).
        static auto *bus = new KeyringBus;
        ASSERT_TRUE(bus->service && bus->service->isRegistered());
        secrets = bus->service.get();
        // The service outlives a single test, so entries, locks and prompts from the one before
        // have to be cleared.
        secrets->reset();
        keyring = std::make_unique<KeychainSecureStorage>(QStringLiteral("CorvaneLockSettingsTest"));
        keyring->prepare();
        // Replaces the controller the base set-up built on the plain fake storage. This must
        // happen before openPage(), which hands the page a reference to the lock.
        lock = std::make_unique<AppLockController>(*keyring, biometrics, clock, 1000);
        lock->load();
    }

    void TearDown() override
    {
        // The order matters: the screen goes while its lock still exists, then the lock, then the
        // storage it was built on. Left to the destructors, keyring would go first, as a member of
        // the derived class, and the lock would outlive its storage.
        SettingsScreenTest::TearDown();
        lock.reset();
        keyring.reset();
    }

    QString stored(const QString &key) const
    {
        // Reads the service's own entries and not the storage under test, so it needs no unlock
        // and shows what really arrived. "<absent>" tells a missing entry from an empty one.
        return QString::fromUtf8(
            secrets->entries(QStringLiteral("CorvaneLockSettingsTest")).value(key, "<absent>"));
    }

    FakeSecretService *secrets = nullptr;
    std::unique_ptr<KeychainSecureStorage> keyring;
};

// Each lock setting changed while the keyring is locked: its prompt waits for
// the user while the window answers, the switch's place says what it waits
// for, and nothing changes until the keyring has stored it; a closed prompt
// leaves the setting as it was and says so.
TEST_F(LockSettingsKeyringTest, AChangeWaitsForTheKeyringsPromptWithoutHoldingTheWindow)
{
    using Answer = FakeSecretService::PromptAnswer;
    // Set before the page opens, or there would be no biometric row to press.
    biometrics.enrolled = true;
    openPage();
    const QString lockRow = QStringLiteral("App lock");
    const QString privacyRow = QStringLiteral("Privacy screen");
    const QString biometricRow = QStringLiteral("Biometric unlock");
    // The order is part of the test, as a step starts from what the one before left: the refused
    // PIN leaves the lock off, the second sets it, biometric unlock needs it on, and the last two
    // turn it off. The PIN steps use setPin(), since setPinAndWait() would wait for a prompt that
    // is answered only further down.
    const struct
    {
        const char *name;
        QString row;
        std::function<void()> press;
        Answer answer;
        std::function<bool()> applied; // what the change is in memory
        QString failure; // how the snack bar's sentence opens on a closed prompt
    } steps[] = {
        // clang-format off
        { "set a PIN, prompt closed", lockRow, [&] { setPin(QStringLiteral("2468"), QStringLiteral("2468")); },
          Answer::dismiss, [&] { return lock->enabled(); }, QStringLiteral("Could not save PIN on this device (") },
        { "set a PIN", lockRow, [&] { setPin(QStringLiteral("2468"), QStringLiteral("2468")); },
          Answer::complete, [&] { return lock->enabled(); }, {} },
        { "privacy screen off, prompt closed", privacyRow, [&] { activate(switchOf(privacyRow)); },
          Answer::dismiss, [&] { return !lock->privacyScreen(); }, QStringLiteral("Could not update privacy screen (") },
        { "biometric unlock on", biometricRow, [&] { activate(switchOf(biometricRow)); },
          Answer::complete, [&] { return lock->biometricEnabled(); }, {} },
        { "lock off, prompt closed", lockRow, [&] { activate(switchOf(lockRow)); },
          Answer::dismiss, [&] { return !lock->enabled(); }, QStringLiteral("Could not update lock settings (") },
        { "lock off", lockRow, [&] { activate(switchOf(lockRow)); },
          Answer::complete, [&] { return !lock->enabled(); }, {} },
        // clang-format on
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        secrets->setPromptAnswer(Answer::never);
        secrets->setLocked(true);
        // The storage learns of the lock by a signal. Pressing before it has arrived would test a
        // keyring still believed open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keyring->knownOpen(); }, 5000));
        const int promptsBefore = secrets->promptsShown();
        const PromptDeadline deadline(*secrets, 4000);
        // Started before the press, so that a press which itself blocks is measured too.
        const LoopGapWatch gaps;

        step.press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets->promptsWaiting() == 1; }, 5000))
            << "no prompt showed";
        // Gives a change applied too early the time to show before the check that nothing has
        // changed.
        QTest::qWait(100);

        EXPECT_FALSE(step.applied()) << "applied before the keyring stored it";
        QAbstractButton *waiting = buttonOf(step.row);
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(waiting->text(), QStringLiteral("Waiting for the keyring\u2026"));
        EXPECT_FALSE(waiting->isEnabled());
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(waiting);
        ASSERT_NE(reader, nullptr);
        // Name and description are taken together: a screen reader has to hear both the keyring
        // and the row's title, whichever of the two carries them.
        const QString heard = reader->text(QAccessible::Name) + u' ' + reader->text(QAccessible::Description);
        EXPECT_TRUE(heard.contains(QStringLiteral("keyring"))
                    && heard.contains(step.row, Qt::CaseInsensitive))
            << heard.toStdString();
        EXPECT_LT(gaps.longestMs(), 2000) << "the window stopped answering while the prompt waited";

        secrets->answerWaitingPrompts(step.answer);
        // An empty failure marks a step whose prompt is completed; the others must end with their
        // sentence and the old setting.
        if (step.failure.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return step.applied(); }, 10'000));
        } else {
            // For the first step this gives "Could not save PIN on this device (the keyring's
            // unlock prompt was closed)".
            const QString said = step.failure + QStringLiteral("the keyring's unlock prompt was closed)");
            EXPECT_TRUE(QTest::qWaitFor([&] { return snackText() == said; }, 10'000))
                << snackText().toStdString();
            EXPECT_FALSE(step.applied());
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return buttonOf(step.row) && buttonOf(step.row)->isEnabled(); }, 5000));
        // One prompt for a change, even where it writes several entries, as setting a PIN does.
        EXPECT_EQ(secrets->promptsShown(), promptsBefore + 1);
    }
    // What the six steps leave behind: biometric unlock was turned on, so its "0" comes from
    // turning the lock off, which also removed the PIN. The privacy screen has no entry because
    // its one change was refused.
    EXPECT_EQ(stored(AppLockController::kEnabledKey), QStringLiteral("0"));
    EXPECT_EQ(stored(AppLockController::kPinKey), QStringLiteral("<absent>"));
    EXPECT_EQ(stored(AppLockController::kBiometricKey), QStringLiteral("0"));
    EXPECT_EQ(stored(AppLockController::kPrivacyScreenKey), QStringLiteral("<absent>"));
}

// Closing the window while turning the lock on or off waits for the
// keyring's prompt: the window goes at once, and the change counts once the
// prompt is answered.
TEST_F(LockSettingsKeyringTest, TheWindowClosesWhileALockChangeWaitsForTheKeyring)
{
    // The second case turns off the lock that the first one set, so they cannot be swapped.
    const struct
    {
        const char *name;
        std::function<void()> press;
        bool lockOn; // after
    } cases[] = {
        { "set a PIN", [&] { setPin(QStringLiteral("2468"), QStringLiteral("2468")); }, true },
        { "lock off", [&] { activate(switchOf(QStringLiteral("App lock"))); }, false },
    };
    openPage();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before closed the window, so it is shown again for the presses to reach it.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        secrets->setPromptAnswer(FakeSecretService::PromptAnswer::never);
        secrets->setLocked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keyring->knownOpen(); }, 5000));
        const PromptDeadline deadline(*secrets, 4000);
        const LoopGapWatch gaps;

        c.press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets->promptsWaiting() == 1; }, 5000))
            << "no prompt showed";
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_LT(gaps.longestMs(), 2000) << "the window stopped answering while the prompt waited";
        // The opposite of the expected end state is the state before the press: closing the window
        // neither applies the change early nor loses it.
        EXPECT_EQ(lock->enabled(), !c.lockOn);

        secrets->answerWaitingPrompts(FakeSecretService::PromptAnswer::complete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lock->enabled() == c.lockOn; }, 10'000));
        EXPECT_EQ(stored(AppLockController::kEnabledKey),
                  c.lockOn ? QStringLiteral("1") : QStringLiteral("0"));
        // Turning the lock on leaves a PIN entry that parses as a record; after turning it off the
        // lookup gives "<absent>", which does not parse.
        EXPECT_EQ(PinRecord::parse(stored(AppLockController::kPinKey)).has_value(), c.lockOn);
    }
}

} // namespace
} // namespace corvane
