#pragma once

#include <QByteArray>
#include <QElapsedTimer>

namespace corvane::bench {

// A memory figure of the process in bytes: "VmRSS:" now, "VmHWM:" the peak
// since the last reset.
qint64 processBytes(const QByteArray &field);

// Starts a new peak at the current size (Linux: "5" to clear_refs). Freed
// heap goes back to the system first: memory an earlier step freed but kept
// would otherwise hide a step's own needs.
void resetPeak();

// The extra memory one step needs above what was resident before it; its
// time in seconds when asked.
template<typename Step> qint64 peakOf(Step step, double *seconds = nullptr)
{
    resetPeak();
    const qint64 before = processBytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    step();
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return processBytes("VmHWM:") - before;
}

} // namespace corvane::bench
