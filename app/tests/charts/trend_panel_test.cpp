/*
 * Checks the trend panel in three layers: the free functions in trend_panel that choose, sum up
 * and label readings, the NoteDraft that keeps a note's dates consistent, and the whole TrendPanel
 * over a store. The first two layers work on records built in memory. The screen tests write
 * readings, notes and habits through the store, build a panel, then compare its labels, stat tiles
 * and chart input with what was written. Taps are played by emitting the chart's own signals, so
 * no test depends on pixel positions.
 */
#include "dart_date.h"
#include "features/home/chart_note_dialog.h"
#include "features/home/trend_chart.h"
#include "features/home/trend_panel.h"
#include "number_text.h"
#include "support/catalog_file.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "widgets/date_text.h"
#include "widgets/lazy_column.h"
#include "widgets/stat_tile.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Builds a record in memory with just the fields the series functions are tested on. When no text
// is given but a number is, the reported text is made from the number. A given text wins, so a
// test can tell 9 printed as "9" from 9 printed as "9.0".
ObservationRecord reading(const QString &id, const QDateTime &at, std::optional<double> value,
                          const QString &reported = {})
{
    ObservationRecord r;
    r.id = id;
    r.observedAt = at;
    r.valueNum = value;
    r.valueReported = reported.isEmpty() && value ? doubleText(*value) : reported;
    return r;
}

} // namespace

TEST(TrendPanelSeries, RangeCutOffIsLocalMidnightCalendarYearsBack)
{
    // 29 February has no match in 2023 or 2021, and the cut-off is expected to roll forward to 1
    // March. QDate::addYears would step back to 28 February instead, so it can't replace this
    // calculation as it is.
    const QDate leapDay(2024, 2, 29);
    EXPECT_EQ(trend_panel::rangeCutoff(TrendRange::y1, leapDay), localMidnight(QDate(2023, 3, 1)));
    EXPECT_EQ(trend_panel::rangeCutoff(TrendRange::y3, leapDay), localMidnight(QDate(2021, 3, 1)));
    EXPECT_EQ(trend_panel::rangeCutoff(TrendRange::y3, QDate(2025, 6, 10)), localMidnight(QDate(2022, 6, 10)));
    // An invalid date-time stands for no lower limit, so callers have to test isValid() before
    // comparing with it.
    EXPECT_FALSE(trend_panel::rangeCutoff(TrendRange::all, leapDay).isValid());

    const QDateTime cutoff = localMidnight(QDate(2023, 3, 1));
    // The three readings sit around the limit: one millisecond before it, exactly on it, and 30
    // days after. The one exactly on the cut-off is kept, so the lower bound is inclusive.
    const QList<ObservationRecord> readings { reading("early", cutoff.addMSecs(-1), 1),
                                              reading("edge", cutoff, 2), reading("late", cutoff.addDays(30), 3) };
    QStringList kept;
    for (const ObservationRecord &r : trend_panel::seriesOf(readings, TrendRange::y1, leapDay))
        kept << r.id;
    EXPECT_EQ(kept, (QStringList { "edge", "late" }));
    EXPECT_EQ(trend_panel::seriesOf(readings, TrendRange::all, leapDay).size(), 3);
}

TEST(TrendPanelSeries, SelectionFallsBackToTheNewest)
{
    const QDateTime t = localMidnight(QDate(2024, 1, 1));
    // The series runs oldest first, so the newest reading is the last element. Both an id that
    // isn't in the series and no id at all end up at "b".
    const QList<ObservationRecord> series { reading("a", t, 1), reading("b", t.addDays(1), 2) };
    EXPECT_EQ(trend_panel::selectedOf(series, QStringLiteral("a"))->id, "a");
    EXPECT_EQ(trend_panel::selectedOf(series, QStringLiteral("gone"))->id, "b");
    EXPECT_EQ(trend_panel::selectedOf(series, std::nullopt)->id, "b");
    // With an empty series there is nothing to fall back to, so the result is an empty optional,
    // which callers must check before dereferencing.
    EXPECT_EQ(trend_panel::selectedOf({}, QStringLiteral("a")), std::nullopt);
}

