/*
 * Drives the manual entry page as a user would, by typing into cards, choosing ranges and pressing
 * buttons, and then compares the stored records. The page works on a whole panel, on one test, or
 * on an existing report, and open() picks the mode through its arguments. Ranges come from the
 * catalogue or from earlier reports, so several tests store a report before they open the page.
 * The fixture records how the route finished, since the page that opened it learns the outcome
 * from that. Two plain tests at the end check the health bridge and the choice of a panel without
 * a page or store.
 */
#include "import_pages_fixture.h"

#include "data/local_store.h"
#include "features/entry/manual_entry.h"
#include "features/entry/manual_panel_screen.h"
#include "features/import/import_text_screen.h"
#include "platform/health_connect_service.h"
#include "support/catalog_file.h"
#include "widgets/buttons.h"
#include "widgets/masonry_layout.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/search_field.h"
#include "widgets/search_sheet.h"
#include "widgets/selectable_card.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class ManualEntryTest : public ImportPagesFixture
{
protected:
    // Without arguments the page starts on the first panel; a report opens it for editing, and a
    // test code opens it for that one test. `screen`, `route` and the recorded outcome then refer
    // to the new page.
    ManualPanelScreen *open(std::optional<ReportRecord> edit = std::nullopt,
                            std::optional<QString> testCode = std::nullopt)
    {
        screen = new ManualPanelScreen(
            *store, [this] { ++savedCalls; }, std::move(edit), std::move(testCode));
        route = new PageRoute(screen);
        // Cleared for each page, so the outcome of one opened earlier in the test can't pass for
        // this one's.
        result = QVariant();
        finished = false;
        // Connected before the route opens, so that no finish is missed. With the route as context
        // the connection ends when the route is deleted.
        QObject::connect(route, &Route::finished, route, [this](const QVariant &value) {
            result = value;
            finished = true;
        });
        route->open(navigator);
        return screen;
    }

    // Finds the page's own entry, not a copy, so a pointer to it shows the state after typing. The
    // code must be among the tests shown; otherwise the test fails and null comes back.
    ManualEntry *entry(const QString &code) const
    {
        for (ManualEntry *e : screen->entries()) {
            if (e->param.code == code)
                return e;
        }
        ADD_FAILURE() << "no entry " << code.toStdString();
        return nullptr;
    }

    // Types into the value field of the test's card.
    void typeValue(const QString &name, const QString &text)
    {
        for (QWidget *card : screen->cards()) {
            // Cards go by the test's display name, while entry() goes by its code, so a test often
            // needs both, such as "Haemoglobin" and "hb".
            if (card->accessibleName() != name)
                continue;
            // The value is the first text field in a card.
            QLineEdit *edit = card->findChildren<TextField *>().first()->lineEdit();
            // Selects the old value so that the typed one replaces it instead of being added to
            // it.
            edit->selectAll();
            QTest::keyClicks(edit, text);
            // An empty text sends no keys at all, so the selected value has to be deleted
            // separately to clear the field.
            if (text.isEmpty())
                QTest::keyClick(edit, Qt::Key_Delete);
            return;
        }
        ADD_FAILURE() << "no card " << name.toStdString();
    }

    PanelDef panelNamed(const QString &name) const
    {
        for (const PanelDef &panel : screen->panels()) {
            if (panel.name == name)
                return panel;
        }
        ADD_FAILURE() << "no panel " << name.toStdString();
        return {};
    }

    QStringList codes() const
    {
        QStringList list;
        for (const ManualEntry *e : screen->entries())
            list << e->param.code;
        return list;
    }

    ReportRecord addReport(const QString &title, const QList<ManualObservationInput> &inputs)
    {
        // Dated 30 days before the test clock, so the report counts as history when the page is
        // opened for a new reading.
        return *store->addManualPanel(clock.now().addDays(-30), ann.id, title, inputs);
    }

    // The unit is mg/dL whatever the code; the callers use this for its bands.
    static ManualObservationInput withBands(const QString &code, const QString &value,
                                            const QList<RefBand> &bands)
    {
        ManualObservationInput input = line(code, value, QStringLiteral("mg/dL"));
        input.refBands = bands;
        return input;
    }

    // Runs the steps on the sheet the call opens.
    void onSheet(const std::function<void(SearchSheet *)> &steps, const std::function<void()> &call)
    {
        onRoute(
            [&steps](Route *route) {
                auto *sheet = qobject_cast<SearchSheet *>(route);
                // A failed ASSERT leaves just this closure, which is enough to keep the steps from
                // running on a null sheet.
                ASSERT_NE(sheet, nullptr);
                steps(sheet);
            },
            call);
    }

    QPointer<ManualPanelScreen> screen;
    QPointer<PageRoute> route;
    // Stays invalid when a page finishes without a value, as it does for a new report. Saved
    // changes to an existing report finish with true.
    QVariant result;
    bool finished = false;
};

