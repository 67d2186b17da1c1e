/*
 * Drives the text import page through its public calls and buttons, and checks both what the page
 * shows and what reaches the store. Text arrives by pasting, from a PDF or from scripted image
 * recognition; it is matched into rows, the rows are ticked or unticked, and saving writes one
 * report per panel. PDF reading and matching finish through the event loop, so the helpers wait
 * until the page is no longer busy before rows are read. Failures are forced with odd input,
 * thrown exceptions and database triggers, and are followed by checks that text, rows and store
 * are as they should be.
 */
#include "import_pages_fixture.h"

#include "data/local_store.h"
#include "features/import/editable_match.h"
#include "features/import/import_text_screen.h"
#include "features/import/ocr_exception.h"
#include "ocr_normalize.h"
#include "features/import/review_row_card.h"
#include "widgets/buttons.h"
#include "widgets/navigator.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The values fall into two panels: haemoglobin in one, both cholesterol values in the other. The
// printed ranges matter too: 11.2 is below 13.0 and so is flagged low, with a range the catalogue
// does not have for this test.
const QString kTwoPanels = QStringLiteral("City Diagnostics\n"
                                          "Sample Collected: 02/03/2024\n"
                                          "Test Result Unit Reference\n"
                                          "Haemoglobin 11.2 g/dL 13.0 - 17.0\n"
                                          "Total Cholesterol 180 mg/dL 0 - 200\n"
                                          "HDL Cholesterol 52 mg/dL 40 - 60");

// Keeps the current page with the scripts that answer its pickers. A test calls open() first,
// since the other helpers work on `screen`; it may call open() again to go on with a fresh page.
class ImportTextTest : public ImportPagesFixture
{
protected:
    // The page gets pointers to `ocr` and `picks`, not copies, so a test can change the script or
    // queue a file after the page is open. A second call points `screen` and `route` at the new
    // page.
    ImportTextScreen *open(bool autoPick = false)
    {
        screen = new ImportTextScreen(
            *store, [this] { ++savedCalls; }, autoPick, std::make_unique<ScriptedOcr>(&ocr),
            std::make_unique<QueuedFilePicker>(&picks));
        route = push(screen);
        return screen;
    }

    void paste(const QString &text) { screen->textEdit()->setPlainText(text); }

    void match()
    {
        screen->parse();
        // A page that has gone away counts as finished: `screen` turns null when the page is
        // deleted, and the wait must not call isBusy() on it.
        waitUntil([this] { return !screen || !screen->isBusy(); });
    }

    void readPdf(const PickedFile &file)
    {
        // Queued before the read starts, because the page asks the picker during the read and an
        // empty queue answers like a cancelled pick.
        picks.append(file);
        screen->fromPdf();
        waitUntil([this] { return !screen || !screen->isBusy(); });
    }

    // Looks a row up by the name shown on its card, such as "HDL cholesterol", not by its code or
    // the spelling in the pasted text. An unknown name fails the test and gives null.
    QCheckBox *tick(const QString &name) const
    {
        for (ReviewRowCard *card : screen->cards()) {
            if (card->row().name == name)
                return card->includeBox();
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // Gives each row as code, value and unit, for example "hb=11.2 g/dL", in the page's order.
    // Rows without a tick are listed as well, so this tells what was matched and not what would be
    // saved.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (const EditableMatch *row : screen->rows())
            texts << row->code + QLatin1Char('=') + row->value + QLatin1Char(' ') + row->unit;
        return texts;
    }

    ScriptedOcr::Script ocr;
    QList<std::optional<PickedFile>> picks;
    // Guarded pointers, since saving closes the page and may delete both objects while a test
    // still holds them.
    QPointer<ImportTextScreen> screen;
    QPointer<Route> route;
};

} // namespace

