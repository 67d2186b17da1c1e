/*
 * Checks the functions behind the habits page, the habit detail view, the habit editor and the
 * amount dialog by feeding them hand-built rows and comparing the returned values. Rows come from
 * the local habit() helper and logs from habit_rows::day(), gathered in a HabitDayLogs keyed by
 * yyyy-MM-dd text. The current day is passed in as a QDate where a function needs one, so results
 * do not depend on the date of the run. No store or window is opened, and the tests share no
 * state, so they can run in any order.
 */
#include "features/today/habit_amount_dialogs.h"
#include "features/today/habit_logic.h"
#include "features/today/today_logic.h"
#include "today/habit_rows.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::habit_page;

namespace {

using habit_rows::day;

// The id, profile and title are fixed because later tests read them back: "p1" in the editor test
// and "Water" in the delete message. A goal or unit that is left out is stored as a null value,
// and the default mask makes all seven days due.
DbRow habit(const QString &kind, std::optional<double> goal = std::nullopt,
            const QString &mask = QStringLiteral("1111111"), const QString &unit = {})
{
    return habit_rows::habit({ { QStringLiteral("id"), QStringLiteral("h1") },
                               { QStringLiteral("profile_id"), QStringLiteral("p1") },
                               { QStringLiteral("title"), QStringLiteral("Water") },
                               { QStringLiteral("days_mask"), mask } },
                             kind, goal, unit);
}

QString chipValue(const QList<StatChip> &chips, const char *label)
{
    for (const StatChip &chip : chips) {
        if (chip.label == QLatin1String(label))
            return chip.value;
    }
    return QStringLiteral("<none>");
}

} // namespace

// The list is expected newest first, so falling back to the newest habit means taking the first
// row.
TEST(HabitsPage, SelectionIsKeptWhileListedElseTheNewest)
{
    const QList<DbRow> habits { { { QStringLiteral("id"), QStringLiteral("new") } },
                                { { QStringLiteral("id"), QStringLiteral("old") } } };
    EXPECT_EQ(settledSelection(std::nullopt, habits), QStringLiteral("new"));
    EXPECT_EQ(settledSelection(QStringLiteral("old"), habits), QStringLiteral("old"));
    // An id that is no longer listed is treated like no selection at all, so the page moves to the
    // first row.
    EXPECT_EQ(settledSelection(QStringLiteral("deleted"), habits), QStringLiteral("new"));
    // With nothing listed even a remembered id is dropped, and the result is nullopt instead of a
    // stale id.
    EXPECT_EQ(settledSelection(QStringLiteral("old"), {}), std::nullopt);
}

// The window is 30 days including today, and the mask is read from Monday to Sunday. A log counts
// when it lies inside the window and its weekday is set in the mask.
TEST(HabitsPage, TallyCountsDueDaysOfTheLastThirtyDays)
{
    // Monday 5 January 2026: the 30 days from 7 December hold 21 weekdays.
    const QDate today(2026, 1, 5);
    HabitDayLogs logs;
    logs.insert(QStringLiteral("2026-01-05"), day(1, true));
    logs.insert(QStringLiteral("2026-01-04"), day(1, true)); // a Sunday
    logs.insert(QStringLiteral("2025-12-01"), day(1, true)); // before the window
    // The logs of 4 and 5 January count and the one of 1 December is too old, which gives 2 of 30.
    EXPECT_EQ(tallyLine(habit("yes_no"), logs, today), QStringLiteral("Every day · 2/30"));
    // With weekends off, the Sunday log drops out of the count just as weekends drop out of the
    // total, leaving 1 of 21.
    EXPECT_EQ(tallyLine(habit("yes_no", std::nullopt, QStringLiteral("1111100")), logs, today),
              QStringLiteral("Weekdays · 1/21"));
    // An empty mask makes no day due, so a dash stands in for a count out of zero.
    EXPECT_EQ(tallyLine(habit("yes_no", std::nullopt, QStringLiteral("0000000")), logs, today),
              QStringLiteral("0 days / week · —"));
}

