// The user's saves while the vault worker works on a vault of 50,000
// readings and 20 MB of attachments: a sync merge of another device's
// 50,000 readings, a hub's export of the vault, and a restore of a backup.
// While each runs on the worker, the UI thread saves every 25 ms, in turn a
// visit with a new doctor, a dose and a medicine, as their flows do; after
// it, one report Save (which ends with its own reload of the lists).
// Prints, per run: the longest time the UI thread went without turning, the
// longest save, the saves made and failed, and how long the work took.
#include "bench_device.h"
#include "bench_main.h"
#include "bench_ui_stretch.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "data/store_transaction.h"
#include "data/vault_worker.h"
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace corvane {
namespace {

using namespace bench;

// The user's device: the vault, a medicine with a dose a minute from 06:00.
struct UserDevice : BenchDevice
{
    UserDevice()
    {
        fillVault(store, addProfiles(store));
        store.reload();
        profileId = store.profiles().first().id;
        addAttachments(store, profileId);
        QStringList times;
        for (int minute = 0; minute < 60; ++minute)
            times.append(QStringLiteral("06:%1").arg(minute, 2, 10, QLatin1Char('0')));
        medicine = store.addMedication(profileId, { .name = QStringLiteral("Metformin"),
                                                    .kind = QStringLiteral("allopathic") });
        store.addMedicationSchedule(medicine, times);
    }

    QString profileId;
    QString medicine;
};

// The saves of one run of background work, and how they went.
class Saves
{
public:
    explicit Saves(UserDevice &device)
        : _device(device)
    { }

    // The next save in turn, timed; a failure counts, it does not stop the run.
    void saveOne()
    {
        LocalStore &store = _device.store;
        const int n = _made++;
        QElapsedTimer timer;
        timer.start();
        try {
            switch (n % 3) {
            case 0:
                store.addVisit(_device.profileId, { .doctorName = QStringLiteral("Dr Bench %1").arg(n),
                                                    .visitedAt = store.clock().now() });
                break;
            case 1:
                store.logMedicationTaken(_device.profileId, _device.medicine,
                                         QDateTime(store.clock().now().date(), QTime(6, n % 60)));
                break;
            default:
                inStoreTransaction(store, [&] {
                    const QString id = store.addMedication(
                        _device.profileId,
                        { .name = QStringLiteral("Vitamin %1").arg(n), .kind = QStringLiteral("other") });
                    store.addMedicationSchedule(id, { QStringLiteral("21:00") });
                });
                break;
            }
        } catch (const std::exception &) {
            ++_failed;
        }
        _longestMs = std::max(_longestMs, timer.nsecsElapsed() / 1e6);
    }

    // One report Save of two panels and a PDF, as the review screen stores it.
    double reportSaveMs()
    {
        EditableMatch hb { .code = QStringLiteral("hb"), .value = QStringLiteral("13.2") };
        EditableMatch ldl { .code = QStringLiteral("ldl"), .value = QStringLiteral("110") };
        const QList<ReviewPanelGroup> groups {
            { QStringLiteral("cbc"), QStringLiteral("Blood count"), { &hb } },
            { QStringLiteral("lipid"), QStringLiteral("Lipids"), { &ldl } },
        };
        QElapsedTimer timer;
        timer.start();
        try {
            saveReviewedPanels(_device.store, _device.profileId, _device.store.clock().now(),
                               QStringLiteral("Bench report"), groups,
                               ReportFile { QByteArray(200 * 1024, 'p'), QStringLiteral("application/pdf"),
                                            QStringLiteral("bench.pdf") });
        } catch (const std::exception &) {
            ++_failed;
        }
        return timer.nsecsElapsed() / 1e6;
    }

    int made() const { return _made; }
    int failed() const { return _failed; }
    double longestMs() const { return _longestMs; }

private:
    UserDevice &_device;
    int _made = 0;
    int _failed = 0;
    double _longestMs = 0;
};

// Runs a job on the store's worker while the UI thread saves every 25 ms,
// until the job's result is back; the figures go into the counters under
// `name`.
void underSaves(benchmark::State &state, UserDevice &device, const char *name,
                std::function<void(Database &)> job, VaultWorker::Reload reload)
{
    Saves saves(device);
    bool done = false;
    bool ok = false;
    QElapsedTimer took;
    took.start();
    UiStretch ui;
    QTimer saving;
    saving.setInterval(25);
    QObject::connect(&saving, &QTimer::timeout, [&saves] { saves.saveOne(); });
    saving.start();
    VaultWorker::of(device.store).run<bool>(
        [job](Database &db) {
            job(db);
            return true;
        },
        nullptr,
        [&](bool) {
            ok = true;
            done = true;
        },
        [&](const std::exception_ptr &) { done = true; }, reload);
    ui.waitFor([&done] { return done; });
    saving.stop();
    const std::string prefix = name;
    state.counters[prefix + "_s"] = took.elapsed() / 1000.0;
    state.counters[prefix + "_ui_max_ms"] = ui.longestMs();
    state.counters[prefix + "_save_max_ms"] = saves.longestMs();
    state.counters[prefix + "_saves"] = saves.made();
    state.counters[prefix + "_report_save_ms"] = saves.reportSaveMs();
    state.counters[prefix + "_failed"] = saves.failed();
    if (!ok)
        state.SkipWithError((prefix + " failed").c_str());
}

// Another device's vault of as many readings, rows of its own, as its sync
// payload; its profiles share the user's names and merge into them.
QByteArray peerPayload()
{
    BenchDevice peer;
    fillVault(peer.store, addProfiles(peer.store));
    peer.store.db().transaction([&peer] {
        Database &db = peer.store.db();
        db.execute(QStringLiteral("UPDATE report SET id = 'peer-' || id"));
        db.execute(QStringLiteral("UPDATE observation SET id = 'peer-' || id, report_id = 'peer-' || report_id"));
    });
    peer.store.reload();
    return VaultPayload(peer.store).exportVaultMap().toCompactText().toUtf8();
}

void BM_SavesWhileTheWorkerWorks(benchmark::State &state)
{
    const QByteArray payload = peerPayload();
    for (auto _ : state) {
        UserDevice device;
        const VaultPayload::Context context = VaultPayload::Context::of(device.store);
        underSaves(
            state, device, "merge",
            [context, payload](Database &db) { VaultPayload(context, db).mergeFromExportUtf8(payload); },
            VaultWorker::Reload::AfterChange);
        state.counters["readings"] = double(device.store.observations().size());

        const VaultPayload::Context exportContext = VaultPayload::Context::of(device.store);
        underSaves(
            state, device, "export",
            [exportContext](Database &db) {
                VaultPayload(exportContext, db).exportSealed(QStringLiteral("0123456789abcdef0123456789abcdef"));
            },
            VaultWorker::Reload::Never);

        const QByteArray backup = vaultBackupText(device.store).toUtf8();
        auto restore = std::make_shared<VaultRestore>(device.store, backup);
        underSaves(
            state, device, "restore", [restore](Database &db) { restore->run(db); },
            VaultWorker::Reload::AfterSuccess);
        restore->finish(device.store);
    }
}
BENCHMARK(BM_SavesWhileTheWorkerWorks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace corvane

int main(int argc, char **argv)
{
    return corvane::bench::runBenchmarksWithEventLoop(argc, argv);
}