// Follows one pasted report from matching to the stored records. Three rows are found, HDL is left
// out, and the two that remain belong to different panels, so two reports with one value each are
// expected.
TEST_F(ImportTextTest, APastedReportIsReviewedAndSavedAsOneReportPerPanel)
{
    open();
    paste(kTwoPanels);
    match();
    // In the matcher's order: by name, code unit by code unit, so "HDL" comes before "Haemoglobin".
    EXPECT_EQ(rowTexts(), QStringList({ "hdl=52 mg/dL", "hb=11.2 g/dL", "chol=180 mg/dL" }));
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("3 of 3 kept"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save 3 values"));

    // Unticking one row at a time takes the count from 3 to 2, 1 and 0. The button's wording
    // follows: plural, then the singular "1 value", then a disabled "Nothing selected".
    tick(QStringLiteral("HDL cholesterol"))->click();
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("2 of 3 kept"));
    tick(QStringLiteral("Total cholesterol"))->click();
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save 1 value"));
    tick(QStringLiteral("Haemoglobin"))->click();
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Nothing selected"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    // Ticks two of the three again and leaves HDL out, which is why the save below reports 2
    // values.
    tick(QStringLiteral("Haemoglobin"))->click();
    tick(QStringLiteral("Total cholesterol"))->click();

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Saved 2 values in 2 panels"));
    EXPECT_EQ(savedCalls, 1);
    // A null route means the page was closed and already deleted, which is as good as one that
    // says it is finished.
    EXPECT_TRUE(!route || route->isFinished());

    QStringList titles;
    for (const ReportRecord &report : reports()) {
        titles << report.title;
        // The date printed in the report dates every panel.
        EXPECT_EQ(report.collectedAt.date(), QDate(2024, 3, 2));
    }
    // Sorted so that the check does not depend on the order in which the store returns reports.
    titles.sort();
    EXPECT_EQ(titles, QStringList({ "Complete Blood Count", "Lipid Profile" }));
    const std::optional<ObservationRecord> hb = observation(QStringLiteral("Complete Blood Count"), "hb");
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->valueReported, QStringLiteral("11.2"));
    EXPECT_EQ(hb->unitReported, QStringLiteral("g/dL"));
    // These limits come from the pasted line; the catalogue set up for these tests adds no
    // haemoglobin range.
    EXPECT_EQ(hb->refLow, 13.0);
    EXPECT_EQ(hb->refHigh, 17.0);
    EXPECT_EQ(hb->flag, ObservationFlag::low);
    EXPECT_TRUE(observation(QStringLiteral("Lipid Profile"), "chol"));
    // HDL shares its panel with the cholesterol that was saved, so this shows that leaving out
    // works per row and not per panel.
    EXPECT_FALSE(observation(QStringLiteral("Lipid Profile"), "hdl"));
}

// The default title is recognised whatever its case, and a blank one counts as the default too;
// both store the bare panel name. Another title is put in front, as in "March check · Complete
// Blood Count".
TEST_F(ImportTextTest, ATitleOtherThanTheDefaultPrefixesEveryPanel)
{
    const struct
    {
        QString title;
        QString stored;
    } cases[] = {
        { QStringLiteral("Imported report"), QStringLiteral("Complete Blood Count") },
        { QStringLiteral("IMPORTED REPORT"), QStringLiteral("Complete Blood Count") },
        { QStringLiteral("  "), QStringLiteral("Complete Blood Count") },
        { QStringLiteral("March check"), QStringLiteral("March check · Complete Blood Count") },
    };
    for (const auto &c : cases) {
        open();
        screen->titleField()->setText(c.title);
        paste(QStringLiteral("Haemoglobin 11.2 g/dL 13.0 - 17.0"));
        match();
        screen->save();
        EXPECT_EQ(reports().value(0).title, c.stored) << c.title.toStdString();
        // Removed so that the first report in the next round is the one that round saved.
        store->deleteReport(reports().value(0).id);
    }
}

// A PDF read leaves word positions behind along with its text. They describe that text alone, so
// an edit must drop them, or the next match would take its values from the old document.
TEST_F(ImportTextTest, PastedTextIsMatchedOnItsOwnAfterAPdfRead)
{
    open();
    readPdf(writeReport(QStringLiteral("march_2024-ID77.PDF"),
                        { QStringLiteral("Test Result Unit Reference\nHaemoglobin 11.2 g/dL 13.0 - 17.0\n"
                                         "Total Cholesterol 180 mg/dL 0 - 200") }));
    EXPECT_EQ(screen->status(),
              QStringLiteral("PDF text extracted on-device. Review matches before saving."));
    EXPECT_TRUE(screen->hasWordBoxes());
    // The title is the file's name without its extension, and the extension is recognised in
    // capitals as well.
    EXPECT_EQ(screen->title(), QStringLiteral("march_2024-ID77"));
    EXPECT_TRUE(screen->text().contains(QStringLiteral("Haemoglobin 11.2")));
    EXPECT_EQ(rowTexts(), QStringList({ "hb=11.2 g/dL", "chol=180 mg/dL" }));

    // Another report pasted over it: the PDF's words must not decide the values.
    paste(QStringLiteral("Haemoglobin 14.1 g/dL 13.0 - 17.0"));
    // Checked before matching: it is the change of text that drops the positions, not the next
    // match.
    EXPECT_FALSE(screen->hasWordBoxes());
    match();
    EXPECT_EQ(rowTexts(), QStringList({ "hb=14.1 g/dL" }));
    screen->save();
    const std::optional<ObservationRecord> hb
        = observation(QStringLiteral("march_2024-ID77 · Complete Blood Count"), "hb");
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->valueReported, QStringLiteral("14.1"));
    // 14.1 lies within the pasted 13.0 to 17.0. The 11.2 of the PDF would have been flagged low,
    // so the flag also shows which text was used.
    EXPECT_EQ(hb->flag, ObservationFlag::normal);
}