// The window starts at the earlier of two dates: 89 days before today, or the first day of the
// oldest of the three months shown. It ends on the last day of the current month. For 15 March
// 2026, 89 days back is 16 December, which is before 1 January and so wins; for 31 May it is 3
// March, so 1 March wins.
TEST(HabitDetail, LoadWindowAndMonths)
{
    const struct
    {
        QDate today;
        QDate first;
        QDate last;
        QDate oldestMonth;
    } cases[] = {
        { QDate(2026, 3, 15), QDate(2025, 12, 16), QDate(2026, 3, 31), QDate(2026, 1, 1) },
        // Late in a long month the oldest grid starts before the 90 days.
        { QDate(2026, 5, 31), QDate(2026, 3, 1), QDate(2026, 5, 31), QDate(2026, 3, 1) },
        { QDate(2026, 3, 1), QDate(2025, 12, 2), QDate(2026, 3, 31), QDate(2026, 1, 1) },
        { QDate(2026, 1, 20), QDate(2025, 10, 23), QDate(2026, 1, 31), QDate(2025, 11, 1) },
        { QDate(2024, 2, 10), QDate(2023, 11, 13), QDate(2024, 2, 29), QDate(2023, 12, 1) },
    };
    for (const auto &c : cases) {
        const auto [first, last] = detailWindow(c.today);
        EXPECT_EQ(first, c.first) << c.today.toString().toStdString();
        EXPECT_EQ(last, c.last) << c.today.toString().toStdString();
        // The months are listed oldest first, so the first entry is the one two months before the
        // current month.
        EXPECT_EQ(detailMonths(c.today).constFirst(), c.oldestMonth);
    }
}

// These logs leave the done flag at 0, so a day is done because its amount reaches the goal, not
// because of the flag.
TEST(HabitDetail, StatisticsChips)
{
    const QDate today(2026, 1, 5);
    HabitDayLogs logs;
    logs.insert(QStringLiteral("2026-01-05"), day(8)); // done at the goal
    logs.insert(QStringLiteral("2026-01-04"), day(10));
    logs.insert(QStringLiteral("2026-01-03"), day(4)); // partial
    QList<StatChip> chips
        = detailChips(habit("count", 8, QStringLiteral("1111111"), QStringLiteral("glasses")), logs, today);
    // 8 and 10 reach the goal of 8 while 4 does not, so two days are done. The totals are the due
    // days of each window, which a full mask makes 30 and 90.
    EXPECT_EQ(chipValue(chips, "Last 30 days"), QStringLiteral("2 of 30"));
    EXPECT_EQ(chipValue(chips, "Last 90 days"), QStringLiteral("2 of 90"));
    // The divisor is the three logged days, not the length of the window, and the partial day is
    // included.
    EXPECT_EQ(chipValue(chips, "Average"), QStringLiteral("7.3 glasses")); // 22 / 3
    EXPECT_EQ(chipValue(chips, "Partial days"), QStringLiteral("1"));

    HabitDayLogs even;
    even.insert(QStringLiteral("2026-01-05"), day(8));
    even.insert(QStringLiteral("2026-01-04"), day(8));
    chips = detailChips(habit("count", 8, QStringLiteral("1111111"), QStringLiteral("glasses")), even, today);
    // A whole average is written without a decimal: 16 / 2 gives "8", not "8.0".
    EXPECT_EQ(chipValue(chips, "Average"), QStringLiteral("8 glasses"));
    // A duration habit without a unit falls back to minutes. The same amounts are now below the
    // goal of 30, yet they still average 8.
    chips = detailChips(habit("duration", 30), even, today);
    EXPECT_EQ(chipValue(chips, "Average"), QStringLiteral("8 min"));

    // With no due days and no logs the shares and the average have nothing to divide by and show a
    // dash, while the partial days are a plain count and show 0.
    chips = detailChips(habit("yes_no", std::nullopt, QStringLiteral("0000000")), {}, today);
    EXPECT_EQ(chipValue(chips, "Last 30 days"), QStringLiteral("—"));
    EXPECT_EQ(chipValue(chips, "Last 90 days"), QStringLiteral("—"));
    EXPECT_EQ(chipValue(chips, "Average"), QStringLiteral("—"));
    EXPECT_EQ(chipValue(chips, "Partial days"), QStringLiteral("0"));
}

