// An encrypted backup of a vault with 50,000 readings and 20 MB of
// attachments, then its restore over a vault that holds other records, run
// as the settings page runs them: the steps on the UI thread between event
// loop turns, the long ones on the store's worker. Prints the time, the peak
// memory above what was resident before, and the longest time the UI thread
// was busy in one go (the restore's includes taking its lists in).
#include "bench_device.h"
#include "bench_main.h"
#include "bench_memory.h"
#include "bench_ui_stretch.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "data/recovery_backup.h"
#include "data/vault_worker.h"
#include "security/secure_random.h"
#include "sync/vault_backup.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

namespace corvane {
namespace {

using namespace bench;

// Runs a job on the store's worker and turns the UI thread's event loop
// until its result is back; false when it failed.
template<typename Result>
bool onWorker(LocalStore &store, UiStretch &ui, std::function<Result(Database &)> job, Result &result,
              VaultWorker::Reload reload = VaultWorker::Reload::Never)
{
    bool done = false;
    bool ok = false;
    VaultWorker::of(store).run<Result>(
        std::move(job), nullptr,
        [&](Result made) {
            result = std::move(made);
            ok = true;
            done = true;
        },
        [&](const std::exception_ptr &) { done = true; }, reload);
    ui.waitFor([&done] { return done; });
    return ok;
}

void BM_BackupAndRestore(benchmark::State &state)
{
    BenchDevice device;
    RecoveryBackup recovery(device.storage, device.clock, device.dir.path());
    fillVault(device.store, addProfiles(device.store));
    device.store.reload();
    addAttachments(device.store, device.store.profiles().first().id);
    const QString key = recovery.createRecoveryKey();

    for (auto _ : state) {
        // The backup: the key checked and the attachments' key read on the
        // UI thread; the vault read, built and sealed on the worker; then kept.
        resetPeak();
        qint64 before = processBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        QString kept;
        {
            UiStretch ui;
            std::optional<VaultPayload::Context> context;
            QElapsedTimer step;
            step.start();
            ui.onUi([&] { recovery.verifyRecoveryKey(key); });
            state.counters["backup_key_check_ms"] = step.restart();
            ui.onUi([&] { context = VaultPayload::Context::of(device.store); });
            if (!onWorker<QString>(
                    device.store, ui,
                    [recovery, context = *context, key](Database &db) mutable {
                        const QString sealed = recovery.wrapExportJson(vaultBackupText(context, db), key);
                        const QString copy = recovery.keepCopy(sealed);
                        QFile::remove(sealed);
                        return copy;
                    },
                    kept))
                state.SkipWithError("the backup failed");
            step.restart();
            ui.onUi([&] { recovery.rememberRecoveryKey(key); });
            state.counters["backup_key_store_ms"] = step.elapsed();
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

        // The restore: opened on the worker, the keys read on the UI thread,
        // the rows written and the lists read again on the worker.
        QFile file(kept);
        file.open(QIODevice::ReadOnly);
        const QByteArray envelope = file.readAll();
        resetPeak();
        before = processBytes("VmRSS:");
        timer.restart();
        {
            UiStretch ui;
            QByteArray archive;
            if (!onWorker<QByteArray>(
                    device.store, ui,
                    [recovery, envelope, key](Database &) mutable {
                        const QString text = recovery.unwrapExportJson(QString::fromUtf8(envelope), key);
                        backupShape(text);
                        return text.toUtf8();
                    },
                    archive))
                state.SkipWithError("the backup did not open");
            std::shared_ptr<VaultRestore> restore;
            ui.onUi(
                [&] { restore = std::make_shared<VaultRestore>(device.store, std::exchange(archive, {})); });
            // The lists are read on the worker after the commit; the store
            // takes them in on the UI thread before the result arrives.
            bool ran = false;
            if (!onWorker<bool>(
                    device.store, ui,
                    [restore](Database &db) {
                        restore->run(db);
                        return true;
                    },
                    ran, VaultWorker::Reload::AfterSuccess))
                state.SkipWithError("the restore failed");
            QElapsedTimer finish;
            finish.start();
            ui.onUi([&] { restore->finish(device.store); });
            state.counters["restore_finish_ms"] = finish.elapsed();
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

int main(int argc, char **argv)
{
    return corvane::bench::runBenchmarksWithEventLoop(argc, argv);
}
