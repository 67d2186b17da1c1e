#pragma once

#include "features/import/pdf_text.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace corvane {

class PdfPasswordPrompt;

// How reading a PDF ended.
struct PdfRead
{
    // The text, with status ok; none when the file gave no text or its
    // password was not given.
    std::optional<PdfExtractResult> result {};
    // Without a result: the file carries the encryption marker, so it stayed
    // locked rather than holding no text.
    bool encrypted = false;
    // The read itself broke down (not a status of the file); its error.
    std::optional<QString> failure {};
};

// Reads a PDF on a worker thread, so the window goes on answering through a
// long report or a slow converter, and asks for the password of a protected
// file until it opens, the user cancels or the screen is no longer shown.
// Owned by the screen that reads: whatever the screen does meanwhile, the
// worker touches nothing of it, and a job destroyed or stopped mid-read
// stops its worker and reports nothing.
class PdfReadJob : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const PdfRead &)>;

    PdfReadJob(std::unique_ptr<PdfPasswordPrompt> prompt, std::shared_ptr<const PdfTextExtractor> extractor,
               QObject *parent = nullptr);
    ~PdfReadJob() override;

    // Starts reading `bytes`, or the file at `path` when there are none;
    // `done` runs once, later, on this thread. False, and nothing started,
    // while a read runs.
    bool start(const QString &path, const QByteArray &bytes, Done done);
    // Ends a running read at once: `done` never runs for it, an open
    // password dialog closes, and the worker stops at its next page or stops
    // the converter.
    void stop();
    bool isRunning() const { return static_cast<bool>(_done); }

private:
    void _extract(const QString &password);
    void _extracted(const PdfExtractResult &result, bool encrypted, const std::optional<QString> &failure);
    void _finish(const PdfRead &read);

    std::unique_ptr<PdfPasswordPrompt> _prompt;
    std::shared_ptr<const PdfTextExtractor> _extractor;
    QString _path;
    QByteArray _bytes;
    Done _done;
    std::stop_source _stop;
    // Tells a read's late answers (worker, dialog) from those of a newer one.
    quint64 _generation = 0;
};

} // namespace corvane