// Both ways a PDF can yield nothing are covered: a file that opens but holds no text, and one that
// can't be read. Each has its own message, and the first leaves the typed text and title alone.
TEST_F(ImportTextTest, APdfWithoutTextLeavesTheTextAndNoWords)
{
    open();
    paste(QStringLiteral("Haemoglobin 11.2 g/dL"));
    screen->titleField()->setText(QStringLiteral("Mine"));
    // A single page with an empty string gives a valid PDF with nothing to extract, as a scan
    // does.
    readPdf(writeReport(QStringLiteral("scan.pdf"), { QString() }));
    EXPECT_EQ(
        screen->status(),
        QStringLiteral("No selectable text in that PDF (often a scan). Paste values, use Android camera OCR, "
                       "or attach the PDF on Records after saving."));
    EXPECT_FALSE(screen->hasWordBoxes());
    EXPECT_EQ(screen->text(), QStringLiteral("Haemoglobin 11.2 g/dL"));
    EXPECT_EQ(screen->title(), QStringLiteral("Mine"));

    // A pick without a path or content.
    readPdf(PickedFile { QStringLiteral("gone.pdf"), QString(), QByteArray() });
    EXPECT_EQ(screen->status(),
              QStringLiteral("Could not open that file. Try again, or paste the report text."));
}

// Empty text and an unknown test end the same way: no rows, no save button, and a message in the
// snack bar while the status line stays unset.
TEST_F(ImportTextTest, NothingMatchedSaysWhyInASnackBar)
{
    const struct
    {
        QString text;
        QString snack;
        bool inStatus;
    } cases[] = {
        { QString(), QStringLiteral("No known tests matched. Check spelling or enter the panel manually."),
          false },
        { QStringLiteral("Unobtainium 12 mg/dL"),
          QStringLiteral("No known tests matched. Check spelling or enter the panel manually."), false },
    };
    for (const auto &c : cases) {
        open();
        paste(c.text);
        match();
        EXPECT_TRUE(screen->rows().isEmpty());
        EXPECT_EQ(snackText(), c.snack) << c.text.toStdString();
        EXPECT_EQ(screen->status().has_value(), c.inStatus);
        EXPECT_FALSE(screen->saveButton()->isVisibleTo(screen));
    }
}

// A test printed twice may show as more than one row, but a report stores one value for it. The
// expected rows are taken from the matcher itself, so the test holds the page to the matcher's
// answer without fixing how many rows that is.
TEST_F(ImportTextTest, ARepeatedTestLineGivesTheRowsTheMatcherGivesAndIsStoredOnce)
{
    const QString text
        = QStringLiteral("Haemoglobin 11.2 g/dL 13.0 - 17.0\nHaemoglobin 12.6 g/dL 13.0 - 17.0");
    // Takes the normalised text and then the text as pasted, the two forms the matcher works on.
    const QList<ParsedLabLine> matched = store->parseLabText(normalizeOcrLabText(text), text);
    open();
    paste(text);
    match();
    QStringList expected;
    for (const ParsedLabLine &line : matched)
        expected << line.code + QLatin1Char('=') + line.value + QLatin1Char(' ') + line.unit;
    EXPECT_EQ(rowTexts(), expected);
    screen->save();
    ASSERT_EQ(reports().size(), 1);
    const QList<ObservationRecord> stored = observationsOf(reports().first().id);
    ASSERT_EQ(stored.size(), 1);
    // Of the repeated lines, the value of the matcher's first one is kept.
    EXPECT_EQ(stored.first().valueReported, matched.first().value);
}