// Joins what a row shows with its accessible description, for example "Glucose Fasting | glu_f ·
// mg/dL", so that one comparison covers both.
QStringList rowTexts(SearchSheet *sheet)
{
    QStringList texts;
    for (QAbstractButton *row : sheet->rows())
        texts << row->text() + QStringLiteral(" | ") + row->accessibleDescription();
    return texts;
}

} // namespace

// One value of a two-test panel is typed and saved. The range, unit and title are filled in by the
// page, and the empty test leaves no record.
TEST_F(ManualEntryTest, APanelIsStoredWithItsValuesAndTheCatalogueRange)
{
    open();
    // The catalogue's first panel by name, a card per test.
    ASSERT_TRUE(screen->panel());
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Complete Blood Count"));
    EXPECT_EQ(screen->panelRow()->titleLabel()->text(), QStringLiteral("Complete Blood Count"));

    screen->bindPanel(panelNamed(QStringLiteral("Lipid Profile")));
    ASSERT_EQ(screen->panel()->name, QStringLiteral("Lipid Profile"));
    EXPECT_EQ(codes(), QStringList({ "chol", "hdl" }));
    EXPECT_EQ(screen->cards().size(), 2);
    // The catalogue's range fills a test without one.
    EXPECT_EQ(entry("hdl")->range.low(), QStringLiteral("40"));
    EXPECT_EQ(entry("hdl")->range.high(), QStringLiteral("60"));
    EXPECT_EQ(entry("hdl")->unit, QStringLiteral("mg/dL"));

    // Typed with spaces around it to show that they are trimmed: "35" is stored. As 35 is below
    // the catalogue's 40, the flag is low.
    typeValue(QStringLiteral("HDL cholesterol"), QStringLiteral(" 35 "));
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(savedCalls, 1);
    EXPECT_TRUE(finished);
    // A new report finishes without a value, unlike an edit.
    EXPECT_FALSE(result.isValid());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports().first().title, QStringLiteral("Lipid Profile"));
    EXPECT_EQ(reports().first().collectedAt, clock.now());
    const QList<ObservationRecord> stored = observationsOf(reports().first().id);
    // Cholesterol was left empty, so HDL is the one record.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().parameterCode, QStringLiteral("hdl"));
    EXPECT_EQ(stored.first().valueReported, QStringLiteral("35"));
    EXPECT_EQ(stored.first().unitReported, QStringLiteral("mg/dL"));
    EXPECT_EQ(stored.first().refLow, 40.0);
    EXPECT_EQ(stored.first().flag, ObservationFlag::low);
    EXPECT_EQ(stored.first().source, QStringLiteral("manual"));
}

// An empty catalogue must not leave the page without panels, so the built-in ones are used.
TEST_F(ManualEntryTest, WithoutACatalogueTheBuiltInPanelsStandIn)
{
    // Version 3 is above the "2" written in SetUp, so this empty catalogue takes the place of the
    // filled one once the store is reopened.
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("3"), {});
    reopen();
    open();
    EXPECT_EQ(screen->panels().size(), 9);
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Lipid Profile"));
    // The built-in lipid panel has six tests, where the catalogue's had two.
    EXPECT_EQ(screen->cards().size(), 6);
    // An unknown test opens the first panel.
    open(std::nullopt, QStringLiteral("nope"));
    EXPECT_FALSE(screen->isSingleMode());
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Lipid Profile"));
}

// Saving is refused at two points: first because no value was typed, then because a value has a
// range by condition but no condition was chosen. Neither leaves a report or closes the page.
TEST_F(ManualEntryTest, NothingTypedOrNoConditionChosenStoresNothing)
{
    // The spaces around the code are ignored when the test is looked up.
    open(std::nullopt, QStringLiteral(" tsh "));
    ASSERT_TRUE(screen->isSingleMode());
    EXPECT_EQ(screen->testRow()->titleLabel()->text(), QStringLiteral("Thyroid-stimulating hormone"));
    screen->save();
    EXPECT_EQ(snackText(), QStringLiteral("Enter at least one value."));

    // Condition bands with no limits: no condition can be chosen.
    // Each card's range drop-down is named after its test.
    choose(screen->cards().first(), QStringLiteral("Range Thyroid-stimulating hormone"), QStringLiteral("Condition"));
    ASSERT_EQ(entry("tsh")->range.mode(), RefRangeMode::condition);
    // A value is needed to get past the first refusal and reach the one about the condition.
    typeValue(QStringLiteral("Thyroid-stimulating hormone"), QStringLiteral("5"));
    screen->save();
    EXPECT_EQ(snackText(), QStringLiteral("Select a condition for Thyroid-stimulating hormone."));
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(finished);
}

