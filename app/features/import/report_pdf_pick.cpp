#include "features/import/report_pdf_pick.h"

#include "error_report.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

std::optional<PickedReportPdf>
pickAndReadReportPdf(QWidget *owner, FilePicker &picker,
                     const std::function<void(const QString &status, bool busy)> &showStatus,
                     const QString &readFailedStatus)
{
    const QPointer<QWidget> alive(owner);
    std::optional<PickedFile> file;
    try {
        file = picker.pickOne({ QStringLiteral("pdf") });
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("pick a PDF"), error);
        return std::nullopt;
    }
    if (!alive || !file)
        return std::nullopt;
    if (file->path.isEmpty() && file->bytes.isEmpty()) {
        showStatus(QStringLiteral("Could not open that file. Try again, or paste the report text."), false);
        return std::nullopt;
    }

    showStatus(QStringLiteral("Reading PDF text…"), true);
    // The read handles no event until it ends: the status is painted now.
    if (owner->isVisible())
        owner->repaint();
    try {
        PdfReportText read = readReportPdf(owner, *file);
        if (!alive)
            return std::nullopt;
        if (read.failure) {
            showStatus(*read.failure, false);
            return std::nullopt;
        }
        return PickedReportPdf { std::move(*file), std::move(read) };
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("read the PDF"), error);
        if (!alive)
            return std::nullopt;
        showStatus(readFailedStatus, false);
        return std::nullopt;
    }
}

} // namespace corvane
