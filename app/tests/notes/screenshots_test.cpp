/*
 * Builds a notes page over a seeded store and checks it in two ways: as pictures saved in both
 * themes, and as layout measurements of the page and its editor. One fixture fills the catalogue,
 * a panel of results, the notes and the preferences, and the tests build their page from that
 * shared state. Steps for the editor are handed over before the call to add that opens it.
 */
#include "features/notes/notes_screen.h"
#include "platform/preferences.h"
#include "support/catalog_screen_fixture.h"
#include "support/fit_check.h"
#include "support/screenshot.h"
#include "widgets/fit_scroll_area.h"

#include <QScrollBar>

namespace corvane {
namespace {

// A dozen notes of every kind, with tags and chart links, over a catalogue
// that names the linked tests.
class NotesHistory : public CatalogScreenFixture
{
protected:
    void SetUp() override
    {
        // The two codes go in first because the panel and the chart links below refer to them.
        setUpWithCatalog({ "INSERT INTO parameter VALUES ('tsh', 'TSH', NULL, 'uIU/mL', NULL), "
                           "('ldl', 'LDL Cholesterol', NULL, 'mg/dL', NULL)" });
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        const QString asha = ann.id;
        store->addManualPanel(QDateTime(QDate(2025, 11, 2), QTime(8, 0)), asha, QStringLiteral("Thyroid"),
                              { line(QStringLiteral("tsh"), QStringLiteral("5.8")),
                                line(QStringLiteral("ldl"), QStringLiteral("168")) });
        // The kind decides which dates a row holds: "none" has neither, "day" has only a start,
        // "period" has both. A null pointer marks a missing date.
        const struct
        {
            const char *body;
            const char *kind;
            const char *start;
            const char *end;
            QStringList tags;
            QStringList links;
        } notes[] = {
            { "Felt dizzy after standing up quickly, twice this week.", "none", nullptr, nullptr, { "Illness" }, {} },
            { "Ask about vitamin D at the next visit.", "none", nullptr, nullptr, {}, {} },
            { "Started levothyroxine 50 mcg before breakfast.", "day", "2025-11-04", nullptr, { "Doctor said" },
              { "tsh" } },
            { "Cut out sugary drinks and late snacks.", "period", "2025-09-01", "2025-10-15", { "Diet" }, { "*" } },
            { "Trip to the coast; sleep was irregular.", "period", "2025-06-10", "2025-06-18", { "Travel" }, {} },
            { "Flu with fever for three days.", "period", "2025-02-03", "2025-02-06", { "Illness" }, { "ldl" } },
            { "Dr Rao: retest lipids in six months.", "day", "2024-12-12", nullptr, { "Doctor said" }, { "ldl" } },
            { "Gym three times a week from now on.", "day", "2024-08-01", nullptr, { "Gym" }, {} },
            { "Fasting glucose taken after a late dinner — likely high.", "day", "2024-05-20", nullptr, {}, {} },
            { "Holiday in the hills.", "period", "2024-04-02", "2024-04-09", { "Travel" }, {} },
            { "New job, more stress and less sleep.", "day", "2023-10-02", nullptr, { "Other" }, {} },
            { "Stopped iron tablets.", "day", "2023-03-15", nullptr, { "Doctor said" }, {} },
        };
        for (const auto &n : notes) {
            // Moves the clock on a minute before each note, so the last is added eleven minutes
            // after the first and no two share a time.
            clock.advanceMs(60'000);
            const std::optional<QString> start
                = n.start ? std::optional(QString::fromUtf8(n.start)) : std::nullopt;
            // A missing end falls back to the start: the day note of 2025-11-04 is passed with
            // that date at both ends, while a "none" note has no value for either.
            store->addNote(asha, { .body = QString::fromUtf8(n.body),
                                   .whenKind = QString::fromUtf8(n.kind),
                                   .startYmd = start,
                                   .endYmd = n.end ? std::optional(QString::fromUtf8(n.end)) : start,
                                   .chartCodes = n.links,
                                   .tags = n.tags });
        }
        preferences.setStringList(QStringLiteral("corvane.custom_note_tags"), { QStringLiteral("Gym") });
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    QLineEdit search;
};

// Pictures of the notes page and its editor for a person to look at;
// skipped unless CORVANE_SCREENSHOT_DIR names a folder.
class NotesScreenshots : public NotesHistory
{
protected:
    // The folder is checked before the base SetUp, so a skipped run seeds nothing; GTEST_SKIP
    // returns from here and the test body does not run.
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        NotesHistory::SetUp();
    }

    QString out;
};

using NotesFitTest = NotesHistory;

} // namespace

TEST_F(NotesScreenshots, NotesPageAndEditor)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        auto *page = new NotesScreen(*store, preferences, [] {}, true, {}, &search);
        show(page);
        page->select(page->notes().at(2).id);
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("notes-%1").arg(tag)));
        // Queued before add, since its steps work on the editor that add opens. The lambda holds
        // tag by reference, so it must run before this pass of the loop ends.
        later([&] {
            EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("note-editor-%1").arg(tag)));
            top()->dismiss();
        });
        page->add(page->notes().at(2));
    }
}

TEST_F(NotesFitTest, PageAndEditorFitTheSmallestAndACommonWindow)
{
    auto *page = new NotesScreen(
        *store, preferences, [] {}, true, {}, &search);
    show(page);
    page->select(page->notes().at(2).id);
    expectNothingCut(window.get(), QStringLiteral("Notes"),
                     [&](const FitCheck &check) { check(window.get()); });
    // The check needs the editor open, so it goes to onRoute as the steps, followed by the call
    // that opens the editor.
    expectNothingCut(window.get(), QStringLiteral("Note editor"), [&](const FitCheck &check) {
        onRoute([&](Route *editor) { check(editor); }, [&] { page->add(page->notes().at(2)); });
    });
}

// In a window too short for the whole form, the editor's bar stands beside
// its fields with room, not on their right border.
TEST_F(NotesFitTest, TheEditorsBarKeepsClearOfItsFields)
{
    window->resize(smallestWindow);
    navigator->setGeometry(window->rect());
    auto *page = new NotesScreen(
        *store, preferences, [] {}, true, {}, &search);
    show(page);
    onRoute(
        [&](Route *editor) {
            // Lets pending layout events through first, since the positions read below could
            // otherwise be stale.
            QTest::qWait(0);
            QCoreApplication::sendPostedEvents();
            auto *area = editor->findChild<FitScrollArea *>();
            ASSERT_NE(area, nullptr);
            const QScrollBar *bar = area->verticalScrollBar();
            ASSERT_TRUE(bar->isVisible()) << "the form fits: nothing to check";
            const int barLeft = bar->mapTo(editor, QPoint(0, 0)).x();
            for (QWidget *field : area->widget()->findChildren<QWidget *>()) {
                // Widgets without a focus policy, such as labels, are passed over. Fields scrolled
                // out of view still count, because isVisibleTo asks only whether they are hidden.
                if (!field->isVisibleTo(area->widget()) || !field->focusPolicy())
                    continue;
                const int right = field->mapTo(editor, QPoint(field->width(), 0)).x();
                // Both edges are in the editor's coordinates. A field at x 20 that is 300 wide
                // ends at 320, so the bar must start at 326 or further right.
                EXPECT_GE(barLeft - right, 6) << field->metaObject()->className();
            }
        },
        [&] { page->add(page->notes().at(2)); });
}

} // namespace corvane