// The month grid respects the mask and hides days ahead, whereas the week bars draw logged amounts
// whatever the mask says. The two views therefore treat the same log differently.
TEST(HabitDetail, MonthCellsAndWeekBars)
{
    const QDate today(2026, 1, 7); // a Wednesday
    const DbRow weekdays = habit("count", 8, QStringLiteral("1111100"));
    HabitDayLogs logs;
    logs.insert(QStringLiteral("2026-01-05"), day(8));
    logs.insert(QStringLiteral("2026-01-06"), day(3));
    logs.insert(QStringLiteral("2026-01-04"), day(8)); // a Sunday: off although logged
    EXPECT_EQ(monthCellState(weekdays, logs, QDate(2026, 1, 5), today), MonthCell::Done);
    EXPECT_EQ(monthCellState(weekdays, logs, QDate(2026, 1, 6), today), MonthCell::Partial);
    // Today is due but has no log, so it is None and not Off.
    EXPECT_EQ(monthCellState(weekdays, logs, QDate(2026, 1, 7), today), MonthCell::None);
    EXPECT_EQ(monthCellState(weekdays, logs, QDate(2026, 1, 4), today), MonthCell::Off);
    // Thursday is set in the mask, but it lies after today, so it is drawn as Off.
    EXPECT_EQ(monthCellState(weekdays, logs, QDate(2026, 1, 8), today), MonthCell::Off);

    // This amount is on an unscheduled day after today and is still the largest of the week, so it
    // sets the scale for the other bars.
    logs.insert(QStringLiteral("2026-01-10"), day(12)); // Saturday, ahead
    const QList<WeekBar> bars = weekBars(weekdays, logs, today);
    ASSERT_EQ(bars.size(), 7);
    // The bars run from Monday to Sunday of the week holding today, so index 0 is 5 January and
    // index 6 is 11 January.
    EXPECT_EQ(bars.at(0).day, QDate(2026, 1, 5));
    EXPECT_EQ(bars.at(6).day, QDate(2026, 1, 11));
    // Bars are measured against the largest amount, 12, and not against the goal of 8, so a day
    // that met its goal does not fill the height.
    EXPECT_DOUBLE_EQ(bars.at(0).share, 8.0 / 12);
    EXPECT_TRUE(bars.at(1).partial);
    EXPECT_EQ(bars.at(1).amountText, QStringLiteral("3"));
    // A day without a log keeps a sliver of 0.04 so that its bar stays visible, and its text stays
    // empty.
    EXPECT_DOUBLE_EQ(bars.at(2).share, 0.04);
    EXPECT_TRUE(bars.at(2).amountText.isEmpty());
    EXPECT_DOUBLE_EQ(bars.at(5).share, 1.0);
}

// Most icon checks compare two lookups instead of naming a glyph, so a group of words can change
// its picture without touching the test.
TEST(HabitDetail, IconsAndDeleteMessage)
{
    const auto icon = [](const char *key, const char *title) {
        DbRow row { { QStringLiteral("title"), QString::fromUtf8(title) } };
        // A missing key is stored as a null value, which sends the lookup on to the words of the
        // title.
        row.insert(QStringLiteral("template_key"), key ? QVariant(QString::fromUtf8(key)) : QVariant());
        return habitIconFor(row);
    };
    // The template key decides before the title does: "Anything" holds no known word, yet the row
    // gets the walking icon.
    EXPECT_EQ(icon("walk", "Anything"), icon(nullptr, "Evening walk"));
    EXPECT_EQ(icon(nullptr, "No soda"), icon(nullptr, "Avoid sugar"));
    EXPECT_NE(icon(nullptr, "Snow soda"), icon(nullptr, "No soda")); // "no " only at the start
    EXPECT_EQ(icon(nullptr, "Take statin"), Glyph::Medication);
    // A title without a known word gets the plain check mark.
    EXPECT_EQ(icon(nullptr, "Read"), Glyph::CheckCircleOutline);
    EXPECT_EQ(deleteMessage(habit("yes_no")),
              QStringLiteral("Remove “Water” from this profile. Past logs stay on device until purged."));
}

