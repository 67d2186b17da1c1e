/*
 * Keeps one QCoreApplication on the stack for the whole run, so event processing works inside the
 * benchmarks.
 */
#include "bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace corvane::bench {

int runBenchmarksWithEventLoop(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace corvane::bench
