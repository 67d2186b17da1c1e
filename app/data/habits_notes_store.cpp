/*
 * Keeps habits, their log entries and notes in three tables and turns the rows back into day
 * aggregates and ordered lists. ensureHabitsNotesTables() has to run first, because the other
 * statements name columns that it adds. A habit may have several log entries on one day; the
 * per-day reads group them and fold each group into one aggregate row. Inserts and updates set
 * updated_at and take hlc from the same moment, and the reads leave out rows marked deleted.
 */
#include "data/habits_notes_store.h"

#include "data/database.h"
#include "data/db_query.h"
#include "data/json_list_column.h"
#include "data/sql_value.h"
#include "number_text.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

const QString kYesNo = QStringLiteral("yes_no");
const QString kDayNote = QStringLiteral("day");

// Columns that came after the tables were first created, in the order they are added.
const QList<AddedColumn> &addedColumns()
{
    // A NOT NULL column brings a default, since rows already in the table need a value when it is
    // added. That default is also what older rows then mean: a habit without a kind becomes a
    // yes-or-no habit, due on all seven days.
    static const QList<AddedColumn> columns = {
        { QStringLiteral("habit"), QStringLiteral("kind"), QStringLiteral("TEXT NOT NULL DEFAULT 'yes_no'") },
        { QStringLiteral("habit"), QStringLiteral("goal_value"), QStringLiteral("REAL") },
        { QStringLiteral("habit"), QStringLiteral("unit_label"), QStringLiteral("TEXT") },
        { QStringLiteral("habit"), QStringLiteral("days_mask"),
          QStringLiteral("TEXT NOT NULL DEFAULT '1111111'") },
        { QStringLiteral("habit"), QStringLiteral("reminder_enabled"),
          QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
        { QStringLiteral("habit"), QStringLiteral("reminder_hm"), QStringLiteral("TEXT") },
        { QStringLiteral("habit"), QStringLiteral("template_key"), QStringLiteral("TEXT") },
        { QStringLiteral("habit"), QStringLiteral("ended_on"), QStringLiteral("TEXT") },
        { QStringLiteral("habit"), QStringLiteral("chart_codes_json"),
          QStringLiteral("TEXT NOT NULL DEFAULT '[]'") },
        { QStringLiteral("habit_log"), QStringLiteral("value"), QStringLiteral("REAL") },
        { QStringLiteral("habit_log"), QStringLiteral("logged_by_profile_id"), QStringLiteral("TEXT") },
        { QStringLiteral("note"), QStringLiteral("when_kind"),
          QStringLiteral("TEXT NOT NULL DEFAULT 'none'") },
        { QStringLiteral("note"), QStringLiteral("start_ymd"), QStringLiteral("TEXT") },
        { QStringLiteral("note"), QStringLiteral("end_ymd"), QStringLiteral("TEXT") },
        { QStringLiteral("note"), QStringLiteral("tags_json"), QStringLiteral("TEXT NOT NULL DEFAULT '[]'") },
        { QStringLiteral("note"), QStringLiteral("chart_codes_json"),
          QStringLiteral("TEXT NOT NULL DEFAULT '[]'") },
        { QStringLiteral("note"), QStringLiteral("habit_id"), QStringLiteral("TEXT") },
    };
    return columns;
}

// The stored done and value of a log entry.
struct LogValues
{
    bool done = false;
    double value = 0;
};

// A yes-or-no entry is done or not (`unsetDone` when the caller does not
// say) and weighs 1 or 0; any other entry is done when it reaches a goal above 0.
LogValues logValues(const QString &kind, const HabitLogInput &entry, bool unsetDone)
{
    // The value of a yes-or-no entry follows from done alone; an amount given by the caller is
    // ignored.
    if (kind == kYesNo) {
        const bool done = entry.done.value_or(unsetDone);
        return { done, done ? 1.0 : 0.0 };
    }
    // Here the caller's done flag is ignored and the goal decides. With a goal of 8, an amount of
    // 6 is stored as not done and 8 as done; without a goal, 6 is stored as not done. A missing
    // amount counts as 0.
    const double value = entry.value.value_or(0.0);
    const double goal = entry.goalValue.value_or(0.0);
    return { goal > 0 && value >= goal, value };
}

// 1, 1.0 or true.
bool equalsOne(const QVariant &value)
{
    // The bool test comes before the stored kinds. A text "1" does not count as one here.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
    case DbRow::Kind::Real:
        return value.toDouble() == 1.0;
    default:
        return false;
    }
}

