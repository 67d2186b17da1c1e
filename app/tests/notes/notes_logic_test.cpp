/*
 * Checks the logic behind the notes pages without opening a page or a database: filters, tag
 * counts, year groups, date wording, titles and the editor's saving rules. The helpers build a
 * DbRow and pass it through NoteRecord::fromRow, so the cases start from column values, absent and
 * malformed ones included. From there a record goes either to the text and filter functions or
 * into a NoteEditorState, whose toInput gives what would be stored. Most tests are tables run by a
 * loop, and they share no state.
 */
#include "features/notes/notes_logic.h"
#include "support/qt_printers.h"
#include "widgets/note_title.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace notes_page;

// A note row as the store hands it over; absent keys stay absent.
DbRow noteRow(const QString &id, const QVariant &kind = QStringLiteral("none"), const QVariant &start = {},
              const QVariant &end = {}, const QString &tags = QStringLiteral("[]"),
              const QString &links = QStringLiteral("[]"))
{
    DbRow row { { QStringLiteral("id"), id } };
    // An invalid QVariant leaves the key out. An empty string is a valid value and is stored,
    // which is how the "empty day" note below gets a start key that holds no date.
    if (kind.isValid())
        row.insert(QStringLiteral("when_kind"), kind);
    if (start.isValid())
        row.insert(QStringLiteral("start_ymd"), start);
    if (end.isValid())
        row.insert(QStringLiteral("end_ymd"), end);
    row.insert(QStringLiteral("tags_json"), tags);
    row.insert(QStringLiteral("chart_codes_json"), links);
    return row;
}

// The note as the pages read that row.
NoteRecord note(const QString &id, const QVariant &kind = QStringLiteral("none"), const QVariant &start = {},
                const QVariant &end = {}, const QString &tags = QStringLiteral("[]"),
                const QString &links = QStringLiteral("[]"))
{
    return NoteRecord::fromRow(noteRow(id, kind, start, end, tags, links));
}

// The note with title and body columns as given (absent, or of another type).
NoteRecord withText(NoteRecord note, const QVariant &title, const QVariant &body)
{
    // The two columns go through fromRow so that absent or odd values are converted as in a stored
    // row. Just the two results are copied, which keeps the id, tags and links of the note passed
    // in.
    const NoteRecord read
        = NoteRecord::fromRow(DbRow { { QStringLiteral("title"), title }, { QStringLiteral("body"), body } });
    note.title = read.title;
    note.body = read.body;
    return note;
}

// Keeps the order of the list, so comparing ids checks the order of notes as well as which ones
// are there.
QStringList idsOf(const QList<NoteRecord> &notes)
{
    QStringList ids;
    for (const NoteRecord &note : notes)
        ids.append(note.id);
    return ids;
}

