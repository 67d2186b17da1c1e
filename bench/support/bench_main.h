#pragma once

namespace corvane::bench {

// The main() of a benchmark program whose work needs an event loop (timers,
// the network, the hand-over between threads): runs the benchmarks named on
// the command line under a QCoreApplication.
int runBenchmarksWithEventLoop(int argc, char **argv);

} // namespace corvane::bench
