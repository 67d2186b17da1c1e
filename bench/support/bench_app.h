#pragma once

class QApplication;

namespace corvane::bench {

// The one application of a benchmark program, made on first use with the
// bundled fonts and the light theme; offscreen when there is no display.
QApplication &application();

} // namespace corvane::bench
