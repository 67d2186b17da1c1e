// One full sync (pull, then push) between two vaults over loopback: the hub
// holds 50,000 readings and the joining device 20 MB of attachments. The hub
// runs on a thread of its own, standing in for its own UI thread. Prints the
// time of the exchange, the peak memory of each side's half of it, and the
// longest time each side's UI thread was busy in one go while it ran.
#include "bench_device.h"
#include "bench_main.h"
#include "bench_memory.h"
#include "bench_ui_stretch.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "platform/preferences.h"
#include "sync/lan_sync_service.h"
#include "sync/sealed_envelope.h"
#include "sync/vault_payload.h"

#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace corvane {
namespace {

using namespace bench;

struct SyncDevice : BenchDevice
{
    SyncDevice()
    {
        sync = std::make_unique<LanSyncService>(store, storage, preferences);
        sync->init();
        sync->stopAutoSync();
    }

    Preferences preferences { dir.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<LanSyncService> sync;
};

// The hub's device and what watches its event loop, made, used and ended
// on the hub's thread.
class HubThread
{
public:
    HubThread()
    {
        _thread.start();
        _anchor.moveToThread(&_thread);
        run([this] { device = std::make_unique<SyncDevice>(); });
    }
    ~HubThread()
    {
        run([this] {
            stretch.reset();
            device.reset();
        });
        _thread.quit();
        _thread.wait();
    }
    // Runs fn on the hub's thread and waits for it.
    template<typename Fn> void run(Fn fn)
    {
        QMetaObject::invokeMethod(&_anchor, fn, Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<SyncDevice> device;
    std::unique_ptr<UiStretch> stretch;

private:
    QThread _thread;
    QObject _anchor;
};

void BM_FullSyncOverLoopback(benchmark::State &state)
{
    HubThread hub;
    quint16 port = 0;
    QString pin;
    hub.run([&] {
        SyncDevice &device = *hub.device;
        fillVault(device.store, addProfiles(device.store));
        device.store.reload();
        device.sync->setListenAddress(QHostAddress::LocalHost, 0);
        device.sync->startHub();
        LanSyncService *service = device.sync.get();
        QObject::connect(service, &LanSyncService::changed, service, [service] {
            if (!service->pendingRequests().isEmpty()) {
                const QString id = service->pendingRequests().first().requestId;
                QTimer::singleShot(0, service, [service, id] { service->approvePending(id); });
            }
        });
        port = device.sync->hubPort();
        pin = device.sync->pairingPin();
    });
    SyncDevice joiner;
    const QString owner = joiner.store.createProfile({ .name = QStringLiteral("J"), .relation = "self" }).id;
    addAttachments(joiner.store, owner);
    const double attachmentBytes = double(kAttachments) * kAttachmentBytes;

    QObject receiver;
    std::optional<SyncOutcome<PairedHub>> pairing;
    joiner.sync->pairWithHub(QStringLiteral("127.0.0.1:%1").arg(port), pin, &receiver,
                             [&pairing](SyncOutcome<PairedHub> outcome) { pairing = std::move(outcome); });
    UiStretch().waitFor([&pairing] { return pairing.has_value(); });
    if (!pairing->ok()) {
        state.SkipWithError(pairing->failure.toStdString().c_str());
        return;
    }
    const PairedHub paired = *pairing->value;

    for (auto _ : state) {
        double seconds = 0;
        double joinBusyMs = 0;
        hub.run([&hub] { hub.stretch = std::make_unique<UiStretch>(); });
        // Both sides run in this process: the peak of the whole exchange,
        // HTTP buffers included, is the two sides' together.
        const qint64 syncPeak = peakOf(
            [&] {
                UiStretch ui;
                std::optional<SyncOutcome<QString>> line;
                joiner.sync->syncWithHub(
                    paired, &receiver, [&line](SyncOutcome<QString> outcome) { line = std::move(outcome); });
                ui.waitFor([&line] { return line.has_value(); });
                joinBusyMs = ui.longestMs();
                if (!line->ok())
                    state.SkipWithError(line->failure.toStdString().c_str());
            },
            &seconds);
        double hubBusyMs = 0;
        hub.run([&] {
            hubBusyMs = hub.stretch->longestMs();
            hub.stretch.reset();
        });
        state.counters["sync_s"] = seconds;
        state.counters["sync_both_peak_x"] = double(syncPeak) / attachmentBytes;
        state.counters["join_busy_max_ms"] = joinBusyMs;
        state.counters["hub_busy_max_ms"] = hubBusyMs;
    }

    // Each side's half, apart, for its peak memory: the hub seals its vault
    // and opens a push; the joining device opens the pull and seals its push.
    HubRequest pull;
    pull.method = QStringLiteral("GET");
    pull.path = QStringLiteral("/v1/vault");
    pull.remoteAddress = QStringLiteral("127.0.0.1");
    HubRequest push = pull;
    push.method = QStringLiteral("POST");
    push.contentType = QStringLiteral("application/json");
    push.token = pull.token = paired.token;

    QByteArray hubEnvelope;
    double hubPullS = 0;
    const qint64 hubPull
        = peakOf([&] { hub.run([&] { hubEnvelope = hub.device->sync->handle(pull).body; }); }, &hubPullS);
    QByteArray joinerEnvelope;
    double joinerPushS = 0;
    const qint64 joinerPush
        = peakOf([&] { joinerEnvelope = VaultPayload(joiner.store).exportSealed(paired.pin); }, &joinerPushS);
    push.body = std::exchange(joinerEnvelope, {});
    double hubPushS = 0;
    const qint64 hubPush
        = peakOf([&] { hub.run([&] { benchmark::DoNotOptimize(hub.device->sync->handle(push).status); }); },
                 &hubPushS);
    double joinerPullS = 0;
    const qint64 joinerPull = peakOf(
        [&] {
            // Handed over as the joining device holds a pulled body: its own.
            VaultPayload(joiner.store)
                .mergeFromExportUtf8(
                    SealedEnvelope::openCompact(std::exchange(hubEnvelope, {}), paired.pin).value());
        },
        &joinerPullS);
    state.counters["attach_MB"] = attachmentBytes / 1e6;
    state.counters["hub_peak_x"] = double(std::max(hubPull, hubPush)) / attachmentBytes;
    state.counters["join_peak_x"] = double(std::max(joinerPull, joinerPush)) / attachmentBytes;
    state.counters["hub_pull_MB"] = hubPull / 1e6;
    state.counters["hub_push_MB"] = hubPush / 1e6;
    state.counters["join_pull_MB"] = joinerPull / 1e6;
    state.counters["join_push_MB"] = joinerPush / 1e6;
    state.counters["hub_pull_s"] = hubPullS;
    state.counters["hub_push_s"] = hubPushS;
    state.counters["join_pull_s"] = joinerPullS;
    state.counters["join_push_s"] = joinerPushS;
}
BENCHMARK(BM_FullSyncOverLoopback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace corvane

int main(int argc, char **argv)
{
    return corvane::bench::runBenchmarksWithEventLoop(argc, argv);
}
