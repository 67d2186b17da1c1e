/*
 * Takes a PDF from the file picker to its extracted text and reports each step by signals. start()
 * runs the picker and hands the file to the read job, whose callback brings the outcome to
 * _finished(). There a read ends in failed(), in a status that explains the missing text, or in
 * textRead().
 */
#include "features/import/report_pdf_pick.h"

#include "error_report.h"
#include "features/import/pdf_password_dialog.h"
#include "features/import/pdf_read_job.h"
#include "text_util.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

// The job is a child of this object, which is a child of the screen, so Qt's ownership ends all
// three together. The picker is held by reference and must outlive the reads.
ReportPdfReading::ReportPdfReading(QWidget *screen, FilePicker &picker, const QString &readFailedStatus,
                                   std::shared_ptr<const PdfTextExtractor> extractor)
    : QObject(screen)
    , _screen(screen)
    , _picker(picker)
    , _readFailedStatus(readFailedStatus)
    , _job(new PdfReadJob(std::make_unique<DialogPdfPasswordPrompt>(screen),
                          extractor ? std::move(extractor) : std::make_shared<const PdfTextExtractor>(), this))
{ }

ReportPdfReading::~ReportPdfReading() = default;

bool ReportPdfReading::isReading() const
{
    return _job->isRunning();
}

QString ReportPdfReading::stoppedStatus()
{
    return QStringLiteral("Stopped reading the PDF.");
}

void ReportPdfReading::start()
{
    if (isReading())
        return;
    // Turns null if this object is deleted while the picker is open, so it is tested before any
    // member is touched.
    const QPointer<ReportPdfReading> self(this);
    std::optional<PickedFile> file;
    try {
        // A picker that throws is logged and leaves the status as it was.
        file = _picker.pickOne({ QStringLiteral("pdf") });
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("pick a PDF"), error);
        return;
    }
    // The file dialog waits for the user: the screen may have gone, or
    // started a read, meanwhile.
    if (!self || !file || isReading())
        return;
    // Either a path or the content is enough for the job; a file with neither cannot be read.
    if (file->path.isEmpty() && file->bytes.isEmpty()) {
        Q_EMIT statusChanged(QStringLiteral("Could not open that file. Try again, or paste the report text."),
                             false);
        return;
    }
    // The read ends later, never within start().
    _job->start(file->path, file->bytes, [this, file = *file](const PdfRead &read) { _finished(file, read); });
    Q_EMIT statusChanged(QStringLiteral("Reading PDF text…"), true);
}

void ReportPdfReading::stop()
{
    if (!isReading())
        return;
    _job->stop();
    Q_EMIT statusChanged(stoppedStatus(), false);
}

void ReportPdfReading::_finished(const PickedFile &file, const PdfRead &read)
{
    if (read.failure) {
        Q_EMIT statusChanged(_readFailedStatus, false);
        Q_EMIT failed();
        return;
    }
    // A missing result and a missing text both become an empty string. Text that passes the next
    // check can only have come from read.result, which is why it may be dereferenced further down.
    const QString text = read.result && read.result->text ? *read.result->text : QString();
    if (trim(text).isEmpty()) {
        Q_EMIT statusChanged(
            read.encrypted
                ? QStringLiteral("Could not unlock that PDF. Check the password, or paste values / attach the "
                                 "file on Records.")
                : QStringLiteral("No selectable text in that PDF (often a scan). Paste values, use Android "
                                 "camera OCR, or attach the PDF on Records after saving."),
            false);
        return;
    }
    // The page markers and the dates live in the text before its clean-up.
    Q_EMIT textRead({ file, { read.result->sourceText.value_or(text), read.result->wordBoxes } });
}

} // namespace corvane
