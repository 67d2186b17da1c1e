/*
 * Drives the report review screen from picking a PDF to the stored reports, with small PDFs
 * written for each test. The fixture's pick hands a file to the screen and returns once the read
 * has ended, while tests that look at a running read queue the file in picks, call pickPdf
 * themselves and hold the worker through pdfWatch. Tests then edit through the real widgets, save,
 * and compare the screen's labels with the store and the user database. Events are processed after
 * a save before the closed screen or the settled labels are checked.
 */
#include "review_fixture.h"

#include "features/import/editable_match.h"
#include "features/import/report_preview_pane.h"
#include "features/import/review_entry_list.h"
#include "features/import/review_row_card.h"
#include "support/keyboard_check.h"
#include "support/pdf_file.h"
#include "support/held_worker.h"
#include "support/qt_printers.h"
#include "widgets/buttons.h"
#include "widgets/lazy_column.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/navigator.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using ReviewTest = ReviewFixture;

// Three lines of heading come first, so mid(3) on the split text leaves the column heads and three
// results. The collection date is written with the day before the month.
const QString kPage1 = QStringLiteral("City Diagnostics\n"
                                      "Patient Name: Ann Example\n"
                                      "Sample Collected: 02/03/2024\n"
                                      "Test Result Unit Reference\n"
                                      "Haemoglobin 11.2 g/dL 13.0 - 17.0\n"
                                      "Total Cholesterol 180 mg/dL 0 - 200\n"
                                      "TSH 2.5 uIU/mL 0.4 - 4.0");
// Has no collection date of its own; read together with the first page, the report takes the date
// found there.
const QString kPage2 = QStringLiteral("Test Result Unit Reference\n"
                                      "Serum Creatinine 1.6 mg/dL 0.7 - 1.3\n"
                                      "HDL Cholesterol 52 mg/dL 40 - 60\n"
                                      "Glucose Fasting 92 mg/dL 70 - 100");
// Has no collection date at all, and its two results belong to two different panels.
const QString kUndated = QStringLiteral("Test Result Unit Reference\n"
                                        "Haemoglobin 14.1 g/dL 13.0 - 17.0\n"
                                        "HDL Cholesterol 52 mg/dL 40 - 60");
const QString kNotUnlocked = QStringLiteral(
    "Could not unlock that PDF. Check the password, or paste values / attach the file on Records.");
const QString kNoText
    = QStringLiteral("No selectable text in that PDF (often a scan). Paste values, use Android "
                     "camera OCR, or attach the PDF on Records after saving.");

QStringList codesOf(const QList<EditableMatch *> &rows)
{
    QStringList codes;
    for (const EditableMatch *row : rows)
        codes << row->code;
    return codes;
}

// Panel headings are labels and give their text, while other entries give their accessible name in
// brackets. One list of strings thus shows both the order and the kind of the entries.
QStringList textsOf(const QList<QWidget *> &widgets)
{
    QStringList texts;
    for (QWidget *widget : widgets) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else
            texts << QStringLiteral("[") + widget->accessibleName() + QStringLiteral("]");
    }
    return texts;
}

// Looks a tick box up by the name a screen reader hears. Boxes in hidden parts are skipped, the
// first match wins when a test has several rows, and null comes back when there is none.
QCheckBox *includeBox(ReportReviewScreen *screen, const QString &name)
{
    for (QCheckBox *box : screen->findChildren<QCheckBox *>()) {
        if (box->accessibleName() == QStringLiteral("Include ") + name && box->isVisibleTo(screen))
            return box;
    }
    return nullptr;
}

// Finds a value field by its accessible name in the same way, with null when no visible field has
// it.
QLineEdit *valueEdit(ReportReviewScreen *screen, const QString &name)
{
    for (QLineEdit *edit : screen->findChildren<QLineEdit *>()) {
        if (edit->accessibleName() == name + QStringLiteral(" value") && edit->isVisibleTo(screen))
            return edit;
    }
    return nullptr;
}

// The row cards alive once the retired ones are gone.
qsizetype liveCards(ReportReviewScreen *screen)
{
    // A widget waiting for its deferred deletion is still a child of the screen, so these
    // deletions are carried out before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChildren<ReviewRowCard *>().size();
}

} // namespace

TEST_F(ReviewTest, ALongReportMakesCardsOnlyAsTheListScrollsToThem)
{
    // 40 pages of three rows each: 120 rows in three panels.
    const QStringList page(QStringList { kPage1 }.first().split('\n').mid(3));
    pick(writeReport(QStringLiteral("long.pdf"), QStringList(40, page.join('\n'))));
    ASSERT_EQ(screen->rows().size(), 120);
    auto *list = screen->findChild<ReviewEntryList *>();
    ASSERT_NE(list, nullptr);
    // The 120 rows and the 3 panel headings are entries alike.
    EXPECT_EQ(list->entryCount(), 123);
    EXPECT_LE(liveCards(screen), LazyColumn::batchSize);
    // One value a test is saved: the first row of each keeps its tick.
    EXPECT_EQ(textsOf(screen->listEntries()).first(), QStringLiteral("Complete Blood Count · 1 of 40"));

    // A page chip lists that page's entries, making no card of another page.
    ASSERT_EQ(screen->pageChips().size(), 41);
    screen->pageChips().at(2)->click();
    EXPECT_EQ(screen->pageFilter(), 2);
    EXPECT_EQ(liveCards(screen), 3);
    // The ticks are on the rows of page 1, so the headings of page 2 count none of their single
    // rows.
    EXPECT_EQ(
        textsOf(screen->listEntries()),
        QStringList({ "Complete Blood Count · 0 of 1", "[Haemoglobin]", "Lipid Profile · 0 of 1",
                      "[Total cholesterol]", "Thyroid Profile · 0 of 1", "[Thyroid-stimulating hormone]" }));
    QStringList checked;
    for (Chip *chip : screen->pageChips()) {
        if (chip->isChecked())
            checked << chip->text();
    }
    EXPECT_EQ(checked, QStringList { "Page 2 (3)" });

    screen->pageChips().first()->click();
    EXPECT_FALSE(screen->pageFilter().has_value());
    EXPECT_LE(liveCards(screen), LazyColumn::batchSize);

    // Scrolling down makes the rest; an edit far down counts like any other.
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    // Each round lets the list lay out what it added, so that the scroll bar's maximum moves on
    // before it is set again. The limit of 10 rounds makes a list that stops growing fail the
    // check below instead of looping for good.
    for (int step = 0; step < 10 && screen->listEntries().size() < 123; ++step) {
        QApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    ASSERT_EQ(screen->listEntries().size(), 123);
    // The rows of a test each carry the test's note; the one on the first
    // page keeps its tick. Ticking another far down unticks it.
    EXPECT_EQ(screen->includedCount(), 3);
    // Rows of the same test are not duplicates as long as one of them is ticked.
    EXPECT_EQ(screen->duplicateCount(), 0);
    const auto tickedTsh = [this] {
        QList<int> pages;
        for (const EditableMatch *row : screen->rows()) {
            if (row->code == QLatin1String("tsh") && row->included)
                pages << row->page;
        }
        return pages;
    };
    EXPECT_EQ(tickedTsh(), QList<int> { 1 });
    ReviewRowCard *farDown = nullptr;
    for (QWidget *entry : screen->listEntries()) {
        // Later matches overwrite earlier ones, so the last thyroid card in the list is the one
        // used.
        if (auto *card = qobject_cast<ReviewRowCard *>(entry); card && card->row().code == "tsh" && card->row().page > 1)
            farDown = card;
    }
    ASSERT_NE(farDown, nullptr);
    EXPECT_FALSE(farDown->includeBox()->isChecked());
    EXPECT_TRUE(farDown->noteLabel()->text().startsWith(
        QStringLiteral("39 other lines also give Thyroid-stimulating hormone (pages 1, 2, ")))
        << farDown->noteLabel()->text().toStdString();
    // The note names the pages of the other rows. It therefore ends in 40 except on the card of
    // page 40 itself.
    EXPECT_TRUE(farDown->noteLabel()->text().endsWith(QStringLiteral(", 40): only the ticked one is saved.")) ||
                farDown->row().page == 40);
    // Ticking this row has to untick the one on page 1, so the number of included rows stays at 3
    // and no duplicate appears.
    farDown->includeBox()->click();
    EXPECT_EQ(tickedTsh(), QList<int> { farDown->row().page });
    EXPECT_EQ(screen->includedCount(), 3);
    EXPECT_EQ(screen->duplicateCount(), 0);
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("3 to save · 3 panels"));
    // Two panels of one heading and 40 cards come first, which is 2 x 41 = 82 entries, so index 82
    // is the third heading.
    EXPECT_EQ(textsOf(screen->listEntries()).at(82), QStringLiteral("Thyroid Profile · 1 of 40"));
}

