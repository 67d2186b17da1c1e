// One full sync (pull, then push) between two vaults over loopback: the hub
// holds 50,000 readings and the joining device 20 MB of attachments. Prints
// the time of the exchange, the peak memory of each side's half of it, and
// the longest time the event loop (the UI thread) was busy in one go while
// the exchange ran, on either side and on the hub alone.
#include "bench_memory.h"
#include "bench_store_environment.h"
#include "bench_vault.h"
#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "security/secure_random.h"
#include "sync/lan_sync_service.h"
#include "sync/sealed_envelope.h"
#include "sync/vault_payload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace corvane {
namespace {

using namespace bench;

constexpr int kAttachments = 20;
constexpr int kAttachmentBytes = 1024 * 1024;

// The extra memory one step needs above what was resident before it.
template<typename Step> qint64 peakOf(Step step, double *seconds = nullptr)
{
    resetPeak();
    const qint64 before = processBytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    step();
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return processBytes("VmHWM:") - before;
}

// The hub logs how long it took to answer each request, a stretch in which
// its event loop is busy; the longest one is kept.
qint64 gHubLongestMs = 0;
QtMessageHandler gPreviousHandler = nullptr;

void hubTimes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression answered(QStringLiteral("^Corvane hub: \\S+ \\S+ \\d+ \\S+ (\\d+) ms$"));
    const QRegularExpressionMatch match = answered.match(message);
    if (match.hasMatch()) {
        gHubLongestMs = std::max(gHubLongestMs, match.captured(1).toLongLong());
        return;
    }
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

// Runs the event loop until `done`, and gives the longest time it went
// without turning: a timer that fires whenever the loop is free measures
// the gaps.
template<typename Done> qint64 longestBusyMs(Done done)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return std::max(longest, sinceTick.elapsed());
}

struct Device
{
    explicit Device()
        : store(bench::benchStoreEnvironment(storage, clock, dir))
    {
        store.open();
        sync = std::make_unique<LanSyncService>(store, storage, preferences);
        sync->init();
        sync->stopAutoSync();
    }

    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
    Preferences preferences { dir.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<LanSyncService> sync;
};

void BM_FullSyncOverLoopback(benchmark::State &state)
{
    Device hub;
    fillVault(hub.store, addProfiles(hub.store));
    hub.store.reload();
    Device joiner;
    const QString owner = joiner.store.createProfile({ .name = QStringLiteral("J"), .relation = "self" }).id;
    for (int i = 0; i < kAttachments; ++i)
        joiner.store.addAttachmentBytes(secureRandomBytes(kAttachmentBytes), QStringLiteral("profile"), owner,
                                        QStringLiteral("application/pdf"), QStringLiteral("scan%1.pdf").arg(i));
    const double attachmentBytes = double(kAttachments) * kAttachmentBytes;

    hub.sync->setListenAddress(QHostAddress::LocalHost, 0);
    hub.sync->startHub();
    QObject::connect(hub.sync.get(), &LanSyncService::changed, hub.sync.get(), [&hub] {
        if (!hub.sync->pendingRequests().isEmpty()) {
            const QString id = hub.sync->pendingRequests().first().requestId;
            QTimer::singleShot(0, hub.sync.get(), [&hub, id] { hub.sync->approvePending(id); });
        }
    });
    QObject receiver;
    std::optional<SyncOutcome<PairedHub>> pairing;
    joiner.sync->pairWithHub(QStringLiteral("127.0.0.1:%1").arg(hub.sync->hubPort()), hub.sync->pairingPin(),
                             &receiver,
                             [&pairing](SyncOutcome<PairedHub> outcome) { pairing = std::move(outcome); });
    longestBusyMs([&pairing] { return pairing.has_value(); });
    if (!pairing->ok()) {
        state.SkipWithError(pairing->failure.toStdString().c_str());
        return;
    }
    const PairedHub paired = *pairing->value;

    for (auto _ : state) {
        double seconds = 0;
        qint64 busyMs = 0;
        gHubLongestMs = 0;
        gPreviousHandler = qInstallMessageHandler(hubTimes);
        // Both sides run in this process: the peak of the whole exchange,
        // HTTP buffers included, is the two sides' together.
        const qint64 syncPeak = peakOf(
            [&] {
                std::optional<SyncOutcome<QString>> line;
                joiner.sync->syncWithHub(
                    paired, &receiver, [&line](SyncOutcome<QString> outcome) { line = std::move(outcome); });
                busyMs = longestBusyMs([&line] { return line.has_value(); });
                if (!line->ok())
                    state.SkipWithError(line->failure.toStdString().c_str());
            },
            &seconds);
        qInstallMessageHandler(gPreviousHandler);
        state.counters["sync_s"] = seconds;
        state.counters["sync_both_peak_x"] = double(syncPeak) / attachmentBytes;
        state.counters["ui_busy_max_ms"] = double(busyMs);
        state.counters["hub_busy_max_ms"] = double(gHubLongestMs);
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
    const qint64 hubPull = peakOf([&] { hubEnvelope = hub.sync->handle(pull).body; }, &hubPullS);
    QByteArray joinerEnvelope;
    double joinerPushS = 0;
    const qint64 joinerPush
        = peakOf([&] { joinerEnvelope = VaultPayload(joiner.store).exportSealed(paired.pin); }, &joinerPushS);
    push.body = joinerEnvelope;
    double hubPushS = 0;
    const qint64 hubPush = peakOf([&] { benchmark::DoNotOptimize(hub.sync->handle(push).status); }, &hubPushS);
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

// The network and the timers need an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
