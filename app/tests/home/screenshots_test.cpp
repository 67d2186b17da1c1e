#include "features/home/home_screen.h"
#include "features/shell/desktop_shell.h"
#include "shell_history_fixture.h"
#include "support/fit_check.h"
#include "support/screenshot.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;

namespace {

// Pictures of the home page and an organ page in the shell for a person to
// look at; scripts/screenshots.sh runs this under Xvfb. Skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class HomeScreenshots : public ShellHistoryFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        ShellHistoryFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    QString out;
};

} // namespace

TEST_F(HomeScreenshots, HomeAndOrganPageInTheShell)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        auto *home = qobject_cast<HomeScreen *>(shell->currentPage());
        ASSERT_NE(home, nullptr);
        save(QStringLiteral("home-%1").arg(tag));

        later([&] {
            save(QStringLiteral("home-attention-sheet-%1").arg(tag));
            top()->dismiss();
        });
        home->customizeAttention();
        later([&] {
            save(QStringLiteral("home-body-sheet-%1").arg(tag));
            top()->dismiss();
        });
        home->customizeBody();

        home->openOrgan(QStringLiteral("thyroid"));
        save(QStringLiteral("organ-thyroid-%1").arg(tag));
        top()->dismiss();
        QTest::qWait(0);
    }
}

// The medicines page's right column and the visit's detail pane scrolled to
// their last line, at both windows: they scroll up and down only, and no
// bar covers that line.
TEST_F(HomeScreenshots, MedicinesAndVisitColumnsAtTheirEnd)
{
    const int medicinesPage = 6;
    const int visitsPage = 9;
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(b);
        for (const QSize size : { smallestWindow, commonWindow }) {
            window->resize(size);
            navigator->setGeometry(window->rect());
            for (const int page : { medicinesPage, visitsPage }) {
                shell->selectPage(page);
                // Laid out first, so that the end is where the last line is.
                QTest::qWait(100);
                for (QScrollArea *column : shell->currentPage()->findChildren<QScrollArea *>()) {
                    if (column->isVisible())
                        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
                }
                save(QStringLiteral("%1-end-%2-%3x%4")
                         .arg(page == medicinesPage ? QStringLiteral("medicines") : QStringLiteral("visits"),
                              b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))
                         .arg(size.width())
                         .arg(size.height()));
            }
        }
    }
    applyLumenaryTheme(Brightness::light);
}