TEST_F(ReviewTest, APdfBecomesOneReportPerPanelWithThePdfKeptOnTheFirst)
{
    const PickedFile pdf = writeReport(QStringLiteral("march_bloods.PDF"), { kPage1, kPage2 });
    pick(pdf);
    EXPECT_EQ(offeredExtensions, QStringList { "pdf" });
    EXPECT_EQ(screen->status(),
              QStringLiteral("2 page(s) · 6 matches (p1:3 · p2:3) · check date 2 Mar 2024 "
                             "(Collected). Review by panel, then save."));
    // The title comes from the file name: the extension goes, here in capitals, and the underscore
    // becomes a space.
    EXPECT_EQ(screen->title(), QStringLiteral("march bloods"));
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("march bloods"));
    EXPECT_TRUE(screen->previewText().startsWith(QStringLiteral("--- page 1 of 2 ---\nCity Diagnostics")));
    EXPECT_EQ(screen->subtitleLabel()->text(),
              QStringLiteral("march bloods · for Ann Example · 6 of 6 to save"));
    // The six values fall into five panels, because cholesterol and HDL share the lipid panel
    // although they stand on different pages.
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save 5 panels"));
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("6 to save · 5 panels"));
    EXPECT_TRUE(screen->pageChips().size() == 3);
    // Rows are listed by panel and not by page, so HDL from page 2 stands right after cholesterol
    // from page 1.
    EXPECT_EQ(textsOf(screen->listEntries()),
              QStringList({ "Lipid Profile · 2 of 2", "[Total cholesterol]", "[HDL cholesterol]",
                            "Complete Blood Count · 1 of 1", "[Haemoglobin]", "Kidney Function · 1 of 1",
                            "[Creatinine]", "Thyroid Profile · 1 of 1", "[Thyroid-stimulating hormone]",
                            "Other tests · 1 of 1", "[Glucose Fasting]" }));
    const EditableMatch *hb = screen->rows().at(codesOf(screen->rows()).indexOf("hb"));
    // The limits are kept without needless decimals: the printed 13.0 - 17.0 becomes 13 and 17.
    EXPECT_EQ(std::tie(hb->page, hb->value, hb->unit, hb->range.low(), hb->range.high(), hb->included),
              std::tuple(1, QString("11.2"), QString("g/dL"), QString("13"), QString("17"), true));

    screen->saveButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(snackText(), QStringLiteral("Saved 6 values in 5 panels"));
    // No route left means that the save has closed the screen.
    EXPECT_TRUE(navigator->routes().isEmpty());

    const QList<ReportRecord> reports = reportsOfAnn();
    QStringList titles;
    for (const ReportRecord &report : reports) {
        titles << report.title;
        // The text gives a day without a time, which is stored as midnight.
        EXPECT_EQ(report.collectedAt, QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
    }
    titles.sort();
    EXPECT_EQ(titles,
              QStringList({ "march bloods · Complete Blood Count", "march bloods · Kidney Function",
                            "march bloods · Lipid Profile", "march bloods · Other tests",
                            "march bloods · Thyroid Profile" }));
    // The report is marked as imported, while the values in it carry the source "manual", as the
    // list further down shows.
    for (const DbRow &row : openUserDb().queryRows("SELECT source FROM report"))
        EXPECT_EQ(row.text("source"), QStringLiteral("import"));

    QStringList values;
    for (const ReportRecord &report : reports) {
        for (const ObservationRecord &o : observationsOf(report.id)) {
            // Cuts the type name off the flag's text, so "ObservationFlag.low" becomes "low".
            const QString flag = o.flag ? observationFlagText(*o.flag).section(".", 1) : QStringLiteral("-");
            values << report.title.section(" · ", 1) + ": " + o.parameterCode + " " + o.valueReported + " "
                    + o.unitReported + " " + flag + " " + o.source.value_or("-");
        }
    }
    values.sort();
    // The range printed on each line decides its flag: 11.2 is below 13.0 and 1.6 is above 1.3.
    // The thyroid unit is printed with a plain u and stored with the micro sign.
    EXPECT_EQ(values,
              QStringList({ "Complete Blood Count: hb 11.2 g/dL low manual",
                            "Kidney Function: creat 1.6 mg/dL high manual",
                            "Lipid Profile: chol 180 mg/dL normal manual",
                            "Lipid Profile: hdl 52 mg/dL normal manual",
                            "Other tests: glu_f 92 mg/dL normal manual",
                            "Thyroid Profile: tsh 2.5 \u00b5IU/mL normal manual" }));

    // The PDF goes once, encrypted, with the first panel stored.
    const auto lipid = std::find_if(reports.begin(), reports.end(),
                                    [](const ReportRecord &r) { return r.title.endsWith("Lipid Profile"); });
    // The lipid panel is the first in the list and so the first to be stored. The other four
    // reports must have no attachment.
    for (const ReportRecord &report : reports) {
        const QList<AttachmentRecord> files = store->listAttachments(QStringLiteral("report"), report.id);
        if (report.id != lipid->id) {
            EXPECT_TRUE(files.isEmpty()) << report.title.toStdString();
            continue;
        }
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files.first().fileName, QStringLiteral("march_bloods.PDF"));
        EXPECT_EQ(files.first().mime, QStringLiteral("application/pdf"));
        // The stored file is encrypted, so the comparison goes through the readable copy that the
        // store writes out.
        QFile plain(store->materializeAttachment(files.first()));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(plain.readAll(), pdf.bytes);
    }
}

