/*
 * Drives the notes page against a real store, from loading and filtering to the editor dialog,
 * deletion, chart links and refused writes. A test usually adds notes, calls open, acts through
 * pills, cards or dialogs, and compares what the page shows with what the database holds. Notes
 * added before open are read when the page is first shown; a note put straight into the store
 * later needs a load. Work inside a dialog is passed to onRoute as a function, together with the
 * call that opens the dialog. The fixture keeps the page, the search field, the profile, the
 * change counter and the opened links.
 */
#include "data/json_list_column.h"
#include "features/home/trend_panel.h"
#include "features/notes/note_detail.h"
#include "features/notes/note_editor.h"
#include "features/notes/notes_list.h"
#include "features/notes/notes_screen.h"
#include "platform/preferences.h"
#include "support/debug_capture.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "widgets/chart_link_picker.h"
#include "widgets/menu_pill.h"
#include "widgets/switch_row.h"
#include "widgets/text_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>

namespace corvane {
namespace {

class NotesScreenTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The page gets this field as a pointer from outside; the fixture owns it and deletes it
        // in TearDown.
        search = new QLineEdit;
    }

    void TearDown() override
    {
        delete search;
        ScreenFixture::TearDown();
    }

    // The profile is made on first use. A test that calls neither this nor addNote runs without a
    // profile, which the first test below relies on.
    QString profile()
    {
        if (profileId.isEmpty())
            profileId = addProfile(QStringLiteral("Asha")).id;
        return profileId;
    }

    // A note written a second after the one before.
    QString addNote(const QString &body, const QString &kind = QStringLiteral("none"),
                    const std::optional<QString> &start = std::nullopt, const QStringList &tags = {},
                    const QStringList &links = {}, const QString &title = {})
    {
        // Gives each note a time of its own, so that newer notes sort ahead of older ones and the
        // expected lists are definite.
        clock.advanceMs(1000);
        // The start is stored as the end too, so a period made here spans a single day.
        return store->addNote(profile(), { .title = title,
                                           .body = body,
                                           .whenKind = kind,
                                           .startYmd = start,
                                           .endYmd = start,
                                           .chartCodes = links,
                                           .tags = tags });
    }

    NotesScreen *open()
    {
        // The callbacks just count and record. A page that is up to date after a write got there
        // without help from the fixture.
        page = new NotesScreen(
            *store, preferences, [this] { ++changes; }, true, [this](const QString &link) { opened.append(link); },
            search);
        show(page);
        return page;
    }

    // The list as it reads: headers in capitals, cards by their text.
    QStringList listed() const
    {
        // The mark in front of a header keeps it distinct from a card whose text happens to be the
        // same.
        QStringList rows;
        for (const NoteListItem &item : page->listModel()->items())
            rows.append(item.isHeader ? QString(QLatin1Char('#') + item.header) : item.text);
        return rows;
    }

    // Looks at the list as filtered at the moment, and the first match wins. Card texts should
    // therefore differ within a test. A card that is filtered out gives an empty id.
    QString idOf(const QString &text) const
    {
        for (const NoteListItem &item : page->listModel()->items()) {
            if (!item.isHeader && item.text == text)
                return item.id;
        }
        return {};
    }