// The settings card writes the reminder as every other time of day in the app.
TEST(HabitDetail, ReminderReadsAsTheAppsTimeOfDay)
{
    // The switch is looked at first, so a stored time is ignored while it is off, and a
    // switched-on reminder without a time reads "On". Spaces and a one-digit hour are accepted, as
    // in " 7:45 ". Text that is not a time is shown unchanged.
    const struct
    {
        int enabled;
        QVariant stored;
        const char *expected;
    } cases[] = {
        { 0, QStringLiteral("09:00"), "Off" },      { 1, QVariant(), "On" },
        { 1, QStringLiteral("09:00"), "9:00 AM" },  { 1, QStringLiteral(" 7:45 "), "7:45 AM" },
        { 1, QStringLiteral("00:05"), "12:05 AM" }, { 1, QStringLiteral("21:30"), "9:30 PM" },
        { 1, QStringLiteral("soon"), "soon" },
    };
    for (const auto &c : cases) {
        DbRow row = habit("yes_no");
        row.insert(QStringLiteral("reminder_enabled"), c.enabled);
        row.insert(QStringLiteral("reminder_hm"), c.stored);
        EXPECT_EQ(reminderText(row), QString::fromUtf8(c.expected)) << c.stored.toString().toStdString();
    }
}

// An existing row wins over the defaults, and gaps or odd lengths in stored values are evened out
// so that the editor has something complete to show.
TEST(HabitEditor, OpensAnExistingRowAsStored)
{
    ChartLabels labels;
    labels.set(QStringLiteral("hba1c"), QStringLiteral("HbA1c"));
    labels.set(QStringLiteral("ldl"), QStringLiteral("LDL cholesterol"));
    DbRow row = habit("count", 8.0, QStringLiteral("10"), QStringLiteral("glasses"));
    // The list mixes the ways a chart can be stored: a code in another case, a label in place of a
    // code, a code with no label, and the star for all charts.
    row.insert(QStringLiteral("chart_codes_json"),
               QStringLiteral(R"(["HBA1C", "ldl cholesterol", "ferritin", "*"])"));
    row.insert(QStringLiteral("reminder_enabled"), 1);
    row.insert(QStringLiteral("reminder_hm"), QVariant());
    EditorState state = editorStateFor(row, QStringLiteral("p9"), labels);
    // The row's own profile is used; the "p9" passed in matters only when there is no row.
    EXPECT_EQ(state.profileId, QStringLiteral("p1"));
    EXPECT_EQ(state.goal, QStringLiteral("8"));
    // A short mask is filled up with ones, so "10" leaves Tuesday as the one day off.
    EXPECT_EQ(state.days, QStringLiteral("1011111"));
    EXPECT_TRUE(state.reminderOn);
    // The reminder is on but has no stored time, so the editor offers 08:00.
    EXPECT_EQ(state.reminderTime, QStringLiteral("08:00"));
    // The star sets allCharts and is left out of the chosen list, where the other entries are
    // turned into codes.
    EXPECT_TRUE(state.allCharts);
    EXPECT_EQ(state.chosenCharts, (QStringList { "hba1c", "ldl", "ferritin" }));
    EXPECT_EQ(labels.labelFor(QStringLiteral("ferritin")), QStringLiteral("ferritin"));
    // Opening the row added "ferritin" to the labels, although only two were set above. A chart
    // that is already linked can thus still be picked, and the list is not in the order of adding.
    EXPECT_EQ(labels.pickable(), (QStringList { "ferritin", "hba1c", "ldl" }));

    row.insert(QStringLiteral("goal_value"), 7.25);
    // A mask of nine characters is cut to its first seven.
    row.insert(QStringLiteral("days_mask"), QStringLiteral("110011001"));
    state = editorStateFor(row, QStringLiteral("p9"), labels);
    EXPECT_EQ(state.goal, QStringLiteral("7.25"));
    EXPECT_EQ(state.days, QStringLiteral("1100110"));

    // Without a row the editor starts as a new daily yes/no habit for the given profile, with the
    // reminder off.
    const EditorState fresh = editorStateFor(std::nullopt, QStringLiteral("p9"), labels);
    EXPECT_EQ(fresh.profileId, QStringLiteral("p9"));
    EXPECT_EQ(fresh.kind, QStringLiteral("yes_no"));
    EXPECT_EQ(fresh.days, QStringLiteral("1111111"));
    EXPECT_FALSE(fresh.reminderOn);
}

