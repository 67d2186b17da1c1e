/*
 * Checks that chart links stored as codes read as test names in the notes list and in the editor.
 * The fixture links one note to two tests, of which one has a reading and the other just a
 * catalogue row, so both sources of a name are used. The test gathers the chip texts from the list
 * model and from the open editor, and compares each with the same expected names, order included.
 */
#include "features/notes/note_editor.h"
#include "features/notes/notes_list.h"
#include "features/notes/notes_screen.h"
#include "platform/preferences.h"
#include "support/catalog_screen_fixture.h"
#include "widgets/buttons.h"
#include "widgets/chart_link_picker.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A chart link is a test's code or name; wherever a note shows one, it reads
// as the test's name: from the profile's readings, else from the catalogue.
class NoteChartNamesTest : public CatalogScreenFixture
{
protected:
    void SetUp() override
    {
        setUpWithCatalog({ "INSERT INTO parameter VALUES ('ldl', 'LDL Cholesterol', NULL, 'mg/dL', NULL), "
                           "('tsh', 'Thyroid-stimulating hormone', 'TSH', 'uIU/mL', NULL)" });
        // This reading is for tsh alone, which leaves ldl with nothing but its catalogue row to
        // take a name from.
        addReport(QStringLiteral("Thyroid"), QDateTime(QDate(2025, 11, 4), QTime(8, 0)),
                  { line(QStringLiteral("tsh"), QStringLiteral("2.1")) });
        noteId = store->addNote(ann.id,
                                { .title = {},
                                  .body = QStringLiteral("Dr Rao: retest lipids"),
                                  .whenKind = QStringLiteral("none"),
                                  .startYmd = std::nullopt,
                                  .endYmd = std::nullopt,
                                  .chartCodes = { QStringLiteral("ldl"), QStringLiteral("tsh") },
                                  .tags = {} });
        page = new NotesScreen(
            *store, preferences, [] {}, true, [](const QString &) {}, &search);
        show(page);
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    QLineEdit search;
    NotesScreen *page = nullptr;
    QString noteId;
};

TEST_F(NoteChartNamesTest, TheListAndTheEditorNameTheTestsNotTheirCodes)
{
    // The second name is whatever the stored reading carries. The two assertions below rule out an
    // empty name or the bare code, with which the comparison would show nothing.
    const QStringList names { QStringLiteral("LDL Cholesterol"),
                              store->observations().constFirst().parameterName };
    ASSERT_FALSE(names.at(1).isEmpty());
    ASSERT_NE(names.at(1), QStringLiteral("tsh"));
    QStringList chips;
    for (const NoteListItem &item : page->listModel()->items()) {
        if (item.id == noteId)
            chips = item.chips;
    }
    EXPECT_EQ(chips, names);

    QStringList inEditor;
    // An ASSERT inside the lambda leaves the lambda alone. Without an editor, inEditor stays empty
    // and the last comparison fails as well.
    onRoute(
        [&inEditor](Route *route) {
            auto *editor = route->findChild<NoteEditor *>();
            ASSERT_NE(editor, nullptr);
            for (Chip *chip : editor->picker()->findChildren<Chip *>())
                inEditor.append(chip->text());
            press(route, "Cancel");
        },
        [this] { page->add(page->notes().constFirst()); });
    EXPECT_EQ(inEditor, names);
}

} // namespace
} // namespace corvane
