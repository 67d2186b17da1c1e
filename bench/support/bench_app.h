#pragma once

class QApplication;

namespace corvane::bench {

// The one application of a benchmark program, with the bundled fonts and the
// light theme; offscreen when there is no display. It is the one a main()
// made with runBenchmarksWithApplication(), else one made on first use and
// kept until exit.
QApplication &application();

// The main() of a benchmark program that owns its application: it goes when
// the benchmarks are done, before Qt's own globals do at exit (an
// application destroyed after them crashes).
int runBenchmarksWithApplication(int argc, char **argv);

} // namespace corvane::bench
