/*
 * Watches the running test from a second thread and ends the process when the test outlasts the
 * limit. The listener callbacks hand over the test's name and start time under one mutex and wake
 * the watcher, which then works out its next wait afresh.
 */
#include "support/test_deadline.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

TestDeadline::TestDeadline(std::chrono::seconds limit)
    : _limit(limit)
    , _watcher([this] { _watch(); })
{
}

// The flag is set under the mutex, so the watcher cannot miss it between its check and its wait;
// join() would otherwise block.
TestDeadline::~TestDeadline()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _watcher.join();
}

void TestDeadline::OnTestStart(const ::testing::TestInfo &info)
{
    {
        const std::lock_guard lock(_mutex);
        _running = std::string(info.test_suite_name()) + "." + info.name();
        _startedAt = std::chrono::steady_clock::now();
    }
    _wake.notify_all();
}

void TestDeadline::OnTestEnd(const ::testing::TestInfo &)
{
    {
        const std::lock_guard lock(_mutex);
        _running.clear();
    }
    _wake.notify_all();
}

void TestDeadline::_watch()
{
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_running.empty()) {
            _wake.wait(lock);
            continue;
        }
        const auto deadline = _startedAt + _limit;
        const std::string watched = _running;
        if (_wake.wait_until(lock, deadline) == std::cv_status::timeout && _running == watched
            && std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "\n%s ran past its deadline of %lld s: a wait without an end.\n",
                         watched.c_str(), static_cast<long long>(_limit.count()));
            std::fflush(stderr);
            // _Exit runs no destructors, which could themselves wait on the hung test; it need not
            // flush stdio either, hence the fflush above.
            std::_Exit(3);
        }
    }
}

} // namespace corvane
