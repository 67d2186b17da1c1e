/*
 * Derives what a notes page shows from the note records, and carries a note into the editor's
 * state and back. Filtering first settles whether the chosen tag still applies, then tests each
 * note by tag, when and search; grouping sorts the result under years. Tags are brought to one
 * spelling for counting and offering, while matching ignores case. The page functions keep no
 * state between calls. For editing, a record becomes a NoteEditorState, the dialog changes it, and
 * toInput() trims and settles it into what gets stored.
 */
#include "features/notes/notes_logic.h"

#include "dart_date.h"
#include "data/json_list_column.h"
#include "text_util.h"
#include "theme/lumenary_marks.h"
#include "widgets/date_text.h"
#include "widgets/note_title.h"

#include <QLocale>

#include <algorithm>

namespace corvane {

namespace notes_page {

namespace {

const QString kNone = QStringLiteral("none");
const QString kDay = QStringLiteral("day");
const QString kPeriod = QStringLiteral("period");
const QString kAll = QStringLiteral("*");

std::optional<QDate> dayOf(const std::optional<QString> &ymd)
{
    return parseYmd(ymd.value_or(QString()));
}

// Code-unit order of the lower-cased texts; ties keep their order.
template<typename T, typename Key> void sortByLowerCase(QList<T> &items, Key key)
{
    std::stable_sort(items.begin(), items.end(),
                     [&key](const T &a, const T &b) { return key(a).toLower() < key(b).toLower(); });
}

} // namespace

const QList<NotesFilter> &filters()
{
    static const QList<NotesFilter> all { NotesFilter::all, NotesFilter::none, NotesFilter::day, NotesFilter::period,
                                          NotesFilter::linked };
    return all;
}

QString filterLabel(NotesFilter filter)
{
    // No default here: linked falls out to the last return, and so would a new filter without a
    // case of its own, labelled "Linked".
    switch (filter) {
    case NotesFilter::all:
        return QStringLiteral("All notes");
    case NotesFilter::none:
        return QStringLiteral("No date");
    case NotesFilter::day:
        return QStringLiteral("One day");
    case NotesFilter::period:
        return QStringLiteral("Period");
    case NotesFilter::linked:
        break;
    }
    return QStringLiteral("Linked");
}

// The linked filter looks at charts, not at the when kind, so a one-day note with a chart passes
// both day and linked, and the counts of the filters need not add up to the total.
bool passesWhen(const NoteRecord &note, NotesFilter filter)
{
    switch (filter) {
    case NotesFilter::all:
        return true;
    case NotesFilter::none:
        return note.whenKind == kNone;
    case NotesFilter::day:
        return note.whenKind == kDay;
    case NotesFilter::period:
        return note.whenKind == kPeriod;
    case NotesFilter::linked:
        break;
    }
    return !note.chartCodes.isEmpty();
}

int count(const QList<NoteRecord> &notes, NotesFilter filter)
{
    return int(std::count_if(notes.cbegin(), notes.cend(),
                             [filter](const NoteRecord &note) { return passesWhen(note, filter); }));
}

const QStringList &builtInTags()
{
    static const QStringList tags { QStringLiteral("Illness"), QStringLiteral("Doctor said"),
                                    QStringLiteral("Travel"), QStringLiteral("Diet"), QStringLiteral("Other") };
    return tags;
}

// Custom tags come back unchanged: "travel" becomes "Travel", but "gym" and "Gym" stay two tags.
QString canonicalTag(const QString &tag)
{
    for (const QString &builtIn : builtInTags()) {
        if (builtIn.compare(tag, Qt::CaseInsensitive) == 0)
            return builtIn;
    }
    return tag;
}

std::optional<QDate> parseYmd(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return parseDayKey(text);
}

QString whenHeader(const NoteRecord &note)
{
    const QString kind = note.whenKind;
    if (kind == kNone)
        return QStringLiteral("No date");
    const std::optional<QDate> start = dayOf(note.startYmd);
    if (kind == kDay && start)
        return dayMonthYearText(*start);
    // Reached by a day or period whose start cannot be read, and by a kind that is none of the
    // three.
    if (kind != kPeriod || !start)
        return QStringLiteral("Dated");
    // A period without a readable end is treated as ending on its start day. The year and month
    // shared by both ends are written once, after the end day.
    const QDate end = dayOf(note.endYmd).value_or(*start);
    const QString dash = QStringLiteral(" – ");
    if (start->year() == end.year() && start->month() == end.month())
        return QString::number(start->day()) + dash + QString::number(end.day()) + QLatin1Char(' ')
            + shortMonthYearText(end);
    if (start->year() == end.year())
        return dayMonthText(*start) + dash + dayMonthYearText(end);
    return dayMonthYearText(*start) + dash + dayMonthYearText(end);
}

QString detailWhenLine(const NoteRecord &note)
{
    const QString kind = note.whenKind;
    if (kind == kNone)
        return QStringLiteral("No date");
    if (kind == kDay)
        return QStringLiteral("One day · ") + whenHeader(note);
    if (kind == kPeriod)
        return QStringLiteral("Period · ") + whenHeader(note);
    return whenHeader(note);
}

QString mediumDate(const QDate &date)
{
    return dayMonthYearText(date);
}

QString relativeEdited(qint64 ms, const QDateTime &now)
{
    // Days are spans of 24 hours, not calendar days: an edit 23 hours ago is "today" even across
    // midnight, and one 47 hours ago is "yesterday". A time ahead of now also gives "today". From
    // 14 days on the local date is shown.
    if (ms <= 0)
        return QStringLiteral("Unknown");
    const QDateTime edited = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    constexpr qint64 kDayMs = 86'400'000;
    // Elapsed spans of 24 hours, truncated toward zero.
    const qint64 days = (now.toMSecsSinceEpoch() - ms) / kDayMs;
    if (days <= 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 14)
        return QString::number(days) + QStringLiteral(" days ago");
    return mediumDate(edited.date());
}

// The first matching observation decides the name, so their order matters when a code comes with
// several names. A link that matches none is shown as it is.
QString chartLabel(const QString &link, const QList<ObservationRecord> &observations,
                   const std::optional<QString> &profileId)
{
    if (link == kAll || link == QLatin1String("all charts"))
        return QStringLiteral("All charts");
    for (const ObservationRecord &observation : observations) {
        if (profileId && observation.profileId != *profileId)
            continue;
        if (observation.parameterCode == link || observation.parameterName == link)
            return observation.parameterName;
    }
    return link;
}

// Without a profile only the links chosen already are offered. Those are added in any case, so a
// chosen link stays on offer after its observations are gone. Name "Glucose", code "GLU" and
// chosen "GLU" give "GLU", "Glucose".
QStringList chartChoices(const QList<ObservationRecord> &observations, const std::optional<QString> &profileId,
                         const QStringList &selected)
{
    QStringList choices;
    if (profileId) {
        for (const ObservationRecord &observation : observations) {
            if (observation.profileId != *profileId)
                continue;
            choices.append(observation.parameterName);
            choices.append(observation.parameterCode);
        }
    }
    choices.append(selected);
    choices.sort(Qt::CaseSensitive);
    choices.removeDuplicates();
    return choices;
}

QString cardText(const NoteRecord &note)
{
    const QString body = trim(note.body);
    if (!body.isEmpty())
        return body;
    const QString title = trim(note.title);
    return title.isEmpty() ? QStringLiteral("Empty note") : title;
}

// False for a blank body as well, since cardText() then shows the title as the text itself.
bool showsTitleLine(const NoteRecord &note)
{
    const QString body = trim(note.body);
    const QString title = trim(note.title);
    return !body.isEmpty() && !title.isEmpty() && title != body && !body.startsWith(title);
}

// Counts tags, not notes: one note with both "travel" and "Travel" adds 2 to "Travel". The keys
// are canonical, which tagFilterInForce() relies on.
QList<std::pair<QString, int>> tagCounts(const QList<NoteRecord> &notes)
{
    QList<std::pair<QString, int>> counts;
    for (const NoteRecord &note : notes) {
        for (const QString &tag : note.tags) {
            const QString key = canonicalTag(tag);
            const auto it = std::find_if(counts.begin(), counts.end(),
                                         [&key](const std::pair<QString, int> &entry) { return entry.first == key; });
            if (it == counts.end())
                counts.append({ key, 1 });
            else
                ++it->second;
        }
    }
    return counts;
}

// Compares exactly, so the filter must be spelled like a key of tagCounts(). Once the last note
// with the tag is gone the filter lapses, and the list shows notes again instead of staying empty.
std::optional<QString> tagFilterInForce(const std::optional<QString> &tagFilter,
                                        const QList<std::pair<QString, int>> &counts)
{
    if (!tagFilter)
        return std::nullopt;
    for (const auto &entry : counts) {
        if (entry.first == *tagFilter)
            return tagFilter;
    }
    return std::nullopt;
}

QList<std::pair<QString, int>> sortedTagCounts(QList<std::pair<QString, int>> counts)
{
    sortByLowerCase(counts, [](const std::pair<QString, int> &entry) { return entry.first; });
    return counts;
}

bool matchesTag(const NoteRecord &note, const std::optional<QString> &tagInForce)
{
    if (!tagInForce)
        return true;
    // Ignoring case lets the canonical filter "Travel" find a note stored with "travel".
    const QString wanted = tagInForce->toLower();
    const QStringList tags = note.tags;
    return std::any_of(tags.cbegin(), tags.cend(), [&wanted](const QString &tag) { return tag.toLower() == wanted; });
}

bool matchesSearch(const NoteRecord &note, const QString &search)
{
    if (search.isEmpty())
        return true;
    // Each field is searched by itself, so a phrase cannot run from title into body, though it can
    // span two neighbouring tags. Charts are searched by their stored links, not by the labels
    // chartLabel() gives.
    const QStringList haystacks { note.title, note.body, note.tags.join(QLatin1Char(' ')),
                                  note.chartCodes.join(QLatin1Char(' ')) };
    return std::any_of(haystacks.cbegin(), haystacks.cend(),
                       [&search](const QString &text) { return text.toLower().contains(search); });
}

QList<NoteRecord> filtered(const QList<NoteRecord> &notes, NotesFilter filter,
                           const std::optional<QString> &tagFilter, const QString &searchText)
{
    const QString search = trim(searchText).toLower();
    // Counted over all the notes, before the other filters, so a search that hides each note with
    // the tag does not switch the tag filter off.
    const std::optional<QString> tag = tagFilterInForce(tagFilter, tagCounts(notes));
    QList<NoteRecord> passing;
    for (const NoteRecord &note : notes) {
        if (matchesTag(note, tag) && passesWhen(note, filter) && matchesSearch(note, search))
            passing.append(note);
    }
    return passing;
}

// A period belongs to the year it starts in: 28 Dec 2024 to 3 Jan 2025 goes under 2024. A dated
// note with an unreadable start joins the undated ones, which keep the order they came in.
QList<NoteGroup> grouped(const QList<NoteRecord> &notes)
{
    NoteGroup undated { QStringLiteral("NO DATE"), {} };
    QList<NoteGroup> years;
    QList<int> yearKeys;
    for (const NoteRecord &note : notes) {
        const std::optional<QDate> start = dayOf(note.startYmd);
        if (note.whenKind == kNone || !start) {
            undated.notes.append(note);
            continue;
        }
        // yearKeys and years run in parallel, index for index. That ends with the sort of years
        // below, after which yearKeys is not used.
        const qsizetype at = yearKeys.indexOf(start->year());
        if (at >= 0) {
            years[at].notes.append(note);
        } else {
            yearKeys.append(start->year());
            years.append({ QString::number(start->year()), { note } });
        }
    }
    for (NoteGroup &group : years) {
        std::stable_sort(group.notes.begin(), group.notes.end(),
                         [](const NoteRecord &a, const NoteRecord &b) {
                             // Keys in year-month-day form sort as text the way they do as dates.
                             // Notes of the same day keep their incoming order.
                             return a.startYmd.value_or(QString()) > b.startYmd.value_or(QString());
                         });
    }
    std::stable_sort(years.begin(), years.end(),
                     [](const NoteGroup &a, const NoteGroup &b) { return a.header.toInt() > b.header.toInt(); });
    QList<NoteGroup> groups;
    if (!undated.notes.isEmpty())
        groups.append(undated);
    groups.append(years);
    return groups;
}

TagStyle tagStyle(const QString &tag, Brightness brightness)
{
    using T = LumenaryColors::Token;
    using M = LumenaryMarks::Mark;
    const auto token = [brightness](T t) { return LumenaryColors::color(t, brightness); };
    const auto mark = [brightness](M m) { return LumenaryMarks::color(m, brightness); };
    // Matches parts of words, and the first hit wins: "Diet plan" takes the diet colours, "Doctor
    // on diet" the doctor's.
    const QString lower = tag.toLower();
    if (lower.contains(QLatin1String("illness")))
        return { mark(M::RedTint), mark(M::RedText) };
    if (lower.contains(QLatin1String("doctor")))
        return { mark(M::GreenTint), mark(M::GreenText) };
    if (lower.contains(QLatin1String("travel")))
        return { token(T::BlueTint), token(T::BlueText) };
    if (lower.contains(QLatin1String("diet")))
        return { token(T::OrangeTint), token(T::OrangeText) };
    return { token(T::Chip), token(T::InkMuted) };
}

QStringList allTagOptions(const QList<NoteRecord> &notes, const QStringList &customTags)
{
    QStringList options = builtInTags();
    options.append(customTags);
    for (const NoteRecord &note : notes) {
        for (const QString &tag : note.tags)
            options.append(canonicalTag(tag));
    }
    // Keeps the first of equal entries, so the built-ins stay in front and mid() below cuts off
    // exactly them. Custom "Yoga" with note tags "travel" and "Gym" leaves "Gym", "Yoga" after the
    // built-ins.
    options.removeDuplicates();
    QStringList others = options.mid(builtInTags().size());
    sortByLowerCase(others, [](const QString &tag) { return tag; });
    return builtInTags() + others;
}

QStringList readCustomTags(const std::optional<QStringList> &stored)
{
    QStringList tags;
    for (const QString &entry : stored.value_or(QStringList())) {
        const QString tag = trim(entry);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

std::optional<QStringList> withCustomTag(const QStringList &customTags, const QString &tag)
{
    const QString text = trim(tag);
    if (text.isEmpty() || builtInTags().contains(text, Qt::CaseInsensitive)
        || customTags.contains(text, Qt::CaseInsensitive))
        return std::nullopt;
    QStringList tags = customTags;
    tags.append(text);
    // Stored order is by code unit, capitals first: "Zoo" comes before "gym". allTagOptions()
    // sorts again without regard to case.
    tags.sort(Qt::CaseSensitive);
    return tags;
}

// A field added to NoteInput has to be copied here too, or the editor's state cannot take it over
// from the note.
NoteInput noteInputOf(const NoteRecord &note)
{
    NoteInput input;
    input.title = note.title;
    input.body = note.body;
    input.includeInDoctorSummary = note.includeInDoctorSummary;
    input.whenKind = note.whenKind;
    input.startYmd = note.startYmd;
    input.endYmd = note.endYmd;
    input.tags = note.tags;
    input.chartCodes = note.chartCodes;
    return input;
}

} // namespace notes_page

NoteEditorState NoteEditorState::fromNote(const NoteRecord &note)
{
    const NoteInput stored = notes_page::noteInputOf(note);
    NoteEditorState state;
    state.body = stored.body;
    state.title = stored.title;
    state.tags = stored.tags;
    state.allCharts = chartCodesAreAll(stored.chartCodes);
    for (const QString &link : stored.chartCodes) {
        // The "*" lives on as allCharts, never as a link; repeated links are kept once.
        if (link != QLatin1String("*") && !state.links.contains(link))
            state.links.append(link);
    }
    state.doctor = stored.includeInDoctorSummary;
    state.kind = stored.whenKind;
    state.start = notes_page::parseYmd(stored.startYmd.value_or(QString()));
    state.end = notes_page::parseYmd(stored.endYmd.value_or(QString()));
    return state;
}

// A loaded note may bring several tags, but a tap leaves one or none: from "Diet" and "Travel",
// tapping "Diet" clears both and tapping "Illness" leaves it alone.
void NoteEditorState::tapTag(const QString &tag)
{
    if (tags.contains(tag))
        tags.clear();
    else
        tags = QStringList { tag };
}

// Switching on forgets the single links; switching off does not bring them back.
void NoteEditorState::setAllCharts(bool on)
{
    allCharts = on;
    if (on)
        links.clear();
}

void NoteEditorState::pickStart(const QDate &day)
{
    start = day;
    // Keeps the end from falling before a new start: with 3 to 5 March, picking the 9th moves the
    // end to the 9th, while picking the 4th leaves it. For a single day the end follows the start.
    if (kind == QLatin1String("day") || (end && *end < day))
        end = day;
}

std::optional<NoteInput> NoteEditorState::toInput() const
{
    NoteInput input;
    input.body = trim(body);
    input.title = trim(title);
    if (input.title.isEmpty() && input.body.isEmpty())
        return std::nullopt;
    // The check above leaves a body that is not blank here, so the title has text to be made from.
    if (input.title.isEmpty())
        input.title = titleFromNoteText(input.body);
    input.tags = tags;
    input.chartCodes = allCharts ? QStringList { QStringLiteral("*") } : links;
    input.includeInDoctorSummary = doctor;
    // A single day is stored with its start as both ends, whatever end holds, and a period without
    // an end gets its start. Either kind without a start is stored as "none", with no days set
    // here.
    if (kind == QLatin1String("day") && start) {
        input.whenKind = kind;
        input.startYmd = dayKey(*start);
        input.endYmd = dayKey(*start);
    } else if (kind == QLatin1String("period") && start) {
        input.whenKind = kind;
        input.startYmd = dayKey(*start);
        input.endYmd = dayKey(end.value_or(*start));
    } else {
        input.whenKind = QStringLiteral("none");
    }
    return input;
}

} // namespace corvane
