/*
 * Drives a review screen over scripted input. SetUp builds the store, profile, window and
 * navigator, and openScreen pushes a screen whose file picker takes its answers from picks. A test
 * writes a PDF with writeReport and gives it to pick, which queues it, starts the read and waits
 * until the screen is idle. PasswordScript works from a timer, so it can answer the password
 * dialog while such a wait runs the event loop. The store is read back afterwards through
 * reportsOfAnn and observationsOf.
 */
#include "review_fixture.h"

#include "features/import/editable_match.h"
#include "features/import/pdf_password_dialog.h"
#include "features/import/review_row_card.h"
#include "support/catalog_file.h"
#include "support/lab_test_catalog.h"
#include "support/pdf_file.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/snack_bar.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace corvane {

// Four result lines on the first page and three on the second make the seven rows that tests
// count, so adding or dropping one here breaks them.
const QStringList kSevenMatchReport = {
    QStringLiteral("City Diagnostics, 14 Park Road\n"
                   "Patient Name: Ann Example        Age/Sex: 41/F\n"
                   "Sample Collected: 02/03/2024 08:10\n"
                   "Test Result Unit Reference\n"
                   "Haemoglobin 11.2 g/dL 12.0 - 15.5\n"
                   "TLC 7.5 10^3/uL 4.0 - 11.0\n"
                   "Total Cholesterol 232 mg/dL 0 - 200\n"
                   "HDL Cholesterol 52 mg/dL 40 - 60"),
    QStringLiteral("Test Result Unit Reference\n"
                   "Serum Creatinine 0.9 mg/dL 0.6 - 1.2\n"
                   "TSH 6.1 uIU/mL 0.4 - 4.0\n"
                   "Glucose Fasting 92 mg/dL 70 - 100\n"
                   "End of report"),
};

// Haemoglobin stands on both pages, as 11.2 and as 11.4, so the review has two rows of one test to
// choose between.
const QStringList kTwoOfOneTestReport = {
    QStringLiteral("City Diagnostics, 14 Park Road\n"
                   "Patient Name: Ann Example        Age/Sex: 41/F\n"
                   "Sample Collected: 02/03/2024 08:10\n"
                   "Test Result Unit Reference\n"
                   "Haemoglobin 11.2 g/dL 12.0 - 15.5\n"
                   "Total Cholesterol 182 mg/dL 0 - 200\n"
                   "HDL Cholesterol 52 mg/dL 40 - 60"),
    QStringLiteral("Test Result Unit Reference\n"
                   "Haemoglobin 11.4 g/dL 12.0 - 15.5\n"
                   "TSH 2.5 uIU/mL 0.4 - 4.0\n"
                   "End of report"),
};

PasswordScript::PasswordScript(Navigator *navigator, QList<std::optional<QString>> answers)
    : _navigator(navigator)
    , _answers(std::move(answers))
{
    connect(&_timer, &QTimer::timeout, this, &PasswordScript::_answer);
    _timer.start(10);
}

void PasswordScript::_answer()
{
    auto *dialog = qobject_cast<PdfPasswordDialog *>(_navigator->top());
    // A tick may find an answered dialog still on top; without the isFinished check it would spend
    // the next answer on it.
    if (!dialog || dialog->isFinished())
        return;
    messages << dialog->findChild<QLabel *>(QStringLiteral("message"))->text();
    // An empty list and a prepared nullopt both lead to Cancel, so a dialog beyond the script is
    // dismissed and does not hold up the test.
    const std::optional<QString> answer = _answers.isEmpty() ? std::nullopt : _answers.takeFirst();
    if (!answer) {
        dialog->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        return;
    }
    dialog->field()->setText(*answer);
    dialog->findChild<QPushButton *>(QStringLiteral("unlock"))->click();
}

void ReviewFixture::SetUp()
{
    StoreFixture::SetUp();
    ASSERT_TRUE(files.isValid());
    // Newer than the empty catalogue the store copied out first.
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"), labTestCatalog());
    // Opened again after the catalogue file is written, so that the store can take up version 2
    // before the profile is added.
    reopen();
    ann = addProfile(QStringLiteral("Ann Example"));
    window = std::make_unique<QWidget>();
    window->resize(1440, 900);
    navigator = new Navigator(window.get());
    // No layout ties the navigator to the window: whoever resizes the window must set this
    // geometry again.
    navigator->setGeometry(window->rect());
    navigator->setHome(new QWidget);
    window->show();
    openScreen();
}

void ReviewFixture::TearDown()
{
    // The window and its navigator go before the store is torn down, because the screen was built
    // on a reference to that store.
    window.reset();
    StoreFixture::TearDown();
}

ReportReviewScreen *ReviewFixture::openScreen()
{
    if (Route *open = navigator->top())
        open->finish();
    // The picker holds pointers to the fixture's lists, so a pick appended after the screen is
    // built still reaches it.
    screen = new ReportReviewScreen(
        *store, [this] { ++savedCalls; }, std::make_unique<ScriptedFilePicker>(&picks, &offeredExtensions),
        pdfWatch.extractor());
    (new PageRoute(screen))->open(navigator);
    return screen;
}

PickedFile ReviewFixture::writeReport(const QString &name, const QStringList &pages)
{
    const QString path = files.filePath(name);
    writePdf(path, pages);
    QFile file(path);
    // EXPECT and not ASSERT, as the function returns a value; a failed open marks the test and
    // yields a pick with empty content.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return { name, path, file.readAll() };
}

void ReviewFixture::pick(const std::optional<PickedFile> &file)
{
    picks.append(file);
    screen->pickPdf();
    // The screen is a QPointer: if it is deleted during the read, the wait ends and nothing is
    // called on it.
    waitUntil([this] { return !screen || !screen->isBusy(); });
}

void ReviewFixture::editToImpossibleValue()
{
    for (ReviewRowCard *card : screen->findChildren<ReviewRowCard *>()) {
        if (card->row().code != QLatin1String("hdl") || !card->valueEdit())
            continue;
        card->valueEdit()->setFocus();
        // With the old text selected the typed digits replace it; otherwise 99999 would be added
        // to the 52 already there.
        card->valueEdit()->selectAll();
        QTest::keyClicks(card->valueEdit(), QStringLiteral("99999"));
        QTest::keyClick(card->valueEdit(), Qt::Key_Tab);
        return;
    }
    ADD_FAILURE() << "no HDL cholesterol row";
}

QString ReviewFixture::snackText() const
{
    // A replaced snack bar lingers, hidden, until it is deleted.
    for (const SnackBar *snack : navigator->findChildren<SnackBar *>()) {
        if (snack->isVisible() && snack->isShowing())
            return snack->text();
    }
    return {};
}

QList<ReportRecord> ReviewFixture::reportsOfAnn() const
{
    QList<ReportRecord> reports;
    for (const ReportRecord &report : store->reports()) {
        if (report.profileId == ann.id)
            reports.append(report);
    }
    return reports;
}

QList<ObservationRecord> ReviewFixture::observationsOf(const QString &reportId) const
{
    QList<ObservationRecord> observations;
    for (const ObservationRecord &observation : store->observations()) {
        if (observation.reportId == reportId)
            observations.append(observation);
    }
    return observations;
}

void ReviewFixture::waitUntil(const std::function<bool()> &condition)
{
    // Runs the event loop for up to 20 seconds. A timeout marks the test as failed but returns, so
    // the caller's next lines still run.
    EXPECT_TRUE(QTest::qWaitFor(condition, 20'000));
}

} // namespace corvane
