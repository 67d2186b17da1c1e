/*
 * Checks the calculations behind the today page: the habit summary and rows, the medicine title,
 * the week grid, the family status and the footer of body readings. Nearly all tests build rows,
 * dose slots or observations in memory and compare the finished text, state or count. The week
 * across a clock change is the exception, sending its logs through a real store before they reach
 * the grid. Where local time matters the zone is pinned for the length of the test, and the
 * current day is passed in as a value.
 */
#include "features/today/today_logic.h"
#include "support/store_fixture.h"
#include "support/time_zone_override.h"
#include "today/habit_rows.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::today_page;

namespace {

using habit_rows::day;

// Tests that put several habits side by side need distinct ids, because logs are matched to habits
// by id.
DbRow habit(const QString &id, const QString &kind, std::optional<double> goal = std::nullopt,
            const QString &unit = {}, const QString &title = QStringLiteral("Habit"))
{
    return habit_rows::habit({ { QStringLiteral("id"), id }, { QStringLiteral("title"), title } }, kind, goal, unit);
}

// The reported text and the number are set separately so that a test can let them differ or leave
// the number out. The time of saving is left at its default; a test that depends on it sets it
// afterwards.
ObservationRecord observation(const QString &profile, const QString &code, const QDateTime &at,
                              const QString &text, std::optional<double> value = std::nullopt,
                              const QString &unit = {})
{
    ObservationRecord o;
    o.id = code + at.toString();
    o.profileId = profile;
    o.parameterCode = code;
    o.observedAt = at;
    o.valueReported = text;
    o.valueNum = value;
    o.unitReported = unit;
    return o;
}

} // namespace

// A done habit adds 1 and a partial one adds its share of the goal, so one done habit and 4 of 8
// glasses give 1.5. The wording "done today" is used when the sum is zero or complete, and
// "partial counts" for anything between.
TEST(TodaySummary, CountsDoneHabitsAndPartialShares)
{
    const DbRow a = habit("a", "yes_no");
    const DbRow b = habit("b", "yes_no");
    const DbRow c = habit("c", "yes_no");
    const DbRow water = habit("w", "count", 8);
    const DbRow free = habit("f", "count");
    const struct
    {
        QList<DbRow> habits;
        QList<std::pair<QString, DbRow>> logs;
        const char *summary;
    } cases[] = {
        { { a, b, c }, { { "a", day(1, true) }, { "b", day(1, true) } }, "2 of 3 partial counts" },
        { { a, b, c },
          { { "a", day(1, true) }, { "b", day(1, true) }, { "c", day(1, true) } },
          "3 of 3 done today" },
        { { a, b, c }, {}, "0 of 3 done today" },
        { { a, water }, { { "a", day(1, true) }, { "w", day(4) } }, "1.5 of 2 partial counts" },
        // An amount without a goal is partial and adds nothing.
        { { free }, { { "f", day(3) } }, "0 of 1 done today" },
        { {}, {}, "0 of 0 done today" },
    };
    for (const auto &c : cases) {
        // The logs are keyed by habit id, and a habit without an entry counts as not done.
        OrderedMap<QString, DbRow> logs;
        for (const auto &[id, row] : c.logs)
            logs.insert(id, row);
        EXPECT_EQ(habitSummary(c.habits, logs), QString::fromUtf8(c.summary));
    }
}

