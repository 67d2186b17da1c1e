#include "settings_fixture.h"

#include "widgets/toggle_switch.h"

#include <QLineEdit>

namespace corvane {
namespace {

class SettingsScreenTest : public SettingsFixture
{
protected:
    ToggleSwitch *switchOf(const QString &title) const { return qobject_cast<ToggleSwitch *>(buttonOf(title)); }

    // Answers the "Set a PIN" dialog that pressing the App lock switch opens.
    void setPin(const QString &pin, const QString &confirm, bool enable = true)
    {
        later([this, pin, confirm, enable] {
            Route *dialog = top();
            ASSERT_NE(dialog, nullptr);
            type(dialog, QStringLiteral("PIN (4\u20138 digits)"), pin);
            type(dialog, QStringLiteral("Confirm PIN"), confirm);
            press(dialog, enable ? QStringLiteral("Enable") : QStringLiteral("Cancel"));
        });
        activate(switchOf(QStringLiteral("App lock")));
    }
};

TEST_F(SettingsScreenTest, TwoColumnsFromAWidthOf740)
{
    EXPECT_TRUE(SettingsScreen::useTwoColumns(740));
    EXPECT_FALSE(SettingsScreen::useTwoColumns(739.9));

    openPage(1200);
    EXPECT_TRUE(page->twoColumns());
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("twoColumns")), nullptr);
    window->resize(700, 900);
    navigator->setGeometry(window->rect());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!page->twoColumns()); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(page->findChild<QWidget *>(QStringLiteral("oneColumn")) != nullptr); }, 2000));
}

TEST_F(SettingsScreenTest, OpeningShowsLoadingUntilTheStatusesArrive)
{
    updateStatus = { .message = QStringLiteral("This copy is 0.2.9. No newer release is published.") };
    window->resize(1200, 900);
    auto *home = new QWidget;
    show(home);
    page = new SettingsScreen(*store, *lock, *theme, *sync, [] {}, true, services());
    (new PageRoute(page))->open(home);
    EXPECT_EQ(page->catalogStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(page->medicineStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(subtitleOf(QStringLiteral("Corvane 0.2.9")), QStringLiteral("Checking GitHub\u2026"));

    settle();
    EXPECT_NE(page->catalogStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_NE(page->medicineStatus(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(subtitleOf(QStringLiteral("Corvane 0.2.9")),
              QStringLiteral("This copy is 0.2.9. No newer release is published."));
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
    const QList<Case> cases {
        { QStringLiteral("123"), QStringLiteral("123"), false },
        { QStringLiteral("1234"), QStringLiteral("1235"), false },
        { QStringLiteral("1234"), QStringLiteral("1234"), true },
        { QStringLiteral("12345678"), QStringLiteral("12345678"), true },
    };
    openPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin.toStdString() + "/" + c.confirm.toStdString());
        if (lock->enabled())
            lock->disable();
        setPin(c.pin, c.confirm);
        EXPECT_EQ(lock->enabled(), c.lockOn);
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
        type(top(), QStringLiteral("PIN (4\u20138 digits)"), QStringLiteral("123456789a"));
        typed = field(top(), QStringLiteral("PIN (4\u20138 digits)"))->text();
        press(top(), QStringLiteral("Cancel"));
    });
    activate(switchOf(QStringLiteral("App lock")));
    EXPECT_EQ(typed, QStringLiteral("12345678"));
    EXPECT_FALSE(lock->enabled());
    EXPECT_FALSE(switchOf(QStringLiteral("App lock"))->isChecked());
    EXPECT_TRUE(secureStorage.read(AppLockController::kPinKey).value_or(QString()).isEmpty());
}

TEST_F(SettingsScreenTest, BiometricRowFollowsAvailabilityAndTheLock)
{
    openPage();
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("Biometric unlock")).isEmpty());
    page->close();
    top()->dismiss();

    biometrics.enrolled = true;
    openPage();
    ASSERT_NE(switchOf(QStringLiteral("Biometric unlock")), nullptr);
    EXPECT_EQ(subtitleOf(QStringLiteral("Biometric unlock")), QStringLiteral("Turn on App lock first"));
    EXPECT_FALSE(switchOf(QStringLiteral("Biometric unlock"))->isEnabled());

    setPin(QStringLiteral("2468"), QStringLiteral("2468"));
    EXPECT_TRUE(switchOf(QStringLiteral("Biometric unlock"))->isEnabled());
    activate(switchOf(QStringLiteral("Biometric unlock")));
    EXPECT_TRUE(lock->biometricEnabled());
}

TEST_F(SettingsScreenTest, ThemeChoiceIsStoredAndShown)
{
    openPage();
    EXPECT_EQ(subtitleOf(QStringLiteral("Theme")), QStringLiteral("System"));
    later([this] {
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
    updateStatus = { .latestVersion = QStringLiteral("0.3.0"),
                     .downloadUri = QUrl(QStringLiteral("https://example.com/corvane-setup.exe")),
                     .message = QStringLiteral("0.3.0 is available. The download is unsigned, so the system will "
                                               "ask before it installs.") };
    openPage();
    EXPECT_EQ(buttonOf(QStringLiteral("Corvane 0.2.9"))->text(), QStringLiteral("Download"));
    browserOpens = false;
    pressRow(QStringLiteral("Corvane 0.2.9"));
    EXPECT_EQ(snackText(), QStringLiteral("Could not open the download. Try again."));
    EXPECT_EQ(buttonOf(QStringLiteral("Corvane 0.2.9"))->text(), QStringLiteral("Download"));
    EXPECT_EQ(opened.size(), 1);
    page->close();
    top()->dismiss();

    updateStatus.downloadUri = QUrl(QStringLiteral("http://example.com/corvane-setup.exe"));
    browserOpens = true;
    opened.clear();
    openPage();
    pressRow(QStringLiteral("Corvane 0.2.9"));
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
    EXPECT_EQ(*catalogDownloads, 1);
    EXPECT_EQ(snackText(), QStringLiteral("Already up to date."));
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
    EXPECT_EQ(buttonOf(QStringLiteral("Medicine library"))->text(), QStringLiteral("Update"));
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsScreenTest, RowsOpenTheirPages)
{
    openPage();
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(qobject_cast<PageRoute *>(top()) && qobject_cast<PageRoute *>(top())->page() == page); }, 2000));
    }
}

} // namespace
} // namespace corvane
