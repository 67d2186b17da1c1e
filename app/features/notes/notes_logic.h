#pragma once

#include "data/habits_notes_store.h"
#include "data/models.h"
#include "data/note_record.h"
#include "theme/lumenary_colors.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace corvane {

// What the notes list keeps by when a note applies, in menu order.
enum class NotesFilter { all, none, day, period, linked };

// The notes as the notes page reads them, and what it derives from them.
// Everything here is a plain function of the notes, so the page recomputes it
// on every change of the notes, the filters or the search text.
namespace notes_page {

inline const QString customTagsKey = QStringLiteral("corvane.custom_note_tags");

const QList<NotesFilter> &filters();
// "All notes", "No date", "One day", "Period", "Linked"
QString filterLabel(NotesFilter filter);
bool passesWhen(const NoteRecord &note, NotesFilter filter);
// The number of notes that pass the when filter.
int count(const QList<NoteRecord> &notes, NotesFilter filter);

// "Illness", "Doctor said", "Travel", "Diet", "Other"
const QStringList &builtInTags();
// A built-in tag in any letter case becomes its built-in form.
QString canonicalTag(const QString &tag);

// A "yyyy-MM-dd" day; none for anything else.
std::optional<QDate> parseYmd(const QString &text);

// "No date", "5 Mar 2025", "3 – 9 Mar 2025", "28 Feb – 3 Mar 2025",
// "28 Dec 2024 – 3 Jan 2025", or "Dated" when a day cannot be read.
QString whenHeader(const NoteRecord &note);
// "No date", "One day · 5 Mar 2025", "Period · 3 – 9 Mar 2025".
QString detailWhenLine(const NoteRecord &note);
// "Mar 5, 2025"
QString mediumDate(const QDate &date);
// Whole 24-hour spans since the edit: "today", "yesterday", "3 days ago",
// then the date ("Mar 5, 2025"); "Unknown" without a time.
QString relativeEdited(qint64 ms, const QDateTime &now);

// The name of the first observation of the profile (of everyone without
// one) whose code or name is the link; "All charts" for "*".
QString chartLabel(const QString &link, const QList<ObservationRecord> &observations,
                   const std::optional<QString> &profileId);
// The links a note may take: the names and codes of the profile's
// observations and the links chosen already, sorted by code unit.
QStringList chartChoices(const QList<ObservationRecord> &observations, const std::optional<QString> &profileId,
                         const QStringList &selected);

// The body, else the title, else "Empty note"; trimmed.
QString cardText(const NoteRecord &note);
// Whether the detail repeats the title under the text: only when it says
// something the body does not begin with.
bool showsTitleLine(const NoteRecord &note);

// How many times each tag (built-ins in their own form) is carried, in the
// order first met.
QList<std::pair<QString, int>> tagCounts(const QList<NoteRecord> &notes);
// The tag filter while some note carries it; none otherwise.
std::optional<QString> tagFilterInForce(const std::optional<QString> &tagFilter,
                                        const QList<std::pair<QString, int>> &counts);
// The counted tags as the tag menu lists them, by lower-cased text.
QList<std::pair<QString, int>> sortedTagCounts(QList<std::pair<QString, int>> counts);

bool matchesTag(const NoteRecord &note, const std::optional<QString> &tagInForce);
// The search text is trimmed and lower-cased by the caller.
bool matchesSearch(const NoteRecord &note, const QString &search);
// The notes that pass the when filter, the tag filter and the search, in order.
QList<NoteRecord> filtered(const QList<NoteRecord> &notes, NotesFilter filter,
                           const std::optional<QString> &tagFilter, const QString &searchText);

struct NoteGroup
{
    QString header; // "NO DATE" or the year
    QList<NoteRecord> notes;
};
// Undated notes first, then one group per year, newest first.
QList<NoteGroup> grouped(const QList<NoteRecord> &notes);

// The colours of a tag's chip.
struct TagStyle
{
    QColor background;
    QColor foreground;
};
TagStyle tagStyle(const QString &tag, Brightness brightness);

// The tag choices of the editor: the built-ins in their order, then the
// custom tags and those of the loaded notes, by lower-cased text.
QStringList allTagOptions(const QList<NoteRecord> &notes, const QStringList &customTags);
// The custom tags as stored: trimmed, blanks dropped, in stored order.
QStringList readCustomTags(const std::optional<QStringList> &stored);
// The custom tags with the tag added and sorted; none when it adds nothing
// (blank, a built-in, or known in any letter case).
std::optional<QStringList> withCustomTag(const QStringList &customTags, const QString &tag);

// A note's fields as stored, ready to be written again.
NoteInput noteInputOf(const NoteRecord &note);

} // namespace notes_page

// What the note editor collects. A plain value: the dialog works on it and
// the save reads it.
struct NoteEditorState
{
    QString body {};
    QString title {};
    QStringList tags {}; // in insertion order
    bool allCharts = false;
    QStringList links {}; // without "*", in insertion order
    bool doctor = false;
    QString kind = QStringLiteral("none");
    std::optional<QDate> start {};
    std::optional<QDate> end {};

    static NoteEditorState fromNote(const NoteRecord &note);

    // An unselected tag becomes the only one; a selected one is dropped.
    void tapTag(const QString &tag);
    void setAllCharts(bool on);
    void pickStart(const QDate &day);
    void pickEnd(const QDate &day) { end = day; }

    // The note to store, or none when title and body are both blank.
    std::optional<NoteInput> toInput() const;
};

} // namespace corvane
