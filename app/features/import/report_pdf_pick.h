#pragma once

#include "features/import/lab_review.h"
#include "platform/file_picker.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace corvane {

class PdfReadJob;
class PdfTextExtractor;
struct PdfRead;

// A PDF the user picked and whose text was read on this device.
struct PickedReportPdf
{
    PickedFile file {};
    PdfReportText read {};
};

// The PDF road's first steps that the import screens share: the user picks
// a PDF and it is read on this device while the screen keeps answering,
// asking over the screen for the password of a protected file. Owned by the
// screen: a read still running when the screen goes stops with it.
class ReportPdfReading : public QObject
{
    Q_OBJECT

public:
    // `readFailedStatus` is the screen's own sentence for a read that broke
    // down. Without an extractor, the default one reads.
    ReportPdfReading(QWidget *screen, FilePicker &picker, const QString &readFailedStatus,
                     std::shared_ptr<const PdfTextExtractor> extractor = nullptr);
    ~ReportPdfReading() override;

    // Asks for a PDF and starts reading it; nothing while a read runs.
    void start();
    // Ends the running read; nothing of the file is taken.
    void stop();
    bool isReading() const;

    static QString stoppedStatus();

Q_SIGNALS:
    // Where the read stands: "Reading PDF text…" while busy, then why a file
    // gave no text, that it was stopped, or that it failed.
    void statusChanged(const QString &status, bool busy);
    // The read broke down, after the status said so.
    void failed();
    // A read with text, with its file; nothing is said of it yet.
    void textRead(const PickedReportPdf &pdf);

private:
    void _finished(const PickedFile &file, const PdfRead &read);

    QWidget *_screen;
    FilePicker &_picker;
    const QString _readFailedStatus;
    PdfReadJob *_job;
};

} // namespace corvane
