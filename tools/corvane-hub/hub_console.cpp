#include "hub_console.h"

#include "sync/lan_sync_service.h"

namespace corvane {

HubConsole::HubConsole(LanSyncService &sync, Print print, std::function<void()> quit)
    : _sync(sync)
    , _print(std::move(print))
    , _quit(std::move(quit))
{ }

void HubConsole::run(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString command = words.first();
    const QString argument = words.size() > 1 ? words.at(1) : QString();
    try {
        if (command == QLatin1String("pin")) {
            _print(_sync.pairingPin());
        } else if (command == QLatin1String("pending")) {
            for (const PendingPairRequest &request : _sync.pendingRequests())
                _print(request.requestId + QLatin1Char(' ') + request.deviceId + QLatin1Char(' ') + request.name);
            _print(QStringLiteral("."));
        } else if (command == QLatin1String("approve") && !argument.isEmpty()) {
            const bool waiting = std::any_of(_sync.pendingRequests().cbegin(), _sync.pendingRequests().cend(),
                                             [&](const PendingPairRequest &r) { return r.requestId == argument; });
            _sync.approvePending(argument);
            _print(waiting ? QStringLiteral("ok") : QStringLiteral("error: no such request"));
        } else if (command == QLatin1String("deny") && !argument.isEmpty()) {
            _sync.denyPending(argument);
            _print(QStringLiteral("ok"));
        } else if (command == QLatin1String("revoke") && !argument.isEmpty()) {
            _sync.revokePeer(argument);
            _print(QStringLiteral("ok"));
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

} // namespace corvane