// Bands stored with an earlier reading are offered again for a new one, and the condition picked
// on the card decides which limits are stored.
TEST_F(ManualEntryTest, OneTestWithConditionBandsFromHistoryRoundTrips)
{
    // Earlier TSH readings carried condition bands.
    const QList<RefBand> bands { RefBand(QStringLiteral("Non-pregnant"), 0.4, 4.0),
                                 RefBand(QStringLiteral("First trimester"), 0.1, 2.5) };
    // Stored before the page opens, since the page takes its range from the test's history.
    addReport(QStringLiteral("Thyroid Profile"),
              { withBands(QStringLiteral("tsh"), QStringLiteral("2"), bands) });
    open(std::nullopt, QStringLiteral("tsh"));
    ASSERT_EQ(entry("tsh")->range.mode(), RefRangeMode::condition);
    typeValue(QStringLiteral("Thyroid-stimulating hormone"), QStringLiteral("5"));

    // The condition chosen on the card: its limits are stored, the bands decide the flag.
    auto *radio = screen->cards().first()->findChild<QToolButton *>(QStringLiteral("row1.radio"));
    ASSERT_NE(radio, nullptr);
    // Rows count from 0, so "row1" is the second band, the first trimester with 0.1 to 2.5. The
    // typed 5 is above 2.5 and therefore high; it would be above the other band's 4.0 as well, so
    // the stored limits are what prove the choice.
    radio->click();
    screen->save();
    ASSERT_EQ(reports().size(), 2);
    // A report for a single test is titled with the test's name, which also tells it from the
    // earlier "Thyroid Profile" report.
    const std::optional<ObservationRecord> tsh
        = observation(QStringLiteral("Thyroid-stimulating hormone"), "tsh");
    ASSERT_TRUE(tsh);
    EXPECT_EQ(tsh->refBands, bands);
    EXPECT_EQ(tsh->refLow, 0.1);
    EXPECT_EQ(tsh->refHigh, 2.5);
    EXPECT_EQ(tsh->flag, ObservationFlag::high);
}

// Bands named after ages are taken as life stages rather than conditions, and a stage needs no
// choice on the card before saving.
TEST_F(ManualEntryTest, OneTestWithStageBandsFromHistoryRoundTrips)
{
    const QList<RefBand> stages { RefBand(QStringLiteral("Adult"), 70, 100),
                                  RefBand(QStringLiteral("Child"), 60, 90) };
    addReport(QStringLiteral("Diabetes Panel"),
              { withBands(QStringLiteral("glu_f"), QStringLiteral("80"), stages) });
    open(std::nullopt, QStringLiteral("glu_f"));
    ASSERT_EQ(codes(), QStringList({ "glu_f" }));
    // The two kinds of bands have the same structure, so the mode must come from labels such as
    // "Adult" and "Child".
    EXPECT_EQ(entry("glu_f")->range.mode(), RefRangeMode::stage);
    typeValue(QStringLiteral("Glucose Fasting"), QStringLiteral("50"));
    screen->save();
    const std::optional<ObservationRecord> glucose = observation(QStringLiteral("Glucose Fasting"), "glu_f");
    ASSERT_TRUE(glucose);
    EXPECT_EQ(glucose->refBands, stages);
    // 50 is below both 70 and 60, so the flag is low whichever stage applies.
    EXPECT_EQ(glucose->flag, ObservationFlag::low);
}

