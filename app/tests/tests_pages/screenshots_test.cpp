#include "features/shell/desktop_shell.h"
#include "features/tests/all_tests_screen.h"
#include "features/tests/multi_trend_chart.h"
#include "features/tests/tests_screen.h"
#include "support/screenshot.h"
#include "tests_pages/tests_fixture.h"

using namespace corvane;

namespace {

// Pictures of the tests and all-tests pages in the shell for a person to
// look at; scripts/screenshots.sh runs this under Xvfb. Skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class TestsPagesScreenshots : public TestsShellFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        TestsShellFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        // A longer history for the lines.
        for (int month = 1; month <= 10; month += 3) {
            const QDateTime when(QDate(2025, month, 20), QTime(8, 0));
            addReport(QStringLiteral("Check %1").arg(month), when,
                      { ranged(QStringLiteral("hb"), QString::number(12.1 + month * 0.2), 12, 16,
                               QStringLiteral("g/dL")),
                        ranged(QStringLiteral("hdl"), QString::number(44 - month), 40, std::nullopt),
                        ranged(QStringLiteral("trace"), QString::number(1.2 + (month % 2) * 0.9),
                               std::nullopt, 2, QStringLiteral("mg/L")) });
        }
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    QString out;
};

} // namespace

TEST_F(TestsPagesScreenshots, TestsAndAllTestsPages)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        DesktopShell *shell = openShell();
        shell->selectPage(3);
        auto *tests = qobject_cast<TestsScreen *>(shell->currentPage());
        ASSERT_NE(tests, nullptr);
        save(QStringLiteral("tests-%1").arg(tag));
        tests->setFilter(TestsFilter::flagged);
        tests->setSortMode(TestsSortMode::alpha);
        save(QStringLiteral("tests-flagged-%1").arg(tag));
        tests->setFilter(TestsFilter::all);
        QTest::keyClicks(tests->searchField(), QStringLiteral("zzz"));
        save(QStringLiteral("tests-no-match-%1").arg(tag));

        shell->selectPage(2);
        auto *all = qobject_cast<AllTestsScreen *>(shell->currentPage());
        ASSERT_NE(all, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!all->drawn().isEmpty(), 2000);
        all->toggle(QStringLiteral("hb"));
        MultiTrendChart *chart = all->chart();
        chart->pointAt(QPointF(chart->width() * 0.55, chart->height() * 0.4));
        save(QStringLiteral("all-tests-%1").arg(tag));
        all->setRange(QDate(2025, 6, 1), QDate(2025, 10, 31));
        chart->clearPointer();
        save(QStringLiteral("all-tests-range-%1").arg(tag));
        all->setRange(std::nullopt, std::nullopt);
        navigator->setHome(new QWidget);
    }
}
