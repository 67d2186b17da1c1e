/*
 * Checks the page that charts several tests together, following stored readings through the
 * offered series (available), the chosen codes (selection) and the plotted series (drawn) to the
 * chart's legend and tooltip. Search, dates and the flagged switch narrow the offer, and a search
 * trims the selection too. The first selection arrives after the page has been shown, so tests
 * that need it poll before going on. The remaining cases cover a store without a profile and the
 * look of the search field in both themes.
 */
#include "features/tests/all_tests_screen.h"
#include "features/tests/multi_trend_chart.h"
#include "features/tests/tests_screen.h"
#include "tests_pages/tests_fixture.h"
#include "theme/lumenary_theme.h"
#include "widgets/page_route.h"

#include <QLineEdit>

namespace corvane {
namespace {

QStringList codesOf(const QList<SeriesMeta> &series)
{
    QStringList codes;
    for (const SeriesMeta &s : series)
        codes.append(s.code);
    return codes;
}

class AllTestsScreenTest : public TestsFixture
{
protected:
    AllTestsScreen *open()
    {
        auto *page = new AllTestsScreen(
            *store, [this] { ++changes; }, true);
        show(page);
        return page;
    }

    // Eight more numeric tests, none flagged, newest last.
    void manyTests()
    {
        // The dates, 1 to 8 December, lie after the fixture's last report on 2 November, so m8
        // heads the offer, then m7 and so on. The lines carry no unit, which the legend check
        // relies on.
        for (int i = 1; i <= 8; ++i)
            addReport(QStringLiteral("More %1").arg(i), QDateTime(QDate(2025, 12, i), QTime(8, 0)),
                      { line(QStringLiteral("m%1").arg(i), QString::number(i)) });
    }

    int changes = 0;
};

TEST_F(AllTestsScreenTest, SeedsTheFlaggedSeriesFromTheNextFrame)
{
    auto *page = new AllTestsScreen(
        *store, [] {}, true);
    // Newest first, equal times in the order the tests were first met;
    // text-only tests are not offered.
    EXPECT_EQ(codesOf(page->available()), QStringList({ "ldl", "glu", "hdl", "hb" }));
    // Seeded is already true before the page is shown, while the codes reach the selection later;
    // hence the empty drawn list here and the polling after show().
    EXPECT_TRUE(page->isSeeded());
    EXPECT_TRUE(page->drawn().isEmpty()); // the first frame draws nothing yet
    show(page);
    // Glucose is picked for its high 104 in August although its newest value, 90, is normal: an
    // older flag in the series is enough.
    QTRY_COMPARE_WITH_TIMEOUT(page->selection(), QSet<QString>({ "ldl", "hdl", "glu" }), 2000);
    EXPECT_EQ(codesOf(page->drawn()), QStringList({ "ldl", "glu", "hdl" }));
    EXPECT_EQ(
        page->legendTexts(),
        QStringList({ "LDL Cholesterol · 168 mg/dL", "Glucose · 90 mg/dL", "HDL Cholesterol · 35 mg/dL" }));
    EXPECT_EQ(page->chart()->series().size(), 3);

    // A search that hides a selected series drops it for good.
    QTest::keyClicks(page->findField(), QStringLiteral("chol"));
    QTRY_COMPARE_WITH_TIMEOUT(page->selection(), QSet<QString>({ "ldl", "hdl" }), 2000);
    page->findField()->clear();
    // Lets pending events run first, since a late reselection would slip past an immediate check.
    QTest::qWait(20);
    EXPECT_EQ(page->selection(), QSet<QString>({ "ldl", "hdl" }));
    EXPECT_EQ(codesOf(page->available()).size(), 4);
}

TEST_F(AllTestsScreenTest, AtMostSixSeriesAndTheUnitlessLegend)
{
    manyTests();
    AllTestsScreen *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->selection().size(), 3, 2000);
    for (const QString code : { "m8", "m7", "m6" })
        page->toggle(code);
    EXPECT_EQ(page->selection().size(), 6);
    page->toggle(QStringLiteral("m5"));
    EXPECT_EQ(snackText(), "Chart shows up to 6 tests at once");
    EXPECT_FALSE(page->selection().contains("m5"));
    page->toggle(QStringLiteral("ldl"));
    EXPECT_FALSE(page->selection().contains("ldl"));
    // Drawn in offered order, newest first; no unit, no trailing space.
    EXPECT_EQ(codesOf(page->drawn()).mid(0, 3), QStringList({ "m8", "m7", "m6" }));
    EXPECT_EQ(page->legendTexts().constFirst(), "m8 · 8");
}

TEST_F(AllTestsScreenTest, DateRangeAndFlaggedSwitchNarrowTheOffer)
{
    AllTestsScreen *page = open();
    page->setFlaggedOnly(true);
    EXPECT_EQ(codesOf(page->available()), QStringList({ "ldl", "glu", "hdl" }));
    // Glucose was taken on 14 August at 07:30: the whole day counts.
    pickDate(page->toButton(), QDate(2025, 8, 14));
    EXPECT_EQ(page->toButton()->text(), "14 Aug 2025");
    // With 14 August as the end, HDL drops out because its one reading is from November. The order
    // follows the readings in range: glucose on 14 August now comes before LDL on 10 June.
    EXPECT_EQ(codesOf(page->available()), QStringList({ "glu", "ldl" }));
    EXPECT_NE(RecordsFixture::labelWithText<QAbstractButton>(page, QStringLiteral("Clear dates")), nullptr);
    page->setRange(QDate(2026, 1, 1), std::nullopt);
    EXPECT_NE(RecordsFixture::labelWithText(page, QStringLiteral("No test values yet for this profile.")),
              nullptr);
    press(page, QStringLiteral("Clear dates"));
    EXPECT_FALSE(page->seriesFilter().from);
    EXPECT_EQ(page->fromButton()->text(), "From");
}

// Moving the pointer repaints the cursor over the kept series layer.
TEST_F(AllTestsScreenTest, CursorMovesWithoutRedrawingTheSeries)
{
    AllTestsScreen *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->drawn().size(), 3, 2000);
    MultiTrendChart *chart = page->chart();
    // Paints once before counting, so that the layer is already filled; otherwise its first
    // painting could fall inside the loop and raise the count.
    chart->repaint();
    const int painted = chart->layerPaints();
    ASSERT_GE(painted, 1);
    for (int x = 60; x < chart->width() - 20; x += 40) {
        chart->pointAt(QPointF(x, 80));
        chart->repaint();
    }
    EXPECT_EQ(chart->layerPaints(), painted);
    // A rebuild, or a search that hides no drawn test, keeps the layer too.
    QTest::keyClicks(page->findField(), QStringLiteral("l"));
    chart->repaint();
    EXPECT_EQ(chart->layerPaints(), painted);
    chart->pointAt(QPointF(48, 80));
    const QStringList lines = chart->tooltipLines();
    // Three tests are drawn, so the date line makes four. The pointer at x = 48 picks the earliest
    // date, when LDL was 120. The assert keeps at() below within the list.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "10 Jan 2025");
    EXPECT_EQ(lines.at(1), "LDL Cholesterol: 120 mg/dL");
    chart->clearPointer();
    EXPECT_TRUE(chart->tooltipLines().isEmpty());
}

