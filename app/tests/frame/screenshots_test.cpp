/*
 * Puts the desktop shell, its dialogs and sheets and several pages on screen in light and dark,
 * and saves each state as a named picture. The fixture seeds one profile with one lab panel;
 * build() then puts up a new window, navigator and shell, and save() captures that window. Calls
 * that open a dialog or sheet return only once it closes, so a timer armed just before the call
 * takes the picture and dismisses it. The pictures are not compared with a reference: the tests
 * check that the window came up and that saving succeeded.
 */
#include "data/local_store.h"
#include "features/shell/desktop_shell.h"
#include "features/shell/sidebar.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "support/screenshot.h"
#include "support/store_fixture.h"
#include "sync/lan_sync_service.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "theme/theme_controller.h"
#include "widgets/buttons.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Pictures of the frame for a person to look at; scripts/screenshots.sh runs
// this under Xvfb. Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
class Screenshots : public StoreFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        // The skip returns from SetUp at once, and gtest then leaves out the test body, so no
        // store, sync service or window is set up.
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        StoreFixture::SetUp();
        registerBundledFonts();
        // A fixed time keeps the dates the shell takes from the clock the same in every run.
        clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
        // Dereferences the store, so it has to stay after StoreFixture::SetUp().
        sync = std::make_unique<LanSyncService>(*store);
        const ProfileRecord ann = addProfile(QStringLiteral("Ann Example"));
        // A title shaped like a file name, with underscores and a 36-character tail, so the
        // pictures show how a long unbroken name is laid out.
        store->addManualPanel(QDateTime(QDate(2025, 11, 2), QTime(8, 0)), ann.id,
                              QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"),
                              { line(QStringLiteral("ldl"), QStringLiteral("128")),
                                line(QStringLiteral("hdl"), QStringLiteral("52")) });
    }

    void build(Brightness brightness, QSize size = QSize(1440, 900))
    {
        applyLumenaryTheme(brightness);
        // Assigning destroys the previous window and, with it, the navigator that was made as its
        // child. The raw navigator and shell pointers are stale until they are set again below.
        window = std::make_unique<QWidget>();
        window->resize(size);
        navigator = new Navigator(window.get());
        // The window has no layout, so the navigator gets its size by hand.
        navigator->setGeometry(window->rect());
        shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        navigator->setHome(shell);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Exposure only says that the window has reached the screen; the event loop runs a little
        // longer so that pending work is done before the first picture.
        QTest::qWait(300);
    }

    // Uses EXPECT, so one picture that cannot be written fails the test but the remaining ones are
    // still taken.
    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    QString out;
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
    // Declared after the services handed to the shell: members are destroyed in reverse order, so
    // the window goes while those services still exist.
    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;
    DesktopShell *shell = nullptr;
};

} // namespace

// Takes nine pictures for each brightness, then two more of a live theme switch, twenty in all.
TEST_F(Screenshots, ShellDialogAndSheet)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        build(b);
        save(QStringLiteral("shell-%1-expanded").arg(tag));
        shell->selectPage(5);
        save(QStringLiteral("shell-%1-notes").arg(tag));
        shell->toggleSidebar();
        save(QStringLiteral("shell-%1-collapsed").arg(tag));
        shell->toggleSidebar();
        shell->openFamily();
        save(QStringLiteral("shell-%1-family").arg(tag));
        // Leaves the family page, so the dialogs below are pictured over page 0.
        shell->selectPage(0);

        // Must be armed before the dialog opens, because the call below blocks. It fires inside
        // the dialog's event loop, and dismissing the top route is what lets that call return.
        QTimer::singleShot(400, [&] {
            save(QStringLiteral("dialog-%1").arg(tag));
            navigator->top()->dismiss();
        });
        auto *field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Name"));
        showLumenaryDialog(
            shell, QStringLiteral("Edit profile"), QStringLiteral("Changes stay on this device."), field,
            [](LumenaryDialog &dialog) -> QList<QWidget *> {
                auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
                auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
                // Only Cancel is wired up. Neither button is clicked here, as the timer closes the
                // dialog.
                QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
                return { cancel, save };
            });

        QTimer::singleShot(400, [&] {
            save(QStringLiteral("sheet-%1").arg(tag));
            navigator->top()->dismiss();
        });
        const QList<LumenarySelectOption<QString>> options {
            { QStringLiteral("self"), QStringLiteral("Self") },
            { QStringLiteral("partner"), QStringLiteral("Partner") },
            { QStringLiteral("mother"), QStringLiteral("Mother") },
            { QStringLiteral("father"), QStringLiteral("Father") },
            { QStringLiteral("other"), QStringLiteral("Other") },
        };
        showLumenarySelectOption<QString>(shell, options, QStringLiteral("partner"),
                                          QStringLiteral("Relation"));

        // One timer takes two pictures: the picker as it opens, then the days after a year is
        // chosen. The picker is dismissed last, since that ends the blocking call.
        QTimer::singleShot(400, [&] {
            save(QStringLiteral("date-years-%1").arg(tag));
            auto *picker = qobject_cast<DatePickerDialog *>(navigator->top());
            picker->chooseYear(1988);
            save(QStringLiteral("date-days-%1").arg(tag));
            picker->dismiss();
        });
        pickLumenaryDate(shell, QDate(1900, 1, 1), QDate(1988, 7, 14), QDate(2026, 1, 5),
                         QStringLiteral("Date of birth"));

        // Shown just before the chooser opens, so that the next picture can catch both.
        SnackBar::show(shell, QStringLiteral("Saved 2 panels"));
        QTimer::singleShot(400, [&] {
            save(QStringLiteral("add-report-%1").arg(tag));
            navigator->top()->dismiss();
        });
        shell->openAdd();
    }
    // Switching the theme while the window is up, as the settings page does.
    applyLumenaryTheme(Brightness::light);
    // The loop ended on dark, so the window still up was built dark and the change to light is a
    // true switch, as is the one back.
    shell->selectPage(11);
    save(QStringLiteral("shell-live-light"));
    applyLumenaryTheme(Brightness::dark);
    save(QStringLiteral("shell-live-dark"));
}

// The built pages at the smallest window the app allows and at a common one.
TEST_F(Screenshots, BuiltPagesAtTheSmallestAndALargeWindow)
{
    // Two brightnesses, two sizes and three pages give twelve pictures; each pairing of brightness
    // and size starts from a new shell.
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
            // The size is part of the name, as in "dark-1100x700", so the passes do not overwrite
            // each other's pictures.
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))
                                    .arg(size.width())
                                    .arg(size.height());
            build(b, size);
            shell->selectPage(4);
            QTest::qWait(300);
            save(QStringLiteral("sized-records-%1").arg(tag));
            shell->selectPage(0);
            save(QStringLiteral("sized-home-%1").arg(tag));
            shell->openFamily();
            QTest::qWait(100);
            save(QStringLiteral("sized-family-%1").arg(tag));
        }
    }
}