// A log row has to name its habit and day and hold a number (or nothing) as its value.
DbRow checkedLogRow(const DbRow &row)
{
    // These reads serve as checks: their results are dropped and the row is returned unchanged.
    // Grouping and summing read the same columns later.
    row.text(QStringLiteral("habit_id"));
    row.text(QStringLiteral("logged_on"));
    row.optionalReal(QStringLiteral("value"));
    return row;
}

// A note row's order keys have to be texts (or nothing).
DbRow checkedNoteRow(const DbRow &row)
{
    // Like checkedLogRow(), this reads for the check alone. sortedNotes() reads both columns again
    // to build its keys.
    row.optionalText(QStringLiteral("when_kind"));
    row.optionalText(QStringLiteral("start_ymd"));
    return row;
}

// How a last-edit time stored as text enters the sort: "1700" counts as 1700 when Parsed and as 0
// when Zero. Times stored as numbers are not affected.
enum class TextTimes { Parsed, Zero };

// Brings the stored forms of updated_at to one integer, so notes can be compared whatever form a
// row holds. Null and unparsable text become 0, which puts such a note behind those with a
// positive time when group and start day are equal.
qint64 updatedAtKey(const QVariant &value, TextTimes textTimes)
{
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
        return value.toLongLong();
    case DbRow::Kind::Real:
        return integerPart(value.toDouble());
    case DbRow::Kind::Text:
        return textTimes == TextTimes::Parsed ? parseInt(value.toString()).value_or(0) : 0;
    default:
        return 0;
    }
}

// The sort keys of one note, worked out once before sorting so that comparisons need not read the
// row again.
struct NoteOrder
{
    int group = 0; // undated notes (group 0) come first when grouping
    // Empty for a note without a start day, which places it after dated notes of its group. Days
    // are compared as text, which matches calendar order for the form YYYY-MM-DD.
    QString start;
    qint64 updatedAt = 0;
};

// Notes by group, then start day and last edit, both newest first.
QList<DbRow> sortedNotes(const QList<DbRow> &notes, bool groupByWhen, TextTimes textTimes)
{
    std::vector<std::pair<NoteOrder, DbRow>> keyed;
    keyed.reserve(size_t(notes.size()));
    for (const DbRow &note : notes) {
        const std::optional<QString> when = note.optionalText(QStringLiteral("when_kind"));
        // A missing when_kind is treated like "none", so both land in group 0. Without grouping
        // all notes share group 0 and the start day becomes the first key.
        NoteOrder order {
            .group = groupByWhen && when && *when != QStringLiteral("none") ? 1 : 0,
            .start = note.optionalText(QStringLiteral("start_ymd")).value_or(QString()),
            .updatedAt = updatedAtKey(note.value(QStringLiteral("updated_at")), textTimes),
        };
        keyed.emplace_back(std::move(order), note);
    }
    // Take an undated note A and the dated notes B of 2024-03-01 and C of 2024-03-02. Grouped,
    // they come out as A, C, B; ungrouped as C, B, A, because the empty start sorts last. The last
    // edit decides only between equal start days, and the stable sort leaves full ties in the
    // order the query gave.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first.group != b.first.group)
            return a.first.group < b.first.group;
        if (a.first.start != b.first.start)
            return a.first.start > b.first.start;
        return a.first.updatedAt > b.first.updatedAt;
    });
    QList<DbRow> sorted;
    sorted.reserve(notes.size());
    // The rows can be moved out because the keyed list is not used again.
    for (auto &entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}

