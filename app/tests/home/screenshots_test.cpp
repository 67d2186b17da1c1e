#include "features/home/home_screen.h"
#include "features/shell/desktop_shell.h"
#include "shell_history_fixture.h"
#include "support/screenshot.h"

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