// The status text, the state and the bar are worked out separately. An amount of 2.5 is rounded to
// "3" in the text while the bar keeps 2.5 / 8, and 10 of 8 keeps its amount in the text while the
// bar stops at 1. Without a goal there is no share to draw, so the bar stays at 0 although the
// state is partial.
TEST(TodayHabitRow, StatusTableBarAndButtons)
{
    const struct
    {
        DbRow habit;
        std::optional<DbRow> log;
        const char *status;
        HabitDayState state;
        double progress;
    } cases[] = {
        { habit("y", "yes_no"), std::nullopt, "Not yet", HabitDayState::None, 0 },
        { habit("y", "yes_no"), day(1, true), "Done", HabitDayState::Done, 1 },
        { habit("g", "count", 8, "glasses"), day(10), "10 of 8 glasses", HabitDayState::Done, 1 },
        { habit("g", "count", 8, "glasses"), std::nullopt, "0 of 8 glasses", HabitDayState::None, 0 },
        { habit("g", "count", 8, "glasses"), day(2.5), "3 of 8 glasses", HabitDayState::Partial, 2.5 / 8 },
        { habit("n", "count", std::nullopt, "glasses"), std::nullopt, "Not logged", HabitDayState::None, 0 },
        { habit("n", "count", std::nullopt, "glasses"), day(3), "3 glasses", HabitDayState::Partial, 0 },
        { habit("d", "duration", 30), std::nullopt, "0 of 30 min", HabitDayState::None, 0 },
    };
    for (const auto &c : cases) {
        // A null pointer means no log for the day. The pointer refers to the log held by the case,
        // which outlives the call.
        const HabitRowView view = habitRowView(c.habit, c.log ? &*c.log : nullptr);
        EXPECT_EQ(view.status, QString::fromUtf8(c.status));
        EXPECT_EQ(view.state, c.state) << c.status;
        EXPECT_DOUBLE_EQ(view.progress, c.progress) << c.status;
    }
    DbRow untitled = habit("u", "yes_no");
    // A row with neither title nor kind is still shown, as "Habit" with yes/no buttons.
    untitled.insert(QStringLiteral("title"), QVariant());
    untitled.insert(QStringLiteral("kind"), QVariant());
    const HabitRowView view = habitRowView(untitled, nullptr);
    EXPECT_EQ(view.title, QStringLiteral("Habit"));
    EXPECT_TRUE(view.yesNo);
}

// A skipped slot stays in the total but does not count as taken. With no slots at all the title
// carries no count.
TEST(TodayMedicines, TitleCountsTakenSlotsOnly)
{
    MedicationDoseSlot skipped;
    skipped.medicationId = QStringLiteral("m1");
    skipped.hm = QStringLiteral("08:00");
    skipped.status = QStringLiteral("skipped");
    MedicationDoseSlot taken = skipped;
    taken.hm = QStringLiteral("20:00");
    taken.status = QStringLiteral("taken");
    EXPECT_EQ(medicinesTitle({}), QStringLiteral("Medicines"));
    EXPECT_EQ(medicinesTitle({ skipped, skipped }), QStringLiteral("Medicines  0 of 2"));
    EXPECT_EQ(medicinesTitle({ skipped, taken }), QStringLiteral("Medicines  1 of 2"));
    // The first dose time of a medicine does not depend on its status: the skipped 08:00 slot is
    // still the one reported.
    EXPECT_EQ(firstDoseTimes({ skipped, taken }).value(QStringLiteral("m1")), QStringLiteral("08:00"));
}

