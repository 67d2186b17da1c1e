#pragma once

#include "features/import/lab_review.h"
#include "platform/file_picker.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvane {

// A PDF the user picked and whose text was read on this device.
struct PickedReportPdf
{
    PickedFile file {};
    PdfReportText read {};
};

// The PDF road's first steps that the import screens share: the user picks
// a PDF, it is read on this device (asking over `owner` for a password),
// and `showStatus(status, busy)` tells the owner where it stands:
// "Reading PDF text…" while busy, then the reason for a file that gave no
// text, or `readFailedStatus` when reading failed. `showStatus` runs only
// while the owner exists. A read with text is returned with its file;
// nothing is said of it yet. Nothing when no file was picked, none was
// read, or the owner is gone.
std::optional<PickedReportPdf>
pickAndReadReportPdf(QWidget *owner, FilePicker &picker,
                     const std::function<void(const QString &status, bool busy)> &showStatus,
                     const QString &readFailedStatus);

} // namespace corvane