    void clickCard(const QString &text)
    {
        const int row = page->listModel()->rowOf(idOf(text));
        // The assertion leaves this helper and not the calling test, which goes on with the
        // selection unchanged.
        ASSERT_GE(row, 0) << text.toStdString();
        QListView *view = page->listView();
        // visualRect gives viewport coordinates, so the click below goes to the viewport and not
        // to the view itself.
        const QRect rect = view->visualRect(page->listModel()->index(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The visible texts of the detail pane, top to bottom.
    QStringList detailTexts() const
    {
        QStringList texts;
        if (!page->detail())
            return texts;
        for (QLabel *label : page->detail()->findChildren<QLabel *>()) {
            // isVisibleTo asks whether the label would show with the pane, so the answer does not
            // depend on the window being on screen.
            if (label->isVisibleTo(page->detail()) && !label->text().isEmpty())
                texts.append(label->text());
        }
        // findChildren leaves out the object it is called on. A pane that is itself a label, such
        // as the placeholder text, is added here.
        if (auto *label = qobject_cast<QLabel *>(page->detail()))
            texts.append(label->text());
        return texts;
    }

    // Joins the labels of the list pane with a bar. Unlike detailTexts, it does not ask whether a
    // label is visible.
    QString emptyStateText() const
    {
        QStringList texts;
        for (QLabel *label : page->listPane()->findChildren<QLabel *>())
            texts.append(label->text());
        if (auto *label = qobject_cast<QLabel *>(page->listPane()))
            texts.append(label->text());
        return texts.join(QLatin1Char('|'));
    }

    static QStringList menuTexts(MenuPill *pill)
    {
        QStringList texts;
        for (QAction *action : pill->menu()->actions()) {
            if (!action->isSeparator())
                texts.append(action->text());
        }
        return texts;
    }

    // The text has to match in full, count included, as in "One day · 1". It returns right after
    // the trigger, because the menu may be refilled by it and the remaining actions may be gone. A
    // text that is not found fails the test.
    static void trigger(MenuPill *pill, const QString &text)
    {
        for (QAction *action : pill->menu()->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }

    // Reads the table directly, so a note marked as deleted is found as well. An unknown id gives
    // an empty row.
    DbRow stored(const QString &id)
    {
        return store->db().queryRows(QStringLiteral("SELECT * FROM note WHERE id = ?"), { id }).value(0);
    }

    // Runs the steps on the editor that the call opens.
    void inEditor(const std::function<void(Route *, NoteEditor *)> &steps, const std::function<void()> &call)
    {
        // The steps are captured by reference, which holds as long as onRoute runs the lambda
        // before it returns. Without an editor in the route, the steps are skipped and the test
        // fails.
        onRoute(
            [&steps](Route *route) {
                auto *editor = route->findChild<NoteEditor *>();
                ASSERT_NE(editor, nullptr);
                steps(route, editor);
            },
            call);
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    QLineEdit *search = nullptr;
    NotesScreen *page = nullptr;
    QString profileId;
    // How often the page reported a change. Cancelled dialogs and failed writes have to leave it
    // as it was.
    int changes = 0;
    QStringList opened;
};

TEST_F(NotesScreenTest, WithoutAProfileThePageIsEmptyAndCountsNothing)
{
    open();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(emptyStateText(), "No notes yet.|Things your reports and prescriptions don’t say.");
    EXPECT_EQ(page->whenPill()->label(), "All notes · 0");
    EXPECT_FALSE(page->tagPill()->isVisible());
    EXPECT_EQ(detailTexts(), QStringList { "A note you write shows here." });
    // "New note" does nothing without a profile.
    page->add();
    EXPECT_EQ(top(), nullptr);
}

TEST_F(NotesScreenTest, LoadsWhenShownGroupsByYearAndSelectsTheFirstNote)
{
    // The notes are written in mixed date order, so the grouping checked below cannot come from
    // the order of writing.
    addNote("March", "day", QStringLiteral("2025-03-09"), { "Travel" }, { "*" });
    addNote("Twenty-three", "period", QStringLiteral("2023-06-01"));
    addNote("November", "day", QStringLiteral("2025-11-02"), { "diet" }, { "tsh" });
    addNote("Bad day", "day", QStringLiteral("not a date"));
    addNote("Undated");

    // Built here and not through open, to look at the page before it is shown.
    page = new NotesScreen(*store, preferences, [] {}, true, {}, search);
    EXPECT_TRUE(page->notes().isEmpty()) << "a hidden page loads nothing";
    EXPECT_TRUE(page->isLoading());
    show(page);

    // "Undated" was written a second after "Bad day" and so stands above it.
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Undated", "Bad day", "#2025", "November", "March", "#2023",
                                      "Twenty-three" }));
    EXPECT_EQ(page->selectedId(), idOf("Undated"));
    const NoteListItem &november = page->listModel()->item(page->listModel()->rowOf(idOf("November")));
    EXPECT_EQ(november.when, "2 Nov 2025");
    // The card shows the tag as stored, "diet", while the tag menu further down counts it as
    // "Diet".
    EXPECT_EQ(november.firstTag, "diet");
    EXPECT_EQ(november.chips, QStringList { "tsh" });
    EXPECT_EQ(page->listModel()->item(page->listModel()->rowOf(idOf("March"))).chips, QStringList { "All charts" });
    EXPECT_EQ(page->listModel()->item(page->listModel()->rowOf(idOf("Bad day"))).when, "Dated");

    EXPECT_EQ(page->whenPill()->label(), "All notes · 5");
    // The three notes under "One day" include "Bad day". It counts by its kind here, although the
    // list puts it under "NO DATE" because its start cannot be read.
    EXPECT_EQ(menuTexts(page->whenPill()),
              QStringList({ "All notes · 5", "No date · 1", "One day · 3", "Period · 1", "Linked · 2" }));
    EXPECT_TRUE(page->tagPill()->isVisible());
    EXPECT_EQ(menuTexts(page->tagPill()), QStringList({ "All tags", "Diet\t1", "Travel\t1" }));

    clickCard("November");
    EXPECT_EQ(page->selectedId(), idOf("November"));
    for (const char *text : { "One day · 2 Nov 2025", "November", "Written by You · last edited today" })
        EXPECT_TRUE(detailTexts().contains(QString::fromUtf8(text))) << text;
}

TEST_F(NotesScreenTest, FiltersAndSearchNarrowTheListButNotTheCountsOrTheDetail)
{
    addNote("Soup again", "none", std::nullopt, { "diet" });
    addNote("Flight home", "day", QStringLiteral("2025-03-05"), { "Travel" }, { "*" });
    open();
    clickCard("Soup again");

    // The menu entry separates tag and count with a tab, the pill's own label with a dot.
    trigger(page->tagPill(), "Diet\t1");
    EXPECT_EQ(page->tagPill()->label(), "Diet · 1");
    EXPECT_TRUE(page->tagPill()->isActive());
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Soup again" }));

    // The tag filter is still in force and the two combine: the one dated note is tagged Travel,
    // so nothing is left. The menu still offers "One day · 1", because its counts ignore the tag.
    trigger(page->whenPill(), "One day · 1");
    EXPECT_EQ(page->whenPill()->label(), "One day · 1");
    EXPECT_EQ(emptyStateText(), "No notes match this filter.");
    // The selected note stays in the detail pane though the list hides it.
    EXPECT_TRUE(detailTexts().contains("Soup again"));

    // Both filters are taken off, so that what follows depends on the search alone.
    trigger(page->tagPill(), "All tags");
    page->setFilter(NotesFilter::all);
    // The star is found in the stored link of "Flight home". The list narrows, but the pill goes
    // on counting both notes.
    search->setText(QStringLiteral("*"));
    EXPECT_EQ(listed(), QStringList({ "#2025", "Flight home" }));
    search->setText(QStringLiteral("DIET"));
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Soup again" }));
    search->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(emptyStateText(), "No notes match this filter.");
    EXPECT_EQ(page->whenPill()->label(), "All notes · 2");
}

TEST_F(NotesScreenTest, AFailedLoadKeepsTheNotesAndTellsOnlyWhenNotQuiet)
{
    addNote("Kept");
    open();
    // With the table renamed, reading the notes fails while the store itself stays open.
    store->db().execute(QStringLiteral("ALTER TABLE note RENAME TO note_away"));
    {
        // Each load has a capture of its own, so one matching line means one report for that load.
        // The quiet load comes first, while there is no earlier message that could be mistaken for
        // its own.
        DebugCapture debug;
        page->load(true);
        EXPECT_EQ(debug.linesWith({ "NotesScreen._load failed: " }).size(), 1);
        EXPECT_EQ(snackText(), QString());
    }
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Kept" }));
    {
        DebugCapture debug;
        page->load();
        EXPECT_EQ(debug.linesWith({ "NotesScreen._load failed: " }).size(), 1);
    }
    EXPECT_TRUE(snackText().startsWith("Could not load notes: ")) << snackText().toStdString();
    // A failed load has to end the loading state too, and the notes read before it stay on the
    // page.
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Kept" }));
}

TEST_F(NotesScreenTest, AHiddenPageOnlyMarksItselfStaleAndAProfileSwitchReloads)
{
    addNote("Asha's");
    const QString ravi = addProfile(QStringLiteral("Ravi")).id;
    open();
    page->hide();
    addNote("Later");
    // The page is hidden, so this load reads nothing and the count stays at 1. Showing the page
    // makes up for it and brings in the second note.
    page->load();
    EXPECT_EQ(page->notes().size(), 1);
    page->show();
    EXPECT_EQ(page->notes().size(), 2);

    store->switchProfile(ravi);
    // The page is told of the switch by hand. It loads the new profile, which has no notes, and
    // the old selection must not survive.
    page->rebuild();
    EXPECT_EQ(page->loadedProfileId(), ravi);
    EXPECT_EQ(emptyStateText(), "No notes yet.|Things your reports and prescriptions don’t say.");
    EXPECT_EQ(page->selectedId(), std::nullopt);
}

TEST_F(NotesScreenTest, ANewNoteShowsFirstAndSelectedWithItsCustomTagKept)
{
    addNote("Older");
    open();
    // This note is saved through the page and not through addNote, so the clock is moved here to
    // make it newer than "Older".
    clock.advanceMs(1000);
    inEditor(
        [this](Route *route, NoteEditor *editor) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(route)->titleLabel()->text(), "New note");
            // The focus may reach the body field some time after the dialog opens, so it is waited
            // for.
            QTRY_VERIFY_WITH_TIMEOUT(editor->bodyEdit()->hasFocus(), 2000);
            editor->bodyEdit()->setPlainText(QStringLiteral("Slept badly\nafter the late run"));
            QTest::keyClicks(editor->customTagEdit(), QStringLiteral("  Gym  "));
            QTest::keyClick(editor->customTagEdit(), Qt::Key_Return);
            // Built-in tags come first; the new tag is chosen.
            EXPECT_EQ(editor->state().tags, QStringList { "Gym" });
            press(route, "Save note");
        },
        [this] { page->add(); });

