#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace corvane {

// The longest the event loop went without turning while this lives: a
// window that does not answer for that long shows it.
class LoopGapWatch
{
public:
    LoopGapWatch()
    {
        _since.start();
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _since.restart());
        });
        _tick.start(20);
    }

    qint64 longestMs() const { return std::max(_longest, _since.elapsed()); }

private:
    QTimer _tick;
    QElapsedTimer _since;
    qint64 _longest = 0;
};

} // namespace corvane
