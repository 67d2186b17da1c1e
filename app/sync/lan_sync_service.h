#pragma once

#include <QObject>

namespace corvane {

class LocalStore;

// Stand-in for the LAN sync service while it is being built: no hub is ever
// paired, so there is nothing to sync. It keeps the calls the app frame makes.
class LanSyncService : public QObject
{
    Q_OBJECT

public:
    explicit LanSyncService(LocalStore &store, QObject *parent = nullptr)
        : QObject(parent)
        , _store(store)
    { }

    // A quiet sync two seconds after the last request; nothing without a hub.
    virtual void scheduleSyncSoon() { }

Q_SIGNALS:
    // Every change of the sync status.
    void changed();

private:
    LocalStore &_store;
};

} // namespace corvane
