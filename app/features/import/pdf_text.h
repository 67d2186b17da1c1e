#pragma once

#include "word_box.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace corvane {

class PdfReader;
class PdfToTextProgram;

enum class PdfExtractStatus {
    ok,
    needsPassword, // protected, and no (or an empty) password was given
    wrongPassword, // protected, and the non-empty password did not open it
    failed, // unreadable bytes, or the reader could not open or read it
    empty, // opened, but carries no extractable text
};

// "PdfExtractStatus.ok"
QString pdfExtractStatusText(PdfExtractStatus status);

struct PdfExtractResult
{
    PdfExtractStatus status = PdfExtractStatus::failed;
    // The report text after the clean-up of normalizeOcrLabText; set only
    // with ok.
    std::optional<QString> text;
    // Text-layer words of all pages; only from the in-process reader.
    std::optional<QList<WordBox>> wordBoxes;
    // The text before the clean-up, set with `text`: a "--- page N of M ---"
    // line ahead of each page when the in-process reader produced it. The
    // clean-up drops the page markers and the patient and sample block with
    // its dates from a text that holds results; the preview of the pages and
    // the search for the collection date read this one.
    std::optional<QString> sourceText;
};

// Report text and word boxes from a PDF: the in-process reader first, then
// the external converter, then a scan of the raw bytes for text operators.
// Never throws; every failure is a status. Safe to call off the UI thread.
class PdfTextExtractor
{
public:
    // Poppler, and pdftotext where it is installed.
    PdfTextExtractor();
    // `program` may be null: no converter installed.
    PdfTextExtractor(std::unique_ptr<PdfReader> reader, std::unique_ptr<PdfToTextProgram> program);
    ~PdfTextExtractor();

    // Uses `bytes` when they are not empty, else reads the file at `path`.
    // A stop asked for ends the read at its next page, or stops the
    // converter, with status failed.
    PdfExtractResult extract(const QString &path, const QByteArray &bytes, const QString &password = {},
                             std::stop_token stop = {}) const;

private:
    PdfExtractResult _extractWithPdfReader(const QByteArray &bytes, const QString &password,
                                           const std::stop_token &stop) const;
    std::optional<PdfExtractResult> _extractWithProgram(const QString &path, const QByteArray &bytes,
                                                        const QString &password, bool encrypted,
                                                        const std::stop_token &stop) const;

    std::unique_ptr<PdfReader> _reader;
    std::unique_ptr<PdfToTextProgram> _program;
};

PdfExtractResult extractPdfText(const QString &path, const QByteArray &bytes, const QString &password = {});

// Whether the bytes (or the file at `path` when there are none) carry the
// encryption marker. Tells a PDF that would not unlock from one without text.
bool pdfLooksEncrypted(const QString &path, const QByteArray &bytes);

} // namespace corvane
