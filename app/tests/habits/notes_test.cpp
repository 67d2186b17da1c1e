/*
 * Checks the order in which notes are listed, how notes and habits are pinned to charts, what an
 * edit keeps, and the single note a habit has for a day. Tags and chart codes are stored as JSON
 * text, so the reading and writing of those lists is checked here too. Tests write through the
 * store and read back ids or rows; a deleted note is no longer returned by the store's reads and
 * is fetched with rowOf.
 */
#include "habits_fixture.h"

#include "data/json_list_column.h"

namespace corvane {
namespace {

class NotesTest : public HabitsStoreTest
{
protected:
    // The start day is used as the end day too, so a period made here is one day long.
    QString note(const QString &title, const QString &whenKind, const std::optional<QString> &start,
                 const QStringList &chartCodes = {})
    {
        return store->addNote(profileId,
                              { .title = title,
                                .whenKind = whenKind,
                                .startYmd = start,
                                .endYmd = start,
                                .chartCodes = chartCodes });
    }

    // Call it between two writes whose edit times have to differ; without it they share one
    // timestamp.
    void tick() { clock.advanceMs(1000); }
};

// Undated notes are sorted by last edit, newest first. Dated ones follow by start day, latest
// first, then by last edit, and those without a start come last. The notes are written in another
// order than the expected one, so insertion order cannot pass for the sort.
TEST_F(NotesTest, UndatedNotesComeFirstThenDatedOnesByStartDayAndLastEdit)
{
    const QString undatedOld = note("undated, older", "none", std::nullopt);
    tick();
    const QString lastWeek = note("day note of last week", "day", QStringLiteral("2024-03-04"));
    tick();
    // Edited after last week's note but expected behind it: a missing start day outweighs a later
    // edit.
    const QString noStart = note("dated without a start", "period", std::nullopt);
    tick();
    const QString sameDayOlder = note("period from yesterday, older", "period", QStringLiteral("2024-03-10"));
    tick();
    const QString yesterday = note("period from yesterday", "period", QStringLiteral("2024-03-10"));
    tick();
    const QString undated = note("undated, edited today", "none", std::nullopt);
    // Its kind is "none", so the start day plays no part and it stays among the undated notes. It
    // has the same edit time as the note before it and, being written later, comes first.
    const QString undatedWithStart = note("undated with a start", "none", QStringLiteral("2024-01-01"));
    store->addNote(otherProfileId, { .title = "someone else's", .whenKind = "none" });
    const QString deleted = note("deleted", "none", std::nullopt);
    store->softDeleteNote(deleted);

    EXPECT_EQ(
        idsOf(store->listNotes(profileId)),
        QStringList({ undatedWithStart, undated, undatedOld, yesterday, sameDayOlder, lastWeek, noStart }));

    // A habit's notes are not grouped by kind.
    const QString habit = addHabit("Walk", "duration", 30.0);
    // Kind and start day are read from the row and passed in again, so the order below still rests
    // on the original days.
    for (const QString &id : { undatedOld, lastWeek, yesterday })
        store->updateNote(id,
                          { .title = "linked",
                            .whenKind = rowOf("note", id).text("when_kind"),
                            .startYmd = rowOf("note", id).optionalText("start_ymd"),
                            .habitId = habit });
    // Here the start day alone leads: the undated note, second or third in the full list, goes to
    // the end because it has no start.
    EXPECT_EQ(idsOf(store->listNotesForHabit(habit)), QStringList({ yesterday, lastWeek, undatedOld }));
}

// Reading is lenient. Texts are trimmed and empty ones dropped, other elements become their
// compact JSON text (null becomes "null"), and whatever is not an array gives an empty list
// instead of an error.
TEST_F(NotesTest, JsonListsReadAnyArrayAsTrimmedTexts)
{
    const std::pair<QVariant, QStringList> cases[] = {
        { R"([" a ","",3,null])", { "a", "3", "null" } },
        { R"([true, 2.5, [1, 2], {"k": 1}, "  *  "])", { "true", "2.5", "[1,2]", R"({"k":1})", "*" } },
        { "[]", {} },
        { "not json", {} },
        { R"({"tags": ["a"]})", {} },
        { "\"a\"", {} },
        { QVariant(), {} },
        { QVariant(qint64(5)), {} },
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(jsonList(stored), expected) << stored.toString().toStdString();

    const QStringList written { "a\"b", "é", "line\nbreak" };
    // Quotes and line breaks are escaped and é is written as it is, so reading the text back gives
    // the same list.
    EXPECT_EQ(jsonListText(written), R"(["a\"b","é","line\nbreak"])");
    EXPECT_EQ(jsonList(jsonListText(written)), written);
    EXPECT_TRUE(chartCodesAreAll({ "tsh", "*" }));
    // The star is compared exactly, without trimming. Stored lists are trimmed when read, so "  *
    // " in a row does count as every chart.
    EXPECT_FALSE(chartCodesAreAll({ "tsh", " *" }));
}

TEST_F(NotesTest, NotesAndHabitsPinnedToAChartMatchTheCodeExactlyOrEveryChart)
{
    const QString everyChart = note("every chart", "none", std::nullopt, { "*" });
    const QString hba1c = note("hba1c", "none", std::nullopt, { "tsh", "hba1c" });
    // The same letters in capitals are a different code, so this note is not found below.
    note("other case", "none", std::nullopt, { "HBA1C" });
    note("unpinned", "none", std::nullopt);
    EXPECT_EQ(idsOf(store->notesForChartCode(profileId, "hba1c")), QStringList({ everyChart, hba1c }));

    const QString walk = addHabit("Walk", "duration", 30.0, { "hba1c" });
    const QString broken = addHabit("Broken", "yes_no", std::nullopt, { "hba1c" });
    // Only the closing bracket is missing, so the text still contains "hba1c". A plain text search
    // would find the habit; reading the list as JSON gives no codes and leaves it out.
    store->db().execute("UPDATE habit SET chart_codes_json = '[\"hba1c\"' WHERE id = ?", { broken });
    EXPECT_EQ(idsOf(store->habitsForChartCode(profileId, "hba1c")), QStringList({ walk }));
    EXPECT_EQ(habitChartCodes(*store->getHabit(walk)), QStringList({ "hba1c" }));
}

TEST_F(NotesTest, NotesAreStoredTrimmedAndAnEditKeepsTheHabitLinkUnlessGivenOne)
{
    const QString id = store->addNote(profileId,
                                      { .title = "  Dizzy ",
                                        .body = "\n after the new dose \t",
                                        .whenKind = "day",
                                        .startYmd = QStringLiteral("2024-03-10"),
                                        .endYmd = QStringLiteral("2024-03-10"),
                                        .tags = { "symptom", " dose " },
                                        .includeInDoctorSummary = true,
                                        .habitId = QStringLiteral("h1") });
    DbRow row = *store->getNote(id);
    EXPECT_EQ(row.text("title"), "Dizzy");
    EXPECT_EQ(row.text("body"), "after the new dose");
    EXPECT_EQ(row.integer("include_in_doctor_summary"), 1);
    EXPECT_EQ(noteTags(row), QStringList({ "symptom", "dose" }));

    // A habitId left out means keep the link, not clear it; a given one replaces it, as the next
    // update shows.
    store->updateNote(id, { .title = "Dizzy", .whenKind = "none" });
    EXPECT_EQ(rowOf("note", id).text("habit_id"), "h1");
    store->updateNote(id, { .title = "Dizzy", .whenKind = "none", .habitId = QStringLiteral("h2") });
    EXPECT_EQ(rowOf("note", id).text("habit_id"), "h2");

    store->softDeleteNote(id);
    EXPECT_EQ(store->getNote(id), std::nullopt);
    // Editing a deleted note changes the row but does not bring it back.
    store->updateNote(id, { .title = "Edited", .whenKind = "none" });
    EXPECT_EQ(rowOf("note", id).integer("deleted"), 1);
}

// Habit and day together find the note. The first text creates it, a later one changes the same
// row, and a blank body deletes it.
TEST_F(NotesTest, AHabitsDayNoteIsWrittenKeptAndDeletedByItsBody)
{
    const QString habit = addHabit("Walk", "duration", 30.0);
    const QString day = QStringLiteral("2024-03-11");

    // The blank title falls back to "Habit", and the body is stored trimmed.
    store->upsertHabitDayNote(habit, "   ", profileId, day, "  knee hurt  ", { "crp" });
    const DbRow created = *store->habitDayNote(habit, day);
    EXPECT_EQ(created.text("title"), "Habit");
    EXPECT_EQ(created.text("body"), "knee hurt");
    EXPECT_EQ(created.text("when_kind"), "day");
    EXPECT_EQ(created.text("end_ymd"), day);
    EXPECT_EQ(habitChartCodes(created), QStringList({ "crp" }));
    EXPECT_TRUE(noteTags(created).isEmpty());
    EXPECT_TRUE(store->listNotes(profileId).contains(created));

    // The user tags and flags the note elsewhere; an edit of the body keeps both, and the charts.
    const QString id = created.text("id");
    // No habitId is given, so the link stays and the note can still be found by habit and day
    // afterwards.
    store->updateNote(id,
                      { .title = "Habit",
                        .body = "knee hurt",
                        .whenKind = "day",
                        .startYmd = day,
                        .endYmd = day,
                        .chartCodes = { "crp" },
                        .tags = { "pain" },
                        .includeInDoctorSummary = true });
    clock.advanceMs(1000);
    // Chart codes left out keep the stored ones; the call after this one passes a list, which
    // replaces them.
    store->upsertHabitDayNote(habit, "Morning walk", profileId, day, "knee better");
    DbRow updated = *store->habitDayNote(habit, day);
    EXPECT_EQ(updated.text("id"), id);
    EXPECT_EQ(updated.text("title"), "Morning walk");
    EXPECT_EQ(updated.text("body"), "knee better");
    EXPECT_EQ(noteTags(updated), QStringList({ "pain" }));
    EXPECT_EQ(updated.integer("include_in_doctor_summary"), 1);
    EXPECT_EQ(habitChartCodes(updated), QStringList({ "crp" }));

    store->upsertHabitDayNote(habit, "Morning walk", profileId, day, "knee better", { "esr" });
    EXPECT_EQ(habitChartCodes(*store->habitDayNote(habit, day)), QStringList({ "esr" }));

    // A body of nothing but white space counts as empty. The row stays in the table, marked
    // deleted.
    store->upsertHabitDayNote(habit, "Morning walk", profileId, day, " \n ");
    EXPECT_EQ(store->habitDayNote(habit, day), std::nullopt);
    EXPECT_EQ(rowOf("note", id).integer("deleted"), 1);
    EXPECT_EQ(store->habitDayNote(habit, QStringLiteral("2024-03-12")), std::nullopt);
}

} // namespace
} // namespace corvane
