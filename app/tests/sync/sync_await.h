/*
 * Turns the callback calls of LanSyncService into blocking ones for tests. outcomeOf hands a
 * starter a local receiver and a reply that fills a local optional, then runs the event loop until
 * the optional is filled or time is up. The other functions each wrap one service call in it.
 */
#pragma once

#include "sync/lan_sync_service.h"

#include <QTest>

#include <optional>

namespace corvane::sync_await {

// Starts an operation of the service with a receiver of its own and waits,
// the event loop running, for its answer.
template<typename T, typename Start> SyncOutcome<T> outcomeOf(Start &&start, int timeoutMs = 60'000)
{
    QObject receiver;
    std::optional<SyncOutcome<T>> got;
    start(&receiver, SyncReply<T>([&got](SyncOutcome<T> outcome) { got = std::move(outcome); }));
    // The condition is tested before any waiting, so a reply given within start itself is seen at
    // once. Silence ends in a failed outcome after timeoutMs and does not hang the test run.
    if (!QTest::qWaitFor([&got] { return got.has_value(); }, timeoutMs))
        return SyncOutcome<T>::failed(QStringLiteral("no answer in time"));
    return std::move(*got);
}

inline SyncOutcome<HubHello> probe(LanSyncService &sync, const QString &address)
{
    return outcomeOf<HubHello>([&](QObject *receiver, SyncReply<HubHello> done) {
        sync.probeHub(address, receiver, std::move(done));
    });
}

inline SyncOutcome<PairedHub> pair(LanSyncService &sync, const QString &address, const QString &pin)
{
    return outcomeOf<PairedHub>([&](QObject *receiver, SyncReply<PairedHub> done) {
        sync.pairWithHub(address, pin, receiver, std::move(done));
    });
}

inline SyncOutcome<QString> syncWith(LanSyncService &sync, const PairedHub &hub)
{
    return outcomeOf<QString>([&](QObject *receiver, SyncReply<QString> done) {
        sync.syncWithHub(hub, receiver, std::move(done));
    });
}

inline QString syncAll(LanSyncService &sync)
{
    return *outcomeOf<QString>([&](QObject *receiver, SyncReply<QString> done) {
                // syncAllHubs reports a plain line and no outcome, so the line is wrapped as a
                // success to fit outcomeOf.
                sync.syncAllHubs(receiver,
                                 [done](const QString &line) { done(SyncOutcome<QString>::success(line)); });
            }).value;
}

inline SyncOutcome<QList<SyncPeer>> peers(LanSyncService &sync, const PairedHub &hub)
{
    return outcomeOf<QList<SyncPeer>>([&](QObject *receiver, SyncReply<QList<SyncPeer>> done) {
        sync.fetchPeers(hub, receiver, std::move(done));
    });
}

} // namespace corvane::sync_await
