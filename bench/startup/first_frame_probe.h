#pragma once

class QApplication;

namespace corvane::bench {

// Prints "first frame: <ms>" once the first window has been shown and
// painted, then ends the event loop. The time counts from BENCH_START_NS
// (nanoseconds since the epoch, taken by the caller just before it started
// the program), or from process start when that is not set.
void installFirstFrameProbe(QApplication &app);

} // namespace corvane::bench
