/*
 * A zero-interval timer and onUi() both end the current stretch through _note(), which keeps the
 * longest so far and starts the next.
 */
#include "bench_ui_stretch.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane::bench {

UiStretch::UiStretch()
{
    _tick.setInterval(0);
    QObject::connect(&_tick, &QTimer::timeout, [this] { _note(); });
    _since.start();
    _tick.start();
}

void UiStretch::_note()
{
    _longestNs = std::max(_longestNs, _since.nsecsElapsed());
    _since.restart();
}

void UiStretch::_turn()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace corvane::bench
