#include "features/home/home_screen.h"
#include "features/shell/desktop_shell.h"
#include "home_fixture.h"
#include "platform/biometrics.h"
#include "security/app_lock_controller.h"
#include "support/screenshot.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

using namespace corvane;

namespace {

// Pictures of the home page and an organ page in the shell for a person to
// look at; scripts/screenshots.sh runs this under Xvfb. Skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class HomeScreenshots : public HomeFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        HomeFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        sync = std::make_unique<LanSyncService>(*store);
        history();
    }

    void TearDown() override
    {
        HomeFixture::TearDown();
        sync.reset();
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // Flags in several systems, due reminders and a few reports.
    void history()
    {
        const QDateTime now = clock.now();
        addReport(QStringLiteral("Glucose check"), now.addDays(-240),
                  { ranged(QStringLiteral("glu"), QStringLiteral("92"), 70, 100) });
        addReport(QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), now.addDays(-120),
                  { ranged(QStringLiteral("chol"), QStringLiteral("232"), std::nullopt, 200),
                    ranged(QStringLiteral("ldl"), QStringLiteral("158"), std::nullopt, 130),
                    ranged(QStringLiteral("hdl"), QStringLiteral("36"), 40, std::nullopt),
                    ranged(QStringLiteral("trig"), QStringLiteral("140"), std::nullopt, 150) });
        addReport(QStringLiteral("Thyroid Profile"), now.addDays(-60),
                  { ranged(QStringLiteral("tsh"), QStringLiteral("5.8"), 0.4, 4.0, QStringLiteral("uIU/mL")),
                    ranged(QStringLiteral("ft4"), QStringLiteral("1.1"), 0.8, 1.8, QStringLiteral("ng/dL")) });
        addReport(QStringLiteral("Fasting glucose"), now.addDays(-30),
                  { ranged(QStringLiteral("glu"), QStringLiteral("108"), 70, 100) });
        addReport(QStringLiteral("Complete Blood Count"), now.addDays(-10),
                  { ranged(QStringLiteral("hb"), QStringLiteral("11.2"), 12, 16, QStringLiteral("g/dL")) });
        addReport(QStringLiteral("Thyroid recheck"), now.addDays(-3),
                  { ranged(QStringLiteral("tsh"), QStringLiteral("4.6"), 0.4, 4.0, QStringLiteral("uIU/mL")) });
        store->addReminder(ann.id, QStringLiteral("retest"), QStringLiteral("Retest TSH"), now.addSecs(-3600),
                           QStringLiteral("tsh"));
        store->addReminder(ann.id, QStringLiteral("custom"), QStringLiteral("Book the lipid follow-up"),
                           now.addDays(-2), std::nullopt);
        store->addMedication(ann.id, { .name = QStringLiteral("Thyronorm"), .kind = QStringLiteral("allopathic"),
                                       .strength = QStringLiteral("50 mcg") });
        store->addCondition(ann.id, QStringLiteral("Hypothyroidism"));
        store->addFamilyHistory(ann.id, QStringLiteral("Thyroid disease"), QStringLiteral("Mother"));
    }

    QString out;
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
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
