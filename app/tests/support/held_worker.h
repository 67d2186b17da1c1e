#pragma once

#include "data/local_store.h"
#include "data/vault_worker.h"

#include <QTest>
#include <QTimer>

#include <future>

namespace corvane {

// Holds the store's vault worker with a job that waits until open() (or
// the end of the test): work sent to the worker meanwhile waits behind it,
// while work done on the UI thread would not.
class HeldWorker
{
public:
    explicit HeldWorker(LocalStore &store)
        : _worker(VaultWorker::of(store))
    {
        _worker.run<bool>(
            [gate = _gate](Database &) {
                gate.wait();
                return true;
            },
            nullptr, {}, {}, VaultWorker::Reload::Never);
    }
    ~HeldWorker() { open(); }

    // Jobs started after the hold and not yet delivered.
    int waiting() const { return _worker.pending() - (_opened ? 0 : 1); }
    void open()
    {
        if (!std::exchange(_opened, true))
            _release.set_value();
    }

private:
    VaultWorker &_worker;
    std::promise<void> _release;
    std::shared_future<void> _gate = _release.get_future().share();
    bool _opened = false;
};

// How often a timer on this thread fired while the event loop ran for `ms`:
// more than none when the thread is free to answer. On a loaded machine one
// round of the loop can outlast `ms`, so the loop runs on (for a few seconds
// at most, well short of any hold a test puts on a worker) until the first
// tick.
inline int timerTicksDuring(int ms)
{
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(5);
    QTest::qWait(ms);
    QTest::qWaitFor([&ticks] { return ticks > 0; }, 3000);
    return ticks;
}

} // namespace corvane