TEST(TrendPanelSeries, SummaryPrefersTheEarlierOfEqualExtremes)
{
    const QDateTime t = localMidnight(QDate(2019, 4, 2));
    // "a" and "c" share the number 9 but print it differently and fall in May 2019 and June 2020.
    // The expected "9" and "May 19" therefore prove which of the two was picked. The printed text
    // is shown, not the number, which is why the lowest reads "3.0".
    const QList<ObservationRecord> series {
        reading("text", t, std::nullopt, QStringLiteral("positive")),
        reading("a", t.addMonths(1), 9, QStringLiteral("9")),
        reading("b", t.addMonths(2), 3, QStringLiteral("3.0")),
        reading("c", t.addMonths(14), 9, QStringLiteral("9.0")),
    };
    const trend_panel::Summary summary = trend_panel::summaryOf(series);
    EXPECT_EQ(summary.highest.value, "9");
    EXPECT_EQ(summary.highest.subLine, "May 19");
    EXPECT_EQ(summary.lowest.value, "3.0");
    EXPECT_EQ(summary.lowest.subLine, "Jun 19");
    EXPECT_EQ(summary.tests.value, "4"); // text-only readings count too
    EXPECT_EQ(summary.tests.subLine, "since 2019");

    // With just the text reading left there is no number to rank, so the extremes show a dash with
    // no date under it, while the count still reaches 1.
    const trend_panel::Summary none = trend_panel::summaryOf({ series.first() });
    EXPECT_EQ(none.highest.value, "—");
    EXPECT_TRUE(none.highest.subLine.isEmpty());
    EXPECT_EQ(none.tests.value, "1");
    // With no readings at all there is no first year, so the "since" line stays empty.
    EXPECT_EQ(trend_panel::summaryOf({}).tests.subLine, QString());
}

TEST(TrendPanelTexts, PrintedRangeAndItsSource)
{
    // Each missing bound changes the form of the label: both bounds give a span, one gives ≤ or ≥,
    // none gives a sentence. Whole numbers keep one decimal, so 5.0 prints as "5.0", while very
    // small and very large bounds take the exponent form without an added ".0".
    const struct
    {
        std::optional<double> low, high;
        const char *text;
    } cases[] = {
        { 3.5, 5.0, "Lab 3.5–5.0" },
        { std::nullopt, 5.0, "Lab ≤ 5.0" },
        { 3.5, std::nullopt, "Lab ≥ 3.5" },
        { 1e-7, 1e21, "Lab 1e-7–1e+21" },
        { std::nullopt, std::nullopt, "No printed range on this reading" },
    };
    for (const auto &c : cases) {
        ObservationRecord r;
        r.refLow = c.low;
        r.refHigh = c.high;
        EXPECT_EQ(trend_panel::rangeBoundsLabel(r), QString::fromUtf8(c.text));
    }

    ObservationRecord r;
    // The attribution finds the report by the reading's reportId, so "r2" must pick the second
    // report in the list and not simply the first. The spaces around the stored title are trimmed
    // before it is shown.
    r.reportId = QStringLiteral("r2");
    ReportRecord blank;
    blank.id = QStringLiteral("r1");
    ReportRecord titled;
    titled.id = QStringLiteral("r2");
    titled.title = QStringLiteral("  Lipid panel ");
    EXPECT_EQ(trend_panel::rangeAttribution(r, { blank, titled }), "Range as printed · Lipid panel");
    // A stored title shows as every report title does, without its generated id.
    titled.title = QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0123456789ab");
    EXPECT_EQ(trend_panel::rangeAttribution(r, { blank, titled }), "Range as printed · Lipid Profile");
    // The report is found here but has no title, so the text falls back to the wording without a
    // name. An empty reportId below leads to the same wording.
    r.reportId = QStringLiteral("r1");
    EXPECT_EQ(trend_panel::rangeAttribution(r, { blank, titled }), "Range as printed on this reading");
    r.reportId.clear();
    EXPECT_EQ(trend_panel::rangeAttribution(r, { blank, titled }), "Range as printed on this reading");
}