TEST(TodaySteps, EachDayKeepsItsHighestCountFromTheCutOffInstant)
{
    // Times below are built without a zone and so are local. The override has to stand before
    // them, or the day of a reading could depend on the machine.
    TimeZoneOverride utc("UTC");
    const QDateTime now(QDate(2026, 1, 11), QTime(9, 30));
    // 518400 seconds are six days, so the cut falls on 5 January at 09:30 and not at midnight.
    const QDateTime from = now.addSecs(-518400);
    const QString me = QStringLiteral("p1");
    const QList<ObservationRecord> observations {
        observation(me, "steps", QDateTime(QDate(2026, 1, 10), QTime(8, 0)), "5000", 5000),
        observation(me, "Steps", QDateTime(QDate(2026, 1, 10), QTime(20, 0)), "9000", 9000),
        observation(me, "steps", QDateTime(QDate(2026, 1, 10), QTime(21, 0)), "7000", 7000),
        observation(me, "STEPS", QDateTime(QDate(2026, 1, 9), QTime(8, 0)), "4200.0", 4200),
        observation(me, "steps", QDateTime(QDate(2026, 1, 8), QTime(8, 0)), "7,950", 7950.5),
        observation(QStringLiteral("p2"), "steps", QDateTime(QDate(2026, 1, 7), QTime(8, 0)), "12000", 12000),
        // Six days ago, earlier in the day than now: before the cut.
        observation(me, "steps", QDateTime(QDate(2026, 1, 5), QTime(9, 0)), "3000", 3000),
        observation(me, "steps", QDateTime(QDate(2026, 1, 5), QTime(10, 0)), "2000", 2000),
        observation(me, "steps", QDateTime(QDate(2026, 1, 6), QTime(10, 0)), "0", 0),
    };
    const QMap<QString, int> byDay = stepsByDay(observations, me, from);
    // On 10 January the highest value, 9000, is kept and not the last one, 7000. The code is
    // matched in any case. The number is used and rounded, so 7950.5 becomes 7951 although the
    // text says 7,950. On 5 January the 09:00 reading lies before the cut and the one at 10:00
    // remains. A day with 0 steps gets no entry, and the other profile is ignored.
    const QMap<QString, int> expected {
        { "2026-01-10", 9000 }, { "2026-01-09", 4200 }, { "2026-01-08", 7951 }, { "2026-01-05", 2000 }
    };
    EXPECT_EQ(byDay, expected);
}

// Exact thousands drop the decimal, as in 8000 to "8k", while 7999 is rounded and keeps it as
// "8.0k", so a count just below the goal looks different from one that meets it. Even so, 10049
// reads "10k", without a decimal.
TEST(TodayWeekGrid, FormatsStepCounts)
{
    const std::pair<int, const char *> cases[]
        = { { 0, "0" },       { 999, "999" }, { 1000, "1k" },   { 1500, "1.5k" }, { 3999, "4.0k" },
            { 7999, "8.0k" }, { 8000, "8k" }, { 10000, "10k" }, { 10049, "10k" }, { 12345, "12.3k" } };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(fmtSteps(count), QString::fromUtf8(text)) << count;
}