// Names from the profile's own observations come first, and the catalogue fills in the codes that
// are missing.
TEST(HabitEditor, ChartLabelsComeFromTheProfileThenTheCatalogue)
{
    ObservationRecord first;
    first.profileId = QStringLiteral("p1");
    first.parameterCode = QStringLiteral("ldl");
    first.parameterName = QStringLiteral("LDL");
    ObservationRecord later = first;
    later.parameterName = QStringLiteral("LDL cholesterol");
    ObservationRecord other = first;
    other.profileId = QStringLiteral("p2");
    other.parameterCode = QStringLiteral("tsh");
    const ChartLabels labels = chartLabels({ first, later, other }, QStringLiteral("p1"),
                                           { { "ldl", "Catalogue LDL" }, { "hba1c", "" } });
    // "tsh" belongs to another profile and is left out. The profile's codes come before those
    // added by the catalogue.
    EXPECT_EQ(labels.codes(), (QStringList { "ldl", "hba1c" }));
    // The later record's name replaces the earlier one, and the catalogue's name does not override
    // it.
    EXPECT_EQ(labels.labelFor(QStringLiteral("ldl")), QStringLiteral("LDL cholesterol"));
    // An empty catalogue name counts as no name, so the code itself is shown.
    EXPECT_EQ(labels.labelFor(QStringLiteral("hba1c")), QStringLiteral("hba1c"));
}

TEST(HabitEditor, SaveRules)
{
    EditorState state;
    state.profileId = QStringLiteral("p1");
    // A title of spaces is empty after trimming, and without a title there is nothing to save.
    state.title = QStringLiteral("   ");
    EXPECT_EQ(habitInputFor(state), std::nullopt);

    state.title = QStringLiteral("  Water ");
    state.kind = QStringLiteral("count");
    state.goal = QStringLiteral(" 8 ");
    state.unit = QStringLiteral(" glasses ");
    state.days = QStringLiteral("0000000");
    state.reminderOn = false;
    state.reminderTime = QStringLiteral("07:30");
    state.chosenCharts = { QStringLiteral("hba1c"), QStringLiteral("ldl") };
    std::optional<HabitInput> input = habitInputFor(state);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->title, QStringLiteral("Water"));
    EXPECT_EQ(input->goalValue, 8.0);
    EXPECT_EQ(input->unitLabel, QStringLiteral("glasses"));
    // A habit with no day chosen can be saved; the mask is passed on as it is.
    EXPECT_EQ(input->daysMask, QStringLiteral("0000000"));
    // The time is dropped because the reminder is off, even though the field still holds 07:30.
    EXPECT_EQ(input->reminderHm, std::nullopt);
    EXPECT_EQ(input->chartCodes, (QStringList { "hba1c", "ldl" }));

    // Yes/no drops the goal and keeps the unit.
    state.kind = QStringLiteral("yes_no");
    state.reminderOn = true;
    state.reminderTime = QStringLiteral(" soon ");
    state.allCharts = true;
    input = habitInputFor(state);
    EXPECT_EQ(input->goalValue, std::nullopt);
    EXPECT_EQ(input->unitLabel, QStringLiteral("glasses"));
    // The time is trimmed but not checked, so text that is no time of day is kept. reminderText()
    // shows such text unchanged.
    EXPECT_EQ(input->reminderHm, QStringLiteral("soon"));
    // The star replaces the two charts that are still in chosenCharts.
    EXPECT_EQ(input->chartCodes, QStringList { QStringLiteral("*") });

    state.kind = QStringLiteral("duration");
    // A goal that cannot be read as a number is saved as no goal. It does not block saving, which
    // is why the result can be dereferenced here.
    for (const char *text : { ".", "1.2.3", "" }) {
        state.goal = QString::fromUtf8(text);
        EXPECT_EQ(habitInputFor(state)->goalValue, std::nullopt) << text;
    }
    state.goal = QStringLiteral(".5");
    EXPECT_EQ(habitInputFor(state)->goalValue, 0.5);
    state.unit = QStringLiteral("  ");
    // A unit of spaces is stored as no unit, not as empty text.
    EXPECT_EQ(habitInputFor(state)->unitLabel, std::nullopt);
}