TEST(NotesFilters, WhenKindsAreComparedExactlyAndAnyLinkCountsAsLinked)
{
    // Of these 7 notes, the kinds none, day and period take 3 + 2 + 1 = 6. The seventh has the
    // kind "Day", which differs in case and shows under "All notes" alone. Linked cuts across the
    // kinds, so its 2 notes are counted under a kind as well.
    const QList<NoteRecord> notes {
        note("undated"),
        note("absent kind", QVariant()),
        note("day", "day", "2025-03-05"),
        note("period", "period", "2025-03-03", "2025-03-09"),
        note("Day", "Day", "2025-03-05"),
        note("all charts", "none", {}, {}, "[]", R"(["*"])"),
        note("linked", "day", "2025-01-02", {}, "[]", R"(["tsh"])"),
    };
    const struct
    {
        NotesFilter filter;
        QStringList ids;
        const char *label;
    } cases[] = {
        { NotesFilter::all, idsOf(notes), "All notes" },
        { NotesFilter::none, { "undated", "absent kind", "all charts" }, "No date" },
        { NotesFilter::day, { "day", "linked" }, "One day" },
        { NotesFilter::period, { "period" }, "Period" },
        { NotesFilter::linked, { "all charts", "linked" }, "Linked" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(idsOf(filtered(notes, c.filter, std::nullopt, QString())), c.ids) << c.label;
        // With no tag and no search, the count has to equal the number of notes the filter lets
        // through.
        EXPECT_EQ(count(notes, c.filter), c.ids.size()) << c.label;
        EXPECT_EQ(filterLabel(c.filter), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(filters().size(), 5);
    EXPECT_EQ(count({}, NotesFilter::all), 0);
}

TEST(NotesFilters, TagsCountUnderTheirBuiltInFormAndMatchInAnyCase)
{
    const QList<NoteRecord> notes {
        note("a", "none", {}, {}, R"(["diet","Travel"])"),
        note("b", "none", {}, {}, R"(["DIET","diet"])"),
        note("c", "none", {}, {}, R"(["Dietary","dietary"])"),
        note("d"),
    };
    // Diet reaches 3 with one from note a and two from note b, since a tag repeated within a note
    // is counted again. Letter case is folded for built-in tags only: Dietary and dietary stay two
    // entries.
    const QList<std::pair<QString, int>> counts = tagCounts(notes);
    EXPECT_EQ(counts, (QList<std::pair<QString, int>> { { "Diet", 3 }, { "Travel", 1 }, { "Dietary", 1 }, { "dietary", 1 } }));
    EXPECT_EQ(sortedTagCounts(counts).at(0).first, "Diet");
    // A tag takes the built-in form when the whole of it matches. "Doctor visit" merely shares a
    // first word with "Doctor said" and stays as it is.
    EXPECT_EQ(canonicalTag(QStringLiteral("doctor SAID")), "Doctor said");
    EXPECT_EQ(canonicalTag(QStringLiteral("Doctor visit")), "Doctor visit");

    // Note b carries the tag twice and is listed once. Tags are compared whole, so "Diet" does not
    // bring in the note tagged "Dietary".
    EXPECT_EQ(idsOf(filtered(notes, NotesFilter::all, QStringLiteral("Diet"), QString())), QStringList({ "a", "b" }));
    EXPECT_EQ(idsOf(filtered(notes, NotesFilter::all, QStringLiteral("Dietary"), QString())), QStringList({ "c" }));
    // A tag no note carries any more is not in force, and comes back into force with a note carrying it.
    EXPECT_EQ(idsOf(filtered(notes, NotesFilter::all, QStringLiteral("Illness"), QString())), idsOf(notes));
    EXPECT_EQ(tagFilterInForce(QStringLiteral("Illness"), counts), std::nullopt);
    // The lower-case "illness" on the note is enough to keep the filter "Illness" in force.
    EXPECT_EQ(tagFilterInForce(QStringLiteral("Illness"), tagCounts({ note("e", "none", {}, {}, R"(["illness"])") })),
              QStringLiteral("Illness"));
}

TEST(NotesFilters, SearchLooksAtTitleBodyTagsAndStoredLinks)
{
    const QList<NoteRecord> notes {
        withText(note("title"), "Slept badly", "after the run"),
        withText(note("tag", "none", {}, {}, R"(["diet"])"), QVariant(), "soup"),
        withText(note("star", "none", {}, {}, "[]", R"(["*"])"), "x", "y"),
        withText(note("code", "none", {}, {}, "[]", R"(["ldl_c","TSH"])"), "x", "y"),
    };
    // The search text is trimmed and case is ignored. The links ldl_c and TSH join to "ldl_c TSH",
    // so "c tsh" is found across the gap between them.
    const struct
    {
        const char *search;
        QStringList ids;
    } cases[] = {
        { "", { "title", "tag", "star", "code" } },
        { "  SLEPT ", { "title" } },
        { "THE RUN", { "title" } },
        { "DIET", { "tag" } },
        { "*", { "star" } },
        { "tsh", { "code" } },
        { "c tsh", { "code" } }, // the links joined with a space
        { "All charts", {} }, // labels are not searched
        { "nothing like it", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(filtered(notes, NotesFilter::all, std::nullopt, QString::fromUtf8(c.search))), c.ids)
            << c.search;
}

TEST(NotesGrouping, UndatedFirstThenYearsNewestFirst)
{
    const QList<NoteRecord> notes {
        note("march 2025", "day", "2025-03-09"),    note("undated"),
        note("bad day", "day", "not a date"),       note("2023", "period", "2023-06-01", "2023-06-02"),
        note("november 2025", "day", "2025-11-02"), note("empty day", "day", ""),
        note("odd kind", "later", "2024-01-01"),
    };
    const QList<NoteGroup> groups = grouped(notes);
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups.at(0).header, "NO DATE");
    // "bad day" and "empty day" are of kind day but have no readable start, so they join the
    // undated note, in the order they came in.
    EXPECT_EQ(idsOf(groups.at(0).notes), QStringList({ "undated", "bad day", "empty day" }));
    EXPECT_EQ(groups.at(1).header, "2025");
    EXPECT_EQ(idsOf(groups.at(1).notes), QStringList({ "november 2025", "march 2025" }));
    // The note with the unknown kind "later" is placed by its readable start; the kind does not
    // keep it out of a year.
    EXPECT_EQ(groups.at(2).header, "2024");
    EXPECT_EQ(groups.at(3).header, "2023");
    EXPECT_TRUE(grouped({}).isEmpty());
    // With no undated note there is no empty "NO DATE" group ahead of the year.
    EXPECT_EQ(grouped({ note("2025", "day", "2025-01-01") }).at(0).header, "2025");
}

TEST(NotesTexts, WhenHeaderAndDetailLine)
{
    // A day or period without a readable start reads "Dated": 30 February does not exist, and a
    // valid end alone does not help a period. The unknown kind "someday" is "Dated" as well,
    // although its start can be read. A period without an end uses its start twice.
    const struct
    {
        NoteRecord row;
        // A period names the month and year once where both ends share them: "3 – 9 Mar", then "28
        // Feb – 3 Mar" with one year, and both ends in full across a change of year.
        const char *header;
        // The kind is put before the header with a dot. Undated notes and unknown kinds have no
        // such prefix and repeat the header alone.
        const char *detail;
    } cases[] = {
        { note("a"), "No date", "No date" },
        { note("b", QVariant()), "No date", "No date" },
        { note("c", "day", "2025-03-05", "2025-03-05"), "5 Mar 2025", "One day · 5 Mar 2025" },
        { note("d", "day", "2025-02-30"), "Dated", "One day · Dated" },
        { note("e", "day"), "Dated", "One day · Dated" },
        { note("f", "period", "2025-03-03", "2025-03-09"), "3 – 9 Mar 2025", "Period · 3 – 9 Mar 2025" },
        { note("g", "period", "2025-03-05"), "5 – 5 Mar 2025", "Period · 5 – 5 Mar 2025" },
        { note("h", "period", "2025-02-28", "2025-03-03"), "28 Feb – 3 Mar 2025", "Period · 28 Feb – 3 Mar 2025" },
        { note("i", "period", "2024-12-28", "2025-01-03"), "28 Dec 2024 – 3 Jan 2025",
          "Period · 28 Dec 2024 – 3 Jan 2025" },
        { note("j", "period", QVariant(), "2025-01-03"), "Dated", "Period · Dated" },
        { note("k", "someday", "2025-01-03"), "Dated", "Dated" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(whenHeader(c.row), QString::fromUtf8(c.header)) << c.row.id.toStdString();
        EXPECT_EQ(detailWhenLine(c.row), QString::fromUtf8(c.detail)) << c.row.id.toStdString();
    }
}

TEST(NotesTexts, RelativeEditedCountsWhole24HourSpans)
{
    const QDateTime now(QDate(2025, 3, 25), QTime(8, 0));
    const auto ago = [&now](qint64 hours) { return now.addSecs(-hours * 3600).toMSecsSinceEpoch(); };
    // The age is divided into whole 24-hour spans: 47 hours hold one and read "yesterday", 72
    // hours hold three. Up to 13 spans are told in days, and from 14 on the date is given. Zero
    // and negative stamps count as no time at all.
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {
        { 0, "Unknown" },
        { -5, "Unknown" },
        { ago(20), "today" },
        { ago(9), "today" }, // 23:00 yesterday
        { ago(-30), "today" }, // in the future
        { ago(24), "yesterday" },
        { ago(47), "yesterday" },
        { ago(72), "3 days ago" },
        { ago(13 * 24), "13 days ago" },
        { ago(14 * 24), "11 Mar 2025" },
        { ago(20 * 24), "5 Mar 2025" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(relativeEdited(c.ms, now), QString::fromUtf8(c.text)) << c.ms;

    // A fraction is cut off and not rounded, so 1700.9 gives 1700. Text that is a number is read
    // as one. Other values give 0, even the byte array that holds a digit, and 0 is what
    // relativeEdited calls "Unknown".
    const std::pair<QVariant, qint64> stamps[] = {
        { QVariant(qint64(1700)), 1700 }, { QVariant(1700.9), 1700 },        { QVariant(QStringLiteral("1700")), 1700 },
        { QVariant(QStringLiteral("x")), 0 }, { QVariant(), 0 },             { QVariant(QByteArray("1")), 0 },
    };
    for (const auto &[stored, ms] : stamps) {
        DbRow row = noteRow("n");
        row.insert(QStringLiteral("updated_at"), stored);
        EXPECT_EQ(NoteRecord::fromRow(row).updatedAtMs, ms) << stored.toString().toStdString();
    }
}

TEST(NotesTexts, CardTextAndTheDetailsSecondTitleLine)
{
    // One letter more than a title keeps whole, so the title taken from this body is 57 letters
    // and three dots. The body does not begin with those dots, and the title line shows.
    const QString long61 = QString(61, QLatin1Char('a'));
    const struct
    {
        QVariant title;
        QVariant body;
        const char *text;
        bool secondLine;
    } cases[] = {
        { QVariant(), "  Slept badly  ", "Slept badly", false },
        { "Only a title", "", "Only a title", false },
        { QVariant(), QVariant(), "Empty note", false },
        { "Slept badly", "Slept badly\nthen ran", "Slept badly\nthen ran", false },
        { "Doctor", "Saw Dr Rao", "Saw Dr Rao", true },
        { QString(QString(57, QLatin1Char('a')) + "..."), long61, "", true },
    };
    for (const auto &c : cases) {
        const NoteRecord row = withText(note("n"), c.title, c.body);
        // An empty text in the table means that the card text is not compared for that case.
        if (*c.text)
            EXPECT_EQ(cardText(row), QString::fromUtf8(c.text));
        EXPECT_EQ(showsTitleLine(row), c.secondLine) << c.title.toString().toStdString();
    }
}

TEST(NotesTexts, ChartLabelsAndChoicesComeFromTheProfilesObservations)
{
    const auto reading = [](const char *profile, const char *code, const char *name) {
        ObservationRecord r;
        r.profileId = QString::fromUtf8(profile);
        r.parameterCode = QString::fromUtf8(code);
        r.parameterName = QString::fromUtf8(name);
        return r;
    };
    // The other profile's tsh comes first in the list. With p1 given it has to be passed over, and
    // without a profile it is the first match and wins.
    const QList<ObservationRecord> observations { reading("p2", "tsh", "Thyroid (other)"), reading("p1", "tsh", "TSH"),
                                                  reading("p1", "ldl", "LDL cholesterol") };
    const std::optional<QString> p1 = QStringLiteral("p1");
    EXPECT_EQ(chartLabel("*", observations, p1), "All charts");
    EXPECT_EQ(chartLabel("all charts", observations, p1), "All charts");
    EXPECT_EQ(chartLabel("tsh", observations, p1), "TSH");
    // A link may hold the test's name instead of its code. The name is matched with its exact
    // case, so "ldl cholesterol" finds no reading and comes back unchanged.
    EXPECT_EQ(chartLabel("LDL cholesterol", observations, p1), "LDL cholesterol");
    EXPECT_EQ(chartLabel("ldl cholesterol", observations, p1), "ldl cholesterol");
    EXPECT_EQ(chartLabel("tsh", observations, std::nullopt), "Thyroid (other)");
    // The choices are the names and codes of p1's readings together with the codes passed in. tsh
    // comes from both sides and appears once; zinc has no reading and is kept. Capitals sort ahead
    // of small letters.
    EXPECT_EQ(chartChoices(observations, p1, { "zinc", "tsh" }),
              QStringList({ "LDL cholesterol", "TSH", "ldl", "tsh", "zinc" }));
}

TEST(NotesTags, ChoicesAndCustomTags)
{
    const QList<NoteRecord> notes { note("a", "none", {}, {}, R"(["travel","zeta","Alpha"])") };
    // The built-in tags lead in a fixed order, and "travel" adds nothing to them. The rest is
    // sorted without regard to case, yet "alpha" and "Alpha" both remain, since they differ as
    // custom tags.
    EXPECT_EQ(allTagOptions(notes, { "Beta", "alpha" }),
              QStringList({ "Illness", "Doctor said", "Travel", "Diet", "Other", "alpha", "Alpha", "Beta", "zeta" }));
    // Entries are trimmed and blank ones dropped, but the stored order is kept: "Gym" stays ahead
    // of "Beach".
    EXPECT_EQ(readCustomTags(QStringList { " Gym ", "", "  ", "Beach" }), QStringList({ "Gym", "Beach" }));
    EXPECT_EQ(readCustomTags(std::nullopt), QStringList());

    const QStringList custom { "Gym", "beach" };
    // The result is the whole new list, with the trimmed tag sorted in without regard to case.
    EXPECT_EQ(withCustomTag(custom, "  Allergy "), QStringList({ "Allergy", "Gym", "beach" }));
    EXPECT_EQ(withCustomTag(custom, "zoo"), QStringList({ "Gym", "beach", "zoo" }));
    // nullopt says that the list does not change: the tag is blank, built in, or already there in
    // another case.
    for (const char *nothingNew : { "", "   ", "diet", "OTHER", "gym", "Beach" })
        EXPECT_EQ(withCustomTag(custom, QString::fromUtf8(nothingNew)), std::nullopt) << nothingNew;

    // "Post-illness" and "Dietary" equal no built-in tag, yet each has a background of its own
    // that differs from the one for "Other".
    EXPECT_EQ(tagStyle("Post-illness", Brightness::light).background, QColor(QRgb(0xF8E4E0)));
    // The pastel pills take their dark pair in dark mode.
    EXPECT_EQ(tagStyle("Post-illness", Brightness::dark).background, QColor(QRgb(0x3A1E1A)));
    EXPECT_EQ(tagStyle("Travel plans", Brightness::dark).background, QColor(QRgb(0x1C2A3D)));
    EXPECT_EQ(tagStyle("Doctor visit", Brightness::light).foreground, QColor(QRgb(0x2F6B45)));
    EXPECT_EQ(tagStyle("Dietary", Brightness::light).background, QColor(QRgb(0xFBE9DC)));
    EXPECT_EQ(tagStyle("Other", Brightness::light).background, QColor(QRgb(0xF6F4EF)));
    EXPECT_EQ(tagStyle("Gym", Brightness::dark).foreground, QColor(QRgb(0xD6D2C8)));
}

TEST(NoteTitle, TheFirstLineCutAt57WithoutHalvingACharacter)
{
    const QString sixty(60, QLatin1Char('a'));
    const QString sixtyOne(61, QLatin1Char('b'));
    EXPECT_EQ(titleFromNoteText(QStringLiteral("  Slept badly \nthen ran")), "Slept badly");
    // 60 characters are kept whole. With 61, the first 57 and three dots are used, which makes 60
    // again.
    EXPECT_EQ(titleFromNoteText(sixty), sixty);
    EXPECT_EQ(titleFromNoteText(sixtyOne), QString(57, QLatin1Char('b')) + "...");
    // The emoji takes two UTF-16 units. After 56 letters it fills units 57 and 58, so a cut after
    // 57 would split the pair. After 55 letters it ends exactly at 57 and fits.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // An emoji across the cut is left out whole; one that ends at the cut stays.
    EXPECT_EQ(titleFromNoteText(QString(56, QLatin1Char('c')) + smile + QString(10, QLatin1Char('d'))),
              QString(56, QLatin1Char('c')) + "...");
    EXPECT_EQ(titleFromNoteText(QString(55, QLatin1Char('c')) + smile + QString(10, QLatin1Char('d'))),
              QString(55, QLatin1Char('c')) + smile + "...");
}

TEST(NoteEditorRules, SaveNormalisesTitleWhenAndLinks)
{
    // toInput gives nullopt when title and body are both blank. The uses of its result further
    // down rely on the body having been set first.
    NoteEditorState blank;
    blank.title = QStringLiteral("   ");
    blank.body = QStringLiteral(" \n ");
    EXPECT_EQ(blank.toInput(), std::nullopt);

    NoteEditorState state;
    state.body = QStringLiteral("Slept badly\nand more");
    // With no title given, the first line of the body becomes the title, cut by the same lengths
    // as a long title.
    const NoteInput fromBody = *state.toInput();
    EXPECT_EQ(fromBody.title, "Slept badly");
    EXPECT_EQ(fromBody.whenKind, "none");
    EXPECT_EQ(fromBody.startYmd, std::nullopt);

    state.body = QString(61, QLatin1Char('x'));
    EXPECT_EQ(state.toInput()->title, QString(57, QLatin1Char('x')) + "...");

    const QDate march5(2025, 3, 5);
    // A day note stores its start as both days and ignores the end given. A period without an end
    // closes on its start. Without a start, either kind is stored as "none", and "none" drops both
    // dates even when they are set.
    const struct
    {
        const char *kind;
        std::optional<QDate> start;
        std::optional<QDate> end;
        const char *storedKind;
        std::optional<QString> storedStart;
        std::optional<QString> storedEnd;
    } whens[] = {
        { "day", march5, QDate(2025, 3, 9), "day", "2025-03-05", "2025-03-05" },
        { "period", march5, std::nullopt, "period", "2025-03-05", "2025-03-05" },
        { "period", march5, QDate(2025, 3, 9), "period", "2025-03-05", "2025-03-09" },
        { "period", std::nullopt, QDate(2025, 3, 9), "none", std::nullopt, std::nullopt },
        { "day", std::nullopt, std::nullopt, "none", std::nullopt, std::nullopt },
        { "none", march5, march5, "none", std::nullopt, std::nullopt },
    };
    for (const auto &w : whens) {
        state.kind = QString::fromUtf8(w.kind);
        state.start = w.start;
        state.end = w.end;
        const NoteInput input = *state.toInput();
        EXPECT_EQ(input.whenKind, QString::fromUtf8(w.storedKind)) << w.kind;
        EXPECT_EQ(input.startYmd, w.storedStart) << w.kind;
        EXPECT_EQ(input.endYmd, w.storedEnd) << w.kind;
    }

    // A later start moves the end; a day note's end follows its start.
    state.kind = QStringLiteral("period");
    state.start = march5;
    state.end = QDate(2025, 3, 9);
    state.pickStart(QDate(2025, 3, 12));
    EXPECT_EQ(state.end, QDate(2025, 3, 12));
    // Moving the start back makes the period longer and does not shift it: the end stays on the
    // 12th, because the new start does not pass it.
    state.pickStart(QDate(2025, 3, 1));
    EXPECT_EQ(state.end, QDate(2025, 3, 12));

    state.links = QStringList { "tsh", "ldl" };
    // The choice of all charts takes the place of the single links. Switching it off again does
    // not bring tsh and ldl back.
    state.setAllCharts(true);
    EXPECT_EQ(state.toInput()->chartCodes, QStringList { "*" });
    state.setAllCharts(false);
    EXPECT_TRUE(state.toInput()->chartCodes.isEmpty());

    state.tags = QStringList { "Diet", "Travel" };
    EXPECT_EQ(state.toInput()->tags, QStringList({ "Diet", "Travel" }));
    // A tap replaces the whole choice, so both earlier tags go. A tap on the one chosen tag clears
    // it. Several tags at once come from setting them directly or from a stored note.
    state.tapTag(QStringLiteral("Illness"));
    EXPECT_EQ(state.tags, QStringList { "Illness" });
    state.tapTag(QStringLiteral("Illness"));
    EXPECT_TRUE(state.tags.isEmpty());
}

TEST(NoteEditorRules, AStoredNoteOpensAsItWasStored)
{
    // The month 13 makes the start unreadable, and the links hold "*" between two equal codes.
    // Opening the note in the editor sorts this out, while noteInputOf leaves it alone.
    DbRow asStored = noteRow("n", "day", "2025-13-01", {}, R"(["diet","Gym"])", R"(["tsh","*","tsh"])");
    asStored.insert(QStringLiteral("title"), "T");
    asStored.insert(QStringLiteral("body"), "B");
    asStored.insert(QStringLiteral("include_in_doctor_summary"), qint64(1));
    const NoteRecord row = NoteRecord::fromRow(asStored);
    const NoteEditorState state = NoteEditorState::fromNote(row);
    EXPECT_EQ(state.kind, "day");
    EXPECT_EQ(state.start, std::nullopt); // an unreadable day opens as "Pick a date"
    EXPECT_TRUE(state.allCharts);
    // The star has become the allCharts flag, and the repeated code is kept once.
    EXPECT_EQ(state.links, QStringList { "tsh" });
    EXPECT_EQ(state.tags, QStringList({ "diet", "Gym" }));
    EXPECT_TRUE(state.doctor);
    // With no readable start left, saving this day note from the editor would store it as undated.
    EXPECT_EQ(state.toInput()->whenKind, "none");

    const NoteInput stored = noteInputOf(row);
    EXPECT_EQ(stored.startYmd, QStringLiteral("2025-13-01")); // kept as stored for the detail's writes
    EXPECT_EQ(stored.chartCodes, QStringList({ "tsh", "*", "tsh" }));
}

} // namespace
} // namespace corvane