// A note's days read as every other page writes a day, whatever the stored form.
TEST(TrendPanelTexts, NoteDaysReadAsOnTheNotesPage)
{
    // The kind decides which dates count. "none" reads as undated even though a start day is
    // stored, and "day" prints a single date although the end is filled in too. Month 13 can't be
    // parsed, so that text passes through unchanged.
    const struct
    {
        const char *kind;
        std::optional<QString> start, end;
        const char *text;
    } cases[] = {
        { "day", QStringLiteral("2025-11-04"), QStringLiteral("2025-11-04"), "4 Nov 2025" },
        { "period", QStringLiteral("2025-12-28"), QStringLiteral("2026-01-03"), "28 Dec 2025 → 3 Jan 2026" },
        { "none", QStringLiteral("2025-11-04"), std::nullopt, "undated" },
        { "", std::nullopt, std::nullopt, "undated" },
        // Not a day: shown as stored rather than dropped.
        { "day", QStringLiteral("2025-13-40"), std::nullopt, "2025-13-40" },
    };
    for (const auto &c : cases) {
        NoteRecord note;
        note.whenKind = QString::fromLatin1(c.kind);
        note.startYmd = c.start;
        note.endYmd = c.end;
        EXPECT_EQ(trend_panel::noteWhen(note), QString::fromUtf8(c.text)) << c.kind;
    }
}

TEST(NoteDraft, DatesFollowTheKind)
{
    const QDate today(2026, 1, 5);
    // The draft takes the note's day first and today second. The latest day allowed is one year
    // after today, 5 January 2027 here, so a note may lie in the future.
    NoteDraft draft(QDate(2025, 3, 10), today);
    EXPECT_EQ(draft.kind(), "day");
    EXPECT_EQ(draft.latest(), QDate(2027, 1, 5));
    EXPECT_EQ(draft.earliest(), QDate(2000, 1, 1));

    // The two pickers treat a conflict differently. An end before the start is pulled up to the
    // start, whereas a start after the end pushes the end along. Either way the end is never left
    // before the start in these steps.
    draft.setKind(QStringLiteral("period"));
    draft.pickEnd(QDate(2025, 3, 20));
    EXPECT_EQ(draft.end(), QDate(2025, 3, 20));
    draft.pickEnd(QDate(2025, 3, 1)); // before the start: held at the start
    EXPECT_EQ(draft.end(), QDate(2025, 3, 10));
    draft.pickEnd(QDate(2025, 3, 20));
    draft.pickStart(QDate(2025, 3, 25)); // after the end: the end moves along
    EXPECT_EQ(draft.end(), QDate(2025, 3, 25));
    // Moving the start back to 1 March leaves the end at 25 March, because the order of the two
    // still holds.
    draft.pickStart(QDate(2025, 3, 1));
    EXPECT_EQ(draft.end(), QDate(2025, 3, 25));
    // Going back to a single day makes the end equal the start again: the end drops from 25 March
    // to 1 March.
    draft.setKind(QStringLiteral("day"));
    EXPECT_EQ(draft.end(), QDate(2025, 3, 1));

    // Title and text that hold nothing but spaces and line breaks count as empty, and then there
    // is no note to save.
    EXPECT_EQ(draft.toNote(QStringLiteral("  "), QStringLiteral(" \n "), QStringLiteral("ldl")), std::nullopt);
    // Without a title, the first line of the text serves as one. Both are trimmed at their ends,
    // so the title is "Fasted", while the space before the line break stays in the body.
    const std::optional<NoteInput> day = draft.toNote({}, QStringLiteral(" Fasted \nfor 12 hours"), QStringLiteral("ldl"));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->title, "Fasted");
    EXPECT_EQ(day->body, "Fasted \nfor 12 hours");
    EXPECT_EQ(day->whenKind, "day");
    EXPECT_EQ(day->startYmd, "2025-03-01");
    EXPECT_EQ(day->endYmd, "2025-03-01");
    EXPECT_EQ(day->chartCodes, QStringList { "ldl" });
    EXPECT_FALSE(day->includeInDoctorSummary);

    // The draft can be reused after toNote. The start is still 1 March from the steps above, and
    // the new end of 4 March has to reach the note. A title alone is enough to save, and the body
    // is then an empty string.
    draft.setKind(QStringLiteral("period"));
    draft.pickEnd(QDate(2025, 3, 4));
    const std::optional<NoteInput> period = draft.toNote(QStringLiteral("Holiday"), {}, QStringLiteral("ldl"));
    EXPECT_EQ(period->endYmd, "2025-03-04");
    EXPECT_EQ(period->body, "");
}

