// An encrypted backup of a vault with 50,000 readings and 20 MB of
// attachments, then its restore over a vault that holds other records, run
// as the settings page runs them: the steps on the UI thread between event
// loop turns, the long ones away from it. Prints the time, the peak memory
// above what was resident before, and the longest time the UI thread was
// busy in one go.
#include "bench_memory.h"
#include "bench_store_environment.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "data/recovery_backup.h"
#include "data/vault_worker.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "security/secure_random.h"
#include "sync/vault_backup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

using namespace bench;

constexpr int kAttachments = 20;
constexpr int kAttachmentBytes = 1024 * 1024;

// The longest gap between turns of the UI thread's event loop while it is
// watched: a timer that fires on every turn notes how long the last took.
class UiStretch
{
public:
    UiStretch()
    {
        _tick.setInterval(0);
        QObject::connect(&_tick, &QTimer::timeout, [this] { _note(); });
        _since.start();
        _tick.start();
    }
    // Runs a step on the UI thread; it counts as part of the stretch it falls in.
    template<typename Step> void onUi(Step step)
    {
        _note();
        step();
        _note();
    }
    // Turns the event loop until the flag is set.
    void waitFor(const bool &done)
    {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    double longestMs() const { return _longestNs / 1e6; }

private:
    void _note()
    {
        _longestNs = std::max(_longestNs, _since.nsecsElapsed());
        _since.restart();
    }

    QTimer _tick;
    QElapsedTimer _since;
    qint64 _longestNs = 0;
};

struct Device
{
    Device()
        : store(benchStoreEnvironment(storage, clock, dir))
        , recovery(storage, clock, dir.path())
    {
        store.open();
    }

    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
    RecoveryBackup recovery;
};

void BM_BackupAndRestore(benchmark::State &state)
{
    Device device;
    fillVault(device.store, addProfiles(device.store));
    device.store.reload();
    const QString owner = device.store.profiles().first().id;
    for (int i = 0; i < kAttachments; ++i)
        device.store.addAttachmentBytes(secureRandomBytes(kAttachmentBytes), QStringLiteral("profile"), owner,
                                        QStringLiteral("application/pdf"),
                                        QStringLiteral("scan%1.pdf").arg(i));
    const QString key = device.recovery.createRecoveryKey();
    VaultWorker worker(device.store);

    for (auto _ : state) {
        // The backup: the key checked and the vault built on the UI thread,
        // sealed away from it, then kept.
        resetPeak();
        qint64 before = processBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        QString kept;
        {
            UiStretch ui;
            QString vault;
            ui.onUi([&] {
                device.recovery.verifyRecoveryKey(key);
                vault = vaultBackupText(device.store);
            });
            bool sealedDone = false;
            QString sealed;
            worker.run<QString>(
                [recovery = device.recovery, vault = std::move(vault), key](Database &) mutable {
                    return recovery.wrapExportJson(vault, key);
                },
                nullptr,
                [&](QString text) {
                    sealed = text;
                    sealedDone = true;
                },
                [&](const std::exception_ptr &) { sealedDone = true; }, VaultWorker::Reload::Never);
            ui.waitFor(sealedDone);
            ui.onUi([&] {
                kept = device.recovery.retainBackup(sealed, key);
                QFile::remove(sealed);
            });
            state.counters["backup_ui_max_ms"] = ui.longestMs();
        }
        state.counters["backup_s"] = timer.elapsed() / 1000.0;
        state.counters["backup_peak_MB"] = (processBytes("VmHWM:") - before) / 1e6;

        // The vault goes on: other records that the restore must replace.
        const QString other
            = device.store.createProfile({ .name = QStringLiteral("Later"), .relation = "other" }).id;
        device.store.addAttachmentBytes(secureRandomBytes(kAttachmentBytes), QStringLiteral("profile"), other,
                                        QStringLiteral("application/pdf"), QStringLiteral("later.pdf"));
        device.store.reload();

        // The restore: opened away from the UI thread, the keys read on it,
        // the rows written away from it, the lists read again on it.
        QFile file(kept);
        file.open(QIODevice::ReadOnly);
        const QByteArray envelope = file.readAll();
        resetPeak();
        before = processBytes("VmRSS:");
        timer.restart();
        {
            UiStretch ui;
            bool openedDone = false;
            QString archive;
            worker.run<QString>(
                [recovery = device.recovery, envelope, key](Database &) mutable {
                    QString text = recovery.unwrapExportJson(QString::fromUtf8(envelope), key);
                    backupShape(text);
                    return text;
                },
                nullptr,
                [&](QString text) {
                    archive = text;
                    openedDone = true;
                },
                [&](const std::exception_ptr &) { openedDone = true; }, VaultWorker::Reload::Never);
            ui.waitFor(openedDone);
            std::shared_ptr<VaultRestore> restore;
            ui.onUi([&] { restore = std::make_shared<VaultRestore>(device.store, archive.toUtf8()); });
            archive = QString();
            bool ranDone = false;
            bool ok = false;
            worker.run<bool>(
                [restore](Database &db) {
                    restore->run(db);
                    return true;
                },
                nullptr,
                [&](bool) {
                    ok = true;
                    ranDone = true;
                },
                [&](const std::exception_ptr &) { ranDone = true; }, VaultWorker::Reload::Never);
            ui.waitFor(ranDone);
            if (!ok)
                state.SkipWithError("the restore failed");
            ui.onUi([&] { restore->finish(device.store); });
            state.counters["restore_ui_max_ms"] = ui.longestMs();
        }
        state.counters["restore_s"] = timer.elapsed() / 1000.0;
        state.counters["restore_peak_MB"] = (processBytes("VmHWM:") - before) / 1e6;
        state.counters["readings"] = double(device.store.observations().size());
        state.counters["backup_MB"] = envelope.size() / 1e6;
    }
}
BENCHMARK(BM_BackupAndRestore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace corvane

// The timers and the thread pool's hand-over need an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