// An impossible value stops the save until the user ticks the box to keep it. The tick holds for
// the value it was given for: typing another clears it, while a stored value that is opened again
// counts as kept.
TEST_F(ManualEntryTest, AValueTheTestCannotTakeIsHeldBackWithAWarningUntilKeptAsTyped)
{
    open(std::nullopt, QStringLiteral("hb"));
    QWidget *card = screen->cards().first();
    auto *keep = card->findChild<QCheckBox *>();
    ASSERT_NE(keep, nullptr);
    // Gathers the warnings a user can see on the card; a hidden label with old text does not
    // count.
    const auto warningShown = [card] {
        QStringList shown;
        for (TextLabel *label : card->findChildren<TextLabel *>()) {
            if (label->isVisibleTo(card) && label->text().contains(QStringLiteral("cannot be")))
                shown << label->text();
        }
        return shown;
    };
    EXPECT_FALSE(keep->isVisibleTo(card));
    EXPECT_TRUE(warningShown().isEmpty());

    typeValue(QStringLiteral("Haemoglobin"), QStringLiteral("99999"));
    // 99999 is far above the highest possible 25 g/dL. The same text is expected in the entry, on
    // the card, as the box's description and in the snack bar.
    const QString warning
        = QStringLiteral("Haemoglobin cannot be 99999 g/dL (possible: 1 \u2013 25 g/dL). Check the value.");
    EXPECT_EQ(entry("hb")->warning, warning);
    EXPECT_EQ(warningShown(), QStringList { warning });
    EXPECT_TRUE(keep->isVisibleTo(card));
    EXPECT_FALSE(keep->isChecked());
    EXPECT_EQ(keep->accessibleDescription(), warning);
    screen->save();
    EXPECT_EQ(snackText(), warning);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(finished);

    // Corrected, the warning goes.
    typeValue(QStringLiteral("Haemoglobin"), QStringLiteral("13.9"));
    // 13.9 lies within 1 to 25, so both the warning and the box to keep the value must go.
    EXPECT_FALSE(entry("hb")->warning.has_value());
    EXPECT_FALSE(keep->isVisibleTo(card));
    EXPECT_TRUE(warningShown().isEmpty());

    // Kept on purpose from the keyboard, it is saved as typed; a new value needs keeping again.
    typeValue(QStringLiteral("Haemoglobin"), QStringLiteral("0.2"));
    keep->setFocus();
    QTest::keyClick(keep, Qt::Key_Space);
    EXPECT_TRUE(keep->isChecked());
    typeValue(QStringLiteral("Haemoglobin"), QStringLiteral("99999"));
    // The tick was given for 0.2. If it stayed, 99999 would be saved without anyone having agreed
    // to it.
    EXPECT_FALSE(keep->isChecked());
    QTest::keyClick(keep, Qt::Key_Space);
    screen->save();
    ASSERT_EQ(reports().size(), 1);
    const QList<ObservationRecord> stored = observationsOf(reports().first().id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().valueReported, QStringLiteral("99999"));

    // Edited later, the stored value stays kept and the report saves.
    open(reports().first());
    EXPECT_EQ(entry("hb")->warning, warning);
    // Looked up again because open() made a new page; the earlier pointer belongs to a card of the
    // old one.
    keep = screen->cards().first()->findChild<QCheckBox *>();
    ASSERT_NE(keep, nullptr);
    // Ticked from the start, so correcting something else in an old report does not mean
    // confirming this value again.
    EXPECT_TRUE(keep->isChecked());
    QTest::mouseClick(screen->saveChangesButton(), Qt::LeftButton);
    EXPECT_EQ(result, QVariant(true));
}

// Each case pastes 190 with invisible characters in it: a null, a soft hyphen, a next-line
// control, or tabs and line breaks. For cholesterol it is stored, while for haemoglobin 190 is
// above the possible 25 and is held back. A cleaned value thus goes through the same checks as a
// typed one.
TEST_F(ManualEntryTest, APastedValueIsReadWithoutTheCharactersThatPrintNothing)
{
    // Pasted with a character that prints nothing, a value is read as the
    // number it shows: stored as such, or held back with the field's warning.
    const struct
    {
        QString code;
        QString pasted;
        QString read;
        bool heldBack;
    } cases[] = {
        { QStringLiteral("chol"), QStringLiteral("19") + QChar(0) + QStringLiteral("0"), QStringLiteral("190"),
          false },
        { QStringLiteral("chol"), QStringLiteral("1\u00AD90"), QStringLiteral("190"), false },
        { QStringLiteral("hb"), QStringLiteral("1\u00AD90"), QStringLiteral("190"), true },
        { QStringLiteral("chol"), QStringLiteral("1\u008590"), QStringLiteral("190"), false },
        { QStringLiteral("chol"), QStringLiteral("\t1\v9\f0\r"), QStringLiteral("190"), false },
    };
    for (const auto &c : cases) {
        // Clears the reports of earlier rounds, so that the counts below speak of this case alone.
        for (const ReportRecord &earlier : reports())
            store->deleteReport(earlier.id);
        open(std::nullopt, c.code);
        QLineEdit *edit = screen->cards().first()->findChildren<TextField *>().first()->lineEdit();
        QGuiApplication::clipboard()->setText(c.pasted);
        edit->setFocus();
        // Pasted with Ctrl+V through the clipboard, because setting the field's text directly
        // would pass by the way a paste comes in.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.read) << c.code.toStdString();
        EXPECT_EQ(entry(c.code)->value, c.read);
        EXPECT_EQ(entry(c.code)->isHeldBack(), c.heldBack) << c.code.toStdString();
        screen->save();
        if (c.heldBack) {
            EXPECT_EQ(snackText(), *entry(c.code)->warning);
            EXPECT_TRUE(reports().isEmpty());
            // A value held back has stored nothing, so there is no record to compare.
            continue;
        }
        ASSERT_EQ(reports().size(), 1);
        const QList<ObservationRecord> stored = observationsOf(reports().first().id);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().valueReported, c.read);
        // Beside the text, the number must be 190 too; a hidden character left in the text could
        // spoil the conversion.
        EXPECT_EQ(stored.first().valueNum, 190.0);
    }
}