// ---- The panel over a store

class TrendPanelScreen : public ScreenFixture
{
public:
    // The base fixture has to be set up first, since it provides the store and paths used here.
    // The store is then let go before the catalog files change on disk, and reopen() follows once
    // the new catalog is in place. Adding the profile needs the reopened store.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        store.reset();
        // The companion list 'hdl;; ,trig' mixes two separators and has empty entries on purpose.
        // 'hdl' has a row in parameter and 'trig' has none, so the about card must cope with a
        // code it can't name.
        writeCatalogFile(
            shippedCatalogPath(), QStringLiteral("2"),
            { "INSERT INTO parameter VALUES ('ldl', 'LDL Cholesterol', NULL, 'mg/dL', NULL), "
              "('hdl', 'HDL Cholesterol', NULL, 'mg/dL', NULL)",
              "INSERT INTO parameter_info (parameter_code, lang, what_it_measures, why_its_tested, "
              "often_tested_with, closing_line, review_status) VALUES ('ldl', 'en', 'Cholesterol carried by LDL.', "
              "'Heart risk.', 'hdl;; ,trig', 'Ask your doctor.', 'Draft')" });
        // Removes the catalog in the documents directory, so that reopen() can't come up with an
        // earlier copy instead of the one just written.
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        ann = addProfile(QStringLiteral("Ann"));
    }

    // Stores a one-line LDL panel for Ann at 8:00 on the given day. The value is passed as text,
    // which lets a test store "positive" as easily as "120". The tests add their readings before
    // they build the panel.
    void addReading(const QDate &date, const QString &value, std::optional<double> low = std::nullopt,
                    std::optional<double> high = std::nullopt, const QString &title = QStringLiteral("Lipids"))
    {
        ManualObservationInput input = line(QStringLiteral("ldl"), value, QStringLiteral("mg/dL"));
        input.refLow = low;
        input.refHigh = high;
        store->addManualPanel(QDateTime(date, QTime(8, 0)), ann.id, title, { input });
    }

    // Passing false leaves out the list of saved results, which the about-card test uses. The size
    // is fixed because the long-history test needs a view that can't hold all 130 rows at once.
    TrendPanel *makePanel(bool history = true)
    {
        TrendPanelConfig config;
        config.parameterCode = QStringLiteral("ldl");
        config.displayName = QStringLiteral("LDL");
        config.showHistory = history;
        config.showRangeSelector = true;
        auto *panel = new TrendPanel(*store, config);
        panel->resize(600, 900);
        show(panel);
        return panel;
    }

    static QStringList texts(QWidget *root)
    {
        QStringList all;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            // isVisibleTo(root) asks whether the label would show if root did, so text in a hidden
            // section is left out whatever the state of the window around root. The result is a
            // snapshot and must be taken again after the panel changes.
            if (label->isVisibleTo(root) && !label->text().isEmpty())
                all << label->text();
        }
        return all;
    }

    static QStringList statValues(QWidget *root)
    {
        QStringList values;
        // Joins value and detail with a bar, so a tile without a detail line reads "—|". Hidden
        // tiles are included, unlike in texts(), and the order is that of the child widgets:
        // highest, lowest, number of tests.
        for (StatTile *tile : root->findChildren<StatTile *>())
            values << tile->value() + QLatin1Char('|') + tile->detail();
        return values;
    }

    ProfileRecord ann;
};

TEST_F(TrendPanelScreen, EmptySeriesShowsItsPlaceholders)
{
    TrendPanel *panel = makePanel();
    const QStringList shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("No readings for LDL yet."));
    EXPECT_TRUE(shown.contains("No numeric value to chart yet."));
    EXPECT_FALSE(shown.contains("Click a pin to read it. Press and hold on the chart to add a note."));
    // The three tiles stay in place without data: dashes for the extremes and a count of 0. The
    // chart itself is hidden, and the hint about pins goes with it.
    EXPECT_EQ(statValues(panel->content()), (QStringList { "—|", "—|", "0|" }));
    EXPECT_TRUE(shown.contains("Saved results"));
    EXPECT_FALSE(panel->chart()->isVisible());
}

