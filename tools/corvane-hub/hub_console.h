#pragma once

#include <QString>

#include <functional>

namespace corvane {

class LanSyncService;

// The hub's command line: one command a line, one or more answer lines.
// pin · pending · approve <requestId> · deny <requestId> · revoke <deviceId> · quit
class HubConsole
{
public:
    using Print = std::function<void(const QString &line)>;

    HubConsole(LanSyncService &sync, Print print, std::function<void()> quit);

    void run(const QString &line);

private:
    LanSyncService &_sync;
    Print _print;
    std::function<void()> _quit;
};

} // namespace corvane