TEST(HabitEditor, TemplatesFillTheFields)
{
    EditorState state;
    state.title = QStringLiteral("Mine");
    const QList<HabitTemplate> templates = habitTemplatesFor();
    // The result of the search is dereferenced directly, so a key looked up here has to exist in
    // the template list.
    const auto find = [&templates](const char *key) {
        return *std::find_if(templates.cbegin(), templates.cend(),
                             [key](const HabitTemplate &t) { return t.key == QLatin1String(key); });
    };
    // Applying a template replaces a title that was already typed.
    applyTemplate(state, find("water"));
    EXPECT_EQ(state.title, QStringLiteral("Drink water"));
    EXPECT_EQ(state.kind, QStringLiteral("count"));
    EXPECT_EQ(state.goal, QStringLiteral("8"));
    EXPECT_EQ(state.unit, QStringLiteral("glasses"));
    EXPECT_EQ(state.templateKey, QStringLiteral("water"));
    // The second template has no goal or unit and must clear those left by the first, or a yes/no
    // habit would carry "8 glasses".
    applyTemplate(state, find("stretch"));
    EXPECT_EQ(state.kind, QStringLiteral("yes_no"));
    EXPECT_TRUE(state.goal.isEmpty());
    EXPECT_TRUE(state.unit.isEmpty());
    EXPECT_EQ(chosenChartsLine(0), QStringLiteral("Search and add a chart"));
    EXPECT_EQ(chosenChartsLine(1), QStringLiteral("Shows on 1 chart"));
    EXPECT_EQ(chosenChartsLine(3), QStringLiteral("Shows on 3 charts"));
}

// The dialog has two forms. With an amount already logged it offers to add to it or to set a new
// total; otherwise it asks for the total alone.
TEST(HabitAmountDialog, SubtitleLabelsAndAnswers)
{
    HabitAmountDialogSpec spec
        = habitAmountDialogSpec(3.0, 8.0, QStringLiteral("count"), QStringLiteral("glasses"));
    EXPECT_EQ(spec.subtitle, QStringLiteral("Goal: 8 glasses · Logged so far: 3 glasses"));
    EXPECT_EQ(spec.label, QStringLiteral("Amount (glasses)"));
    EXPECT_EQ(spec.hint, QStringLiteral("e.g. 3000 more"));
    EXPECT_EQ(spec.actions, (QStringList { "Cancel", "Add", "Set total" }));
    // The answer is the new total for the day in both cases: Add gives 3 + 2 = 5, while Set total
    // ignores the 3 and gives 2.
    EXPECT_EQ(habitAmountAnswer(QStringLiteral("Add"), 3.0, QStringLiteral("2")), 5.0);
    EXPECT_EQ(habitAmountAnswer(QStringLiteral("Set total"), 3.0, QStringLiteral("2")), 2.0);

    spec = habitAmountDialogSpec(std::nullopt, std::nullopt, QStringLiteral("duration"), std::nullopt);
    EXPECT_EQ(spec.subtitle, std::nullopt);
    EXPECT_EQ(spec.label, QStringLiteral("Today's total (min)"));
    EXPECT_EQ(spec.hint, QStringLiteral("e.g. 45"));
    EXPECT_EQ(spec.help, std::nullopt);
    EXPECT_EQ(spec.actions, (QStringList { "Cancel", "Save" }));

    // Nothing logged so far and no goal above 0: no subtitle, no Add.
    spec = habitAmountDialogSpec(0.0, 0.0, QStringLiteral("count"), std::nullopt);
    EXPECT_EQ(spec.subtitle, std::nullopt);
    EXPECT_EQ(spec.label, QStringLiteral("Today's total"));
    EXPECT_EQ(spec.actions, (QStringList { "Cancel", "Save" }));

    // Text that is not a number of 0 or more gives no answer, which keeps it apart from a typed
    // "0" that is a valid total.
    for (const char *text : { "", ".", "1.2.", "-1", "abc" })
        EXPECT_EQ(habitAmountAnswer(QStringLiteral("Save"), std::nullopt, QString::fromUtf8(text)),
                  std::nullopt)
            << text;
    EXPECT_EQ(habitAmountAnswer(QStringLiteral("Save"), std::nullopt, QStringLiteral("0")), 0.0);
    EXPECT_EQ(habitAmountAnswer(QStringLiteral("Save"), std::nullopt, QStringLiteral(" 2.5 ")), 2.5);
    EXPECT_EQ(fmtHabitAmount(30.0), QStringLiteral("30"));
    EXPECT_EQ(fmtHabitAmount(0.5), QStringLiteral("0.5"));
    // A unit of spaces counts as missing, so a duration falls back to minutes. The suffix brings
    // its own leading space and is empty when there is no unit, so it can be appended directly to
    // an amount.
    EXPECT_EQ(habitAmountUnitSuffix(QStringLiteral("duration"), QStringLiteral("  ")),
              QStringLiteral(" min"));
    EXPECT_EQ(habitAmountUnitSuffix(QStringLiteral("count"), std::nullopt), QString());
}
