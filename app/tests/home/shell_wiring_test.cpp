/*
 * Checks when the home page reloads inside the real shell, by comparing its load count before and
 * after a change. Each test notes the count, adds a report, asks the shell to refresh and lets
 * pending loads run before it looks again. Only the difference is compared, so the loads made
 * while the shell is built do not matter.
 */
#include "features/home/home_screen.h"
#include "features/shell/desktop_shell.h"
#include "features/shell/sidebar.h"
#include "home_fixture.h"
#include "platform/biometrics.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>

using namespace corvane;

namespace {

// The home page as the shell holds it: built at the start, reloaded on the
// shell's rebuilds while shown and on the store's notifications, one load
// for what arrives together.
class HomeInShellTest : public HomeFixture
{
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        sync = std::make_unique<LanSyncService>(*store);
        shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        home = qobject_cast<HomeScreen *>(shell->currentPage());
        ASSERT_NE(home, nullptr);
    }

    void TearDown() override
    {
        HomeFixture::TearDown();
        sync.reset();
    }

    // Lets pending loads run.
    static void settleLoads()
    {
        // Waits in short steps for at least 30 ms in all, so that a load queued while events are
        // being handled also gets its turn.
        QElapsedTimer waited;
        waited.start();
        while (!waited.hasExpired(30))
            QTest::qWait(5);
    }

    // A label that matches no entry clicks nothing, and the test then carries on with the page it
    // had.
    void click(const QString &entry)
    {
        for (NavItem *item : shell->sidebar()->items()) {
            if (item->label() == entry)
                item->click();
        }
    }

    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
    DesktopShell *shell = nullptr;
    HomeScreen *home = nullptr;
};

} // namespace

TEST_F(HomeInShellTest, TheRefreshAndTheStoresNotificationMakeOneLoad)
{
    const int before = home->loadCount();
    addReport(QStringLiteral("Lipids"), at(2025, 3, 1), { high(QStringLiteral("chol")) }); // notifies
    shell->refresh();
    settleLoads();
    EXPECT_EQ(home->loadCount(), before + 1);
    EXPECT_EQ(home->needsAttention().size(), 1);
    EXPECT_EQ(home->systemFlags().value(QStringLiteral("heart")), ObservationFlag::high);
}

TEST_F(HomeInShellTest, AHiddenHomePageCatchesUpWhenShownAgain)
{
    click(QStringLiteral("Records"));
    settleLoads();
    const int before = home->loadCount();
    addReport(QStringLiteral("Thyroid"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    shell->refresh();
    settleLoads();
    // While hidden, the page must not load for the notification or for the refresh. The count
    // rises by one only after it is shown again.
    EXPECT_EQ(home->loadCount(), before);

    click(QStringLiteral("Home"));
    settleLoads();
    EXPECT_EQ(home->loadCount(), before + 1);
    EXPECT_EQ(home->systemFlags().value(QStringLiteral("thyroid")), ObservationFlag::high);
}
