/*
 * Checks how habits and their day logs are stored, by writing through the fixture's store and
 * reading back live entries, day sums or whole rows. The clock moves only when a test advances it,
 * so timestamps and newest-first order can be checked exactly. What the store's own methods would
 * not write is put in with SQL on the same database: a trigger that refuses inserts, a value that
 * is no number, a habit table that lacks the later columns. Reads through the store leave out
 * deleted rows, so tests that need one fetch it with rowOf or a query.
 */
#include "habits_fixture.h"

#include "support/debug_capture.h"

namespace corvane {
namespace {

const QString kDay = QStringLiteral("2024-03-11");

// A live entry as (done, value).
using Entry = std::pair<qint64, double>;

// Keeps the order of the rows, so an expectation on the result also fixes the order in which the
// store lists the entries.
QList<Entry> entriesOf(const QList<DbRow> &rows)
{
    QList<Entry> entries;
    for (const DbRow &row : rows)
        entries.append({ row.integer("done"), row.real("value") });
    return entries;
}

class HabitLogsTest : public HabitsStoreTest
{
};

// For yes/no habits the stored value follows done (1.0 or 0.0) and the value passed in is ignored.
// For counts and durations it is the other way round: done comes from comparing the value with the
// goal, and the done passed in is ignored, so done = true with 3.0 of 8.0 is stored as { 0, 3.0 }.
TEST_F(HabitLogsTest, TheStoredDoneAndValueFollowTheHabitsKind)
{
    enum class Write { Add, Update, Set };
    struct Case
    {
        const char *name;
        QString kind;
        Write write;
        // A field that a case does not name stays unset, and what an unset field means is part of
        // what is checked.
        HabitLogInput input;
        QList<Entry> expected; // the day's live entries afterwards
    };
    // An unset done means done for an add, not done for an update, and an emptied day for a set. A
    // count set to 0 or without a value empties the day too. A goal of 0 is the same as no goal:
    // 45.0 against 0.0 stays not done, though a plain "at least the goal" would make it done.
    const Case cases[] = {
        { "yes/no added without done", "yes_no", Write::Add, {}, { { 1, 1.0 } } },
        { "yes/no added not done", "yes_no", Write::Add, { .done = false }, { { 0, 0.0 } } },
        { "yes/no ignores the value", "yes_no", Write::Add, { .done = true, .value = 5.0 }, { { 1, 1.0 } } },
        { "yes/no updated without done", "yes_no", Write::Update, {}, { { 0, 0.0 } } },
        { "yes/no set without done", "yes_no", Write::Set, {}, {} },
        { "yes/no set done", "yes_no", Write::Set, { .done = true }, { { 1, 1.0 } } },
        { "count reaching the goal",
          "count",
          Write::Set,
          { .value = 8.0, .goalValue = 8.0 },
          { { 1, 8.0 } } },
        { "count short of the goal",
          "count",
          Write::Set,
          { .value = 3.0, .goalValue = 8.0 },
          { { 0, 3.0 } } },
        { "count set to 0", "count", Write::Set, { .value = 0.0, .goalValue = 8.0 }, {} },
        { "count without a value", "count", Write::Set, { .goalValue = 8.0 }, {} },
        { "count ignores done",
          "count",
          Write::Add,
          { .done = true, .value = 3.0, .goalValue = 8.0 },
          { { 0, 3.0 } } },
        { "count updated to the goal",
          "count",
          Write::Update,
          { .value = 8.0, .goalValue = 8.0 },
          { { 1, 8.0 } } },
        { "duration without a goal", "duration", Write::Add, { .value = 45.0 }, { { 0, 45.0 } } },
        { "duration with goal 0",
          "duration",
          Write::Add,
          { .value = 45.0, .goalValue = 0.0 },
          { { 0, 45.0 } } },
        { "duration past its goal",
          "duration",
          Write::Add,
          { .value = 45.0, .goalValue = 30.0 },
          { { 1, 45.0 } } },
    };
    for (const Case &c : cases) {
        // A new habit for each case, because all cases log on the same day and would otherwise see
        // each other's entries.
        const QString habit = addHabit(QString::fromUtf8(c.name), c.kind);
        switch (c.write) {
        case Write::Add:
            store->addHabitLogEntry(habit, profileId, profileId, kDay, c.kind, c.input);
            break;
        // Starts from a done entry of 1.0, so an expected { 0, 0.0 } can only come from the update
        // having rewritten both fields.
        case Write::Update: {
            const QString entry = store->addHabitLogEntry(habit, profileId, profileId, kDay, c.kind,
                                                          { .done = true, .value = 1.0 });
            store->updateHabitLogEntry(entry, c.kind, c.input);
            break;
        }
        case Write::Set:
            // Whatever was logged for the day before is replaced.
            store->addHabitLogEntry(habit, profileId, profileId, kDay, c.kind, { .value = 2.0 });
            // This entry belongs to a second profile. No expected list has it, so a set must clear
            // the habit's day of it as well; the listing below takes no profile.
            store->addHabitLogEntry(habit, otherProfileId, otherProfileId, kDay, c.kind, { .value = 1.0 });
            store->setHabitProgress(habit, profileId, profileId, kDay, c.kind, c.input);
            break;
        }
        EXPECT_EQ(entriesOf(store->listHabitLogEntries(habit, kDay)), c.expected) << c.name;
    }
}

// A set deletes the day's live entries and inserts one new entry. Both steps have to succeed or
// fail together, or a refused insert would cost the user the day's log.
TEST_F(HabitLogsTest, SettingProgressIsAllOrNothing)
{
    const QString habit = addHabit("Water", "count", 8.0);
    const QString other = QStringLiteral("2024-03-10");
    store->addHabitLogEntry(habit, profileId, profileId, kDay, "count", { .value = 2.0 });
    store->addHabitLogEntry(habit, profileId, profileId, kDay, "count", { .value = 3.0 });
    store->addHabitLogEntry(habit, profileId, profileId, other, "count", { .value = 4.0 });

    // The trigger fires on inserts only, so marking the old entries deleted still works and the
    // failure comes at the insert. RAISE(ABORT) undoes just the failing statement; the earlier
    // ones are undone only if the store rolls back its transaction. A TEMP trigger exists for one
    // connection, hence the store's own.
    store->db().execute("CREATE TEMP TRIGGER refuse_log BEFORE INSERT ON habit_log "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(store->setHabitProgress(habit, profileId, profileId, kDay, "count", { .value = 6.0 }),
                 DatabaseError);
    EXPECT_EQ(entriesOf(store->listHabitLogEntries(habit, kDay)), QList<Entry>({ { 0, 2.0 }, { 0, 3.0 } }))
        << "the failed write leaves the day as it was";

    store->db().execute("DROP TRIGGER refuse_log");
    // Gives the second try a timestamp of its own, so that the rows it touches can be told from
    // those written before.
    clock.advanceMs(1000);
    store->setHabitProgress(habit, profileId, profileId, kDay, "count", { .value = 6.0, .goalValue = 8.0 });
    const QList<DbRow> live = store->listHabitLogEntries(habit, kDay);
    EXPECT_EQ(entriesOf(live), QList<Entry>({ { 0, 6.0 } }));
    EXPECT_EQ(live.first().integer("created_at"), clock.nowMs());
    // The two are the entries of 2.0 and 3.0: a replaced entry stays in the table, marked deleted
    // and stamped with the time of the set.
    EXPECT_EQ(store->db()
                  .queryRows("SELECT count(*) AS n FROM habit_log WHERE deleted = 1 AND updated_at = ?",
                             { clock.nowMs() })
                  .first()
                  .integer("n"),
              2);
    // The set is bound to its day, so the 4.0 of the day before is still live.
    EXPECT_EQ(entriesOf(store->listHabitLogEntries(habit, other)), QList<Entry>({ { 0, 4.0 } }));
}

// Water's day is 2.0 + 3.0 = 5.0. The 9.0 is left out because it is another profile's day, the
// 50.0 because it is deleted.
TEST_F(HabitLogsTest, DayAggregatesSumTheEntriesOfEachHabitAndDay)
{
    const QString water = addHabit("Water", "count", 8.0);
    const QString stretch = addHabit("Stretch", "yes_no");
    const QString walk = addHabit("Walk", "duration", 30.0);
    const QString first
        = store->addHabitLogEntry(water, profileId, profileId, kDay, "count", { .value = 2.0 });
    // Makes the first Water entry the oldest of the day, which decides both the order of the
    // habits and the id of Water's row below.
    clock.advanceMs(1);
    store->addHabitLogEntry(stretch, profileId, profileId, kDay, "yes_no", { .done = false });
    // The second id does not take the entry out of the first profile's day. The goal that counts
    // is the one passed here: 3.0 reaches 3.0 and is done, although the habit was added with 8.0.
    store->addHabitLogEntry(water, profileId, otherProfileId, kDay, "count",
                            { .value = 3.0, .goalValue = 3.0 });
    // One Walk entry lies on the first day of the range read below and the next one a day past its
    // end; neither is on kDay.
    store->addHabitLogEntry(walk, profileId, profileId, "2024-03-09", "duration", { .value = 40.0 });
    store->addHabitLogEntry(walk, profileId, profileId, "2024-03-12", "duration", { .value = 10.0 });
    store->addHabitLogEntry(water, otherProfileId, otherProfileId, kDay, "count", { .value = 9.0 });
    const QString removed
        = store->addHabitLogEntry(water, profileId, profileId, kDay, "count", { .value = 50.0 });
    store->softDeleteHabitLogEntry(removed);

    const OrderedMap<QString, DbRow> day = store->habitLogsForDay(profileId, kDay);
    ASSERT_EQ(day.size(), 2);
    EXPECT_EQ(day.entries().at(0).first, water);
    EXPECT_EQ(day.entries().at(1).first, stretch);
    const DbRow waterDay = *day.find(water);
    // The day's row is the habit's first entry with value and done replaced: the sum, and 1 as
    // soon as one entry is done. This first entry alone is not done.
    EXPECT_EQ(waterDay.text("id"), first);
    EXPECT_EQ(waterDay.real("value"), 5.0);
    EXPECT_EQ(waterDay.integer("done"), 1) << "one entry reached its goal";
    EXPECT_EQ(waterDay.integer("entry_count"), 2);
    EXPECT_EQ(waterDay.columns().last(), "entry_count");
    // Apart from entry_count at the end, the columns are those of a log row in the same order, so
    // the day's row can be read like a single entry.
    EXPECT_EQ(waterDay.columns().mid(0, waterDay.size() - 1), rowOf("habit_log", first).columns());

    // A count with any amount is in the set; a yes/no entry that is not done is not.
    EXPECT_EQ(store->habitDoneIdsForDay(profileId, kDay), QSet<QString>({ water }));
    const QString glasses = addHabit("Glasses", "count", 8.0);
    // At 1.0 of 8.0 the entry is stored as not done and the habit is still in the set, so the set
    // cannot be taken from the done column alone. Water, with a done entry, would not show that.
    store->addHabitLogEntry(glasses, profileId, profileId, kDay, "count", { .value = 1.0, .goalValue = 8.0 });
    EXPECT_TRUE(store->habitDoneIdsForDay(profileId, kDay).contains(glasses));

    const OrderedMap<QString, HabitDayLogs> range
        = store->habitLogsForRange(profileId, QStringLiteral("2024-03-09"), QStringLiteral("2024-03-11"));
    ASSERT_TRUE(range.contains(walk));
    EXPECT_EQ(range.find(walk)->size(), 1) << "both ends included, nothing after";
    EXPECT_EQ(range.find(walk)->find("2024-03-09")->real("value"), 40.0);
    EXPECT_EQ(range.find(water)->find(kDay)->real("value"), 5.0);
    // A range whose start lies after its end gives nothing; the ends are not swapped.
    EXPECT_TRUE(
        store->habitLogsForRange(profileId, QStringLiteral("2024-03-12"), QStringLiteral("2024-03-09"))
            .isEmpty());

    // A deleted habit's entries stay and are still counted.
    store->softDeleteHabit(water);
    EXPECT_TRUE(store->habitLogsForDay(profileId, kDay).contains(water));
}

TEST_F(HabitLogsTest, ALogRowThatCannotBeReadIsSkippedWithADebugLine)
{
    const QString habit = addHabit("Water", "count", 8.0);
    store->addHabitLogEntry(habit, profileId, profileId, kDay, "count", { .value = 2.0 });
    // SQLite keeps text that is no number as text even in a numeric column, so 'lots' is stored as
    // it stands. The store's own method takes a number and could not write such a row.
    store->db().execute(
        "INSERT INTO habit_log (id, habit_id, profile_id, logged_on, created_at, updated_at, hlc, "
        "value) VALUES ('bad-log', ?, ?, ?, 0, 0, 'x', 'lots')",
        { habit, profileId, kDay });
    const DebugCapture debug;
    EXPECT_EQ(store->habitLogsForDay(profileId, kDay).find(habit)->real("value"), 2.0);
    EXPECT_EQ(store->habitLogsForRange(profileId, kDay, kDay).find(habit)->find(kDay)->real("value"), 2.0);
    // One line for each of the two reads above. The good entry of the same habit and day is still
    // counted in both.
    EXPECT_EQ(debug.linesWith({ "Corvane: ", "bad-log" }).size(), 2);
}

TEST_F(HabitLogsTest, HabitsAreStoredAsTheirRows)
{
    const QString id = store->addHabit(profileId,
                                       { .title = "  Drink water ",
                                         .kind = "count",
                                         .goalValue = 8.0,
                                         .unitLabel = QStringLiteral("glasses"),
                                         .daysMask = "1111100",
                                         .reminderEnabled = true,
                                         .reminderHm = QStringLiteral("08:00"),
                                         .chartCodes = { "glucose", "*" } },
                                       QStringLiteral("water"));
    const DbRow row = *store->getHabit(id);
    // The first eight columns are those of the older table in the last test; the other nine follow
    // in the order they are added, so a new and an upgraded table read alike.
    EXPECT_EQ(row.columns(),
              QStringList({ "id", "profile_id", "title", "cadence", "created_at", "updated_at", "hlc",
                            "deleted", "kind", "goal_value", "unit_label", "days_mask", "reminder_enabled",
                            "reminder_hm", "template_key", "ended_on", "chart_codes_json" }));
    EXPECT_EQ(row.text("title"), "Drink water");
    EXPECT_EQ(row.text("cadence"), "daily");
    EXPECT_EQ(row.integer("reminder_enabled"), 1);
    EXPECT_EQ(row.text("template_key"), "water");
    EXPECT_EQ(row.text("chart_codes_json"), R"(["glucose","*"])");

    clock.advanceMs(1000);
    // Set by SQL so that there is an end day for the update below to clear.
    store->db().execute("UPDATE habit SET ended_on = '2024-03-01' WHERE id = ?", { id });
    store->softDeleteHabit(id);
    EXPECT_EQ(store->getHabit(id), std::nullopt);
    // An update writes the whole input: the goal and the chart codes left out here become NULL and
    // "[]". The template key is no part of the input and stays. getHabit hides the deleted habit,
    // so the row is read with rowOf.
    store->updateHabit(id, { .title = "Water ", .kind = "count", .daysMask = "1111111" });
    const DbRow updated = rowOf("habit", id);
    EXPECT_EQ(updated.text("title"), "Water");
    EXPECT_EQ(updated.integer("deleted"), 1) << "an edit does not bring a deleted habit back";
    EXPECT_TRUE(updated.value("ended_on").isNull());
    EXPECT_TRUE(updated.value("goal_value").isNull());
    EXPECT_EQ(updated.text("template_key"), "water");
    EXPECT_EQ(updated.text("chart_codes_json"), "[]");

    const QString older = addHabit("Stretch", "yes_no");
    clock.advanceMs(1000);
    const QString newer = addHabit("Walk", "duration", 30.0);
    store->addHabit(otherProfileId, { .title = "Sleep", .kind = "yes_no", .daysMask = "1111111" });
    EXPECT_EQ(idsOf(store->listHabits(profileId)), QStringList({ newer, older }));
    // Stretch, Walk and the other profile's Sleep; the deleted Water is not counted.
    EXPECT_EQ(store->listAllHabits().size(), 3);
}

TEST_F(HabitLogsTest, OpeningAnOlderHabitTableAddsTheLaterColumnsWithTheirDefaults)
{
    // The store is closed before the table is swapped, and the block ends the second connection
    // before the store opens again.
    store.reset();
    {
        Database db = openUserDb();
        db.execute("DROP TABLE habit");
        db.execute("CREATE TABLE habit (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, title TEXT NOT NULL, "
                   "cadence TEXT NOT NULL DEFAULT 'daily', created_at INTEGER NOT NULL, "
                   "updated_at INTEGER NOT NULL, hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
        // The row names none of the later columns, so the values read below can come only from the
        // defaults given when the columns are added.
        db.execute("INSERT INTO habit (id, profile_id, title, created_at, updated_at, hlc) "
                   "VALUES ('h1', ?, 'Old habit', 0, 0, 'x')",
                   { profileId });
    }
    reopen();
    const DbRow row = *store->getHabit("h1");
    EXPECT_EQ(row.text("kind"), "yes_no");
    EXPECT_EQ(row.text("days_mask"), "1111111");
    EXPECT_EQ(row.integer("reminder_enabled"), 0);
    EXPECT_EQ(row.text("chart_codes_json"), "[]");
    EXPECT_EQ(row.columns().size(), 17);
    // Opening once more finds the columns in place and must neither fail nor add them twice.
    reopen();
    EXPECT_EQ(store->getHabit("h1")->columns(), row.columns());
}

} // namespace
} // namespace corvane
