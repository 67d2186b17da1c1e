#pragma once

#include "sync/lan_sync_service.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

// The hub's command line: one command a line, one or more answer lines.
// pin · pending · approve <requestId> · deny <requestId> · revoke <deviceId> · quit
// A command that writes the keyring answers once the keyring has stored it
// (its unlock prompt may wait for the user); the commands after it wait, so
// every answer follows its command in order.
class HubConsole
{
public:
    using Print = std::function<void(const QString &line)>;

    HubConsole(LanSyncService &sync, Print print, std::function<void()> quit);

    void run(const QString &line);

private:
    void _next();
    void _run(const QString &line);
    // Runs answer once the task no longer waits for the keyring.
    void _afterKeyring(LanSyncService::KeyringTask task, const QString &subject,
                       const std::function<void()> &answer);
    void _failedOr(bool failed);

    LanSyncService &_sync;
    Print _print;
    std::function<void()> _quit;
    QStringList _queued;
    bool _waiting = false;
    // Holds the connection that waits for the keyring.
    QObject _watch;
};

} // namespace corvane
