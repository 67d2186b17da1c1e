#pragma once

#include <QString>

namespace corvane {

class CatalogCache;
class Clock;
class Database;
class SecureKeys;
class WriteClock;

// What the store extensions reach the store through. Each extension derives
// from it (protected, virtual) and LocalStore implements it once for all.
class StoreContext
{
public:
    virtual ~StoreContext() = default;

protected:
    StoreContext() = default;
    Q_DISABLE_COPY_MOVE(StoreContext)

    // The user database; throws StateError before the store is open.
    virtual Database &db() = 0;
    // The read-only catalogue; null while it is closed.
    virtual Database *catalogDb() = 0;
    // What has been read from the open catalogue; emptied whenever the
    // catalogue is opened or closed.
    virtual CatalogCache &catalogCache() = 0;
    virtual const Clock &clock() const = 0;
    // The one source of this vault's write stamps.
    virtual WriteClock &writeClock() = 0;
    virtual QString documentsDir() const = 0;
    virtual SecureKeys &secureKeys() = 0;

    // The open catalogue; throws StateError while it is closed.
    Database &requireCatalogDb();
    // A new row id: a random version-4 UUID without braces.
    QString newId() const;
    // The current time in milliseconds since the epoch.
    qint64 nowMs() const;
    // The write stamp (hlc) of a write made at nowMs: later than every stamp
    // the vault holds, so the write wins over every version seen before it.
    QString stampFor(qint64 nowMs);
};

} // namespace corvane