TEST(TodayWeekGrid, RowsCellsAndWeekCounts)
{
    // The seven days run from 5 to 11 January with today last, so cell 4 is the 9th, cell 5 the
    // 10th and cell 6 the 11th.
    const QDate today(2026, 1, 11);
    const QList<QDate> days = lastSevenDays(today);
    WeekGridInput input;
    EXPECT_TRUE(weekGridIsEmpty(input));

    input.stepsByDay = { { "2026-01-09", 7999 }, { "2026-01-10", 8000 } };
    QList<GridRow> rows = weekGridRows(input, days);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).subtitle, QStringLiteral("Your goal 8k · from phone"));
    // 7999 rounds to the same thousand as the goal, but the state compares the exact count and
    // stays partial.
    EXPECT_EQ(rows.at(0).cells.at(4).state, CellState::StepsPartial);
    EXPECT_EQ(rows.at(0).cells.at(4).label, QStringLiteral("8.0k"));
    EXPECT_EQ(rows.at(0).cells.at(5).state, CellState::StepsMet);
    EXPECT_EQ(rows.at(0).cells.at(5).label, QStringLiteral("8k"));
    EXPECT_EQ(rows.at(0).cells.at(6).state, CellState::None);
    // For steps a day has to meet the goal to count as good, unlike the habit rows below, where a
    // partial day counts as well.
    EXPECT_EQ(rows.at(0).goodDays, 1);

    input.habits
        = { habit("g", "count", 8, {}, "Morning run"), habit("n", "count", std::nullopt, {}, "Brunch") };
    input.weekLogs[QStringLiteral("g")].insert(QStringLiteral("2026-01-10"), day(3));
    input.weekLogs[QStringLiteral("g")].insert(QStringLiteral("2026-01-11"), day(3));
    input.weekLogs[QStringLiteral("n")].insert(QStringLiteral("2026-01-08"), day(2));
    input.medicineDayStates[QStringLiteral("m1")].insert(QStringLiteral("2026-01-11"), DoseDayState::Done);
    input.medicineDayStates[QStringLiteral("m2")].insert(QStringLiteral("2026-01-11"), DoseDayState::Partial);
    // Only "m1" gets a name and a dose time, so "m2" shows what a row falls back to.
    input.medicineNames = { { "m1", "Metformin" } };
    input.firstDoseTimes = { { "m1", "08:00" } };
    rows = weekGridRows(input, days);
    // Medicines come first, then habits, then steps: 2 + 2 + 1 rows. The indexes below rely on
    // that order.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0).title, QStringLiteral("Metformin"));
    EXPECT_EQ(rows.at(0).subtitle, QStringLiteral("Medicine · 8:00 AM"));
    EXPECT_EQ(rows.at(1).title, QStringLiteral("Medicine"));
    EXPECT_EQ(rows.at(1).subtitle, QStringLiteral("Medicine"));
    EXPECT_EQ(rows.at(1).cells.at(6).state, CellState::Partial);
    EXPECT_EQ(rows.at(2).subtitle, QStringLiteral("Habit · your goal"));
    // 3 of 8 is 37.5 percent, which rounds up to 38.
    EXPECT_EQ(rows.at(2).cells.at(5).label, QStringLiteral("38%"));
    EXPECT_EQ(rows.at(2).cells.at(6).label, QStringLiteral("38%"));
    // Both days are partial and both count as good.
    EXPECT_EQ(rows.at(2).goodDays, 2);
    // Without a goal a logged day is partial, has no text, and counts.
    EXPECT_EQ(rows.at(3).subtitle, QStringLiteral("Habit"));
    EXPECT_EQ(rows.at(3).cells.at(3).state, CellState::Partial);
    EXPECT_TRUE(rows.at(3).cells.at(3).label.isEmpty());
    EXPECT_EQ(rows.at(3).goodDays, 1);
    // The word is looked for anywhere in the title, so "Brunch" matches through the "run" inside
    // it and gets the same icon as "Morning run".
    EXPECT_EQ(rows.at(2).icon, gridHabitIcon(QStringLiteral("walk")));
    EXPECT_EQ(rows.at(3).icon, gridHabitIcon(QStringLiteral("walk")));
    EXPECT_EQ(rows.at(4).kind, GridRowKind::Steps);
}

// Words of one group share an icon, so a title is compared with another word of its group and not
// with a named glyph. A title outside the groups gets the check mark.
TEST(TodayWeekGrid, HabitIconsAndDayHeadings)
{
    EXPECT_EQ(gridHabitIcon(QStringLiteral("No soda")), gridHabitIcon(QStringLiteral("sugar")));
    EXPECT_EQ(gridHabitIcon(QStringLiteral("Early bed")), gridHabitIcon(QStringLiteral("sleep")));
    EXPECT_EQ(gridHabitIcon(QStringLiteral("Drink water")), gridHabitIcon(QStringLiteral("glass")));
    EXPECT_NE(gridHabitIcon(QStringLiteral("No soda")), gridHabitIcon(QStringLiteral("Early bed")));
    EXPECT_EQ(gridHabitIcon(QStringLiteral("Read")), Glyph::CheckCircleOutline);
    // For today the word "Today" takes the place of the weekday.
    EXPECT_EQ(dayHeading(QDate(2026, 12, 13), true), QStringLiteral("Today 13 Dec"));
    EXPECT_EQ(dayHeading(QDate(2026, 12, 12), false), QStringLiteral("Sat 12 Dec"));
}