TEST_F(ReviewTest, AReportOfFewerThanFourWordsTakesTheTextPath)
{
    // Three words: the text matcher reads the cleaned text.
    pick(writeReport(QStringLiteral("short.pdf"), { QStringLiteral("Haemoglobin 12.4 g/dL") }));
    ASSERT_EQ(screen->rows().size(), 1);
    const EditableMatch *hb = screen->rows().first();
    EXPECT_EQ(std::tie(hb->code, hb->value, hb->unit, hb->page),
              std::tuple(QString("hb"), QString("12.4"), QString("g/dL"), 1));
    EXPECT_EQ(screen->status(), QStringLiteral("1 page(s) · 1 matches (p1:1). Review by panel, then save."));

    // The word box path starts at four boxes. No box list at all and an empty one both lead to the
    // text path, as do three boxes.
    const struct
    {
        std::optional<int> boxes;
        bool wordBoxPath;
    } cases[] = { { std::nullopt, false }, { 0, false }, { 3, false }, { 4, true }, { 5, true } };
    for (const auto &c : cases) {
        // The boxes are default ones, since it is their number that is tested here.
        const std::optional<QList<WordBox>> boxes
            = c.boxes ? std::optional(QList<WordBox>(*c.boxes, WordBox())) : std::nullopt;
        EXPECT_EQ(takesWordBoxPath(boxes), c.wordBoxPath) << c.boxes.value_or(-1);
    }
}

TEST_F(ReviewTest, AProtectedPdfAsksForItsPasswordUntilItOpens)
{
    const PickedFile plain = writeReport(QStringLiteral("plain.pdf"), { kPage1 });
    const QString protectedPath = files.filePath(QStringLiteral("protected.pdf"));
    encryptPdf(plain.path, protectedPath, QStringLiteral("s3cret"), QStringLiteral("own3r"));
    // The answers are handed out in order, a wrong password first and the right one second. The
    // script has to exist before the pick, because the prompts come up while the file is being
    // read.
    PasswordScript script(navigator, { QStringLiteral("nope"), QStringLiteral("s3cret") });
    // There is no content in the picked file, so it has to be read from its path.
    pick(PickedFile { QStringLiteral("protected.pdf"), protectedPath, {} });
    // The second prompt is worded differently, so that the user learns that the first password was
    // wrong.
    EXPECT_EQ(script.messages,
              QStringList({ "This report is password-protected. Enter the password from your lab portal or "
                            "email — Corvane does not keep it.",
                            "That password did not unlock the report. Try again." }));
    EXPECT_EQ(codesOf(screen->rows()), QStringList({ "hb", "chol", "tsh" }));
    EXPECT_EQ(screen->dateLabel(), QStringLiteral("Collected"));
}

TEST_F(ReviewTest, AReadThatEndsWithoutTextChangesOnlyTheStatus)
{
    const PickedFile report = writeReport(QStringLiteral("report.pdf"), { kPage1, kPage2 });
    const PickedFile blank = writeReport(QStringLiteral("scan.pdf"), { QString() });
    const QString protectedPath = files.filePath(QStringLiteral("protected.pdf"));
    encryptPdf(report.path, protectedPath, QStringLiteral("s3cret"), QStringLiteral("own3r"));
    pick(report);
    // The title is typed over, so that each case below can show that the user's own edit survives
    // too.
    screen->titleField()->lineEdit()->clear();
    QTest::keyClicks(screen->titleField()->lineEdit(), QStringLiteral("Bloods"));
    const QString matched = *screen->status();

    // A cancelled picker leaves even the status as it was. The other cases change the status and
    // nothing else, and a file that is no PDF is reported like one without a text layer.
    const struct
    {
        const char *what;
        std::optional<PickedFile> file;
        std::optional<QString> status;
    } cases[] = {
        { "picker cancelled", std::nullopt, matched },
        { "nothing picked", PickedFile { QStringLiteral("x.pdf"), {}, {} },
          QStringLiteral("Could not open that file. Try again, or paste the report text.") },
        { "password cancelled", PickedFile { QStringLiteral("p.pdf"), protectedPath, {} }, kNotUnlocked },
        { "no text layer", blank, kNoText },
        { "not a PDF", PickedFile { QStringLiteral("y.pdf"), {}, QByteArray("plain words") }, kNoText },
    };
    for (const auto &c : cases) {
        // Cancels the password prompt, which comes up for the protected file.
        PasswordScript cancel(navigator, { std::nullopt });
        pick(c.file);
        EXPECT_EQ(screen->status(), c.status) << c.what;
        EXPECT_FALSE(screen->isBusy()) << c.what;
        EXPECT_EQ(screen->rows().size(), 6) << c.what;
        EXPECT_EQ(screen->title(), QStringLiteral("Bloods")) << c.what;
        EXPECT_EQ(screen->collectedAt(), QDateTime(QDate(2024, 3, 2), QTime(0, 0))) << c.what;
        EXPECT_TRUE(screen->previewText().contains(QStringLiteral("Serum Creatinine"))) << c.what;
    }

    // The PDF kept for the attachment is still the one that was read.
    screen->save();
    // Several other files were picked since, yet the attachment must belong to the rows that are
    // still on the screen.
    const QList<AttachmentRecord> kept = store->listAllAttachmentsForProfile(ann.id);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().fileName, QStringLiteral("report.pdf"));
}

TEST_F(ReviewTest, CancelClosesTheScreenWithoutSaving)
{
    pick(writeReport(QStringLiteral("report.pdf"), { kPage1 }));
    // The signal has to be watched before the click, and it must come exactly once.
    QSignalSpy closed(screen, &ReportReviewScreen::closed);
    screen->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(navigator->routes().isEmpty());
    EXPECT_TRUE(reportsOfAnn().isEmpty());
    EXPECT_EQ(savedCalls, 0);
}

TEST_F(ReviewTest, TheCollectionDateComesFromTheTextOrThePicker)
{
    pick(writeReport(QStringLiteral("undated.pdf"), { kUndated }));
    EXPECT_EQ(screen->collectedAt(), std::nullopt);
    EXPECT_EQ(screen->dateValueLabel()->text(), QStringLiteral("Click to set"));
    EXPECT_EQ(screen->dateNoteLabel()->text(),
              QStringLiteral("Not found in PDF — using today unless you set one"));
    EXPECT_EQ(screen->dateButton()->text(), QStringLiteral("Set"));

    // The picker offers the years from thirty years back to tomorrow and opens on today.
    QDate opened;
    QStringList years;
    // The click below returns only after the picker is closed, so the steps inside the picker are
    // queued beforehand and run from the picker's own event loop.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<DatePickerDialog *>(navigator->top());
        ASSERT_NE(picker, nullptr);
        opened = picker->selected();
        for (QPushButton *year : picker->yearButtons())
            years << year->text();
        picker->chooseYear(2024);
        picker->chooseDay(QDate(2024, 3, 5));
        picker->finish(picker->selected());
    });
    screen->dateButton()->click();
    // The picker opens on the fixture clock's today, as no date is set yet.
    EXPECT_EQ(opened, QDate(2024, 3, 11));
    ASSERT_FALSE(years.isEmpty());
    years.sort();
    // Thirty years back from 2024 gives 1994. Tomorrow is still in the same year, so no later year
    // is offered.
    EXPECT_EQ(years.first(), QStringLiteral("1994"));
    EXPECT_EQ(years.last(), QStringLiteral("2024"));
    EXPECT_EQ(screen->dateValueLabel()->text(), QStringLiteral("5 Mar 2024"));
    EXPECT_EQ(screen->dateNoteLabel()->text(), QStringLiteral("From report: Set manually"));
    EXPECT_EQ(screen->dateButton()->text(), QStringLiteral("Change"));

    // A new read brings the date of its own text, however the last one was set.
    pick(writeReport(QStringLiteral("dated.pdf"), { kPage1 }));
    EXPECT_EQ(screen->dateValueLabel()->text(), QStringLiteral("2 Mar 2024"));
    EXPECT_EQ(screen->dateNoteLabel()->text(), QStringLiteral("From report: Collected"));

    // A date ahead of today opens the picker on today; a cancelled picker changes nothing.
    pick(writeReport(QStringLiteral("ahead.pdf"), { "Sample Collected: 20/03/2024\n" + kUndated }));
    // A printed date after today is taken over as it stands. It lies past the last day the picker
    // offers, which is why the picker opens on today instead.
    ASSERT_EQ(screen->collectedAt(), QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<DatePickerDialog *>(navigator->top());
        ASSERT_NE(picker, nullptr);
        opened = picker->selected();
        picker->dismiss();
    });
    // This call also returns only once the picker is closed, here by the dismiss queued above.
    screen->pickCollectedDate();
    EXPECT_EQ(opened, QDate(2024, 3, 11));
    EXPECT_EQ(screen->dateLabel(), QStringLiteral("Collected"));
}