    ASSERT_EQ(page->notes().size(), 2);
    const NoteRecord row = page->notes().constFirst();
    EXPECT_EQ(row.title, "Slept badly");
    EXPECT_EQ(row.tags, QStringList { "Gym" });
    EXPECT_EQ(page->selectedId(), row.id);
    // Row 0 is the group header. value gives an empty string when the row is missing, so the
    // comparison fails without an access out of range.
    EXPECT_EQ(listed().value(1), "Slept badly\nafter the late run");
    EXPECT_EQ(preferences.getStringList(QStringLiteral("corvane.custom_note_tags")), QStringList { "Gym" });
    // Saving the note counts once, although a custom tag was stored along with it.
    EXPECT_EQ(changes, 1);
}

TEST_F(NotesScreenTest, SaveRulesBlankTextCancelAndBuiltInTags)
{
    open();
    // The page opened without a profile, and in that state add does nothing. The profile is
    // created and loaded first, or the dialogs below would not open.
    profile();
    page->load();
    // Both fields blank: nothing stored, and a message.
    inEditor(
        [](Route *route, NoteEditor *editor) {
            editor->bodyEdit()->setPlainText(QStringLiteral("   "));
            type(route, "Title (optional)", "  ");
            press(route, "Save note");
        },
        [this] { page->add(); });
    // The message is the only trace of this save: no note is stored, and the counter is still 0
    // further down.
    EXPECT_EQ(snackText(), "Add a title or note text to save.");
    EXPECT_TRUE(store->listNotes(profile()).isEmpty());

    // A cancelled dialog keeps a custom tag added in it, and stores no note.
    inEditor(
        [](Route *route, NoteEditor *editor) {
            QTest::keyClicks(editor->customTagEdit(), QStringLiteral("beach"));
            press(route, "Add tag");
            QTest::keyClicks(editor->customTagEdit(), QStringLiteral("Allergy"));
            press(route, "Add tag");
            press(route, "Cancel");
        },
        [this] { page->add(); });
    EXPECT_TRUE(store->listNotes(profile()).isEmpty());
    // "Allergy" was added second but sorts ahead of "beach", since case is ignored. The page and
    // the preferences hold the same list.
    EXPECT_EQ(page->customTags(), QStringList({ "Allergy", "beach" }));
    EXPECT_EQ(preferences.getStringList(QStringLiteral("corvane.custom_note_tags")), QStringList({ "Allergy", "beach" }));
    EXPECT_EQ(changes, 0);

    // A built-in typed in another case is not stored as custom; a period
    // with a start and no end keeps the start as both days.
    inEditor(
        [this](Route *route, NoteEditor *editor) {
            type(route, "Title (optional)", "Fasting week");
            QTest::keyClicks(editor->customTagEdit(), QStringLiteral("diet"));
            press(route, "Add tag");
            press(route, "Period");
            pickDate(named<QAbstractButton>(route, "From"), QDate(2025, 12, 20));
            press(route, "Save note");
        },
        [this] { page->add(); });
    const DbRow row = store->listNotes(profile()).value(0);
    EXPECT_EQ(row.text("title"), "Fasting week");
    // The note keeps the tag as it was typed, while the tag menu below counts it under the
    // built-in "Diet".
    EXPECT_EQ(noteTags(row), QStringList { "diet" });
    EXPECT_EQ(row.text("when_kind"), "period");
    EXPECT_EQ(row.text("start_ymd"), "2025-12-20");
    EXPECT_EQ(row.text("end_ymd"), "2025-12-20");
    EXPECT_EQ(page->customTags(), QStringList({ "Allergy", "beach" }));
    EXPECT_EQ(menuTexts(page->tagPill()), QStringList({ "All tags", "Diet\t1" }));
}

