#pragma once

#include "data/db_row.h"
#include "data/habit_schedule.h"
#include "data/store_row_writes.h"
#include "ordered_map.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// What the habit editor stores of a habit. The title is trimmed; the kind
// ("yes_no", "count", "duration") and the mask are stored as given.
struct HabitInput
{
    QString title {};
    QString kind {};
    std::optional<double> goalValue {};
    std::optional<QString> unitLabel {};
    QString daysMask {};
    bool reminderEnabled = false;
    std::optional<QString> reminderHm {}; // "HH:mm"
    QStringList chartCodes {};
};

// What a log entry is given; the stored done and value follow from the habit's kind.
struct HabitLogInput
{
    std::optional<bool> done {};
    std::optional<double> value {};
    std::optional<double> goalValue {};
};

// What a note stores. Title and body are trimmed.
struct NoteInput
{
    QString title {};
    QString body {};
    QString whenKind {}; // "none", "day" or "period"
    std::optional<QString> startYmd {};
    std::optional<QString> endYmd {};
    QStringList chartCodes {};
    QStringList tags {};
    bool includeInDoctorSummary = false;
    // The habit whose day note it is; an update without one keeps the link.
    std::optional<QString> habitId {};
};

// Habits with their day logs, and notes. Rows travel as the database returns
// them (every column, in table order). Nothing here notifies.
class HabitsNotesStoreMixin : protected virtual StoreRowWrites
{
public:
    // Creates the habit, habit_log and note tables and adds missing columns.
    void ensureHabitsNotesTables();

    // Habits.
    QString addHabit(const QString &profileId, const HabitInput &habit,
                     const std::optional<QString> &templateKey = std::nullopt);
    // Also writes a deleted habit, without bringing it back.
    void updateHabit(const QString &habitId, const HabitInput &habit);
    std::optional<DbRow> getHabit(const QString &habitId);
    // Newest habit first.
    QList<DbRow> listHabits(const QString &profileId);
    // The live habits of every profile.
    QList<DbRow> listAllHabits();
    // The habit's log entries and notes stay.
    void softDeleteHabit(const QString &habitId);

    // Log entries. A yes-or-no entry added without `done` counts as done.
    QString addHabitLogEntry(const QString &habitId, const QString &profileId,
                             const QString &loggedByProfileId, const QString &day, const QString &kind,
                             const HabitLogInput &entry);
    // A yes-or-no entry updated without `done` counts as not done.
    void updateHabitLogEntry(const QString &entryId, const QString &kind, const HabitLogInput &entry);
    void softDeleteHabitLogEntry(const QString &entryId);
    // The live entries of a habit on a day, oldest first.
    QList<DbRow> listHabitLogEntries(const QString &habitId, const QString &day);
    // Replaces the day's entries with one, or none when not done and nothing
    // was logged; all or nothing.
    void setHabitProgress(const QString &habitId, const QString &profileId, const QString &loggedByProfileId,
                          const QString &day, const QString &kind, const HabitLogInput &progress);

    // Day aggregates: the first entry of a habit's day with "value" the sum,
    // "done" 1 when any entry is done, and "entry_count".
    OrderedMap<QString, DbRow> habitLogsForDay(const QString &profileId, const QString &day);
    // By habit, then by day; both ends included.
    OrderedMap<QString, HabitDayLogs> habitLogsForRange(const QString &profileId, const QString &firstDay,
                                                        const QString &lastDay);
    // The habits done on the day, or with any amount logged.
    QSet<QString> habitDoneIdsForDay(const QString &profileId, const QString &day);

    // Notes.
    QString addNote(const QString &profileId, const NoteInput &note);
    // Also writes a deleted note, without bringing it back.
    void updateNote(const QString &noteId, const NoteInput &note);
    std::optional<DbRow> getNote(const QString &noteId);
    void softDeleteNote(const QString &noteId);
    // Undated notes first, then dated ones; each group by start day, then
    // last edit, newest first.
    QList<DbRow> listNotes(const QString &profileId);
    // By start day, then last edit, newest first.
    QList<DbRow> listNotesForHabit(const QString &habitId);
    // The habit's note of a day.
    std::optional<DbRow> habitDayNote(const QString &habitId, const QString &day);
    // Writes the habit's note of a day, titled with the habit's title; a
    // blank body deletes it. An existing note keeps its tags, doctor flag
    // and, when none are given, its chart codes.
    void upsertHabitDayNote(const QString &habitId, const QString &habitTitle, const QString &profileId,
                            const QString &day, const QString &body, const QStringList &chartCodes = {});
    // The notes and habits pinned to a chart code (exact) or to every chart.
    QList<DbRow> notesForChartCode(const QString &profileId, const QString &chartCode);
    QList<DbRow> habitsForChartCode(const QString &profileId, const QString &chartCode);

protected:
    // The aggregate of one habit's entries of one day (not empty), in the order read.
    static DbRow _aggregateHabitLogs(const QList<DbRow> &entries);

private:
    QList<DbRow> _readableLogRows(const QString &sql, const QVariantList &args);
    QString _insertLogEntry(const QString &habitId, const QString &profileId,
                            const QString &loggedByProfileId, const QString &day, int done, double value,
                            qint64 now);
};

} // namespace corvane