// A week across the autumn clock change lists seven distinct days, and a
// habit logged on each of them counts each day once.
class TodayDstWeek : public StoreFixture
{
protected:
    // Held as a member so that the zone is already set when the test body starts and stays set
    // until it ends.
    TimeZoneOverride berlin { "Europe/Berlin" };
};

TEST_F(TodayDstWeek, AWeekOverTheAutumnChangeHasSevenDaysEachCountedOnce)
{
    // Europe/Berlin leaves summer time on Sunday 27 October 2024.
    const QDate today(2024, 10, 30);
    // 27 October has 25 hours in this zone. Stepping forward 24 hours from its midnight ends at
    // 23:00 on the same day, which would list that date twice and lose another.
    clock.setNow(QDateTime(today, QTime(0, 30)));
    const QList<QDate> days = lastSevenDays(today);
    QStringList keys;
    for (const QDate &d : days)
        keys.append(dayKey(d));
    EXPECT_EQ(keys,
              (QStringList { "2024-10-24", "2024-10-25", "2024-10-26", "2024-10-27", "2024-10-28",
                             "2024-10-29", "2024-10-30" }));

    const QString profile = addProfile(QStringLiteral("Ann")).id;
    const QString walk = store->addHabit(profile,
                                         { .title = QStringLiteral("Walk"),
                                           .kind = QStringLiteral("yes_no"),
                                           .daysMask = QStringLiteral("1111111") });
    // The habit is due daily and done on each of the seven keys, so any day that is lost or
    // doubled shows up in the counts below.
    for (const QString &key : keys)
        store->addHabitLogEntry(walk, profile, profile, key, QStringLiteral("yes_no"), { .done = true });
    WeekGridInput input;
    input.habits = store->listHabits(profile);
    // Both ends of the range are included; without the last key the grid would reach 6 good days
    // and not 7.
    input.weekLogs = store->habitLogsForRange(profile, keys.constFirst(), keys.constLast());
    const QList<GridRow> rows = weekGridRows(input, days);
    // One row is the habit and the other is the steps row, which is there even though no steps
    // were given.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).cells.size(), 7);
    EXPECT_EQ(rows.at(0).goodDays, 7);
    // The window is given as the midnights of its first and last day, and the last day still
    // counts as a whole one. The day of the clock change is counted once, so 7 are scheduled and 7
    // done.
    const HabitWindowStats stats
        = habitWindowStats(input.habits.at(0), input.weekLogs.value(walk), days.constFirst().startOfDay(),
                           days.constLast().startOfDay(), today);
    EXPECT_EQ(stats.scheduled, 7);
    EXPECT_EQ(stats.done, 7);
}

// The line names just the parts that are above zero, with singular and plural forms, and says
// "Caught up today" when both are zero.
TEST(TodayFamily, CountsAndStatusLines)
{
    const std::tuple<int, int, const char *> lines[] = {
        { 0, 0, "Caught up today" }, { 1, 0, "1 dose left" },   { 2, 0, "2 doses left" },
        { 0, 1, "1 habit open" },    { 0, 3, "3 habits open" }, { 2, 1, "2 doses left · 1 habit open" },
    };
    for (const auto &[doses, habits, text] : lines)
        EXPECT_EQ(familyStatusLine(doses, habits), QString::fromUtf8(text));

    MedicationDoseSlot taken;
    taken.status = QStringLiteral("taken");
    MedicationDoseSlot skipped;
    skipped.status = QStringLiteral("skipped");
    MedicationDoseSlot open;
    // A skipped dose is no longer left to take, but it is not done either: nothing is open, yet 1
    // of 2 is done.
    FamilyCounts counts = familyCounts({ taken, skipped }, {}, {});
    EXPECT_EQ(familyStatusLine(counts.dosesLeft, counts.habitsOpen), QStringLiteral("Caught up today"));
    EXPECT_EQ(counts.done, 1);
    EXPECT_EQ(counts.total, 2);

    OrderedMap<QString, DbRow> logs;
    logs.insert(QStringLiteral("g"), day(3));
    logs.insert(QStringLiteral("y"), day(1, true));
    // Doses and habits are added together. The taken dose and the yes/no habit make 2 done out of
    // 2 doses and 2 habits.
    counts = familyCounts({ open, taken }, { habit("g", "count", 8), habit("y", "yes_no") }, logs);
    EXPECT_EQ(counts.dosesLeft, 1);
    EXPECT_EQ(counts.habitsOpen, 1); // partial is open
    EXPECT_EQ(counts.done, 2);
    EXPECT_EQ(counts.total, 4);
}

