// How long the window stops answering on two roads through the shell with
// the tests page open over 50,000 readings: switching the profile on the
// family page, and saving a report (the lines stored, then the shell's
// refresh, as the manual entry's Save runs them). Each iteration's time is
// the longest stretch in which the event loop did not turn, from the click
// until everything the step left for later has run; "step_ms" is the time
// the step itself kept the thread.
#include "bench_app.h"
#include "bench_store_environment.h"
#include "bench_ui_stretch.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "desktop.h"
#include "features/family/family_screen.h"
#include "features/family/profile_card.h"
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

namespace corvane {
namespace {

constexpr int kTestsPage = 3;
// Long enough for what a step leaves for later (the frame after it, deferred
// deletes, the habits and today loads) to run within the watch.
constexpr int kSettleMs = 400;

class ShellOnFullVault
{
public:
    ShellOnFullVault()
        : store(bench::benchStoreEnvironment(storage, clock, dir))
    {
        bench::application();
        store.open();
        profiles = bench::addProfiles(store);
        bench::fillVault(store, profiles);
        store.reload();
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini")));
        theme = std::make_unique<ThemeController>(storage);
        lock = std::make_unique<AppLockController>(storage, biometrics, clock);
        sync = std::make_unique<LanSyncService>(store);
        configureDesktopWindow(window);
        auto *app = new AppShell(store, *lock, *theme, *sync, *preferences, clock, &window);
        window.setCentralWidget(app);
        shell = app->desktopShell();
        window.show();
        shell->selectPage(kTestsPage);
        settle();
    }

    static void settle()
    {
        QElapsedTimer waited;
        waited.start();
        while (!waited.hasExpired(kSettleMs))
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Runs the step as a click runs it and watches the event loop until what
    // it left for later has run.
    static void watch(benchmark::State &state, const std::function<void()> &step)
    {
        bench::UiStretch ui;
        QElapsedTimer took;
        took.start();
        ui.onUi(step);
        const double stepMs = took.nsecsElapsed() / 1e6;
        QElapsedTimer waited;
        waited.start();
        ui.waitFor([&] { return waited.hasExpired(kSettleMs); });
        state.SetIterationTime(ui.longestMs() / 1e3);
        // Summed over the iterations; the report divides by their number.
        benchmark::Counter &stepCounter = state.counters["step_ms"];
        stepCounter.flags = benchmark::Counter::kAvgIterations;
        stepCounter.value += stepMs;
    }

    // First: the window below is a widget, made before the constructor runs.
    QApplication &app = bench::application();
    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
    QStringList profiles;
    UnsupportedBiometrics biometrics;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<AppLockController> lock;
    std::unique_ptr<LanSyncService> sync;
    QMainWindow window;
    DesktopShell *shell = nullptr;
};

// The family page opened from the tests page, then another member's card clicked.
void BM_SwitchProfileFromTheTestsPage(benchmark::State &state)
{
    ShellOnFullVault vault;
    int next = 1;
    for (auto _ : state) {
        vault.shell->selectPage(kTestsPage);
        vault.shell->openFamily();
        ShellOnFullVault::settle();
        auto *family = vault.shell->findChild<FamilyScreen *>();
        ProfileCard *card = family->cards().at(next++ % family->cards().size());
        ShellOnFullVault::watch(state, [card] { card->click(); });
    }
}
BENCHMARK(BM_SwitchProfileFromTheTestsPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A report of ten lines saved while the tests page is open.
void BM_SaveReportWithTheTestsPageOpen(benchmark::State &state)
{
    ShellOnFullVault vault;
    QList<ManualObservationInput> lines;
    for (const char *code : { "hb", "wbc", "plt", "tc", "ldl", "hdl", "tg", "tsh", "glu_f", "creat" })
        lines.append({ .parameterCode = QString::fromLatin1(code),
                       .valueReported = QStringLiteral("42"),
                       .unitReported = QStringLiteral("mg/dL"),
                       .refLow = 5.0,
                       .refHigh = 50.0,
                       .source = QStringLiteral("manual") });
    for (auto _ : state) {
        std::optional<ReportRecord> saved;
        ShellOnFullVault::watch(state, [&] {
            saved = vault.store.addManualPanel(QDateTime::currentDateTime(), *vault.store.activeProfileId(),
                                               QStringLiteral("Panel"), lines);
            vault.shell->refresh();
        });
        vault.store.deleteReport(saved->id);
        vault.shell->refresh();
        ShellOnFullVault::settle();
    }
}
BENCHMARK(BM_SaveReportWithTheTestsPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace corvane

int main(int argc, char **argv)
{
    return corvane::bench::runBenchmarksWithApplication(argc, argv);
}
