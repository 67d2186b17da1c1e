/*
 * Checks the tests page from its rules up to its place in the shell. The first cases feed
 * hand-made readings to plain functions: deriveTests reduces a profile's readings to the latest,
 * counts and numeric history per test, filterTests turns that into an ordered list, and
 * effectiveTestCode picks the test to show from it. The later cases open the page over the
 * fixture's store and check the list, the selection, the trend panel and the routes it opens. The
 * selected reading follows the list at once, while the stored code catches up after a frame, so
 * checks of that code after a fallback poll for it.
 */
#include "features/entry/manual_panel_screen.h"
#include "features/home/trend_panel.h"
#include "features/shell/desktop_shell.h"
#include "features/tests/all_tests_screen.h"
#include "features/tests/tests_screen.h"
#include "features/tests/tests_sort_pill.h"
#include "support/time_zone_override.h"
#include "tests_pages/tests_fixture.h"
#include "widgets/page_route.h"
#include "widgets/sparkline.h"

#include <QLineEdit>
#include <QMenu>

namespace corvane {
namespace {

// Fills just the fields the cases below set or compare; unit and report id keep their defaults.
// The id includes the profile, so the same test at the same time for two people still gets two
// ids.
ObservationRecord reading(const QString &code, const QString &name, const QDateTime &at, const QString &value,
                          std::optional<double> num, std::optional<ObservationFlag> flag = std::nullopt,
                          const QString &profile = QStringLiteral("p1"))
{
    ObservationRecord o;
    o.id = code + at.toString(Qt::ISODate) + profile;
    o.profileId = profile;
    o.parameterCode = code;
    o.parameterName = name;
    o.observedAt = at;
    o.valueReported = value;
    o.valueNum = num;
    o.flag = flag;
    return o;
}

QDateTime day(int d)
{
    return QDateTime(QDate(2025, 1, d), QTime(8, 0));
}

QStringList codesOf(const QList<ObservationRecord> &rows)
{
    QStringList codes;
    for (const ObservationRecord &o : rows)
        codes.append(o.parameterCode);
    return codes;
}

// A reading without a parsed number counts as text, even when its string is "5". With a number,
// the string still matters: "12.5 H" stays numeric while "<5.0 mg" is text. Length alone doesn't
// decide, as "1234567" has the same seven characters as "<5.0 mg" and is numeric.
TEST(TestsLogic, TextResultRule)
{
    const struct
    {
        const char *value;
        std::optional<double> num;
        bool text;
    } cases[] = {
        { "Negative", std::nullopt, true }, { "12.5", 12.5, false },       { "5.2 mmol/L high", 5.2, true },
        { "  ", std::nullopt, true },       { "1234567", 1234567, false }, { "12.5 H", 12.5, false },
        { "<5.0 mg", 5.0, true },           { "5", std::nullopt, true },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isTextResult(reading("x", "X", day(1), QString::fromUtf8(c.value), c.num)), c.text)
            << c.value;
    }
}

// Latest per test, counts of every reading, numeric history oldest first,
// and the other profile left out.
TEST(TestsLogic, DeriveKeepsTheNewestOfEachTest)
{
    // The rows are out of time order on purpose of the check: 168 from day 3 stands before 120
    // from day 1, so taking the last row met would give the wrong latest. The p2 reading of day 9
    // is newer than p1's HDL and would replace 35 if profiles were mixed.
    const QList<ObservationRecord> all {
        reading("ldl", "LDL", day(3), "168", 168, ObservationFlag::high),
        reading("ldl", "LDL", day(1), "120", 120, ObservationFlag::normal),
        reading("ldl", "LDL", day(2), "n/a", std::nullopt),
        reading("hdl", "HDL", day(2), "35", 35, ObservationFlag::low),
        reading("hdl", "HDL", day(9), "99", 99, ObservationFlag::high, QStringLiteral("p2")),
        reading("vitd", "Vitamin D", day(1), "Positive", std::nullopt, ObservationFlag::normal),
    };
    const TestsDerived d = deriveTests(all, QStringLiteral("p1"));
    EXPECT_EQ(codesOf(d.latest), QStringList({ "hdl", "ldl", "vitd" }));
    EXPECT_EQ(d.latest.at(0).valueReported, "35");
    EXPECT_EQ(d.latest.at(1).valueReported, "168");
    // The "n/a" reading is counted, giving 3, but has no number and so is missing from the history
    // below, which holds 120 and 168.
    EXPECT_EQ(d.counts.value("ldl"), 3);
    EXPECT_EQ(d.history.value("ldl"), QList<double>({ 120, 168 }));
    EXPECT_TRUE(d.history.value("vitd").isEmpty());
    // HDL (low) and LDL (high) make two; the normal flag on Vitamin D doesn't count.
    EXPECT_EQ(d.flaggedCount, 2);
    EXPECT_TRUE(deriveTests(all, std::nullopt).latest.isEmpty());
}

// When the clocks go back, 01:15 comes twice; the second one is the newest.
TEST(TestsLogic, ReadingsInTheRepeatedHourKeepTheirOrder)
{
    // Must come before the conversions below, which use the local zone. On this date 00:15, 00:45
    // and 01:15 UTC become 01:15, 01:45 and again 01:15 in London. Sorting by clock time would put
    // the second reading last and report "2" as the newest, so the order has to follow the
    // instants.
    const TimeZoneOverride london { "Europe/London" };
    const auto utc = [](int hour, int minute) {
        return QDateTime(QDate(2025, 10, 26), QTime(hour, minute), Qt::UTC).toLocalTime();
    };
    const QDateTime firstPass = utc(0, 15), later = utc(0, 45), secondPass = utc(1, 15);
    // Proves that the zone took effect: without the repeated hour the two clock times would differ
    // and the test would show nothing about it.
    ASSERT_EQ(firstPass.time(), secondPass.time());
    ASSERT_EQ(later.secsTo(secondPass), 30 * 60);
    const QList<ObservationRecord> all {
        reading("tsh", "TSH", firstPass, "1", 1),
        reading("tsh", "TSH", later, "2", 2),
        reading("tsh", "TSH", secondPass, "3", 3),
    };
    const TestsDerived d = deriveTests(all, QStringLiteral("p1"));
    EXPECT_EQ(d.history.value("tsh"), QList<double>({ 1, 2, 3 }));
    ASSERT_EQ(d.latest.size(), 1);
    EXPECT_EQ(d.latest.at(0).valueReported, "3");
}

TEST(TestsLogic, SortsFiltersAndSearches)
{
    // Names in code-unit order: upper case before lower case.
    const QList<ObservationRecord> all {
        reading("b", "beta", day(5), "1", 1),
        reading("b", "beta", day(4), "1", 1),
        reading("a", "Alpha", day(2), "2", 2, ObservationFlag::high),
        reading("a", "Alpha", day(1), "x", std::nullopt),
        reading("c", "Gamma", day(5), "3", 3),
        reading("hb1", "HbA1c", day(3), "6.1", 6.1, ObservationFlag::high),
        reading("xhbz", "Other", day(1), "4", 4),
    };
    const TestsDerived d = deriveTests(all, QStringLiteral("p1"));
    // Each call filters the same derived data, so the expectations below differ just by search
    // text, filter and sort mode.
    const auto listed
        = [&d](const QString &q, TestsFilter f, TestsSortMode s) { return codesOf(filterTests(d, q, f, s)); };
    EXPECT_EQ(listed({}, TestsFilter::all, TestsSortMode::alpha),
              QStringList({ "a", "c", "hb1", "xhbz", "b" }));
    // Counts include the text reading of "a"; equal counts go by name.
    EXPECT_EQ(listed({}, TestsFilter::all, TestsSortMode::mostTested),
              QStringList({ "a", "b", "c", "hb1", "xhbz" }));
    // Gamma and beta were both read on day 5, so the name decides and upper case goes first; then
    // come day 3, day 2 and day 1.
    EXPECT_EQ(listed({}, TestsFilter::all, TestsSortMode::lastTested),
              QStringList({ "c", "b", "hb1", "a", "xhbz" }));
    // The search is trimmed and ignores case. It looks at codes as well as names: "Other" is found
    // through its code xhbz.
    EXPECT_EQ(listed(QStringLiteral(" hB "), TestsFilter::all, TestsSortMode::alpha),
              QStringList({ "hb1", "xhbz" }));
    EXPECT_EQ(listed({}, TestsFilter::flagged, TestsSortMode::alpha), QStringList({ "a", "hb1" }));
    EXPECT_TRUE(listed(QStringLiteral("zzz"), TestsFilter::all, TestsSortMode::alpha).isEmpty());

    // A wanted code is kept while it is in the list; otherwise the first row's code is taken, and
    // an empty list gives no code at all.
    const QList<ObservationRecord> rows = filterTests(d, {}, TestsFilter::all, TestsSortMode::alpha);
    EXPECT_EQ(effectiveTestCode(rows, QStringLiteral("c")), "c");
    EXPECT_EQ(effectiveTestCode(rows, QStringLiteral("gone")), "a");
    EXPECT_EQ(effectiveTestCode(rows, std::nullopt), "a");
    EXPECT_EQ(effectiveTestCode({}, QStringLiteral("c")), std::nullopt);
}

// Opens the page on the fixture's readings, with an optional code to start on, and counts in
// changes how often the page calls back.
class TestsScreenTest : public TestsFixture
{
protected:
    TestsScreen *open(const std::optional<QString> &initialCode = std::nullopt)
    {
        auto *page = new TestsScreen(
            *store, [this] { ++changes; }, true, initialCode);
        show(page);
        return page;
    }