// A second match over rows already shown must block saving, or rows about to be replaced could
// still be stored.
TEST_F(ImportTextTest, SavingIsOffWhileMatchingRuns)
{
    open();
    paste(kTwoPanels);
    match();
    ASSERT_TRUE(screen->saveButton()->isEnabled());
    // Called without waiting: parse() marks the page busy before it returns, and the result needs
    // the event loop, which does not run during the checks below.
    screen->parse();
    ASSERT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->matchButton()->text(), QStringLiteral("Working…"));
    EXPECT_FALSE(screen->matchButton()->isEnabled());
    // Calls save() past the disabled button, to show that the method itself refuses while matching
    // runs.
    screen->save();
    EXPECT_TRUE(reports().isEmpty());
    waitUntil([this] { return !screen->isBusy(); });
    EXPECT_EQ(screen->matchButton()->text(), QStringLiteral("Match tests"));
}

// Makes the database refuse one value out of four and checks that no part of the save remains,
// then removes the cause and saves again from the same page.
TEST_F(ImportTextTest, AFailedSaveStoresNothingAndKeepsTheScreen)
{
    open();
    paste(kTwoPanels + QStringLiteral("\nSerum Creatinine 1.6 mg/dL 0.7 - 1.3"));
    match();
    // Haemoglobin, two cholesterol values and creatinine: four rows in three panels, the numbers
    // the second save must reach.
    ASSERT_EQ(screen->rows().size(), 4);
    // The condition limits the abort to creatinine, so the other panels can be written. An empty
    // store afterwards therefore shows that they were undone, not that nothing could be inserted.
    openUserDb().execute(
        QStringLiteral("CREATE TRIGGER no_creat BEFORE INSERT ON observation "
                       "WHEN NEW.parameter_code = 'creat' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    screen->save();
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save panels: ")))
        << snackText().toStdString();
    EXPECT_EQ(savedCalls, 0);
    ASSERT_TRUE(route && !route->isFinished());
    // One save is all or nothing: the panels before the failing one are
    // not stored either, and every row stays to save again.
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(store->observations().isEmpty());
    EXPECT_EQ(screen->rows().size(), 4);
    // Without this the user could not try again from the rows that were kept.
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    openUserDb().execute(QStringLiteral("DROP TRIGGER no_creat"));
    screen->save();
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(reports().size(), 3);
    EXPECT_EQ(store->observations().size(), 4);
}

// The profile goes away between matching and saving, so the page has rows to save but nobody to
// save them for.
TEST_F(ImportTextTest, WithoutAnActiveProfileNothingIsSaved)
{
    open();
    paste(kTwoPanels);
    match();
    openUserDb().execute(QStringLiteral("UPDATE profile SET deleted = 1"));
    // The update goes straight to the database, so the store has to read it again before it knows
    // that the profile is deleted.
    store->reload();
    ASSERT_FALSE(store->activeProfileId());
    screen->save();
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(savedCalls, 0);
}

// Each kind of failure is thrown from the recogniser. Two kinds of format trouble share one
// message, an unknown exception reads like a failed read, and an unsupported platform shows the
// exception's own text. The typed text survives in each case and another image can be picked.
TEST_F(ImportTextTest, AnImageReadEndsWithTheRecognitionsOwnMessage)
{
    const struct
    {
        std::optional<OcrFailKind> kind;
        QString status;
    } cases[] = {
        { OcrFailKind::unknownFormat,
          QStringLiteral("Couldn't decode this format — try JPG/PNG or paste text.") },
        { OcrFailKind::decodeFailed,
          QStringLiteral("Couldn't decode this format — try JPG/PNG or paste text.") },
        { OcrFailKind::readFailed, QStringLiteral("Could not read that image. Paste the text instead.") },
        { OcrFailKind::unsupported, OcrException::unsupported().message() },
        { std::nullopt, QStringLiteral("Could not read that image. Paste the text instead.") },
    };
    for (const auto &c : cases) {
        // Copies the kind into the closure, which is kept in `ocr` and called later, when the page
        // asks for recognition. No kind means an exception of a different type.
        ocr.recognize = [kind = c.kind]() -> std::optional<OcrExtractResult> {
            if (!kind)
                throw std::runtime_error("boom");
            if (*kind == OcrFailKind::unsupported)
                throw OcrException::unsupported();
            // The text "x" is expected nowhere, so a page that showed this message instead of its
            // own wording would fail.
            throw OcrException(*kind, QStringLiteral("x"));
        };
        open();
        paste(QStringLiteral("kept"));
        screen->fromGallery();
        // Checked without waiting: a failed recognition is dealt with before fromGallery()
        // returns.
        EXPECT_EQ(screen->status(), c.status);
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(screen->text(), QStringLiteral("kept"));
        EXPECT_TRUE(screen->imageButton()->isEnabled());
    }
}

// A successful read replaces the text and goes on to matching by itself, so there is no call to
// match() here. A read that gives just spaces counts as no text and leaves the earlier result in
// place.
TEST_F(ImportTextTest, RecognisedTextReplacesTheTextAndIsMatched)
{
    ocr.recognize = [] {
        return std::optional(OcrExtractResult { QStringLiteral("Haemoglobin 12.4 g/dL 13.0 - 17.0"), {} });
    };
    open();
    paste(QStringLiteral("old"));
    screen->fromGallery();
    // Needed here, unlike after a failure, because the recognised text is still being matched when
    // fromGallery() returns.
    waitUntil([this] { return !screen->isBusy(); });
    EXPECT_EQ(screen->text(), QStringLiteral("Haemoglobin 12.4 g/dL 13.0 - 17.0"));
    EXPECT_EQ(screen->status(), QStringLiteral("Text extracted on-device. Review matches before saving."));
    EXPECT_EQ(rowTexts(), QStringList({ "hb=12.4 g/dL" }));

    ocr.recognize = [] { return std::optional(OcrExtractResult { QStringLiteral("  "), {} }); };
    screen->fromGallery();
    EXPECT_EQ(screen->status(), QStringLiteral("No text found. Try a clearer photo or paste the values."));
    EXPECT_EQ(screen->text(), QStringLiteral("Haemoglobin 12.4 g/dL 13.0 - 17.0"));
}

// Opening with autoPick asks for an image by itself, but once per page: showing the same page
// again must not ask again.
TEST_F(ImportTextTest, OpenedForAnImageThePickerOpensOnceAfterTheFirstFrame)
{
    ocr.cancelPick = true;
    open(true);
    // The picker opens from the event loop after the page is shown, so its call is waited for.
    waitUntil([this] { return ocr.picks == 1; });
    // Hiding and showing sends the page a second show event, the likeliest cause of a repeated
    // pick; the short wait after it gives such a pick time to happen.
    screen->hide();
    screen->show();
    QTest::qWait(20);
    EXPECT_EQ(ocr.picks, 1);
    // The picker was closed: the form stays empty.
    EXPECT_TRUE(screen->text().isEmpty());
    EXPECT_FALSE(screen->status());

    open(false);
    QTest::qWait(20);
    // Still 1 from the first page, so the page opened without autoPick asked for nothing.
    EXPECT_EQ(ocr.picks, 1);
}

// Two pages give different haemoglobin values and a third gives a glucose no person can have. The
// two become rivals of which one can be ticked, while the glucose gets no row at all.
TEST_F(ImportTextTest, ASecondValueOfATestIsShownToChooseAndAnImpossibleOneIsNotOffered)
{
    open();
    // The "--- page" lines set each row's page number, which the note on a rival row then quotes.
    paste(QStringLiteral("--- page 1\nHaemoglobin 12.0 g/dL 13.0 - 17.0\n"
                         "--- page 2\nHaemoglobin 12.4 g/dL 13.0 - 17.0\nHDL Cholesterol 52 mg/dL 40 - 60\n"
                         "--- page 3\nGlucose Fasting 99999 mg/dL 70 - 100"));
    match();
    // The glucose cannot be that high: no row offers it to be saved.
    ASSERT_EQ(screen->rows().size(), 3);
    // Of the two haemoglobin rows one keeps its tick; the other says why it has none.
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("2 of 3 kept"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save 2 values"));
    for (ReviewRowCard *card : screen->cards())
        EXPECT_NE(card->row().code, QLatin1String("glu_f"));
    QList<ReviewRowCard *> hb;
    for (ReviewRowCard *card : screen->cards()) {
        if (card->row().code == QLatin1String("hb"))
            hb << card;
    }
    // Asserted before at(0) and at(1), which would stop the whole program on a shorter list.
    ASSERT_EQ(hb.size(), 2);
    ASSERT_NE(hb.at(0)->includeBox()->isChecked(), hb.at(1)->includeBox()->isChecked());
    for (ReviewRowCard *card : hb) {
        // Each note names the page of the other row: the one from page 1 says "page 2", and the
        // one from page 2 says "page 1".
        EXPECT_EQ(card->noteLabel()->text(),
                  QStringLiteral("Another line also gives Haemoglobin (page %1): only the ticked one is saved.")
                      .arg(card->row().page == 1 ? 2 : 1));
        EXPECT_TRUE(card->noteLabel()->isVisibleTo(card));
    }

    // Choosing the other unticks the first.
    ReviewRowCard *other = hb.at(0)->includeBox()->isChecked() ? hb.at(1) : hb.at(0);
    // Found by looking at the ticks, so the test does not depend on which of the two values the
    // page prefers at first.
    ReviewRowCard *first = other == hb.at(0) ? hb.at(1) : hb.at(0);
    QTest::mouseClick(other->includeBox(), Qt::LeftButton);
    EXPECT_TRUE(other->includeBox()->isChecked());
    EXPECT_FALSE(first->includeBox()->isChecked());
    // The count stays at 2 because one tick moved from one haemoglobin row to the other and HDL
    // kept its own.
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("2 of 3 kept"));

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Saved 2 values in 2 panels"));
    EXPECT_EQ(store->observations().size(), 2);
    const std::optional<ObservationRecord> saved = observation(QStringLiteral("Complete Blood Count"), "hb");
    ASSERT_TRUE(saved);
    // The stored value must be that of the row chosen by hand, not that of the row ticked at the
    // start.
    EXPECT_EQ(saved->valueReported, other->row().value);
}

// A negative haemoglobin is not turned into 13.2. The line is left out of the rows and quoted in
// full, so the user can see what to check on paper.
TEST_F(ImportTextTest, AValueLeftOutAsUnreadableIsNamedBesideWhatIsKept)
{
    open();
    paste(QStringLiteral("HDL Cholesterol 52 mg/dL 40 - 60\nHaemoglobin -13.2 g/dL 13.0 - 17.0"));
    match();
    EXPECT_EQ(rowTexts(), QStringList({ "hdl=52 mg/dL" }));
    // The count covers the rows offered, so the line left out does not make it "1 of 2".
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("1 of 1 kept"));
    EXPECT_TRUE(screen->unreadLabel()->isVisibleTo(screen));
    EXPECT_EQ(screen->unreadLabel()->text(),
              QStringLiteral("1 value not read as printed, left out: Haemoglobin -13.2 g/dL 13.0 - 17.0"));

    // A matching without such a line says nothing of it.
    paste(QStringLiteral("HDL Cholesterol 52 mg/dL 40 - 60"));
    match();
    // The label belongs to the latest match: a clean one must hide what the one before it
    // reported.
    EXPECT_FALSE(screen->unreadLabel()->isVisibleTo(screen));
}

// Stopping must take effect at once for the user, although the background read may run on for a
// while. Its late result must not change the form.
TEST_F(ImportTextTest, AStoppedPdfReadLeavesTheForm)
{
    open();
    paste(QStringLiteral("Haemoglobin 11.2 g/dL"));
    const QStringList page(QStringLiteral("Test Result Unit Reference\nHaemoglobin 11.2 g/dL 13.0 - 17.0\n"
                                          "Total Cholesterol 180 mg/dL 0 - 200"));
    // Forty copies of a page make the read long enough to be stopped while it is under way.
    picks.append(writeReport(QStringLiteral("long.pdf"), QStringList(40, page.join('\n'))));
    screen->fromPdf();
    ASSERT_TRUE(screen->isBusy());
    EXPECT_EQ(screen->status(), QStringLiteral("Reading PDF text…"));
    EXPECT_FALSE(screen->pdfButton()->isEnabled());
    ASSERT_TRUE(screen->stopReadingButton()->isVisibleTo(screen));
    QTest::mouseClick(screen->stopReadingButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->status(), QStringLiteral("Stopped reading the PDF."));
    EXPECT_FALSE(screen->stopReadingButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->pdfButton()->isEnabled());
    // The order matters: first the worker threads finish, then the loop delivers what they queued.
    // A result that was wrongly still accepted would have replaced the text before the checks
    // below.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(screen->text(), QStringLiteral("Haemoglobin 11.2 g/dL"));
    EXPECT_FALSE(screen->hasWordBoxes());
}
