#pragma once

#include "features/import/pdf_text.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace corvane {

// Poppler's reader with a hand on it, for the screens that read on a worker:
// it counts the pages read, can hold the worker before a page until the test
// lets it go, and can break down on a page as a reader out of memory does
// (it throws). The converter is the installed one.
class PdfReadWatch
{
public:
    PdfReadWatch();

    // An extractor that reads through this watch; it may outlive the watch.
    std::shared_ptr<const PdfTextExtractor> extractor() const { return _extractor; }

    int pagesRead() const;
    // The next read waits before its page `page` (from 1) until letGo().
    void holdBefore(int page);
    // Whether the worker waits at the hold before the time is up.
    bool waitUntilHeld(int ms) const;
    void letGo();
    // The next page read throws.
    void breakNextPage();

    struct State
    {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        int pagesRead = 0;
        int holdBefore = 0;
        bool held = false;
        bool breakNext = false;
    };

private:
    std::shared_ptr<State> _state;
    std::shared_ptr<const PdfTextExtractor> _extractor;
};

} // namespace corvane
