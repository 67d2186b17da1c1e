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

    static QString themeName(Brightness b)
    {
        return b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
    }

    // The chart of those tests alone, light and dark, at the smallest window
    // and a common one.
    void saveChart(const QString &name, const QSet<QString> &codes)
    {
        for (const Brightness b : { Brightness::light, Brightness::dark }) {
            for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
                applyLumenaryTheme(b);
                window->resize(size);
                navigator->setGeometry(window->rect());
                DesktopShell *shell = openShell();
                shell->selectPage(2);
                auto *all = qobject_cast<AllTestsScreen *>(shell->currentPage());
                ASSERT_NE(all, nullptr);
                QTRY_VERIFY_WITH_TIMEOUT(!all->drawn().isEmpty(), 2000);
                for (const QString &code : all->selection() - codes)
                    all->toggle(code);
                for (const QString &code : codes - all->selection())
                    all->toggle(code);
                EXPECT_EQ(all->selection(), codes);
                save(QStringLiteral("%1-%2-%3x%4").arg(name, themeName(b)).arg(size.width()).arg(size.height()));
                navigator->setHome(new QWidget);
            }
        }
    }

    QString out;
};

} // namespace

TEST_F(TestsPagesScreenshots, TestsAndAllTestsPages)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = themeName(b);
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
    saveChart(QStringLiteral("all-tests-mixed"), { "hb", "glu", "ldl", "hdl", "tc", "crp" });
}

namespace {

// A person of her own for each picture, so that only the readings named
// are on the chart.
class AllTestsChartScreenshots : public TestsPagesScreenshots
{
protected:
    using Reading = std::tuple<const char *, double, std::optional<double>, std::optional<double>, const char *>;

    // Reports on the first of the months given, each with its readings.
    void person(const QString &name, const QList<std::pair<int, QList<Reading>>> &reports)
    {
        const ProfileRecord profile = addProfile(name);
        for (const auto &[month, readings] : reports) {
            QList<ManualObservationInput> lines;
            for (const auto &[code, value, low, high, unit] : readings)
                lines.append(
                    ranged(QString::fromLatin1(code), QString::number(value), low, high, QString::fromUtf8(unit)));
            addReport(QStringLiteral("Check %1").arg(month), QDateTime(QDate(2025, month, 1), QTime(8, 0)), lines,
                      profile.id);
        }
        store->switchProfile(profile.id);
    }
};

} // namespace

// Haemoglobin (12-16) and TSH (0.4-4.0) at the same place in their ranges
// on every report.
TEST_F(AllTestsChartScreenshots, TwoTestsAtTheSamePlaceInTheirRanges)
{
    person(QStringLiteral("Bea"), { { 1, { { "hb", 14.0, 12, 16, "g/dL" }, { "tsh", 2.2, 0.4, 4.0, "µIU/mL" } } },
                                    { 4, { { "hb", 15.0, 12, 16, "g/dL" }, { "tsh", 3.1, 0.4, 4.0, "µIU/mL" } } },
                                    { 7, { { "hb", 13.0, 12, 16, "g/dL" }, { "tsh", 1.3, 0.4, 4.0, "µIU/mL" } } },
                                    { 10, { { "hb", 14.0, 12, 16, "g/dL" }, { "tsh", 2.2, 0.4, 4.0, "µIU/mL" } } } });
    saveChart(QStringLiteral("all-tests-same-place"), { "hb", "tsh" });
}

// TSH and glucose both flagged high on January's report, against ranges
// narrower than those the later reports print.
TEST_F(AllTestsChartScreenshots, TwoTestsFlaggedOnOneReport)
{
    person(QStringLiteral("Cal"), { { 1, { { "tsh", 4.2, 0.4, 4.0, "µIU/mL" }, { "glu", 104, 70, 100, "mg/dL" } } },
                                    { 4, { { "tsh", 3.1, 0.5, 5.0, "µIU/mL" }, { "glu", 95, 70, 110, "mg/dL" } } },
                                    { 7, { { "tsh", 2.6, 0.5, 5.0, "µIU/mL" }, { "glu", 88, 70, 110, "mg/dL" } } } });
    saveChart(QStringLiteral("all-tests-flagged-on-one-report"), { "tsh", "glu" });
}

// HDL printed as "> 40" only, drawn alone; and its trend on the tests page.
TEST_F(AllTestsChartScreenshots, OneLimitAlone)
{
    person(QStringLiteral("Dev"), { { 1, { { "hdl", 52, 40, std::nullopt, "mg/dL" } } },
                                    { 4, { { "hdl", 47, 40, std::nullopt, "mg/dL" } } },
                                    { 7, { { "hdl", 43, 40, std::nullopt, "mg/dL" } } },
                                    { 10, { { "hdl", 38, 40, std::nullopt, "mg/dL" } } } });
    saveChart(QStringLiteral("all-tests-hdl-one-limit"), { "hdl" });
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(b);
        window->resize(1100, 700);
        navigator->setGeometry(window->rect());
        DesktopShell *shell = openShell();
        shell->selectPage(3);
        auto *tests = qobject_cast<TestsScreen *>(shell->currentPage());
        ASSERT_NE(tests, nullptr);
        tests->selectTest(QStringLiteral("hdl"));
        save(QStringLiteral("tests-hdl-one-limit-%1-1100x700").arg(themeName(b)));
        navigator->setHome(new QWidget);
    }
}
