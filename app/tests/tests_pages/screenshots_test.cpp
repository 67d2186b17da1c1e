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
        // Two tests the reports print no range for, both rising.
        for (const auto &[month, total, crp] : { std::tuple(2, 182, 1.1), std::tuple(9, 221, 3.4) }) {
            addReport(QStringLiteral("Unranged %1").arg(month), QDateTime(QDate(2025, month, 5), QTime(8, 0)),
                      { ranged(QStringLiteral("tc"), QString::number(total), std::nullopt, std::nullopt,
                               QStringLiteral("mg/dL")),
                        ranged(QStringLiteral("crp"), QString::number(crp), std::nullopt, std::nullopt,
                               QStringLiteral("mg/L")) });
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

// The chart with two-limit (haemoglobin, glucose), one-limit (LDL <= 130,
// HDL >= 40) and unranged tests (total cholesterol, CRP) together, at the
// smallest window and a common one.
TEST_F(TestsPagesScreenshots, AllTestsChartOfMixedRanges)
{
    const QSet<QString> mixed { "hb", "glu", "ldl", "hdl", "tc", "crp" };
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))
                                    .arg(size.width())
                                    .arg(size.height());
            applyLumenaryTheme(b);
            window->resize(size);
            navigator->setGeometry(window->rect());
            DesktopShell *shell = openShell();
            shell->selectPage(2);
            auto *all = qobject_cast<AllTestsScreen *>(shell->currentPage());
            ASSERT_NE(all, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!all->drawn().isEmpty(), 2000);
            QSet<QString> unwanted = all->selection();
            unwanted.subtract(mixed);
            for (const QString &code : std::as_const(unwanted))
                all->toggle(code);
            QSet<QString> wanted = mixed;
            wanted.subtract(all->selection());
            for (const QString &code : std::as_const(wanted))
                all->toggle(code);
            EXPECT_EQ(all->selection(), mixed);
            save(QStringLiteral("all-tests-mixed-%1").arg(tag));
            navigator->setHome(new QWidget);
        }
    }
}
