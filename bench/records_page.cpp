// The records page of a household with 5,000 reports under one profile:
// switching to it from the home page, and scrolling its list from top to
// bottom, each frame timed from the scroll to the painted window.
#include "bench_app.h"
#include "bench_store_environment.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "features/records/records_screen.h"
#include "features/shell/desktop_shell.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

// How far one frame of a quick wheel scroll moves the list.
constexpr int kScrollStep = 240;

using bench::application;

// One profile holding every report of the bench vault.
class RecordsVault
{
public:
    RecordsVault()
        : store(bench::benchStoreEnvironment(storage, clock, dir))
    {
        store.open();
        const QString id = store.createProfile({ .name = QStringLiteral("Ann"), .relation = "self" }).id;
        bench::fillVault(store, { id });
        store.reload();
    }

    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
};

// A window with the shell on its home page, as after start-up.
class ShownShell
{
public:
    explicit ShownShell(RecordsVault &vault)
        : preferences(vault.dir.filePath(QStringLiteral("prefs.ini")))
        , theme(vault.storage)
        , lock(vault.storage, biometrics, vault.clock)
        , sync(vault.store)
        , shell(new DesktopShell(vault.store, lock, theme, sync, preferences, vault.clock))
    {
        shell->resize(1440, 900);
        shell->show();
        settle();
    }

    void settle()
    {
        QApplication::processEvents();
        shell->repaint();
    }

    QScrollArea *recordsList() const
    {
        auto *records = qobject_cast<RecordsScreen *>(shell->currentPage());
        return records ? qobject_cast<QScrollArea *>(records->listContent()->parentWidget()->parentWidget())
                       : nullptr;
    }

    Preferences preferences;
    UnsupportedBiometrics biometrics;
    ThemeController theme;
    AppLockController lock;
    LanSyncService sync;
    std::unique_ptr<DesktopShell> shell;
};

RecordsVault &vault()
{
    application();
    static RecordsVault made;
    return made;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_SwitchToRecords(benchmark::State &state)
{
    RecordsVault &records = vault();
    for (auto _ : state) {
        ShownShell shown(records);
        QElapsedTimer timer;
        timer.start();
        shown.shell->selectPage(4);
        shown.settle();
        state.SetIterationTime(msSince(timer) / 1e3);
    }
}
BENCHMARK(BM_SwitchToRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration scrolls the list from top to bottom once; the time counted
// is the mean frame, the slowest frame is a counter.
void BM_ScrollRecordsTopToBottom(benchmark::State &state)
{
    RecordsVault &records = vault();
    double slowest = 0;
    double total = 0;
    qint64 frames = 0;
    qint64 overBudget = 0;
    for (auto _ : state) {
        ShownShell shown(records);
        shown.shell->selectPage(4);
        shown.settle();
        QScrollArea *list = shown.recordsList();
        if (!list) {
            state.SkipWithError("the records list is not a scroll area");
            return;
        }
        QScrollBar *bar = list->verticalScrollBar();
        double passTime = 0;
        qint64 passFrames = 0;
        // Until the bar stays at its end: the list may still grow there.
        for (int stillAtEnd = 0; stillAtEnd < 3;) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + kScrollStep);
            shown.settle();
            const double ms = msSince(timer);
            passTime += ms;
            ++passFrames;
            slowest = std::max(slowest, ms);
            overBudget += ms > 16.0;
            stillAtEnd = bar->value() >= bar->maximum() ? stillAtEnd + 1 : 0;
        }
        total += passTime;
        frames += passFrames;
        state.SetIterationTime(passTime / passFrames / 1e3);
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["mean_frame_ms"] = total / double(frames);
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["frames_over_16ms"] = double(overBudget);
}
BENCHMARK(BM_ScrollRecordsTopToBottom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace corvane