TEST_F(NotesScreenTest, EditingKeepsForeignTagsAndAddsThemToTheCustomTags)
{
    // "Clinic" is neither built in nor among the custom tags when the page opens, as for a note
    // written elsewhere. "Travel" is built in.
    const QString id = addNote("From the tablet", "none", std::nullopt, { "Clinic", "Travel" });
    open();
    inEditor(
        [](Route *route, NoteEditor *editor) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(route)->titleLabel()->text(), "Edit note");
            EXPECT_EQ(editor->state().tags, QStringList({ "Clinic", "Travel" }));
            press(route, "Save note");
        },
        [this] { page->add(page->notes().constFirst()); });
    // Saving without touching the tags stores both again in the same order, and just the one that
    // is not built in joins the custom tags.
    EXPECT_EQ(noteTags(stored(id)), QStringList({ "Clinic", "Travel" }));
    EXPECT_EQ(page->customTags(), QStringList { "Clinic" });
}

TEST_F(NotesScreenTest, TheDoctorSwitchRewritesTheNote)
{
    const QString id = addNote("Saw Dr Rao", "none", std::nullopt, {}, {}, "Doctor");
    // 20 days is past the 13 that are still told as "days ago", so the detail gives a date.
    clock.advanceMs(20LL * 24 * 3600 * 1000);
    open();
    EXPECT_TRUE(detailTexts().contains("Doctor")) << "a title the body does not begin with shows again";
    EXPECT_TRUE(detailTexts().contains("Written by You · last edited 5 Jan 2026"));
    EXPECT_TRUE(detailTexts().contains("Not in the doctor summary. Only you see it."));

    // The cast gives null when the pane holds the placeholder label and not a note.
    auto *detail = qobject_cast<NoteDetail *>(page->detail());
    ASSERT_NE(detail, nullptr);
    detail->doctorSwitch()->toggle()->click();
    EXPECT_EQ(stored(id).integer("include_in_doctor_summary"), 1);
    EXPECT_EQ(changes, 1);
    // The pane is refreshed some time after the write. detailTexts asks the page for its current
    // pane, so it also works if the old one has been replaced.
    QTRY_VERIFY_WITH_TIMEOUT(detailTexts().contains("Included in the doctor summary when you share it."), 2000);
    // Flipping the switch rewrites the note, and this counts as an edit made now.
    EXPECT_TRUE(detailTexts().contains("Written by You · last edited today"));
}

