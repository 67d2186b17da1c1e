/*
 * Carries one PDF read at a time from start() to a single call of `done`. _extract() runs the
 * extractor on a worker, and the watcher brings the outcome back to the job's thread, where
 * _extracted() finishes the read or asks for a password, whose answer leads into _extract() again.
 * A set _done marks a read as running, and _generation, raised by start() and stop(), makes late
 * answers of an ended read fall away.
 */
#include "features/import/pdf_read_job.h"

#include "features/import/pdf_password_prompt.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

#include <utility>

namespace corvane {

namespace {

// What one extraction on the worker gave; no exception crosses the thread.
struct WorkerExtract
{
    PdfExtractResult result;
    bool encrypted = false;
    std::optional<QString> failure;
};

bool asksForPassword(PdfExtractStatus status)
{
    return status == PdfExtractStatus::needsPassword || status == PdfExtractStatus::wrongPassword;
}

} // namespace

PdfReadJob::PdfReadJob(std::unique_ptr<PdfPasswordPrompt> prompt,
                       std::shared_ptr<const PdfTextExtractor> extractor, QObject *parent)
    : QObject(parent)
    , _prompt(std::move(prompt))
    , _extractor(std::move(extractor))
{ }

PdfReadJob::~PdfReadJob()
{
    // Does not wait for the worker, which runs on with its own copies until it sees the stop.
    stop();
}

bool PdfReadJob::start(const QString &path, const QByteArray &bytes, Done done)
{
    if (isRunning() || !done)
        return false;
    _path = path;
    _bytes = bytes;
    _done = std::move(done);
    // A stop source stays stopped once asked, so a read after stop() needs a new one.
    _stop = std::stop_source();
    ++_generation;
    _extract(QString());
    return true;
}

void PdfReadJob::stop()
{
    if (!isRunning())
        return;
    _stop.request_stop();
    // Raised before withdraw(), so an answer given from inside it is already out of date.
    ++_generation;
    _done = nullptr;
    _bytes.clear();
    // A question still open is taken back; its answer would find no read.
    if (_prompt)
        _prompt->withdraw();
}

void PdfReadJob::_extract(const QString &password)
{
    const quint64 generation = _generation;
    auto *watcher = new QFutureWatcher<WorkerExtract>(this);
    // Connected before setFuture(), so that a worker that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != _generation)
            return;
        const WorkerExtract done = watcher->result();
        _extracted(done.result, done.encrypted, done.failure);
    });
    // The worker keeps its own copies and the extractor alive: the job and
    // its screen may be gone before it ends.
    watcher->setFuture(QtConcurrent::run(
        [extractor = _extractor, path = _path, bytes = _bytes, password, stop = _stop.get_token()] {
            WorkerExtract done;
            try {
                done.result = extractor->extract(path, bytes, password, stop);
                if (done.result.status != PdfExtractStatus::ok && !stop.stop_requested())
                    done.encrypted = pdfLooksEncrypted(path, bytes);
            } catch (const std::exception &error) {
                done.failure = QString::fromUtf8(error.what());
            }
            return done;
        }));
}

void PdfReadJob::_extracted(const PdfExtractResult &result, bool encrypted,
                            const std::optional<QString> &failure)
{
    if (failure) {
        _finish({ std::nullopt, false, failure });
        return;
    }
    if (result.status == PdfExtractStatus::ok) {
        _finish({ result, false, std::nullopt });
        return;
    }
    // The screen may have closed while the worker ran, so it is checked now.
    if (!asksForPassword(result.status) || !_prompt || !_prompt->stillShown()) {
        _finish({ std::nullopt, encrypted, std::nullopt });
        return;
    }
    const quint64 generation = _generation;
    const QPointer<PdfReadJob> self(this);
    _prompt->ask(result.status == PdfExtractStatus::wrongPassword,
                 [this, self, generation, encrypted](const std::optional<QString> &password) {
                     // `self` is tested first, because _generation belongs to a job that may be
                     // gone.
                     if (!self || generation != _generation)
                         return;
                     // An empty password is an answer too: it is tried, and needsPassword leads to
                     // the next question with `wrong` false.
                     if (password)
                         _extract(*password);
                     else
                         _finish({ std::nullopt, encrypted, std::nullopt });
                 });
}

void PdfReadJob::_finish(const PdfRead &read)
{
    // The owner may start the next read, or go, from `done`.
    const Done done = std::exchange(_done, nullptr);
    // Cleared ahead of `done`, which may start a read with new bytes.
    _bytes.clear();
    if (read.failure)
        qDebug().noquote() << QStringLiteral("pdf_text: the read failed: ") + *read.failure;
    // Stays last: the job may be deleted inside this call.
    done(read);
}

} // namespace corvane
