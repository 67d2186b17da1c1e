#pragma once

#include <QObject>
#include <QTimer>

namespace corvane {

class LocalStore;

// Stand-in for the LAN sync service while it is being built: no hub is ever
// paired, so there is nothing to sync. It keeps the calls the app frame makes.
class LanSyncService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAutoSyncIntervalMs = 40'000;

    explicit LanSyncService(LocalStore &store, QObject *parent = nullptr)
        : QObject(parent)
        , _store(store)
    {
        connect(&_autoSync, &QTimer::timeout, this, &LanSyncService::syncQuietly);
    }

    // Loads the device identity and pairings, then starts the automatic sync.
    virtual void init() { startAutoSync(); }

    // Restarts the periodic quiet sync (never a second timer) and runs one now.
    // Nothing while sync with paired hubs is paused.
    virtual void startAutoSync()
    {
        if (_hubSyncPaused)
            return;
        _autoSync.start(kAutoSyncIntervalMs);
        syncQuietly();
    }
    virtual void stopAutoSync() { _autoSync.stop(); }
    bool autoSyncActive() const { return _autoSync.isActive(); }

    // After all local data was deleted, paired hubs would hand every record
    // back at the next sync: sync stays off until the user turns it on.
    virtual void pauseHubSync()
    {
        _hubSyncPaused = true;
        stopAutoSync();
        Q_EMIT changed();
    }
    virtual void resumeHubSync()
    {
        _hubSyncPaused = false;
        startAutoSync();
        Q_EMIT changed();
    }
    bool hubSyncPaused() const { return _hubSyncPaused; }

    // Syncs with every paired hub unless one runs or one finished within the
    // last 8 seconds; never fails. Nothing without a hub.
    virtual void syncQuietly() { }

    // A quiet sync two seconds after the last request; nothing without a hub.
    virtual void scheduleSyncSoon() { }

Q_SIGNALS:
    // Every change of the sync status.
    void changed();

private:
    LocalStore &_store;
    QTimer _autoSync;
    bool _hubSyncPaused = false;
};

} // namespace corvane