TEST(TodayFooter, SleepWeightAndBloodPressure)
{
    const QDateTime at(QDate(2026, 1, 10), QTime(7, 0));
    const QString me = QStringLiteral("p1");
    EXPECT_EQ(sleepLabel(observation(me, "sleep_hrs", at, "7.5", 7.5, "h")),
              QStringLiteral("Sleep 7 h 30 m"));
    EXPECT_EQ(sleepLabel(observation(me, "sleep_hrs", at, "8", 8, "h")), QStringLiteral("Sleep 8 h"));
    // Without a number the text is read instead: 0.0833 of an hour is just under 5 minutes,
    // rounded to 5 and padded to "05".
    EXPECT_EQ(sleepLabel(observation(me, "sleep_hrs", at, "7.0833", std::nullopt, "h")),
              QStringLiteral("Sleep 7 h 05 m"));
    // Text that is not a number is shown as reported, followed by its unit.
    EXPECT_EQ(sleepLabel(observation(me, "sleep_hrs", at, "7h30", std::nullopt, "hrs")),
              QStringLiteral("Sleep 7h30 hrs"));

    QList<ObservationRecord> observations {
        observation(me, "weight", at, "71", 71, "kg"),
        observation(me, "WEIGHT", at, "72", 72, "kg"), // same time: the earlier entry wins
        observation(me, "weight", at.addDays(-1), "70", 70, "kg"),
        observation(me, "bp_dia", at, "80", 80),
    };
    // The lower blood pressure value alone gives no entry; both are needed, as the next lines show
    // by adding the upper one.
    EXPECT_EQ(footerParts(observations, me), QStringList { QStringLiteral("Weight 71 kg") });
    observations.append(observation(me, "bp_sys", at, "120", 120));
    EXPECT_EQ(footerParts(observations, me), (QStringList { "Weight 71 kg", "BP 120/80" }));
    // With no profile selected, or one without readings, the footer is empty and does not borrow
    // another person's values.
    EXPECT_TRUE(footerParts(observations, std::nullopt).isEmpty());
    EXPECT_TRUE(footerParts(observations, QStringLiteral("p2")).isEmpty());
}

TEST(TodayFooter, TheWeightIsTheOneSavedLastNotTheOneDatedLatest)
{
    // A reading dated ahead by another device's clock must not hide the
    // weight saved here since.
    const QDateTime at(QDate(2026, 1, 10), QTime(7, 0));
    const QString me = QStringLiteral("p1");
    ObservationRecord datedAhead = observation(me, "weight", at.addDays(5), "80", 80, "kg");
    // The time of saving is set against the time of observation: this reading is dated five days
    // later but was saved first.
    datedAhead.savedAt = 1000;
    ObservationRecord savedSince = observation(me, "weight", at, "74", 74, "kg");
    savedSince.savedAt = 2000;
    // The two are passed in both orders to show that the place in the list does not decide.
    EXPECT_EQ(footerParts({ datedAhead, savedSince }, me), QStringList { QStringLiteral("Weight 74 kg") });
    EXPECT_EQ(footerParts({ savedSince, datedAhead }, me), QStringList { QStringLiteral("Weight 74 kg") });
}