    // Gives null for a row without a sparkline, but needs a real row: the result of row() is used
    // here unchecked, so the name must be one that is listed.
    static Sparkline *sparkOf(QWidget *row) { return row->findChild<Sparkline *>(); }

    // Searches the list's content alone, so a button elsewhere on the page with the same
    // accessible name can't be returned. Gives null when no row has that name.
    static QAbstractButton *row(TestsScreen *page, const QString &name)
    {
        for (auto *b : page->listContent()->findChildren<QAbstractButton *>()) {
            if (b->accessibleName() == name)
                return b;
        }
        return nullptr;
    }

    int changes = 0;
};

TEST_F(TestsScreenTest, ListsTheLatestOfEachTestUnderOneHeading)
{
    TestsScreen *page = open();
    // Most tested first: ldl 3, then glu and vitd 2 by name, then the rest by name.
    EXPECT_EQ(codesOf(page->listed()), QStringList({ "ldl", "glu", "vitd", "hdl", "hb", "tsh" }));
    EXPECT_EQ(page->groupNames(), QStringList { "Other" });
    EXPECT_EQ(page->flaggedChip()->text(), "Flagged · 2");
    EXPECT_EQ(page->sortPill()->label(), "Most tested");
    // The pill counts as active once the sort differs from this default, as the switch to A–Z
    // below shows.
    EXPECT_FALSE(page->sortPill()->isActive());

    // Numbers get a sparkline, text results none; one reading leaves it empty.
    EXPECT_EQ(sparkOf(row(page, "LDL Cholesterol"))->values(), QList<double>({ 120, 150, 168 }));
    EXPECT_TRUE(sparkOf(row(page, "Haemoglobin"))->values().size() == 1);
    EXPECT_EQ(sparkOf(row(page, "Vitamin D")), nullptr);
    EXPECT_EQ(sparkOf(row(page, "TSH")), nullptr);
    EXPECT_TRUE(row(page, "LDL Cholesterol")->accessibleDescription().startsWith("168 · mg/dL · 2 Nov"));
    // Under the name: the unit and the day, or the day alone for a result without a unit.
    const std::pair<const char *, const char *> subLines[]
        = { { "LDL Cholesterol", "mg/dL · 2 Nov" }, { "Vitamin D", "2 Nov" } };
    for (const auto &[name, sub] : subLines)
        EXPECT_TRUE(textsOf(row(page, name)).contains(QString::fromUtf8(sub))) << name;
    // The value sits inside its row.
    for (const char *name : { "LDL Cholesterol", "TSH" }) {
        QAbstractButton *r = row(page, name);
        for (auto *label : r->findChildren<QLabel *>())
            EXPECT_TRUE(r->rect().contains(label->geometry())) << name << label->text().toStdString();
    }

    // The first listed test is selected, and its trend shows.
    EXPECT_EQ(page->selectedReading()->parameterCode, "ldl");
    QTRY_COMPARE_WITH_TIMEOUT(page->selectedCode(), std::optional<QString>("ldl"), 2000);
    ASSERT_NE(page->trendPanel(), nullptr);
    EXPECT_EQ(page->trendPanel()->config().parameterCode, "ldl");
    EXPECT_TRUE(page->trendPanel()->config().showHistory);
    EXPECT_FALSE(page->trendPanel()->config().showRangeSelector);

    page->setSortMode(TestsSortMode::alpha);
    EXPECT_TRUE(page->sortPill()->isActive());
    EXPECT_EQ(page->sortPill()->label(), "A–Z");
    // By character code: "HDL Cholesterol" before "Haemoglobin".
    EXPECT_EQ(codesOf(page->listed()), QStringList({ "glu", "hdl", "hb", "ldl", "tsh", "vitd" }));
    // LDL, HDL, glucose and Vitamin D share the report of 2 November, so their names break the tie
    // and Glucose comes first.
    page->setSortMode(TestsSortMode::lastTested);
    EXPECT_EQ(codesOf(page->listed()).mid(0, 2), QStringList({ "glu", "hdl" }));
}

TEST_F(TestsScreenTest, SelectionFollowsTheListAndIsNotRestored)
{
    TestsScreen *page = open(QStringLiteral("tsh"));
    EXPECT_EQ(page->selectedReading()->parameterCode, "tsh");
    row(page, "Haemoglobin")->click();
    EXPECT_EQ(page->selectedCode(), std::optional<QString>("hb"));
    EXPECT_EQ(page->trendPanel()->config().parameterCode, "hb");

    // A search that hides it selects the first listed test after the frame.
    QTest::keyClicks(page->searchField(), QStringLiteral("CHOL"));
    EXPECT_EQ(codesOf(page->listed()), QStringList({ "ldl", "hdl" }));
    EXPECT_EQ(page->selectedReading()->parameterCode, "ldl");
    // Wait before clearing the search: until the stored code has changed it still names hb, and
    // showing all tests again could bring that selection back.
    QTRY_COMPARE_WITH_TIMEOUT(page->selectedCode(), std::optional<QString>("ldl"), 2000);
    page->searchField()->clear();
    EXPECT_EQ(page->selectedReading()->parameterCode, "ldl");

    // The flagged filter with nothing left: the list and the pane say so.
    QTest::keyClicks(page->searchField(), QStringLiteral("vit"));
    // Vitamin D is the one match for "vit" and its latest result has no flag, so search and filter
    // together leave nothing.
    page->flaggedChip()->click();
    EXPECT_EQ(page->filter(), TestsFilter::flagged);
    EXPECT_TRUE(page->listed().isEmpty());
    EXPECT_FALSE(page->selectedReading());
    EXPECT_NE(labelWithText(page, QStringLiteral("No tests yet.")), nullptr);
    EXPECT_NE(labelWithText(page, QStringLiteral("Select a test to see its trend.")), nullptr);
    // The count is of every latest reading, whatever the search.
    EXPECT_EQ(page->flaggedChip()->text(), "Flagged · 2");
}

TEST_F(TestsScreenTest, AnUnmeasuredInitialCodeSelectsTheFirstTest)
{
    TestsScreen *page = open(QStringLiteral("never"));
    EXPECT_EQ(page->selectedReading()->parameterCode, "ldl");
    QTRY_COMPARE_WITH_TIMEOUT(page->selectedCode(), std::optional<QString>("ldl"), 2000);
}

// Typing filters what was derived; only a store change derives again.
TEST_F(TestsScreenTest, SearchingDerivesOncePerStoreChange)
{
    TestsScreen *page = open();
    // Taken as a baseline, because opening the page may already have derived; the checks below
    // compare against it and not against a fixed number.
    const int before = page->derivation().derivations();
    QTest::keyClicks(page->searchField(), QStringLiteral("glucose"));
    page->setFilter(TestsFilter::flagged);
    EXPECT_EQ(page->derivation().derivations(), before);
    EXPECT_TRUE(page->listed().isEmpty());

    addReport(QStringLiteral("Glucose again"), QDateTime(QDate(2025, 12, 1), QTime(8, 0)),
              { ranged(QStringLiteral("glu"), QStringLiteral("130"), 70, 100) });
    // The new report reaches the page through this rebuild, which derives exactly once more.
    page->rebuild();
    EXPECT_EQ(page->derivation().derivations(), before + 1);
    // Search and flagged filter survive the rebuild. Glucose was hidden while its latest was 90;
    // the new 130 is above the limit of 100, so it now passes both and raises the flagged count
    // from 2 to 3.
    EXPECT_EQ(codesOf(page->listed()), QStringList { "glu" });
    EXPECT_EQ(page->flaggedChip()->text(), "Flagged · 3");
}

TEST_F(TestsScreenTest, ReminderRefreshesEvenWhenCancelledAndEditNeedsItsReport)
{
    TestsScreen *page = open(QStringLiteral("hdl"));
    QString title;
    onNextRoute([&title](Route *route) {
        for (auto *edit : route->findChildren<QLineEdit *>()) {
            if (edit->text().startsWith(QLatin1String("Retest")))
                title = edit->text();
        }
    });
    press(page, QStringLiteral("Set reminder"));
    EXPECT_EQ(title, "Retest HDL Cholesterol");
    // The callback runs although no reminder was saved, as the empty list on the next line
    // confirms.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store->listReminders(ann.id).isEmpty());

    // A reading whose report is gone opens nothing.
    ObservationRecord orphan = *page->selectedReading();
    orphan.reportId = QStringLiteral("gone");
    page->editReading(orphan);
    EXPECT_EQ(top(), nullptr);

    // With its report, manual entry opens on that report; adding opens it empty.
    std::optional<QString> edited;
    // Each hook serves one route, so it is set again before each call that opens a page. If the
    // entry page had no report to edit, edited would stay empty and the comparison below would
    // fail.
    onNextRoute([&edited](Route *route) {
        auto *entry = qobject_cast<ManualPanelScreen *>(static_cast<PageRoute *>(route)->page());
        ASSERT_NE(entry, nullptr);
        if (entry->editReport())
            edited = entry->editReport()->id;
    });
    page->editReading(*page->selectedReading());
    // HDL was measured once, in the November lipids report, so that is the report to be edited.
    EXPECT_EQ(edited, lipids.id);
    bool added = false;
    onNextRoute([&added](Route *route) {
        auto *entry = qobject_cast<ManualPanelScreen *>(static_cast<PageRoute *>(route)->page());
        added = entry && !entry->isEditing();
    });
    page->addReading(QStringLiteral("hdl"));
    EXPECT_TRUE(added);
}

class TestsNoProfileTest : public ScreenFixture
{
};

TEST_F(TestsNoProfileTest, ShowsTheEmptyTexts)
{
    // The empty texts prove the case without a profile just while this holds, so the test stops
    // here if the fixture ever gains one.
    ASSERT_FALSE(store->activeProfileId());
    auto *page = new TestsScreen(
        *store, [] {}, true, std::nullopt);
    show(page);
    EXPECT_TRUE(page->listed().isEmpty());
    EXPECT_EQ(page->flaggedChip()->text(), "Flagged · 0");
    EXPECT_NE(RecordsFixture::labelWithText(page, QStringLiteral("No tests yet.")), nullptr);
    EXPECT_NE(RecordsFixture::labelWithText(page, QStringLiteral("Select a test to see its trend.")),
              nullptr);
}

// The shell's page 3 is the tests page, and a chart link opens it on its test.
using TestsInShellTest = TestsShellFixture;

TEST_F(TestsInShellTest, ChartLinkOpensTheTestsPageOnItsTest)
{
    DesktopShell *shell = openShell();
    // The link carries the test's name in lower case, not its code, and still has to end on the
    // test with code hdl.
    shell->openChart(QStringLiteral("hdl cholesterol"));
    auto *page = qobject_cast<TestsScreen *>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedReading()->parameterCode, "hdl");
    // A reading stored elsewhere shows on the shell's next rebuild.
    addReport(QStringLiteral("New"), QDateTime(QDate(2025, 12, 1), QTime(8, 0)),
              { ranged(QStringLiteral("trace"), QStringLiteral("1.5"), std::nullopt, 2) });
    // The same page pointer is used after the refresh, so the shell has to update the page in
    // place and not build a new one.
    shell->refresh();
    EXPECT_TRUE(codesOf(page->listed()).contains("trace"));
    // The all-tests page is reached from here.
    press(page, QStringLiteral("Compare tests"));
    // Page 2 is the all-tests page; the current page is fetched anew because the shell has moved
    // on from the one held in page.
    EXPECT_EQ(shell->pageIndex(), 2);
    EXPECT_NE(qobject_cast<AllTestsScreen *>(shell->currentPage()), nullptr);
}

} // namespace
} // namespace corvane
