#include "bench_app.h"

#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"

#include <QApplication>

#include <memory>

namespace corvane::bench {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto made = std::make_unique<QApplication>(argc, argv);
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        return made;
    }();
    return *app;
}

} // namespace corvane::bench
