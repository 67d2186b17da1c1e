/*
 * Renders the settings page and saves pictures of it; what the test itself asserts is that each
 * save succeeds. A single test makes one full pass per brightness: the theme is applied first,
 * then come the page at 1440 with its dialogs, the page at 720 and the health screen. The tag at
 * the end of each picture's name keeps the two passes apart.
 */
#include "settings_fixture.h"
#include "support/screenshot.h"

#include "features/settings/health_connect_screen.h"
#include "widgets/lumenary_dialog.h"

namespace corvane {
namespace {

// Pictures of the settings page in two columns and one, its data-action
// dialogs and the health page, light and dark, for a person to look at.
// Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
class SettingsScreenshots : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // Read before the base set-up: GTEST_SKIP returns from here, so a skipped run never
        // reaches it.
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        SettingsFixture::SetUp();
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // Saves the dialog the row opens, then closes it.
    void dialogOf(const QString &rowTitle, const QString &name)
    {
        // Queued before the press, so that it runs while the dialog is up. The kind check keeps
        // the page itself from being dismissed when no dialog came.
        later([this, name] {
            save(name);
            if (Route *route = top(); route && route->kind() == Route::Kind::Dialog)
                route->dismiss();
        });
        pressRow(rowTitle);
    }

    QString out;
};

TEST_F(SettingsScreenshots, PageDialogsAndHealth)
{
    addProfile(QStringLiteral("Ann Example"));
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        openPage(1440);
        save(QStringLiteral("settings-two-columns-%1").arg(tag));
        dialogOf(QStringLiteral("Encrypted backup"), QStringLiteral("settings-backup-key-%1").arg(tag));
        dialogOf(QStringLiteral("Export all data"), QStringLiteral("settings-export-%1").arg(tag));
        dialogOf(QStringLiteral("Delete all data"), QStringLiteral("settings-delete-%1").arg(tag));
        later([this, tag] {
            save(QStringLiteral("settings-new-key-%1").arg(tag));
            for (QAbstractButton *button : top()->findChildren<QAbstractButton *>()) {
                if (button->text() == QStringLiteral("I wrote it down"))
                    button->click();
            }
        });
        pressRow(QStringLiteral("Recovery key"));
        // Without both entries gone, the dark pass would find a stored key and not show the
        // new-key dialog again.
        secureStorage.remove(RecoveryBackup::kSecretKey);
        secureStorage.remove(RecoveryBackup::kVerifyKey);
        top()->dismiss();

        openPage(720);
        save(QStringLiteral("settings-one-column-%1").arg(tag));
        top()->dismiss();

        // This screen does not go through openPage, so the window and navigator get their size
        // here.
        window->resize(1000, 700);
        navigator->setGeometry(window->rect());
        auto *health = new HealthConnectScreen(*store, *preferences);
        (new PageRoute(health, health->title()))->open(navigator->home());
        save(QStringLiteral("settings-health-%1").arg(tag));
        top()->dismiss();
    }
}

} // namespace
} // namespace corvane