TEST_F(NotesScreenTest, DeleteAsksThenSelectsTheFirstRemainingNote)
{
    const QString first = addNote("First");
    addNote("Second");
    open();
    clickCard("First");
    // The newer note stands first, so index 1 is "First", the one selected by the click.
    onRoute([](Route *route) { press(route, "Cancel"); }, [this] { page->confirmDelete(page->notes().at(1)); });
    EXPECT_EQ(page->notes().size(), 2);
    EXPECT_EQ(changes, 0);

    onRoute(
        [](Route *route) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(route)->titleLabel()->text(), "Delete note?");
            press(route, "Delete");
        },
        [this] { page->confirmDelete(page->notes().at(1)); });
    // Deletion marks the row and keeps it in the table; the page leaves marked notes out.
    EXPECT_EQ(stored(first).integer("deleted"), 1);
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Second" }));
    EXPECT_EQ(page->selectedId(), idOf("Second"));

    // The last note goes, so there is none to select and the placeholder text returns. The counter
    // ends at 2: one for each deletion and nothing for the cancelled dialog.
    onRoute([](Route *route) { press(route, "Delete"); }, [this] { page->confirmDelete(page->notes().at(0)); });
    EXPECT_EQ(page->selectedId(), std::nullopt);
    EXPECT_EQ(detailTexts(), QStringList { "A note you write shows here." });
    EXPECT_EQ(changes, 2);
}

