#pragma once

#include "features/import/report_review_screen.h"
#include "platform/file_picker.h"
#include "support/store_fixture.h"
#include "support/watched_pdf_reader.h"

#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace corvane {

class Navigator;

// Hands out prepared picks, one per call; none once they run out.
class ScriptedFilePicker final : public FilePicker
{
public:
    explicit ScriptedFilePicker(QList<std::optional<PickedFile>> *picks, QStringList *offered)
        : _picks(picks)
        , _offered(offered)
    { }
    std::optional<PickedFile> pickOne(const QStringList &extensions) override
    {
        *_offered = extensions;
        return _picks->isEmpty() ? std::nullopt : _picks->takeFirst();
    }
    QStringList pickFiles(QWidget *, const QStringList &) override { return {}; }

private:
    QList<std::optional<PickedFile>> *_picks;
    QStringList *_offered;
};

// Answers the password dialog whenever it shows: the next prepared answer
// (none presses Cancel), and notes the message each time.
class PasswordScript : public QObject
{
public:
    PasswordScript(Navigator *navigator, QList<std::optional<QString>> answers);

    QStringList messages; // what each dialog said

private:
    void _answer();

    Navigator *_navigator;
    QList<std::optional<QString>> _answers;
    QTimer _timer;
};

// A report of two pages with seven matched tests, one with a long unit.
extern const QStringList kSevenMatchReport;

// A report of two pages that gives one test on each, and a few more.
extern const QStringList kTwoOfOneTestReport;

// A store with that catalogue and a profile "Ann Example", a window with
// its navigator, and a review screen pushed as a page.
class ReviewFixture : public StoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes a new review screen in place of the one open.
    ReportReviewScreen *openScreen();
    // Writes a PDF into the temporary folder; the pick carries its path and content.
    PickedFile writeReport(const QString &name, const QStringList &pages);
    // Queues the pick and reads it, waiting until matching is over.
    void pick(const std::optional<PickedFile> &file);
    // Types 99999 as the HDL cholesterol value and ends the edit.
    void editToImpossibleValue();
    // The snack bar's text, or empty.
    QString snackText() const;
    QList<ReportRecord> reportsOfAnn() const;
    QList<ObservationRecord> observationsOf(const QString &reportId) const;
    static void waitUntil(const std::function<bool()> &condition);

    ProfileRecord ann;
    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;
    QPointer<ReportReviewScreen> screen;
    QList<std::optional<PickedFile>> picks;
    QStringList offeredExtensions;
    // What the screens read PDFs with.
    PdfReadWatch pdfWatch;
    int savedCalls = 0;
    QTemporaryDir files;
};

} // namespace corvane
