/*
 * Wraps the Poppler reader so that a test can count, hold or break page reads made on another
 * thread. WatchedReader wraps each document it opens in a WatchedDocument, and both share one
 * State with PdfReadWatch. The test sets fields there under the mutex, and page() acts on them
 * before it reads. Shared ownership keeps the State alive for an extractor that outlives the
 * watch.
 */
#include "support/watched_pdf_reader.h"

#include "features/import/pdf_to_text_program.h"
#include "features/import/poppler_pdf_reader.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace corvane {

namespace {

using State = PdfReadWatch::State;

// A worker held longer than this goes on, so a screen that wrongly reads
// on the UI thread fails the test instead of hanging it.
constexpr auto kLongestHold = std::chrono::seconds(20);

class WatchedDocument final : public PdfDocument
{
public:
    WatchedDocument(std::unique_ptr<PdfDocument> inner, std::shared_ptr<State> state)
        : _inner(std::move(inner))
        , _state(std::move(state))
    { }

    int pageCount() const override { return _inner->pageCount(); }

    std::optional<PdfPageText> page(int index) const override
    {
        {
            std::unique_lock lock(_state->mutex);
            // The exchange clears the flag as it reads it, so one page throws and the next reads
            // normally. The failed page is not counted.
            if (std::exchange(_state->breakNext, false))
                throw std::runtime_error("the reader ran out of memory");
            // index counts from 0 and holdBefore from 1, so holdBefore(3) stops page(2). A value
            // of 0 matches no page and means no hold.
            if (_state->holdBefore == index + 1) {
                _state->held = true;
                _state->changed.notify_all();
                // The wait gives up the mutex, so the test can call letGo() meanwhile. After a
                // timeout the hold is cleared just the same.
                _state->changed.wait_for(lock, kLongestHold, [this] { return _state->holdBefore == 0; });
                _state->holdBefore = 0;
                _state->held = false;
            }
        }
        // Read outside the lock, so a slow page does not block the test's calls on the watch.
        std::optional<PdfPageText> read = _inner->page(index);
        const std::lock_guard lock(_state->mutex);
        ++_state->pagesRead;
        return read;
    }

private:
    std::unique_ptr<PdfDocument> _inner;
    std::shared_ptr<State> _state;
};

class WatchedReader final : public PdfReader
{
public:
    explicit WatchedReader(std::shared_ptr<State> state)
        : _state(std::move(state))
    { }

    PdfOpenResult open(const QByteArray &bytes, const QString &password) const override
    {
        PdfOpenResult opened = _poppler.open(bytes, password);
        // A failed open has no document to wrap and is passed on as it came.
        if (opened.document)
            opened.document = std::make_unique<WatchedDocument>(std::move(opened.document), _state);
        return opened;
    }

private:
    PopplerPdfReader _poppler;
    std::shared_ptr<State> _state;
};

} // namespace

PdfReadWatch::PdfReadWatch()
    : _state(std::make_shared<State>())
    , _extractor(std::make_shared<const PdfTextExtractor>(std::make_unique<WatchedReader>(_state),
                                                          std::make_unique<SystemPdfToText>()))
{ }

int PdfReadWatch::pagesRead() const
{
    const std::lock_guard lock(_state->mutex);
    return _state->pagesRead;
}

void PdfReadWatch::holdBefore(int page)
{
    const std::lock_guard lock(_state->mutex);
    _state->holdBefore = page;
}

bool PdfReadWatch::waitUntilHeld(int ms) const
{
    std::unique_lock lock(_state->mutex);
    // Returns at once when the worker is already held, and false when the time runs out first.
    return _state->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _state->held; });
}

void PdfReadWatch::letGo()
{
    const std::lock_guard lock(_state->mutex);
    _state->holdBefore = 0;
    _state->changed.notify_all();
}

void PdfReadWatch::breakNextPage()
{
    const std::lock_guard lock(_state->mutex);
    _state->breakNext = true;
}

} // namespace corvane