TEST_F(NotesScreenTest, LinkChartsAndOpenAChart)
{
    // The reading makes tsh known to the profile, so that the picker has it to offer.
    store->addManualPanel(QDateTime(QDate(2025, 1, 5), QTime(8, 0)), profile(), QStringLiteral("Thyroid"),
                          { line(QStringLiteral("tsh"), QStringLiteral("2.1")) });
    const QString id = addNote("Started new dose");
    open();
    EXPECT_TRUE(detailTexts().contains("Not linked to a chart yet."));

    // Cancel writes nothing.
    onRoute([](Route *route) { press(route, "Cancel"); }, [this] { page->promptLinkCharts(page->notes().at(0)); });
    EXPECT_EQ(changes, 0);

    onRoute(
        [](Route *route) {
            auto *picker = route->findChild<ChartLinkPicker *>();
            ASSERT_NE(picker, nullptr);
            // The text equals the code once case is ignored, so Enter adds it; a partial text
            // would add nothing.
            QTest::keyClicks(picker->searchField(), QStringLiteral("TSH"));
            QTest::keyClick(picker->searchField(), Qt::Key_Return);
            press(route, "Save");
        },
        [this] { page->promptLinkCharts(page->notes().at(0)); });
    EXPECT_EQ(habitChartCodes(stored(id)), QStringList { "tsh" });
    EXPECT_EQ(changes, 1);
    // The button hands the linked code to the callback given to the page, which records it in
    // opened.
    press(page->detail(), "Open chart →");
    EXPECT_EQ(opened, QStringList { "tsh" });

    onRoute(
        [](Route *route) {
            // Choosing all charts replaces the tsh link with the star instead of adding to it.
            named<QAbstractButton>(route, "All charts")->click();
            press(route, "Save");
        },
        [this] { page->promptLinkCharts(page->notes().at(0)); });
    EXPECT_EQ(habitChartCodes(stored(id)), QStringList { "*" });
    EXPECT_TRUE(detailTexts().contains("All charts"));
    // A link to all charts names no single chart to open. Hidden buttons are searched as well, so
    // the button has to be absent and not just out of sight.
    for (QAbstractButton *button : page->detail()->findChildren<QAbstractButton *>())
        EXPECT_NE(button->text(), "Open chart →");
}