TEST_F(TrendPanelScreen, ALongHistoryMakesItsRowsAsThePanelScrollsToThem)
{
    constexpr int kReadings = 130;
    const QDate first(2015, 1, 5);
    // One reading a week, with values 100 to 229, so each row can be told apart by its number. The
    // newest lies 7 × 129 = 903 days after the first.
    for (int i = 0; i < kReadings; ++i)
        addReading(first.addDays(7 * i), QString::number(100 + i));
    TrendPanel *panel = makePanel();
    auto *history = panel->findChild<LazyColumn *>();
    ASSERT_NE(history, nullptr);
    // rowCount() gives the full length of the list at once, while madeRows() counts the row
    // widgets built so far.
    EXPECT_EQ(history->rowCount(), kReadings);
    EXPECT_LT(history->madeRows(), kReadings) << "every row made up front";

    // Scrolled to the end, the rows are all there, newest first.
    auto *scroll = panel->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The maximum can grow while rows are being made, so the bar is pushed to the current
            // end on each try instead of once. qWaitFor handles events between tries, which gives
            // the column a chance to make more rows.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            return history->madeRows() == kReadings;
        },
        5000));
    QStringList rows;
    // The accessible name carries value, unit and date together, so one string checks both the
    // content of a row and its place in the list.
    for (QAbstractButton *row : history->findChildren<QAbstractButton *>())
        rows << row->accessibleName();
    ASSERT_EQ(rows.size(), kReadings);
    EXPECT_EQ(rows.first(), QStringLiteral("229 mg/dL, ") + dayMonthYearText(first.addDays(7 * (kReadings - 1))));
    EXPECT_EQ(rows.last(), QStringLiteral("100 mg/dL, ") + dayMonthYearText(first));
}

TEST_F(TrendPanelScreen, ChartAndHeaderFollowTheSelectedReading)
{
    // The readings differ in what they print: a full range, a text value with no range, and an
    // upper bound alone. Each selection below therefore gives a different header and band.
    addReading(QDate(2025, 1, 10), QStringLiteral("120"), 0, 100, QStringLiteral("January lipids"));
    addReading(QDate(2025, 6, 10), QStringLiteral("positive"));
    addReading(QDate(2025, 9, 10), QStringLiteral("90"), std::nullopt, 130, QStringLiteral("September lipids"));
    TrendPanel *panel = makePanel();

    QStringList shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("90"));
    EXPECT_TRUE(shown.contains("10 Sep 2025 · Lab ≤ 130.0"));
    EXPECT_TRUE(shown.contains("Range as printed · September lipids"));
    EXPECT_TRUE(shown.contains(
        "Chart band is for the selected reading only. Each history row keeps its own lab range and flag."));
    EXPECT_EQ(statValues(panel->content()), (QStringList { "120|Jan 25", "90|Sep 25", "3|since 2025" }));

    // Two numeric points; the text reading is not plotted.
    const TrendChartInput &input = panel->chart()->input();
    // Indexes count plotted points, not readings. September is the third reading but the second
    // point, so its index is 1.
    ASSERT_EQ(input.points.size(), 2);
    EXPECT_EQ(input.selectedIndex, 1);
    EXPECT_EQ(input.refHigh, 130.0);

    // A tap on the first point selects it, with its own band.
    Q_EMIT panel->chart()->pointSelected(0);
    // The band has to follow the selection: 100 is the upper bound January printed, where
    // September had 130.
    EXPECT_EQ(panel->chart()->input().selectedIndex, 0);
    EXPECT_EQ(panel->chart()->input().refHigh, 100.0);
    EXPECT_TRUE(texts(panel->content()).contains("Range as printed · January lipids"));

    // Selecting the text reading keeps the points but highlights none.
    const QString textId = store->trendFor(ann.id, QStringLiteral("ldl")).at(1).id;
    // trendFor returns the readings oldest first, so at(1) is the June text reading.
    panel->selectReading(textId);
    EXPECT_EQ(panel->chart()->input().selectedIndex, std::nullopt);
    EXPECT_EQ(panel->chart()->input().points.size(), 2);
    shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("10 Jun 2025 · No printed range on this reading"));
    // This reading printed no range, so there is no band for the caption to explain, and it
    // disappears.
    EXPECT_FALSE(shown.contains(
        "Chart band is for the selected reading only. Each history row keeps its own lab range and flag."));

    // A shorter range drops the selected reading; the newest takes its place.
    clock.setNow(QDateTime(QDate(2026, 8, 1), QTime(9, 0)));
    panel->selectReading(store->trendFor(ann.id, QStringLiteral("ldl")).at(0).id);
    // With the clock at 1 August 2026, one year back is 1 August 2025. January and June fall out
    // and September, at(2) in the full series, is the one left.
    panel->setRange(TrendRange::y1);
    EXPECT_EQ(panel->selectedReadingId(), store->trendFor(ann.id, QStringLiteral("ldl")).at(2).id);
    EXPECT_EQ(panel->chart()->input().points.size(), 1);
    EXPECT_TRUE(texts(panel->content()).contains(
        "Single reading shown with this lab’s reference band. More points will draw a trend line."));
}

