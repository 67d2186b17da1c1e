/*
 * Turns command lines into calls on the sync service and gives the answers to a print callback.
 * Lines enter a queue, and a loop takes them one at a time until a command has to wait for the
 * keyring. Later lines then stay queued until the service's changed signal shows the wait is over,
 * which prints the answer and restarts the loop.
 */
#include "hub_console.h"

namespace corvane {

HubConsole::HubConsole(LanSyncService &sync, Print print, std::function<void()> quit)
    : _sync(sync)
    , _print(std::move(print))
    , _quit(std::move(quit))
{ }

void HubConsole::run(const QString &line)
{
    _queued.append(line);
    _next();
}

void HubConsole::_next()
{
    // _waiting is tested before each line because _run can set it: with "revoke a" and "pin"
    // queued and the keyring busy, "pin" stays queued until the revoke is answered.
    while (!_waiting && !_queued.isEmpty())
        _run(_queued.takeFirst());
}

void HubConsole::_run(const QString &line)
{
    // Runs of white space count as one space and words after the second are ignored, so "approve
    // r1 x" approves r1. A blank line gets no answer.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words.first();
    const QString argument = words.size() > 1 ? words.at(1) : QString();
    const auto isPending = [this](const QString &requestId) {
        return std::any_of(_sync.pendingRequests().cbegin(), _sync.pendingRequests().cend(),
                           [&](const PendingPairRequest &r) { return r.requestId == requestId; });
    };
    try {
        if (command == QLatin1String("pin")) {
            _print(_sync.pairingPin());
        } else if (command == QLatin1String("pending")) {
            for (const PendingPairRequest &request : _sync.pendingRequests())
                _print(request.requestId + QLatin1Char(' ') + request.deviceId + QLatin1Char(' ') + request.name);
            // The lone dot ends the list, so a reader knows it is complete even when there are no
            // requests.
            _print(QStringLiteral("."));
        } else if (command == QLatin1String("approve") && !argument.isEmpty()) {
            // Must come before the approval: afterwards a request that is no longer pending counts
            // as success, so an unknown id would be answered "ok".
            if (!isPending(argument)) {
                _print(QStringLiteral("error: no such request"));
                return;
            }
            _sync.approvePending(argument);
            // Still pending once the keyring has answered: it did not store the pairing.
            _afterKeyring(LanSyncService::KeyringTask::approve, argument,
                          [this, argument, isPending] { _failedOr(isPending(argument)); });
        } else if (command == QLatin1String("deny") && !argument.isEmpty()) {
            _sync.denyPending(argument);
            _print(QStringLiteral("ok"));
        } else if (command == QLatin1String("revoke") && !argument.isEmpty()) {
            _sync.revokePeer(argument);
            _afterKeyring(LanSyncService::KeyringTask::remove, argument, [this, argument] {
                _failedOr(std::any_of(_sync.peers().cbegin(), _sync.peers().cend(),
                                      [&](const SyncPeer &peer) { return peer.deviceId == argument; }));
            });
        } else if (command == QLatin1String("quit")) {
            _print(QStringLiteral("bye"));
            _quit();
        } else {
            _print(QStringLiteral("error: unknown command"));
        }
    } catch (const std::exception &error) {
        _print(QStringLiteral("error: ") + QString::fromUtf8(error.what()));
    }
}

void HubConsole::_afterKeyring(LanSyncService::KeyringTask task, const QString &subject,
                               const std::function<void()> &answer)
{
    if (!_sync.waitsForKeyring(task, subject)) {
        answer();
        return;
    }
    _waiting = true;
    // The signal also comes for other changes, so the handler checks this task again and keeps
    // waiting if it is not done.
    QObject::connect(&_sync, &LanSyncService::changed, &_watch, [this, task, subject, answer] {
        if (_sync.waitsForKeyring(task, subject))
            return;
        // Disconnecting before the answer keeps a later change from answering the same command
        // twice.
        QObject::disconnect(&_sync, nullptr, &_watch, nullptr);
        _waiting = false;
        answer();
        _next();
    });
}

void HubConsole::_failedOr(bool failed)
{
    _print(failed ? QStringLiteral("error: ") + _sync.statusMessage().value_or(QStringLiteral("not stored"))
                  : QStringLiteral("ok"));
}

} // namespace corvane