TEST_F(NotesScreenTest, AFailedWriteIsReportedAndChangesNothing)
{
    // Written before the triggers exist, since they would refuse this insert too.
    addNote("Kept");
    open();
    // RAISE(ABORT) cancels the statement and returns the message as its error. A new note is an
    // INSERT and a flipped switch an UPDATE, so each needs a trigger of its own.
    store->db().execute(QStringLiteral("CREATE TRIGGER refuse_notes BEFORE INSERT ON note "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    store->db().execute(QStringLiteral("CREATE TRIGGER refuse_edits BEFORE UPDATE ON note "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    inEditor(
        [](Route *route, NoteEditor *editor) {
            editor->bodyEdit()->setPlainText(QStringLiteral("Lost?"));
            press(route, "Save note");
        },
        [this] { page->add(); });
    EXPECT_TRUE(snackText().startsWith("Could not save note: ")) << snackText().toStdString();
    EXPECT_EQ(listed(), QStringList({ "#NO DATE", "Kept" }));

    qobject_cast<NoteDetail *>(page->detail())->doctorSwitch()->toggle()->click();
    EXPECT_TRUE(snackText().startsWith("Could not update note: "));
    // The click turns the switch on before the write is refused, so it has to go back off to match
    // the stored note. The pane is fetched anew on each try, as it may have been replaced.
    QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<NoteDetail *>(page->detail())->doctorSwitch()->isOn(), 2000);
    EXPECT_EQ(changes, 0);
}

TEST_F(NotesScreenTest, ANoteLinkedInTheEditorShowsOnThatTestsTrendChart)
{
    store->addManualPanel(QDateTime(QDate(2025, 1, 5), QTime(8, 0)), profile(), QStringLiteral("Thyroid"),
                          { line(QStringLiteral("tsh"), QStringLiteral("2.1")) });
    open();
    inEditor(
        [this](Route *route, NoteEditor *editor) {
            editor->bodyEdit()->setPlainText(QStringLiteral("Started levothyroxine"));
            press(route, "One day");
            // The note is dated two days before the reading, so it is not the same day that brings
            // them together on the chart.
            pickDate(named<QAbstractButton>(route, "Date"), QDate(2025, 1, 3));
            QTest::keyClicks(editor->picker()->searchField(), QStringLiteral("tsh"));
            QTest::keyClick(editor->picker()->searchField(), Qt::Key_Return);
            EXPECT_EQ(editor->state().links, QStringList { "tsh" });
            press(route, "Save note");
        },
        [this] { page->add(); });

    // The panel shares nothing with the page but the store. Finding the note here shows that the
    // link and the date were stored in a form the chart can read.
    TrendPanelConfig config;
    config.parameterCode = QStringLiteral("tsh");
    config.displayName = QStringLiteral("TSH");
    TrendPanel panel(*store, config);
    // The panel is not shown in this test, so rebuild is called by hand before its notes are read.
    panel.rebuild();
    ASSERT_EQ(panel.notes().size(), 1);
    EXPECT_EQ(panel.notes().at(0).body, "Started levothyroxine");
    EXPECT_EQ(panel.notes().at(0).startYmd, "2025-01-03");
}

} // namespace
} // namespace corvane