TEST_F(TrendPanelScreen, LinkedNotesAndHabitsAreListedAndOpened)
{
    addReading(QDate(2025, 1, 10), QStringLiteral("120"));
    addReading(QDate(2025, 3, 10), QStringLiteral("110"));
    NoteInput pinned;
    pinned.title = QStringLiteral("Started oats");
    pinned.whenKind = QStringLiteral("day");
    pinned.startYmd = QStringLiteral("2025-02-01");
    pinned.endYmd = pinned.startYmd;
    pinned.chartCodes = { QStringLiteral("ldl") };
    store->addNote(ann.id, pinned);
    // Same note, linked to another chart. It must not show up here, which is why the panel is
    // expected to hold one note although two are stored.
    NoteInput other = pinned;
    other.chartCodes = { QStringLiteral("hdl") };
    store->addNote(ann.id, other);
    HabitInput habit;
    habit.title = QStringLiteral("Walk");
    habit.kind = QStringLiteral("yes_no");
    habit.daysMask = QStringLiteral("1111111");
    // The star links the habit without naming a code, and the LDL panel has to list it all the
    // same.
    habit.chartCodes = { QStringLiteral("*") };
    store->addHabit(ann.id, habit);

    TrendPanel *panel = makePanel();
    ASSERT_EQ(panel->notes().size(), 1);
    ASSERT_EQ(panel->habits().size(), 1);
    QStringList shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("All 1 note on this chart"));
    EXPECT_TRUE(shown.contains("Habit · Walk"));
    EXPECT_TRUE(shown.contains("Note 1 · 1 Feb 2025"));
    // The habit is listed in the panel but isn't among the notes handed to the chart, so this
    // stays at one.
    EXPECT_EQ(panel->chart()->input().notes.size(), 1);

    // The signal carries a position in notes() counted from 0, while the label shown to the user
    // counts from 1: index 0 is "Note 1".
    Q_EMIT panel->chart()->noteTapped(0);
    EXPECT_EQ(panel->selectedNoteIndex(), 0);
    shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("Only you see this — for context, not cause and effect."));
    EXPECT_TRUE(shown.contains("Started oats"));
    Q_EMIT panel->chart()->noteTapped(5); // outside the list: ignored
    EXPECT_EQ(panel->selectedNoteIndex(), 0);
}

