// The shell on its home page, from nothing to its first painted frame in a
// window styled as the desktop window: with an empty vault (one profile,
// nothing recorded) and with the 50,000 readings. Start-up without the boot
// steps, so the building, styling, layout and painting can be compared alone.
#include "bench_app.h"
#include "bench_store_environment.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "desktop.h"
#include "features/shell/desktop_shell.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace corvane {
namespace {

using bench::application;

class Vault
{
public:
    explicit Vault(bool full)
        : store(bench::benchStoreEnvironment(storage, clock, dir))
    {
        store.open();
        if (full)
            bench::fillVault(store, bench::addProfiles(store));
        else
            store.createProfile({ .name = QStringLiteral("Ann"), .relation = "self" });
        store.reload();
    }

    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
};

Vault &vault(bool full)
{
    application();
    static Vault empty(false);
    static Vault filled(true);
    return full ? filled : empty;
}

void BM_ShellToFirstFrame(benchmark::State &state)
{
    Vault &shown = vault(state.range(0) != 0);
    Preferences preferences(shown.dir.filePath(QStringLiteral("prefs.ini")));
    UnsupportedBiometrics biometrics;
    ThemeController theme(shown.storage);
    AppLockController lock(shown.storage, biometrics, shown.clock);
    LanSyncService sync(shown.store);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            QMainWindow window;
            configureDesktopWindow(window);
            window.setCentralWidget(
                new AppShell(shown.store, lock, theme, sync, preferences, shown.clock, &window));
            window.show();
            QApplication::processEvents();
            window.repaint();
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShellToFirstFrame)
    ->ArgName("full")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
} // namespace corvane

int main(int argc, char **argv)
{
    return corvane::bench::runBenchmarksWithApplication(argc, argv);
}