QList<DbRow> pinnedTo(const QList<DbRow> &rows, const QString &chartCode)
{
    QList<DbRow> pinned;
    for (const DbRow &row : rows) {
        // Notes and habits both have a chart_codes_json column, so one filter serves both. Codes
        // that stand for all charts match whatever code is asked for. The order of the rows is
        // kept.
        const QStringList codes = habitChartCodes(row);
        if (chartCodesAreAll(codes) || codes.contains(chartCode))
            pinned.append(row);
    }
    return pinned;
}

} // namespace

// ---- Tables

void HabitsNotesStoreMixin::ensureHabitsNotesTables()
{
    // IF NOT EXISTS leaves an existing table as it is, so a column added to these statements would
    // not reach a database that already has the table. Later columns therefore belong in
    // addedColumns().
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS habit ("
                                "id TEXT PRIMARY KEY, "
                                "profile_id TEXT NOT NULL, "
                                "title TEXT NOT NULL, "
                                "cadence TEXT NOT NULL DEFAULT 'daily', "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS habit_log ("
                                "id TEXT PRIMARY KEY, "
                                "habit_id TEXT NOT NULL, "
                                "profile_id TEXT NOT NULL, "
                                "logged_on TEXT NOT NULL, "
                                "done INTEGER NOT NULL DEFAULT 1, "
                                "note TEXT, "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS note ("
                                "id TEXT PRIMARY KEY, "
                                "profile_id TEXT NOT NULL, "
                                "title TEXT NOT NULL, "
                                "body TEXT NOT NULL, "
                                "include_in_doctor_summary INTEGER NOT NULL DEFAULT 0, "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    // Has to follow the CREATE statements, as the tables must exist before columns are added. A
    // new database takes the same route as an old one: base columns first, then the added ones.
    _addColumnsIfMissing(addedColumns());
}

// ---- Habits

QString HabitsNotesStoreMixin::addHabit(const QString &profileId, const HabitInput &habit,
                                        const std::optional<QString> &templateKey)
{
    const QString id = newId();
    const qint64 now = nowMs();
    // The arguments fill the question marks in order; the literals 'daily', NULL and 0 take none,
    // so 17 columns need 14 arguments. A new column must be placed at the same position in all
    // three lists. One clock reading serves created_at, updated_at and the stamp.
    db().execute(
        QStringLiteral("INSERT INTO habit (id, profile_id, title, cadence, kind, goal_value, unit_label, "
                       "days_mask, reminder_enabled, reminder_hm, template_key, ended_on, "
                       "chart_codes_json, created_at, updated_at, hlc, deleted) "
                       "VALUES (?, ?, ?, 'daily', ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, 0)"),
        { id, profileId, trim(habit.title), habit.kind, nullableValue(habit.goalValue),
          nullableValue(habit.unitLabel), habit.daysMask, habit.reminderEnabled ? 1 : 0,
          nullableValue(habit.reminderHm), nullableValue(templateKey), jsonListText(habit.chartCodes), now,
          now, stampFor(now) });
    return id;
}

void HabitsNotesStoreMixin::updateHabit(const QString &habitId, const HabitInput &habit)
{
    const qint64 now = nowMs();
    // Saving clears ended_on, so editing an ended habit opens it again. The profile, cadence,
    // template key and creation time are not written and stay as they were. An unknown id changes
    // no row.
    db().execute(QStringLiteral("UPDATE habit SET title = ?, kind = ?, goal_value = ?, unit_label = ?, "
                                "days_mask = ?, reminder_enabled = ?, reminder_hm = ?, chart_codes_json = ?, "
                                "ended_on = NULL, updated_at = ?, hlc = ? WHERE id = ?"),
                 { trim(habit.title), habit.kind, nullableValue(habit.goalValue),
                   nullableValue(habit.unitLabel), habit.daysMask, habit.reminderEnabled ? 1 : 0,
                   nullableValue(habit.reminderHm), jsonListText(habit.chartCodes), now, stampFor(now),
                   habitId });
}

std::optional<DbRow> HabitsNotesStoreMixin::getHabit(const QString &habitId)
{
    return firstRow(db(), QStringLiteral("SELECT * FROM habit WHERE id = ? AND deleted = 0 LIMIT 1"),
                    { habitId });
}

QList<DbRow> HabitsNotesStoreMixin::listHabits(const QString &profileId)
{
    return db().queryRows(
        QStringLiteral("SELECT * FROM habit WHERE profile_id = ? AND deleted = 0 ORDER BY created_at DESC"),
        { profileId });
}

QList<DbRow> HabitsNotesStoreMixin::listAllHabits()
{
    // Covers the habits of all profiles and asks for no order, so callers must not rely on one.
    return db().queryRows(QStringLiteral("SELECT * FROM habit WHERE deleted = 0"));
}

void HabitsNotesStoreMixin::softDeleteHabit(const QString &habitId)
{
    // Names the habit row alone; no call is made here for its log entries or notes.
    _softDeleteRow(QStringLiteral("habit"), habitId);
}

// ---- Habit logs

QString HabitsNotesStoreMixin::_insertLogEntry(const QString &habitId, const QString &profileId,
                                               const QString &loggedByProfileId, const QString &day, int done,
                                               double value, qint64 now)
{
    // The caller passes the time, so setHabitProgress() can give the entries it replaces and the
    // new one the same updated_at. The entry's note column starts as NULL.
    const QString id = newId();
    db().execute(QStringLiteral("INSERT INTO habit_log (id, habit_id, profile_id, logged_on, done, note, "
                                "created_at, updated_at, hlc, deleted, value, logged_by_profile_id) "
                                "VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, 0, ?, ?)"),
                 { id, habitId, profileId, day, done, now, now, stampFor(now), value, loggedByProfileId });
    return id;
}

QString HabitsNotesStoreMixin::addHabitLogEntry(const QString &habitId, const QString &profileId,
                                                const QString &loggedByProfileId, const QString &day,
                                                const QString &kind, const HabitLogInput &entry)
{
    // Adding a yes-or-no entry without saying whether it was done means it was. The entry joins
    // those already logged that day instead of replacing them.
    const LogValues values = logValues(kind, entry, true);
    return _insertLogEntry(habitId, profileId, loggedByProfileId, day, values.done ? 1 : 0, values.value,
                           nowMs());
}

void HabitsNotesStoreMixin::updateHabitLogEntry(const QString &entryId, const QString &kind,
                                                const HabitLogInput &entry)
{
    // Unlike in addHabitLogEntry(), a done flag left unset means not done here. Both done and
    // value are written again, so the caller has to pass the goal along with the amount, or the
    // entry is stored as not done.
    const LogValues values = logValues(kind, entry, false);
    const qint64 now = nowMs();
    db().execute(
        QStringLiteral("UPDATE habit_log SET done = ?, value = ?, updated_at = ?, hlc = ? WHERE id = ?"),
        { values.done ? 1 : 0, values.value, now, stampFor(now), entryId });
}

void HabitsNotesStoreMixin::softDeleteHabitLogEntry(const QString &entryId)
{
    _softDeleteRow(QStringLiteral("habit_log"), entryId);
}

QList<DbRow> HabitsNotesStoreMixin::listHabitLogEntries(const QString &habitId, const QString &day)
{
    // Returns the single entries, oldest first, not the aggregate. The rows come straight from the
    // query, without the check that the per-day reads apply.
    return db().queryRows(QStringLiteral("SELECT * FROM habit_log WHERE habit_id = ? AND logged_on = ? "
                                         "AND deleted = 0 ORDER BY created_at ASC"),
                          { habitId, day });
}

void HabitsNotesStoreMixin::setHabitProgress(const QString &habitId, const QString &profileId,
                                             const QString &loggedByProfileId, const QString &day,
                                             const QString &kind, const HabitLogInput &progress)
{
    // Sets the day's total instead of adding to it. If the day holds entries of 2 and 3 and the
    // progress is 6, both are marked deleted and a single entry of 6 takes their place.
    const LogValues values = logValues(kind, progress, false);
    // A yes-or-no habit that is not done, or an amount of 0 or less, leaves the day without
    // entries rather than with an empty one.
    const bool keepsEntry = kind == kYesNo ? values.done : values.value > 0;
    // One transaction: a failure must not leave the day with its entries deleted and none written.
    db().transaction([&] {
        const qint64 now = nowMs();
        db().execute(QStringLiteral("UPDATE habit_log SET deleted = 1, updated_at = ?, hlc = ? "
                                    "WHERE habit_id = ? AND logged_on = ? AND deleted = 0"),
                     { now, stampFor(now), habitId, day });
        // The insert must come after the update above: the new entry has the same habit and day,
        // so in the other order it would be marked deleted as well.
        if (keepsEntry)
            _insertLogEntry(habitId, profileId, loggedByProfileId, day, values.done ? 1 : 0, values.value,
                            now);
    });
}

DbRow HabitsNotesStoreMixin::_aggregateHabitLogs(const QList<DbRow> &entries)
{
    // Expects at least one entry, because first() below needs it; the callers create a group only
    // when they have a row to put in it.
    double sum = 0;
    bool done = false;
    for (const DbRow &entry : entries) {
        // Amounts add up, while one done entry is enough for the day. With a goal of 8, entries of
        // 3 and 5 are each stored as not done, so done stays 0 here; habitDayState() still finds
        // the day done, as the sum of 8 reaches the goal.
        sum += entry.optionalReal(QStringLiteral("value")).value_or(0.0);
        done = done || equalsOne(entry.value(QStringLiteral("done")));
    }
    // The aggregate starts as a copy of the first entry, so columns not replaced below, such as id
    // and logged_by_profile_id, describe that entry and not the whole day.
    DbRow aggregate = entries.first();
    aggregate.insert(QStringLiteral("value"), sum);
    // Stored as qint64 so that the aggregate holds an integer like a row from the table;
    // habitDoneIdsForDay() reads it with integer().
    aggregate.insert(QStringLiteral("done"), qint64(done ? 1 : 0));
    aggregate.insert(QStringLiteral("entry_count"), qint64(entries.size()));
    return aggregate;
}

QList<DbRow> HabitsNotesStoreMixin::_readableLogRows(const QString &sql, const QVariantList &args)
{
    // Both per-day reads come through here, so their rows meet the same check before they are
    // grouped.
    return readRecords<DbRow>(db(), QStringLiteral("habit_log"), sql, args, &checkedLogRow);
}

OrderedMap<QString, DbRow> HabitsNotesStoreMixin::habitLogsForDay(const QString &profileId,
                                                                  const QString &day)
{
    // Works in two passes: rows are first gathered per habit, then each group is folded once. The
    // query asks for no order, so a habit's entries need not arrive next to each other.
    OrderedMap<QString, QList<DbRow>> byHabit;
    for (const DbRow &row : _readableLogRows(QStringLiteral("SELECT * FROM habit_log WHERE profile_id = ? "
                                                            "AND logged_on = ? AND deleted = 0"),
                                             { profileId, day }))
        byHabit[row.text(QStringLiteral("habit_id"))].append(row);
    OrderedMap<QString, DbRow> aggregates;
    for (const auto &[habitId, entries] : byHabit)
        aggregates.insert(habitId, _aggregateHabitLogs(entries));
    return aggregates;
}

OrderedMap<QString, HabitDayLogs> HabitsNotesStoreMixin::habitLogsForRange(const QString &profileId,
                                                                           const QString &firstDay,
                                                                           const QString &lastDay)
{
    // The same two passes as in habitLogsForDay(), with a second level for the day. Both ends of
    // the range are included, and the days are compared as text, so they must have the form
    // YYYY-MM-DD to follow the calendar.
    OrderedMap<QString, OrderedMap<QString, QList<DbRow>>> byHabitAndDay;
    for (const DbRow &row :
         _readableLogRows(QStringLiteral("SELECT * FROM habit_log WHERE profile_id = ? AND logged_on >= ? "
                                         "AND logged_on <= ? AND deleted = 0"),
                          { profileId, firstDay, lastDay }))
        byHabitAndDay[row.text(QStringLiteral("habit_id"))][row.text(QStringLiteral("logged_on"))].append(
            row);
    OrderedMap<QString, HabitDayLogs> aggregates;
    for (const auto &[habitId, days] : byHabitAndDay) {
        // The reference is taken once per habit; the inner loop inserts into that habit's days and
        // not into the outer map, so the reference stays valid while it is used.
        HabitDayLogs &habitDays = aggregates[habitId];
        for (const auto &[day, entries] : days)
            habitDays.insert(day, _aggregateHabitLogs(entries));
    }
    return aggregates;
}

QSet<QString> HabitsNotesStoreMixin::habitDoneIdsForDay(const QString &profileId, const QString &day)
{
    QSet<QString> ids;
    for (const auto &[habitId, aggregate] : habitLogsForDay(profileId, day)) {
        // An amount above 0 is enough, whether or not it reaches the goal: a habit with 3 of 8
        // glasses logged is in the set although habitDayState() calls that day partial.
        if (aggregate.integer(QStringLiteral("done")) == 1 || aggregate.real(QStringLiteral("value")) > 0)
            ids.insert(habitId);
    }
    return ids;
}

// ---- Notes

QString HabitsNotesStoreMixin::addNote(const QString &profileId, const NoteInput &note)
{
    const QString id = newId();
    const qint64 now = nowMs();
    // The 0 for deleted stands in the middle of the values and takes no argument, so 15 columns
    // need 14 arguments; the when_kind argument follows the stamp directly.
    db().execute(
        QStringLiteral("INSERT INTO note (id, profile_id, title, body, include_in_doctor_summary, "
                       "created_at, updated_at, hlc, deleted, when_kind, start_ymd, end_ymd, tags_json, "
                       "chart_codes_json, habit_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
        { id, profileId, trim(note.title), trim(note.body), note.includeInDoctorSummary ? 1 : 0, now, now,
          stampFor(now), note.whenKind, nullableValue(note.startYmd), nullableValue(note.endYmd),
          jsonListText(note.tags), jsonListText(note.chartCodes), nullableValue(note.habitId) });
    return id;
}

void HabitsNotesStoreMixin::updateNote(const QString &noteId, const NoteInput &note)
{
    const qint64 now = nowMs();
    // Overwrites the listed columns with what the caller passes, so a field left at its default
    // replaces the stored value. The habit link is the exception: COALESCE keeps the stored one
    // when no habit is given, so a note cannot be unlinked this way. The profile and creation time
    // are left alone.
    db().execute(
        QStringLiteral("UPDATE note SET title = ?, body = ?, include_in_doctor_summary = ?, "
                       "when_kind = ?, start_ymd = ?, end_ymd = ?, tags_json = ?, chart_codes_json = ?, "
                       "updated_at = ?, hlc = ?, habit_id = COALESCE(?, habit_id) WHERE id = ?"),
        { trim(note.title), trim(note.body), note.includeInDoctorSummary ? 1 : 0, note.whenKind,
          nullableValue(note.startYmd), nullableValue(note.endYmd), jsonListText(note.tags),
          jsonListText(note.chartCodes), now, stampFor(now), nullableValue(note.habitId), noteId });
}

std::optional<DbRow> HabitsNotesStoreMixin::getNote(const QString &noteId)
{
    return firstRow(db(), QStringLiteral("SELECT * FROM note WHERE id = ? AND deleted = 0 LIMIT 1"),
                    { noteId });
}

void HabitsNotesStoreMixin::softDeleteNote(const QString &noteId)
{
    _softDeleteRow(QStringLiteral("note"), noteId);
}

QList<DbRow> HabitsNotesStoreMixin::listNotes(const QString &profileId)
{
    const QList<DbRow> notes
        = readRecords<DbRow>(db(), QStringLiteral("note"),
                             QStringLiteral("SELECT * FROM note WHERE profile_id = ? AND deleted = 0"),
                             { profileId }, &checkedNoteRow);
    // Undated notes come first, then dated ones by start day, newest first.
    return sortedNotes(notes, true, TextTimes::Parsed);
}

QList<DbRow> HabitsNotesStoreMixin::listNotesForHabit(const QString &habitId)
{
    const QList<DbRow> notes = readRecords<DbRow>(
        db(), QStringLiteral("note"), QStringLiteral("SELECT * FROM note WHERE habit_id = ? AND deleted = 0"),
        { habitId }, &checkedNoteRow);
    // All notes of a habit form one list without the undated group, so a note without a start day
    // comes last. A last edit stored as text counts as 0 here, unlike in listNotes().
    return sortedNotes(notes, false, TextTimes::Zero);
}

std::optional<DbRow> HabitsNotesStoreMixin::habitDayNote(const QString &habitId, const QString &day)
{
    // If several notes exist for the day, the one edited last is taken. A deleted note is not
    // found, so writing again after clearing a day creates a new note instead of reviving the old
    // one.
    return firstRow(
        db(),
        QStringLiteral("SELECT * FROM note WHERE habit_id = ? AND when_kind = ? AND start_ymd = ? "
                       "AND deleted = 0 ORDER BY updated_at DESC LIMIT 1"),
        { habitId, kDayNote, day });
}

void HabitsNotesStoreMixin::upsertHabitDayNote(const QString &habitId, const QString &habitTitle,
                                               const QString &profileId, const QString &day,
                                               const QString &body, const QStringList &chartCodes)
{
    const QString text = trim(body);
    const std::optional<DbRow> existing = habitDayNote(habitId, day);
    // An empty or blank body means the day's note is to go. When there is none, nothing is
    // written.
    if (text.isEmpty()) {
        if (existing)
            softDeleteNote(existing->value(QStringLiteral("id")).toString());
        return;
    }
    const QString title = trim(habitTitle);
    // Start and end are both the given day, which together with the kind is what habitDayNote()
    // looks for; a note saved with another kind or start would not be found next time and would be
    // added again.
    NoteInput note {
        .title = title.isEmpty() ? QStringLiteral("Habit") : title,
        .body = text,
        .whenKind = kDayNote,
        .startYmd = day,
        .endYmd = day,
        .chartCodes = chartCodes,
        .habitId = habitId,
    };
    // The profile matters just for a new note; an existing one keeps the profile it was created
    // with.
    if (!existing) {
        addNote(profileId, note);
        return;
    }
    // updateNote() rewrites tags and the summary flag, so the stored ones are carried over;
    // without this, editing the text would reset both.
    note.tags = noteTags(*existing);
    note.includeInDoctorSummary = equalsOne(existing->value(QStringLiteral("include_in_doctor_summary")));
    // An empty list from the caller means the codes were not given, so the note keeps its own.
    // Codes that are given replace the stored ones.
    if (chartCodes.isEmpty())
        note.chartCodes = habitChartCodes(*existing);
    updateNote(existing->value(QStringLiteral("id")).toString(), note);
}

QList<DbRow> HabitsNotesStoreMixin::notesForChartCode(const QString &profileId, const QString &chartCode)
{
    // Filtering after listNotes() keeps its order, undated notes first.
    return pinnedTo(listNotes(profileId), chartCode);
}

QList<DbRow> HabitsNotesStoreMixin::habitsForChartCode(const QString &profileId, const QString &chartCode)
{
    // Here the order is that of listHabits(), the latest created habit first.
    return pinnedTo(listHabits(profileId), chartCode);
}

} // namespace corvane