TEST_F(TrendPanelScreen, LongPressStoresANoteForThatDay)
{
    addReading(QDate(2025, 1, 10), QStringLiteral("120"));
    TrendPanel *panel = makePanel();

    // The first callback works on the dialog once it is up, and the second is the call that opens
    // it.
    onRoute(
        [](Route *route) {
            auto *edit = route->findChild<QPlainTextEdit *>();
            // A failed ASSERT inside a lambda leaves just the lambda, not the test, so the checks
            // after onRoute still run.
            ASSERT_NE(edit, nullptr);
            edit->setPlainText(QStringLiteral("Big dinner the night before\nand little sleep"));
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
                if (button->text() == QLatin1String("Save note"))
                    button->click();
            }
        },
        [&] { panel->promptNoteForDay(QDateTime(QDate(2025, 1, 9), QTime(15, 0))); });

    const QList<DbRow> notes = store->notesForChartCode(ann.id, QStringLiteral("ldl"));
    ASSERT_EQ(notes.size(), 1);
    // No title was typed, so the first line of the text became the title. The press came at 15:00,
    // but the note keeps just the day.
    EXPECT_EQ(notes[0].text(QStringLiteral("title")), "Big dinner the night before");
    EXPECT_EQ(notes[0].text(QStringLiteral("when_kind")), "day");
    EXPECT_EQ(notes[0].text(QStringLiteral("start_ymd")), "2025-01-09");
    EXPECT_EQ(notes[0].text(QStringLiteral("end_ymd")), "2025-01-09");
    EXPECT_EQ(notes[0].text(QStringLiteral("chart_codes_json")), "[\"ldl\"]");
    // The panel has picked up the new note by itself; nothing here asks it to reload.
    EXPECT_EQ(panel->notes().size(), 1);

    // Nothing to save: the message, and nothing stored.
    onRoute(
        [](Route *route) {
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
                if (button->text() == QLatin1String("Save note"))
                    button->click();
            }
        },
        [&] { panel->promptNoteForDay(QDateTime(QDate(2025, 1, 9), QTime(15, 0))); });
    // The text box was left untouched this time. Getting this message also shows that the dialog
    // starts blank and doesn't bring back the text saved before.
    EXPECT_EQ(snackText(), "Add a title or note text to save.");
    EXPECT_EQ(store->notesForChartCode(ann.id, QStringLiteral("ldl")).size(), 1);

    // A failed save says why and keeps the dialog open with the typed note.
    failWritesTo(QStringLiteral("note"));
    onRoute(
        [this](Route *route) {
            auto *edit = route->findChild<QPlainTextEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->setPlainText(QStringLiteral("Started a new diet"));
            for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
                if (button->text() == QLatin1String("Save note"))
                    button->click();
            }
            // These checks sit inside the callback because they concern the dialog while it is
            // still open. After onRoute returns, just the panel and the store are left to look at.
            EXPECT_FALSE(route->isFinished());
            EXPECT_EQ(edit->toPlainText(), QStringLiteral("Started a new diet"));
            EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save the note: "))) << snackText().toStdString();
        },
        [&] { panel->promptNoteForDay(QDateTime(QDate(2025, 1, 9), QTime(15, 0))); });
    EXPECT_EQ(panel->notes().size(), 1);
}

TEST_F(TrendPanelScreen, AboutCardNamesTheCompanionTests)
{
    addReading(QDate(2025, 1, 10), QStringLiteral("120"));
    TrendPanel *panel = makePanel(false);
    // The stored 'hdl;; ,trig' is split at both separators and its empty parts are dropped. 'hdl'
    // is replaced by its display name, and 'trig' stays as a code since the catalog has no
    // parameter for it.
    EXPECT_EQ(panel->about().value(QStringLiteral("often_tested_with")), "HDL Cholesterol · trig");
    QStringList shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("About this test"));
    // The card starts closed, showing its heading alone. toggleAbout() below opens it, and the
    // labels have to be read again to see the change.
    EXPECT_FALSE(shown.contains("OFTEN CHECKED WITH"));
    EXPECT_FALSE(shown.contains("Saved results"));
    panel->toggleAbout();
    shown = texts(panel->content());
    EXPECT_TRUE(shown.contains("OFTEN CHECKED WITH"));
    EXPECT_TRUE(shown.contains("HDL Cholesterol · trig"));
    EXPECT_TRUE(shown.contains("Educational only — not a diagnosis."));
    // The catalog row gives no text for this section, so its heading is left out even with the
    // card open.
    EXPECT_FALSE(shown.contains("BEFORE YOU MEASURE"));
}