TEST_F(ReviewTest, WithoutADateTheReportsAreDatedWhenSaved)
{
    pick(writeReport(QStringLiteral("undated.pdf"), { kUndated }));
    // The clock moves on after the read, so the time found on the reports shows that it was taken
    // at the save and not at the read.
    clock.setNow(QDateTime(QDate(2024, 3, 11), QTime(14, 25)));
    screen->save();
    ASSERT_EQ(reportsOfAnn().size(), 2);
    for (const ReportRecord &report : reportsOfAnn())
        EXPECT_EQ(report.collectedAt, QDateTime(QDate(2024, 3, 11), QTime(14, 25)));
}

TEST_F(ReviewTest, TicksValuesAndThePageFilterDecideWhatCountsAndIsSaved)
{
    // Haemoglobin on pages 1 and 3; page 2 is blank.
    pick(writeReport(QStringLiteral("r.pdf"),
                     { QStringLiteral("Test Result Unit Reference\n"
                                      "Haemoglobin 11.2 g/dL 13.0 - 17.0\n"
                                      "Total Cholesterol 180 mg/dL 0 - 200"),
                       QString(),
                       QStringLiteral("Test Result Unit Reference\n"
                                      "Haemoglobin 12.0 g/dL 13.0 - 17.0\n"
                                      "HDL Cholesterol 52 mg/dL 40 - 60") }));
    QStringList chips;
    // The star marks the chosen chip.
    for (Chip *chip : screen->pageChips())
        chips << chip->text() + (chip->isChecked() ? "*" : "");
    // Page 2 has no matches and so gets no chip.
    EXPECT_EQ(chips, QStringList({ "All pages (4)*", "Page 1 (2)", "Page 3 (2)" }));

    // Two haemoglobin rows: the first keeps its tick, the other is shown to
    // be chosen instead, and each says so.
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("3 to save · 2 panels"));
    EXPECT_EQ(screen->summaryNoteLabel()->text(), QStringLiteral("1 excluded"));
    EXPECT_EQ(screen->subtitleLabel()->text(), QStringLiteral("r · for Ann Example · 3 of 4 to save"));
    EXPECT_EQ(screen->duplicateCount(), 0);
    QList<ReviewRowCard *> hbCards;
    for (QWidget *entry : screen->listEntries()) {
        if (auto *card = qobject_cast<ReviewRowCard *>(entry); card && card->row().code == "hb")
            hbCards << card;
    }
    ASSERT_EQ(hbCards.size(), 2);
    // Sorts the two cards by their page, so that the checks do not depend on the order in which
    // they are listed.
    ReviewRowCard *first = hbCards.at(0)->row().page == 1 ? hbCards.at(0) : hbCards.at(1);
    ReviewRowCard *third = first == hbCards.at(0) ? hbCards.at(1) : hbCards.at(0);
    EXPECT_TRUE(first->includeBox()->isChecked());
    EXPECT_FALSE(third->includeBox()->isChecked());
    const QString note = QStringLiteral("Another line also gives Haemoglobin (page %1): only the ticked one is saved.");
    EXPECT_EQ(first->noteLabel()->text(), note.arg(3));
    EXPECT_EQ(third->noteLabel()->text(), note.arg(1));
    EXPECT_TRUE(third->noteLabel()->isVisibleTo(third));
    // A screen reader hears it with the tick.
    EXPECT_EQ(third->includeBox()->accessibleDescription(), note.arg(1));
    // With cholesterol unticked, haemoglobin from page 1 and HDL are left, one in each of two
    // panels.
    includeBox(screen, QStringLiteral("Total cholesterol"))->click();
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("2 to save · 2 panels"));
    EXPECT_EQ(screen->summaryNoteLabel()->text(), QStringLiteral("2 excluded"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save 2 panels"));
    EXPECT_FALSE(valueEdit(screen, QStringLiteral("Total cholesterol"))->isEnabled());

    // A ticked row without a value is not counted, but its heading still counts the tick.
    QLineEdit *hdl = valueEdit(screen, QStringLiteral("HDL cholesterol"));
    hdl->selectAll();
    QTest::keyClick(hdl, Qt::Key_Delete);
    // HDL keeps its tick but has no value, so haemoglobin is the one row that counts.
    EXPECT_EQ(screen->includedCount(), 1);
    EXPECT_EQ(screen->subtitleLabel()->text(), QStringLiteral("r · for Ann Example · 1 of 4 to save"));

    screen->pageChips().last()->click();
    EXPECT_EQ(screen->pageFilter(), 3);
    // Clearing the value did not take the tick, so the lipid heading still says 1 of 1. The
    // haemoglobin of this page is not ticked, so its heading says 0 of 1.
    EXPECT_EQ(textsOf(screen->listEntries()),
              QStringList({ "Lipid Profile · 1 of 1", "[HDL cholesterol]", "Complete Blood Count · 0 of 1",
                            "[Haemoglobin]" }));

    // Ticking the page 3 haemoglobin from the keyboard chooses it over the first.
    auto *shownHb = qobject_cast<ReviewRowCard *>(screen->listEntries().last());
    ASSERT_NE(shownHb, nullptr);
    shownHb->includeBox()->setFocus();
    QTest::keyClick(shownHb->includeBox(), Qt::Key_Space);
    EXPECT_TRUE(shownHb->row().included);
    const QString chosenValue = shownHb->row().value;
    int ticked = 0;
    // Counts over the rows of the whole report and not just the shown page, so a tick left behind
    // on page 1 would give 2.
    for (const EditableMatch *row : screen->rows())
        ticked += row->code == "hb" && row->included;
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(textsOf(screen->listEntries()).at(2), QStringLiteral("Complete Blood Count · 1 of 1"));

    // The lipid panel has nothing to save. The button and the summary say so before the save.
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save panel (1)"));
    // With a single panel left, the button and the summary use their shorter wording.
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("1 to save"));
    screen->save();
    QApplication::processEvents();
    EXPECT_EQ(snackText(), QStringLiteral("Saved 1 value in 1 panel"));
    const QList<ReportRecord> reports = reportsOfAnn();
    // The lipid panel has no value left to save, so it must not become an empty report.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().title, QStringLiteral("r · Complete Blood Count"));
    const QList<ObservationRecord> saved = observationsOf(reports.first().id);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().valueReported, chosenValue);
    // The value from page 3 is stored and not the 11.2 of page 1, so the choice made from the
    // keyboard reached the save.
    EXPECT_EQ(chosenValue, QStringLiteral("12.0"));
}