TEST_F(AllTestsScreenTest, LegendOpensTheTestsPageOnItsTest)
{
    AllTestsScreen *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->drawn().size(), 3, 2000);
    QString opened;
    // Set before openTest(), because the result is read as soon as that call returns. A failed
    // assert leaves just the lambda; opened then stays empty and the check below fails as well.
    onNextRoute([&opened](Route *route) {
        auto *tests = qobject_cast<TestsScreen *>(static_cast<PageRoute *>(route)->page());
        ASSERT_NE(tests, nullptr);
        opened = tests->selectedReading()->parameterCode;
    });
    page->openTest(QStringLiteral("hdl"));
    EXPECT_EQ(opened, "hdl");
    EXPECT_EQ(changes, 1);
}

// Has no active profile, so the page has nothing to offer and its seeding stays undone.
class AllTestsNoProfileTest : public ScreenFixture
{
};

TEST_F(AllTestsNoProfileTest, SaysThereAreNoValues)
{
    auto *page = new AllTestsScreen(
        *store, [] {}, true);
    show(page);
    EXPECT_TRUE(page->available().isEmpty());
    EXPECT_FALSE(page->isSeeded());
    EXPECT_NE(RecordsFixture::labelWithText(page, QStringLiteral("No test values yet for this profile.")),
              nullptr);
}

TEST_F(AllTestsScreenTest, FindTestIsOneSearchLineWithAVisibleEdgeInBothThemes)
{
    AllTestsScreen *page = open();
    QLineEdit *find = page->findField();
    EXPECT_LE(find->height(), 40);
    EXPECT_EQ(find->placeholderText(), QStringLiteral("Find test"));

    // The field's left edge, half-way down, against the page just beside it.
    const QPoint edge = find->mapTo(page, QPoint(0, find->height() / 2));
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(brightness);
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        const QColor field = image.pixelColor(edge);
        const QColor beside = image.pixelColor(edge - QPoint(4, 0));
        // Sums the differences in red, green and blue, so 20 in each channel is enough to reach
        // the 60 asked for below.
        const int apart = std::abs(field.red() - beside.red()) + std::abs(field.green() - beside.green())
            + std::abs(field.blue() - beside.blue());
        EXPECT_GE(apart, 60) << "dark " << (brightness == Brightness::dark) << " field "
                             << field.name().toStdString() << " page " << beside.name().toStdString();
    }
}

} // namespace
} // namespace corvane
