#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace corvane::bench {

// The longest time the event loop of the thread it is made on went without
// turning while it was watched: a timer that fires on every turn notes how
// long the last one took.
class UiStretch
{
public:
    UiStretch();

    // Runs a step on this thread; it counts as part of the stretch it falls in.
    template<typename Step> void onUi(Step step)
    {
        _note();
        step();
        _note();
    }
    // Turns the event loop until done() holds.
    template<typename Done> void waitFor(Done done)
    {
        while (!done())
            _turn();
    }
    double longestMs() const { return _longestNs / 1e6; }

private:
    void _note();
    void _turn();

    QTimer _tick;
    QElapsedTimer _since;
    qint64 _longestNs = 0;
};

} // namespace corvane::bench
