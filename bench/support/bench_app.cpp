/*
 * Both entry points build the application through one helper, which settles the platform before
 * QApplication is constructed, then registers the fonts and applies the theme. application() looks
 * for a running instance first, so benchmarks started by runBenchmarksWithApplication() share that
 * object.
 */
#include "bench_app.h"

#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace corvane::bench {

namespace {

std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto made = std::make_unique<QApplication>(argc, argv);
    registerBundledFonts();
    applyLumenaryTheme(Brightness::light);
    return made;
}

} // namespace

QApplication &application()
{
    if (auto *running = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *running;
    // QApplication keeps referring to argc and argv after construction, so they are static and
    // outlive it.
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = makeApplication(argc, argv);
    return *app;
}

int runBenchmarksWithApplication(int argc, char **argv)
{
    const std::unique_ptr<QApplication> app = makeApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace corvane::bench