// Saving with "continue" stores the report and stays open for the next. The date is kept, as
// several reports often share one, but values and files are cleared so that they don't end up in
// the next report.
TEST_F(ManualEntryTest, SaveAndContinueKeepsTheDateAndStartsAfresh)
{
    open();
    screen->bindPanel(panelNamed(QStringLiteral("Lipid Profile")));
    // Midnight, since choosing a day in the date picker sets no time of day.
    const QDateTime picked = QDateTime(QDate(2025, 12, 1), QTime(0, 0));
    pickDate(named<QAbstractButton>(screen, QStringLiteral("Collection date")), picked.date());
    EXPECT_EQ(screen->collectedAt(), picked);

    QList<QStringList> pathPicks { { files.filePath(QStringLiteral("lab.pdf")) } };
    QFile pdf(files.filePath(QStringLiteral("lab.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 test");
    pdf.close();
    // The picker needs a queue for single picks even though attaching files uses the list of
    // paths; an empty one answers "nothing picked".
    QList<std::optional<PickedFile>> none;
    screen->setFilePicker(std::make_unique<QueuedFilePicker>(&none, &pathPicks));
    screen->attachFiles();
    ASSERT_EQ(screen->pendingFiles().size(), 1);
    EXPECT_EQ(named<QAbstractButton>(screen, QStringLiteral("Add another file"))->text(),
              QStringLiteral("Add another file"));

    typeValue(QStringLiteral("Total cholesterol"), QStringLiteral("190"));
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Saved — add another"));
    EXPECT_FALSE(finished);
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(screen->collectedAt(), picked);
    // If the file stayed in the list, the second report below would get it as well.
    EXPECT_TRUE(screen->pendingFiles().isEmpty());
    EXPECT_TRUE(entry("chol")->value.isEmpty());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports().first().collectedAt, picked);
    // The file left the form because it was attached to the saved report, not because it was
    // dropped.
    EXPECT_EQ(store->listAttachments(QStringLiteral("report"), reports().first().id).size(), 1);

    typeValue(QStringLiteral("Total cholesterol"), QStringLiteral("185"));
    // An ordinary save after a continued one adds a second report and closes the page.
    screen->save();
    EXPECT_EQ(reports().size(), 2);
    EXPECT_TRUE(finished);
}

// Files of one name waiting to be saved are told apart as a report's saved
// files are: by their size, then by their place among those of one size.
TEST_F(ManualEntryTest, FilesOfOneNameAreToldApartBeforeTheyAreSaved)
{
    open();
    screen->bindPanel(panelNamed(QStringLiteral("Lipid Profile")));
    // Puts each file in a folder of its own, since one folder can't hold two files called
    // scan.pdf. It returns the full path, the one thing that sets them apart.
    const auto file = [this](const QString &folder, const QString &name, const QByteArray &content) {
        QDir(files.path()).mkpath(folder);
        QFile out(files.filePath(folder + QLatin1Char('/') + name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    };
    // 2048 bytes show as 2 KB and 5120 as 5 KB. Two scans share a size and need a number, the
    // third is told apart by size, and the note has a name of its own.
    const QStringList picked { file(QStringLiteral("1"), QStringLiteral("scan.pdf"), QByteArray(2048, 'a')),
                               file(QStringLiteral("2"), QStringLiteral("scan.pdf"), QByteArray(2048, 'b')),
                               file(QStringLiteral("3"), QStringLiteral("scan.pdf"), QByteArray(5120, 'c')),
                               file(QStringLiteral("1"), QStringLiteral("note.pdf"), "%PDF-1.4 note") };
    QList<QStringList> pathPicks { picked };
    QList<std::optional<PickedFile>> none;
    screen->setFilePicker(std::make_unique<QueuedFilePicker>(&none, &pathPicks));
    screen->attachFiles();
    const auto removeNames = [this] {
        QCoreApplication::processEvents(); // the rows show once the event loop turns
        QStringList names;
        for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
            // The names of the remove buttons show what a screen reader would say for each file;
            // hidden buttons are passed over.
            if (nameOf(button).startsWith(QStringLiteral("Remove ")) && button->isVisibleTo(screen))
                names.append(nameOf(button));
        }
        return names;
    };
    EXPECT_EQ(removeNames(),
              (QStringList { "Remove scan.pdf, 2 KB, 1 of 2", "Remove scan.pdf, 2 KB, 2 of 2",
                             "Remove scan.pdf, 5 KB", "Remove note.pdf" }));
    QAbstractButton *second = named<QAbstractButton>(screen, QStringLiteral("Remove scan.pdf, 2 KB, 2 of 2"));
    ASSERT_NE(second, nullptr);
    second->click();
    // With its twin gone, the first scan loses "1 of 2" but keeps its size, as a 5 KB file of the
    // same name is still there.
    EXPECT_EQ(removeNames(),
              (QStringList { "Remove scan.pdf, 2 KB", "Remove scan.pdf, 5 KB", "Remove note.pdf" }));
    QStringList left;
    for (const PendingClinicalFile &pending : screen->pendingFiles())
        left.append(pending.path);
    // The names can't prove which twin was removed, but the paths can: the second file is gone and
    // the rest keep their order.
    EXPECT_EQ(left, (QStringList { picked.at(0), picked.at(2), picked.at(3) }));
}

// A failed save must look to the user as if it had not happened: the page stays open with its
// values and the button works again.
TEST_F(ManualEntryTest, AStoreFailureIsShownAndTheValuesStay)
{
    open();
    screen->bindPanel(panelNamed(QStringLiteral("Lipid Profile")));
    typeValue(QStringLiteral("Total cholesterol"), QStringLiteral("190"));
    // Without a condition the trigger refuses each observation, so the report's one value can't be
    // stored.
    openUserDb().execute(QStringLiteral("CREATE TRIGGER no_obs BEFORE INSERT ON observation "
                                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    screen->save();
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save report: ")))
        << snackText().toStdString();
    EXPECT_FALSE(finished);
    EXPECT_EQ(savedCalls, 0);
    // No report without values is left behind either.
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(entry("chol")->value, QStringLiteral("190"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // Were the page still marked as saving, another try could be blocked even with the button
    // enabled.
    EXPECT_FALSE(screen->isSaving());
}

// Changes one value of a stored report, clears another and leaves the third, then checks the
// outcome per value: updated, deleted and untouched.
TEST_F(ManualEntryTest, EditingKeepsTheStoredUnitAndDeletesClearedValues)
{
    // Two values in mmol/L, where the catalogue has mg/dL for HDL, and a TSH without a unit that
    // is not part of the lipid panel.
    const ReportRecord report
        = addReport(QStringLiteral("Lipid Profile"),
                    { line(QStringLiteral("chol"), QStringLiteral("5.2"), QStringLiteral("mmol/L")),
                      line(QStringLiteral("hdl"), QStringLiteral("1.3"), QStringLiteral("mmol/L")),
                      line(QStringLiteral("tsh"), QStringLiteral("2.1")) });
    open(report);
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Lipid Profile"));
    // The report's other test follows the panel's own.
    EXPECT_EQ(codes(), QStringList({ "chol", "hdl", "tsh" }));
    EXPECT_EQ(screen->panelRow()->findChildren<TextLabel *>().value(1)->text(),
              QStringLiteral("3 tests · panel locked"));
    EXPECT_EQ(entry("chol")->unit, QStringLiteral("mmol/L"));
    EXPECT_EQ(entry("chol")->value, QStringLiteral("5.2"));
    EXPECT_EQ(screen->collectedAt(), report.collectedAt);
    // While a report is edited the usual save button does not exist; saveChangesButton() takes its
    // place.
    EXPECT_EQ(screen->saveButton(), nullptr);
    // A stored value without a range gets no catalogue range.
    EXPECT_EQ(entry("hdl")->range.low(), QString());

    typeValue(QStringLiteral("Total cholesterol"), QStringLiteral("5.0"));
    // An emptied field means that the stored value is to be deleted, not that it stays as it was.
    typeValue(QStringLiteral("HDL cholesterol"), QString());
    QTest::mouseClick(screen->saveChangesButton(), Qt::LeftButton);
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(savedCalls, 1);
    const QList<ObservationRecord> stored = observationsOf(report.id);
    QStringList texts;
    for (const ObservationRecord &o : stored)
        texts << o.parameterCode + QLatin1Char('=') + o.valueReported + QLatin1Char(' ') + o.unitReported;
    texts.sort();
    // The TSH text ends in a space because its unit is still empty: saving did not fill one in.
    EXPECT_EQ(texts, QStringList({ "chol=5.0 mmol/L", "tsh=2.1 " }));
}

// Neither the title nor the test belongs to a known panel, so the page makes one with the code
// "_edit" from the report's own title and values.
TEST_F(ManualEntryTest, EditingAReportWithoutAPanelShowsItsOwnValues)
{
    const ReportRecord report
        = addReport(QStringLiteral("Home readings"),
                    { line(QStringLiteral("weight"), QStringLiteral("70"), QStringLiteral("kg")) });
    open(report);
    EXPECT_EQ(screen->panel()->code, QStringLiteral("_edit"));
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Home readings"));
    EXPECT_EQ(codes(), QStringList({ "weight" }));
    // The catalogue has no such test, so the card is named after the code.
    typeValue(QStringLiteral("weight"), QString());
    screen->save();
    // Clearing the last value is refused, so editing can't leave a report without values.
    EXPECT_EQ(snackText(), QStringLiteral("Enter at least one value."));
    EXPECT_FALSE(finished);
}

// The search finds a panel by its own name or by a test in it, and the row's description tells
// which. Choosing a row puts that panel on the page.
TEST_F(ManualEntryTest, ThePanelPickerSearchesPanelsAndTheirTests)
{
    open();
    onSheet(
        [](SearchSheet *sheet) {
            EXPECT_EQ(rowTexts(sheet).size(), 5);
            sheet->searchField()->setText(QStringLiteral("hdl"));
            // "hdl" is found among the panel's tests, so the description names the test that
            // matched; "kidney" matches the panel's name and gives the number of tests instead.
            EXPECT_EQ(rowTexts(sheet), QStringList({ "Lipid Profile | Includes HDL cholesterol · lipid" }));
            sheet->searchField()->setText(QStringLiteral("kidney"));
            EXPECT_EQ(rowTexts(sheet), QStringList({ "Kidney Function | 1 tests · kft" }));
            sheet->rows().first()->click();
        },
        [this] { screen->openPanelPicker(); });
    EXPECT_EQ(screen->panel()->code, QStringLiteral("kft"));
    EXPECT_EQ(codes(), QStringList({ "creat" }));
    // The female profile gets the female range.
    EXPECT_EQ(entry("creat")->range.high(), QStringLiteral("1.1"));
}

// Goes through the test picker from its opening hint to no match and then one match, and back to
// the panel mode.
TEST_F(ManualEntryTest, TheTestPickerSearchesTheCatalogue)
{
    open();
    screen->setSingleMode(true);
    EXPECT_TRUE(screen->entries().isEmpty());
    // Single mode starts without a test, so there is nothing to save until one is chosen.
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->testRow()->titleLabel()->text(), QStringLiteral("Choose a test"));
    onSheet(
        [](SearchSheet *sheet) {
            EXPECT_NE(sheet->findChild<QLabel *>(), nullptr);
            QStringList labels;
            for (QLabel *label : sheet->findChildren<QLabel *>())
                labels << label->text();
            // Seven is the catalogue's five panels taken together: 2 blood count, 1 kidney, 1
            // thyroid, 2 lipid and 1 glucose test.
            EXPECT_TRUE(labels.contains(QStringLiteral("7 parameters on this device")));
            EXPECT_EQ(sheet->message(), QStringLiteral("Type a test name or code"));
            sheet->searchField()->setText(QStringLiteral("zzz"));
            EXPECT_EQ(sheet->message(), QStringLiteral("No matches"));
            sheet->searchField()->setText(QStringLiteral("gluc"));
            EXPECT_EQ(sheet->message(), QString());
            // Read directly after the text is set: the search must have finished by then, or the
            // rows below would not be there yet.
            EXPECT_FALSE(sheet->isSearching());
            EXPECT_EQ(rowTexts(sheet), QStringList({ "Glucose Fasting | glu_f · mg/dL" }));
            sheet->rows().first()->click();
        },
        [this] { screen->openTestPicker(); });
    EXPECT_EQ(codes(), QStringList({ "glu_f" }));
    EXPECT_EQ(screen->testRow()->titleLabel()->text(), QStringLiteral("Glucose Fasting"));
    screen->setSingleMode(false);
    // Leaving single mode returns to the first panel by name; the test chosen in between does not
    // decide it.
    EXPECT_EQ(screen->panel()->name, QStringLiteral("Complete Blood Count"));
}

TEST_F(ManualEntryTest, PasteImportOpensTheTextImport)
{
    open();
    screen->openImport();
    auto *page = qobject_cast<PageRoute *>(navigator->top());
    ASSERT_NE(page, nullptr);
    auto *import = qobject_cast<ImportTextScreen *>(page->page());
    ASSERT_NE(import, nullptr);
    // The import opened from here is for pasted text, so it must not ask for an image by itself.
    EXPECT_FALSE(import->autoPickImage);
}

// Hands lists of values to a bridge that merely records its calls. Weight and glucose go over one
// by one, and blood pressure as a pair.
TEST(ManualEntryBridge, WeightGlucoseAndACompleteBloodPressurePairReachTheBridge)
{
    struct CountingBridge : HealthConnectService
    {
        bool connect() override
        {
            // A blood pressure pair shows here as a call to connect(), which is what the cases
            // count; single readings arrive in writeReading().
            ++pairs;
            return false;
        }
        bool writeReading(const QDateTime &, double value) override
        {
            readings << value;
            return false;
        }
        QList<double> readings;
        int pairs = 0;
    };
    const auto input = [](const QString &code, const QString &value) {
        ManualObservationInput in;
        in.parameterCode = code;
        in.valueReported = value;
        return in;
    };
    // In the first case the code's capitals and the spaces in " 70.5 " do not matter, and
    // haemoglobin is not handed over. "high" is not a number and is dropped. 120 over 80 counts as
    // one pair, while 120.5 over 80 and a systolic value on its own give none.
    const struct
    {
        QList<ManualObservationInput> inputs;
        QList<double> readings;
        int pairs;
    } cases[] = {
        { { input("WEIGHT", " 70.5 "), input("glu_f", "92"), input("hb", "12") }, { 70.5, 92 }, 0 },
        { { input("glu_pp", "high") }, {}, 0 },
        { { input("bp_sys", "120"), input("bp_dia", "80") }, {}, 1 },
        { { input("bp_sys", "120.5"), input("bp_dia", "80") }, {}, 0 },
        { { input("bp_sys", "120") }, {}, 0 },
    };
    for (const auto &c : cases) {
        CountingBridge bridge;
        handToHealthBridge(bridge, QDateTime(QDate(2026, 1, 5), QTime(9, 0)), c.inputs);
        // Compares the order as well: readings go over in the order in which they were entered.
        EXPECT_EQ(bridge.readings, c.readings);
        EXPECT_EQ(bridge.pairs, c.pairs);
    }
}

// Checks which panel an old report opens with, going by its title and its tests, and which tests
// are then shown.
TEST(ManualEntryPanels, AnEditedReportFindsItsPanel)
{
    const QList<PanelDef> panels = builtInPanels();
    const auto obs = [](const QString &code) {
        ObservationRecord o;
        o.parameterCode = code;
        o.parameterName = code.toUpper();
        o.unitReported = QStringLiteral("u");
        return o;
    };
    // " lipid profile " is found although case and spaces differ. In "March labs" the title says
    // nothing, but na and k point to the electrolytes; that panel's own tests come first and hb is
    // added at the end, so no stored value is hidden. Weight fits no panel and gets "_edit".
    const struct
    {
        QString title;
        QStringList codes;
        QString panel;
        QStringList shown;
    } cases[] = {
        { " lipid profile ", { "ldl" }, "lipid", { "tc", "ldl", "hdl", "vldl", "tg", "non_hdl" } },
        { "Thyroid report", { "tsh" }, "thyroid", { "tsh", "ft4", "ft3" } },
        { "March labs", { "na", "k", "hb" }, "electrolytes", { "na", "k", "cl", "hb" } },
        { "March labs", { "weight" }, "_edit", { "weight" } },
    };
    for (const auto &c : cases) {
        QList<ObservationRecord> observations;
        for (const QString &code : c.codes)
            observations << obs(code);
        // Sets just the title of the report; the other fields keep their defaults.
        const PanelDef chosen = choosePanelForReport(panels, { .title = c.title }, observations);
        QStringList shown;
        for (const ParamDef &param : chosen.params)
            shown << param.code;
        EXPECT_EQ(chosen.code, c.panel) << c.title.toStdString();
        EXPECT_EQ(shown, c.shown) << c.title.toStdString();
    }
}
