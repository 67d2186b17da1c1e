#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace corvane {

// Ends the process with the test's name when one test runs past its deadline,
// so a wait that never ends (a nested dialog loop nobody closes, a signal that
// never comes) fails with a message instead of hanging the run.
class TestDeadline : public ::testing::EmptyTestEventListener
{
public:
    explicit TestDeadline(std::chrono::seconds limit);
    ~TestDeadline() override;

    void OnTestStart(const ::testing::TestInfo &info) override;
    void OnTestEnd(const ::testing::TestInfo &info) override;

private:
    void _watch();

    const std::chrono::seconds _limit;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::string _running;
    std::chrono::steady_clock::time_point _startedAt;
    bool _stopping = false;
    std::thread _watcher;
};

} // namespace corvane