TEST_F(ReviewTest, ASaveThatFailsOnTheSecondPanelStoresNothing)
{
    pick(writeReport(QStringLiteral("report.pdf"), { kPage1, kPage2 }));
    // The second panel (the blood count, after the lipids) cannot be written.
    openUserDb().execute(
        QStringLiteral("CREATE TRIGGER no_hb BEFORE INSERT ON observation "
                       "WHEN NEW.parameter_code = 'hb' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    screen->save();
    // The trigger aborts the insert of the haemoglobin value, by which time the lipid panel has
    // already been written. The save has to undo that part as well.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save panels: ")))
        << snackText().toStdString();
    // The screen stays open and the saved callback is not called.
    EXPECT_FALSE(navigator->routes().isEmpty());
    EXPECT_EQ(savedCalls, 0);
    // No report, no value and no attachment: not the first panel, not the PDF.
    EXPECT_TRUE(reportsOfAnn().isEmpty());
    EXPECT_TRUE(store->observations().isEmpty());
    // The tables are asked directly as well, so that a row the store does not list would still be
    // noticed.
    EXPECT_TRUE(openUserDb().queryRows(QStringLiteral("SELECT id FROM report")).isEmpty());
    EXPECT_TRUE(openUserDb().queryRows(QStringLiteral("SELECT id FROM attachment")).isEmpty());
    EXPECT_TRUE(store->storedBlobNames().isEmpty());
    // The screen is as it was, to save again.
    QApplication::processEvents();
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("6 to save · 5 panels"));
    EXPECT_TRUE(includeBox(screen, QStringLiteral("Haemoglobin"))->isChecked());

    openUserDb().execute(QStringLiteral("DROP TRIGGER no_hb"));
    // The second save starts from nothing, so it gives 5 reports, 6 values and one attachment,
    // with no remains of the first attempt.
    screen->save();
    QApplication::processEvents();
    EXPECT_EQ(snackText(), QStringLiteral("Saved 6 values in 5 panels"));
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(reportsOfAnn().size(), 5);
    EXPECT_EQ(store->observations().size(), 6);
    EXPECT_EQ(store->listAllAttachmentsForProfile(ann.id).size(), 1);
}

TEST_F(ReviewTest, AFailedSaveTakesBackThePdfFileItWroteAndNothingElse)
{
    const PickedFile report = writeReport(QStringLiteral("report.pdf"), { kPage1 });
    pick(report);
    // This time the reports and values can be written and the attachment row cannot, so the
    // failure comes after the PDF's file has been put in place.
    const QString noFile = QStringLiteral("CREATE TRIGGER no_file BEFORE INSERT ON attachment "
                                          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    openUserDb().execute(noFile);
    screen->save();
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save panels: ")))
        << snackText().toStdString();
    EXPECT_TRUE(reportsOfAnn().isEmpty());
    EXPECT_TRUE(store->storedBlobNames().isEmpty());

    // The same content kept for another record keeps its file.
    openUserDb().execute(QStringLiteral("DROP TRIGGER no_file"));
    // Stored files are named by the SHA-256 of their content, so this attachment and the one of
    // the failing save share a single file.
    const AttachmentRecord kept
        = store->addAttachmentBytes(report.bytes, QStringLiteral("report"), QStringLiteral("elsewhere"),
                                    QStringLiteral("application/pdf"), report.name);
    openUserDb().execute(noFile);
    screen->save();
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save panels: ")));
    EXPECT_TRUE(reportsOfAnn().isEmpty());
    // Removing the file because this save failed would take the content away from the other
    // record.
    EXPECT_EQ(store->storedBlobNames(), QSet<QString> { kept.sha256 });
    EXPECT_EQ(store->blobContent(kept.sha256), report.bytes);
}

TEST_F(ReviewTest, ThePdfKeptIsTheOneReviewedAndLosingItUndoesNothing)
{
    const PickedFile report = writeReport(QStringLiteral("report.pdf"), { kUndated });
    const QString copy = files.filePath(QStringLiteral("copy.pdf"));
    // The content that came with the pick is what gets attached, whatever happens to the file
    // later. With a path alone the file may still be there at the save or not, and the reports are
    // stored in both cases.
    const struct
    {
        const char *what;
        PickedFile pick;
        QByteArray changedTo; // the file's content by the time of the save; empty: removed
        QByteArray attached; // empty: nothing attached
    } cases[] = {
        { "path and content, file changed", { report.name, copy, report.bytes }, "other", report.bytes },
        { "content only", { report.name, {}, report.bytes }, report.bytes, report.bytes },
        { "path only", { report.name, copy, {} }, report.bytes, report.bytes },
        { "path only, file removed", { report.name, copy, {} }, {}, {} },
    };
    for (const auto &c : cases) {
        // QFile::copy does not overwrite, so the copy of the case before has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(report.path, copy));
        const QList<ReportRecord> earlier = reportsOfAnn();
        for (const ReportRecord &old : earlier)
            store->deleteReport(old.id);
        // A successful save closes the screen, so each case opens a new one.
        openScreen();
        pick(c.pick);
        // Between the read and the save the file is removed, and then written again with the
        // content of the case if there is one.
        QFile::remove(copy);
        if (!c.changedTo.isEmpty()) {
            QFile changed(copy);
            ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
            changed.write(c.changedTo);
        }
        screen->save();
        QApplication::processEvents();
        // The reports are saved either way; a lost file is said, not hidden.
        EXPECT_EQ(snackText(),
                  c.attached.isEmpty() ? QStringLiteral("Saved 2 values in 2 panels (PDF not attached)")
                                       : QStringLiteral("Saved 2 values in 2 panels"))
            << c.what;
        EXPECT_TRUE(navigator->routes().isEmpty()) << c.what;
        ASSERT_EQ(reportsOfAnn().size(), 2) << c.what;
        const QList<AttachmentRecord> kept = store->listAllAttachmentsForProfile(ann.id);
        // One attachment belongs to the first of the two reports, and none is made when the file
        // is lost.
        ASSERT_EQ(kept.size(), c.attached.isEmpty() ? 0 : 1) << c.what;
        if (kept.isEmpty())
            continue;
        QFile plain(store->materializeAttachment(kept.first()));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(plain.readAll(), c.attached) << c.what;
    }
}

// Of two rows of one test, the one whose unit fits the test keeps the tick,
// also when the other comes first; the other, in a unit that is none of the
// test's, is named among the lines not read.
TEST_F(ReviewTest, OfTwoRowsOfATestTheOneThatFitsItIsTickedAndTheOtherNamed)
{
    pick(writeReport(QStringLiteral("r.pdf"), { QStringLiteral("Test Result Unit Reference\n"
                                                               "Total Cholesterol 450 pg/mL 211 - 911"),
                                                QStringLiteral("Test Result Unit Reference\n"
                                                               "Total Cholesterol 182 mg/dL 0 - 200") }));
    QStringList rows;
    for (QWidget *entry : screen->listEntries()) {
        if (auto *card = qobject_cast<ReviewRowCard *>(entry))
            rows << card->row().value + (card->includeBox()->isChecked() ? "*" : "");
    }
    rows.sort();
    // The line in pg/mL gets no card at all, so there is nothing that could be ticked in place of
    // the 182.
    EXPECT_EQ(rows, QStringList({ "182*" }));
    ASSERT_TRUE(screen->status().has_value());
    // The user still learns of the line left out, since the status quotes it.
    EXPECT_TRUE(screen->status()->contains(QStringLiteral("Total Cholesterol 450 pg/mL")))
        << screen->status()->toStdString();
}

TEST_F(ReviewTest, WithoutAnActiveProfileNothingIsSaved)
{
    openUserDb().execute(QStringLiteral("UPDATE profile SET deleted = 1"));
    // The profile was changed behind the store's back, so the store has to read the database
    // again. The screen is opened after that to start without a profile.
    store->reload();
    ASSERT_FALSE(store->activeProfileId());
    openScreen();
    pick(writeReport(QStringLiteral("report.pdf"), { kUndated }));
    // Without a profile the subtitle has no "for" part.
    EXPECT_EQ(screen->subtitleLabel()->text(), QStringLiteral("report · 2 of 2 to save"));
    screen->save();
    QApplication::processEvents();
    // The save does nothing at all: no report, no message, and the screen stays open.
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_EQ(snackText(), QString());
    EXPECT_FALSE(navigator->routes().isEmpty());
}

TEST_F(ReviewTest, EveryControlIsReachableByKeyboardAndNamed)
{
    // The check runs in three states, because the empty screen, the full text and the matched rows
    // show different controls.
    expectControlsReachableAndNamed(screen, "empty");
    pick(writeReport(QStringLiteral("report.pdf"), { kPage1, kPage2 }));
    expectControlsReachableAndNamed(screen, "full text");
    screen->previewPane()->matchedChip()->click();
    ASSERT_TRUE(screen->previewPane()->showsRowCards());
    expectControlsReachableAndNamed(screen, "matched rows");
    EXPECT_EQ(screen->previewPane()->fullText()->accessibleName(), QStringLiteral("Report text"));
    EXPECT_EQ(screen->dateButton()->accessibleName(), QStringLiteral("Change check / collection date"));
}

TEST_F(ReviewTest, ReadingAFortyPagePdfLeavesTheWindowAnsweringAndClosingTheScreenStopsTheRead)
{
    // 40 pages with a text layer, read and then matched on workers; the
    // reading worker is held halfway, before its 21st page.
    const QStringList page(kPage1.split('\n').mid(3));
    // The file is queued and pickPdf called directly, because the test has to look at the screen
    // while the read is still running.
    picks.append(writeReport(QStringLiteral("long.pdf"), QStringList(40, page.join('\n'))));
    const QString reading = QStringLiteral("Reading PDF text…");
    // The hold has to be set before the read starts, or the worker could already be past that
    // page.
    pdfWatch.holdBefore(21);

    screen->pickPdf();
    // The pick returns at once and says so; nothing can be saved meanwhile.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_EQ(screen->status(), reading);
    EXPECT_EQ(screen->listMessage(), QStringLiteral("Matching…"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(screen->stopReadingButton()->isVisibleTo(screen));
    // The preview pane has its own button for choosing a file, which must be blocked during a read
    // as well.
    for (const QPushButton *choose : screen->previewPane()->findChildren<QPushButton *>()) {
        if (choose->text() == QStringLiteral("Choose PDF"))
            EXPECT_FALSE(choose->isEnabled());
    }

    // Halfway through the pages the window answers: its timers fire, typing
    // lands, and a second read cannot start over the first.
    ASSERT_TRUE(pdfWatch.waitUntilHeld(20'000)) << "the read never reached its 21st page";
    EXPECT_EQ(pdfWatch.pagesRead(), 20);
    // Timers fire only while the window's event loop runs, so a tick in these 50 ms shows that the
    // read does not block it.
    EXPECT_GT(timerTicksDuring(50), 0);
    picks.append(writeReport(QStringLiteral("other.pdf"), { kUndated }));
    QTest::keyClicks(screen->titleField()->lineEdit(), QStringLiteral(" 2024"));
    screen->pickPdf();
    // The second file is still in the queue, so the second pickPdf never got as far as asking for
    // a file.
    EXPECT_EQ(picks.size(), 1);
    EXPECT_EQ(screen->status(), reading);
    EXPECT_EQ(pdfWatch.pagesRead(), 20);

    pdfWatch.letGo();
    waitUntil([this] { return !screen->isBusy(); });
    EXPECT_EQ(pdfWatch.pagesRead(), 40);
    EXPECT_EQ(screen->rows().size(), 120);
    // The text was typed during the read, after the default title. The finished read must not
    // replace the title with the file's name.
    EXPECT_EQ(screen->title(), QStringLiteral("Imported report 2024"));
    EXPECT_FALSE(screen->stopReadingButton()->isVisibleTo(screen));
    // Drops the file that the refused pick left behind, so that the next pick takes the file
    // queued below.
    picks.clear();

    // A screen closed while its read runs is never reached by it, and its
    // worker stops at its next page instead of reading the other 19.
    picks.append(writeReport(QStringLiteral("again.pdf"), QStringList(40, page.join('\n'))));
    pdfWatch.holdBefore(21);
    screen->pickPdf();
    ASSERT_EQ(screen->status(), reading);
    ASSERT_TRUE(pdfWatch.waitUntilHeld(20'000));
    screen->cancelButton()->click();
    // The pointer turns null when the screen is destroyed. The worker is released after that, so
    // its read ends with no screen left to report to.
    waitUntil([this] { return screen.isNull(); });
    pdfWatch.letGo();
    // The worker has to be finished before its pages are counted, and a late result has to get its
    // chance to arrive.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    // The first read took 40 pages. The second had read 20 when it was held, finished the 21st
    // after being released and then stopped.
    EXPECT_EQ(pdfWatch.pagesRead(), 40 + 21);
    EXPECT_TRUE(reportsOfAnn().isEmpty());
}

TEST_F(ReviewTest, StoppingAReadKeepsTheReportReviewedBefore)
{
    const PickedFile first = writeReport(QStringLiteral("first.pdf"), { kPage1 });
    pick(first);
    ASSERT_EQ(codesOf(screen->rows()), QStringList({ "hb", "chol", "tsh" }));
    // The long report has other tests than the first one, so rows of a read that was not really
    // stopped would show in the codes.
    const QStringList page(kPage2.split('\n'));
    picks.append(writeReport(QStringLiteral("long.pdf"), QStringList(40, page.join('\n'))));
    screen->pickPdf();
    ASSERT_TRUE(screen->stopReadingButton()->isVisibleTo(screen));
    screen->stopReadingButton()->setFocus();
    QTest::keyClick(screen->stopReadingButton(), Qt::Key_Space);
    // The screen is free again at once, without waiting for the worker to stop.
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->status(), QStringLiteral("Stopped reading the PDF."));
    EXPECT_FALSE(screen->stopReadingButton()->isVisibleTo(screen));
    // Waits until the worker is done and delivers what it may have posted, so a late result would
    // already have replaced the rows by the next check.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(codesOf(screen->rows()), QStringList({ "hb", "chol", "tsh" }));
    EXPECT_EQ(screen->title(), QStringLiteral("first"));

    // The report reviewed is the one saved, with its own file.
    screen->save();
    const QList<AttachmentRecord> kept = store->listAllAttachmentsForProfile(ann.id);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().fileName, QStringLiteral("first.pdf"));
}

// Where the second PDF's road breaks down: its read (the reader fails on
// its first page), or the matching of the text it read (the catalogue the
// matching opens on its worker is gone).
namespace {

enum class BreakDown { read, matching };

// Runs the same test once for each place where the read can break down.
class SecondPdfBreakingDown
    : public ReviewFixture
    , public ::testing::WithParamInterface<BreakDown>
{ };

} // namespace

TEST_P(SecondPdfBreakingDown, LeavesNothingOfTheFirstToSave)
{
    pick(writeReport(QStringLiteral("first.pdf"), { kPage1 }));
    ASSERT_EQ(screen->rows().size(), 3);
    // The counter runs on over the whole test, so the pages of the second read are found as a
    // difference.
    const int pagesBefore = pdfWatch.pagesRead();
    const QString catalogue = store->catalogHost().cacheFile();
    const QString away = catalogue + QStringLiteral(".away");
    // The read is broken by the watch. The matching is broken by renaming the catalogue's file, so
    // that the worker cannot open it.
    if (GetParam() == BreakDown::read)
        pdfWatch.breakNextPage();
    else
        ASSERT_TRUE(QFile::rename(catalogue, away));
    pick(writeReport(QStringLiteral("second.pdf"), { kPage2 }));
    // The catalogue goes back right after the failed pick, because the last part of the test needs
    // a matching that works.
    if (GetParam() == BreakDown::matching)
        ASSERT_TRUE(QFile::rename(away, catalogue));
    // A broken read counts no page, while a broken matching comes after its one page was read.
    EXPECT_EQ(pdfWatch.pagesRead() - pagesBefore, GetParam() == BreakDown::read ? 0 : 1);
    EXPECT_EQ(screen->status(), QStringLiteral("PDF read failed."));
    // A breakdown clears the first report, unlike a file without text or a cancelled password.
    // Keeping its rows would let a save store the first report under the second file.
    EXPECT_TRUE(screen->rows().isEmpty());
    EXPECT_FALSE(screen->collectedAt().has_value());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    // Calls the save directly, past the disabled button, to show that the save itself has nothing
    // to store.
    screen->save();
    EXPECT_TRUE(reportsOfAnn().isEmpty());
    EXPECT_TRUE(store->storedBlobNames().isEmpty());

    // Read again, the second report is the one kept.
    pick(writeReport(QStringLiteral("second.pdf"), { kPage2 }));
    ASSERT_EQ(screen->rows().size(), 3);
    screen->save();
    const QList<AttachmentRecord> kept = store->listAllAttachmentsForProfile(ann.id);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().fileName, QStringLiteral("second.pdf"));
}

INSTANTIATE_TEST_SUITE_P(ReviewTest, SecondPdfBreakingDown, ::testing::Values(BreakDown::read, BreakDown::matching),
                         [](const ::testing::TestParamInfo<BreakDown> &info) {
                             // These names tell the two runs apart in the test output.
                             return info.param == BreakDown::read ? "InItsRead" : "InItsMatching";
                         });

TEST_F(ReviewTest, EveryEditOfAValueIsReadAsPrintedAndCheckedAgain)
{
    pick(writeReport(QStringLiteral("r.pdf"),
                     { QStringLiteral("Test Result Unit Reference\n"
                                      "Haemoglobin 12.9 g/dL 13.0 - 17.0\n"
                                      "HDL Cholesterol 52 mg/dL 40 - 60\n"
                                      "Total Cholesterol 180 mg/dL 0 - 200") }));
    // Searches the entries listed at the moment and gives null when no card has the code.
    const auto card = [this](const QString &code) {
        for (QWidget *entry : screen->listEntries()) {
            if (auto *c = qobject_cast<ReviewRowCard *>(entry); c && c->row().code == code)
                return c;
        }
        return static_cast<ReviewRowCard *>(nullptr);
    };
    ReviewRowCard *hdl = card(QStringLiteral("hdl"));
    ASSERT_NE(hdl, nullptr);

    // A typed value the test cannot take is warned of at once, and leaves
    // what is saved; the tick goes when the edit ends.
    QLineEdit *value = hdl->valueEdit();
    value->setFocus();
    value->selectAll();
    // The typing replaces the selected value digit by digit, and no key that ends the edit is
    // pressed yet.
    QTest::keyClicks(value, QStringLiteral("99999"));
    ASSERT_TRUE(hdl->row().warning.has_value());
    EXPECT_TRUE(hdl->row().warning->startsWith(QStringLiteral("HDL cholesterol cannot be 99999 mg/dL")))
        << hdl->row().warning->toStdString();
    EXPECT_TRUE(hdl->warningLabel()->isVisibleTo(hdl));
    EXPECT_EQ(hdl->includeBox()->accessibleDescription(), *hdl->row().warning);
    EXPECT_TRUE(value->isEnabled());
    // The row still has its tick, but with a warning and the edit unfinished it is not counted
    // among what is saved.
    EXPECT_EQ(screen->includedCount(), 2);
    // Leaving the field ends the edit, and that is what takes the tick away.
    QTest::keyClick(value, Qt::Key_Tab);
    EXPECT_FALSE(hdl->includeBox()->isChecked());
    EXPECT_FALSE(hdl->row().included);
    EXPECT_EQ(screen->summaryLabel()->text(), QStringLiteral("2 to save · 2 panels"));

    // Ticked again it is kept as typed; corrected, the warning goes and the tick stays.
    hdl->includeBox()->click();
    // A tick set by hand after the warning counts as the user's decision, so the row can be saved
    // although its value is out of bounds.
    EXPECT_TRUE(hdl->row().isSaveable());
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("5"));
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_FALSE(hdl->row().warning.has_value());
    EXPECT_FALSE(hdl->warningLabel()->isVisibleTo(hdl));
    EXPECT_TRUE(hdl->row().isSaveable());
    EXPECT_EQ(hdl->includeBox()->accessibleDescription(), QString());

    // A row given a value it cannot take, ticked again to edit it: a unit
    // edit is checked too, and corrected it is saved as corrected.
    ReviewRowCard *hb = card(QStringLiteral("hb"));
    ASSERT_NE(hb, nullptr);
    hb->valueEdit()->setFocus();
    hb->valueEdit()->selectAll();
    QTest::keyClicks(hb->valueEdit(), QStringLiteral("99999"));
    QTest::keyClick(hb->valueEdit(), Qt::Key_Tab);
    ASSERT_TRUE(hb->row().warning.has_value());
    EXPECT_FALSE(hb->includeBox()->isChecked());
    hb->includeBox()->click();
    hb->unitEdit()->setFocus();
    hb->unitEdit()->selectAll();
    QTest::keyClicks(hb->unitEdit(), QStringLiteral("U"));
    // The bound applies to the value in the test's own unit. With "U" there is no warning, and
    // typing g/dL again brings it back for the same 99999.
    EXPECT_FALSE(hb->row().warning.has_value());
    hb->unitEdit()->selectAll();
    QTest::keyClicks(hb->unitEdit(), QStringLiteral("g/dL"));
    EXPECT_TRUE(hb->row().warning.has_value());
    hb->valueEdit()->setFocus();
    hb->valueEdit()->selectAll();
    QTest::keyClicks(hb->valueEdit(), QStringLiteral("13.1"));
    QTest::keyClick(hb->valueEdit(), Qt::Key_Tab);
    EXPECT_FALSE(hb->row().warning.has_value());
    EXPECT_TRUE(hb->row().isSaveable());

    // What prints nothing never reaches the field or the row.
    ReviewRowCard *chol = card(QStringLiteral("chol"));
    ASSERT_NE(chol, nullptr);
    // The pasted texts hide a null character, a soft hyphen, zero width marks, a next line
    // control, tabs, a form feed and a carriage return among the digits. The digits have to close
    // up without a gap.
    const struct
    {
        QString pasted;
        QString read;
    } cases[] = {
        { QStringLiteral("19") + QChar(0) + QStringLiteral("0"), QStringLiteral("190") },
        { QStringLiteral("1\u00AD90"), QStringLiteral("190") },
        { QStringLiteral("\u200B2\u200E05\uFEFF"), QStringLiteral("205") },
        { QStringLiteral("1\u008590"), QStringLiteral("190") },
        { QStringLiteral("1\t9\v0"), QStringLiteral("190") },
        { QStringLiteral("1\f9\r0"), QStringLiteral("190") },
    };
    for (const auto &c : cases) {
        chol->valueEdit()->selectAll();
        // These characters cannot be typed with keyClicks in a useful way, so they come in through
        // the clipboard as a user's paste would.
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(chol->valueEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(chol->valueEdit()->text(), c.read) << c.read.toStdString();
        EXPECT_EQ(chol->row().value, c.read);
    }
    // Pastes a value with a hidden soft hyphen once more right before the save, so the stored 190
    // comes from such a paste.
    chol->valueEdit()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("1\u00AD90"));
    QTest::keyClick(chol->valueEdit(), Qt::Key_V, Qt::ControlModifier);

    screen->save();
    QApplication::processEvents();
    EXPECT_EQ(snackText(), QStringLiteral("Saved 3 values in 2 panels"));
    QStringList stored;
    for (const ObservationRecord &o : store->observations())
        stored << o.parameterCode + QLatin1Char('=') + o.valueReported + QLatin1Char(' ')
                + (o.valueNum ? QString::number(*o.valueNum) : QStringLiteral("-"));
    stored.sort();
    // Stored text and number agree, which shows that no hidden character was left to spoil the
    // conversion.
    EXPECT_EQ(stored, QStringList({ "chol=190 190", "hb=13.1 13.1", "hdl=5 5" }));
}

TEST_F(ReviewTest, APrintedFlagIsSavedOnlyWhileItsValueAndUnitAreLeftAsRead)
{
    // The printed flags come in several spellings and positions. HDL, TSH and glucose have no
    // printed range, while cholesterol has one that its flag contradicts.
    pick(writeReport(QStringLiteral("r.pdf"),
                     { QStringLiteral("Test Result Unit Reference\n"
                                      "HDL Cholesterol 52 Low mg/dL\n"
                                      "TSH 7.9 H uIU/mL\n"
                                      "Glucose Fasting 38 LL mg/dL\n"
                                      "Haemoglobin 12.6 L g/dL 12.0 - 16.0\n"
                                      "Total Cholesterol 180 H mg/dL 0 - 200") }));
    const auto card = [this](const QString &code) {
        for (QWidget *entry : screen->listEntries()) {
            if (auto *c = qobject_cast<ReviewRowCard *>(entry); c && c->row().code == code)
                return c;
        }
        return static_cast<ReviewRowCard *>(nullptr);
    };
    ReviewRowCard *tsh = card(QStringLiteral("tsh"));
    ReviewRowCard *hb = card(QStringLiteral("hb"));
    ASSERT_NE(tsh, nullptr);
    ASSERT_NE(hb, nullptr);
    // Typed over and back, the value is the user's: its flag is computed.
    tsh->valueEdit()->setFocus();
    tsh->valueEdit()->selectAll();
    QTest::keyClicks(tsh->valueEdit(), QStringLiteral("7.9"));
    QTest::keyClick(tsh->valueEdit(), Qt::Key_Tab);
    hb->unitEdit()->setFocus();
    hb->unitEdit()->selectAll();
    // The new unit differs from the printed one by a single letter's case, and even that makes the
    // row an edited one.
    QTest::keyClicks(hb->unitEdit(), QStringLiteral("g/dl"));
    QTest::keyClick(hb->unitEdit(), Qt::Key_Tab);

    screen->save();
    QApplication::processEvents();
    QStringList stored;
    for (const ObservationRecord &o : store->observations())
        stored << o.parameterCode + QLatin1Char('=') + o.valueReported + QLatin1Char(' ')
                + (o.flag ? observationFlagText(*o.flag) : QStringLiteral("none"));
    stored.sort();
    // Untouched rows keep the printed flag, so cholesterol stays high although 180 lies within 0 -
    // 200. Haemoglobin loses its L, and 12.6 within 12.0 - 16.0 is computed as normal. TSH was
    // retyped and has no printed range, so it ends without a flag.
    EXPECT_EQ(stored, QStringList({ "chol=180 ObservationFlag.high", "glu_f=38 ObservationFlag.criticalLow",
                                    "hb=12.6 ObservationFlag.normal", "hdl=52 ObservationFlag.low",
                                    "tsh=7.9 none" }));
}

// A value past what its test can be is no result of it: named, never offered.
TEST_F(ReviewTest, AValueTheTestCannotTakeIsLeftOutAndNamed)
{
    pick(writeReport(QStringLiteral("r.pdf"),
                     { QStringLiteral("Test Result Unit Reference\n"
                                      "Haemoglobin 99999 g/dL 13.0 - 17.0\n"
                                      "HDL Cholesterol 52 mg/dL 40 - 60") }));
    // The impossible haemoglobin gives no row, not even an unticked one, so it cannot be saved by
    // accident.
    EXPECT_EQ(codesOf(screen->rows()), QStringList { "hdl" });
    EXPECT_EQ(screen->includedCount(), 1);
    ASSERT_TRUE(screen->status().has_value());
    // The status quotes the whole printed line, so that the user can find it in the report and
    // enter it by hand.
    EXPECT_TRUE(screen->status()->contains(QStringLiteral("Haemoglobin 99999 g/dL 13.0 - 17.0")))
        << screen->status()->toStdString();
}

TEST_F(ReviewTest, AValueNotReadAsPrintedIsLeftOutAndNamed)
{
    // The printed value has a minus sign. Dropping the sign would give a believable 13.2 that the
    // report does not say, so the line is left out instead.
    pick(writeReport(QStringLiteral("r.pdf"),
                     { QStringLiteral("Test Result Unit Reference\n"
                                      "Haemoglobin -13.2 g/dL 13.0 - 17.0\n"
                                      "HDL Cholesterol 52 mg/dL 40 - 60") }));
    EXPECT_EQ(codesOf(screen->rows()), QStringList { "hdl" });
    ASSERT_TRUE(screen->status().has_value());
    // Besides the line itself the status gives the number of values left out and the reason.
    EXPECT_TRUE(screen->status()->contains(
        QStringLiteral("1 value not read as printed, left out: Haemoglobin -13.2 g/dL 13.0 - 17.0")))
        << screen->status()->toStdString();
}
