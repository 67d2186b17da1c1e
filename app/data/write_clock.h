#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <compare>

namespace corvane {

class Clock;
class Database;

// Where a row stands in the order of writes across devices: the stamp's
// milliseconds (never below the row's updated_at: an older version sent its
// order there), then the stamp's counter and node. Stamps are text
// "<ms>-<counter>-<node>"; this vault writes "<ms>-0-local".
struct RowStamp
{
    qint64 ms = 0;
    qint64 counter = 0;
    QString node;

    // The stamp of a row from its hlc text and its updated_at; a text that
    // does not parse counts as updated_at alone.
    static RowStamp of(const QString &hlc, qint64 updatedAt);

    friend std::strong_ordering operator<=>(const RowStamp &a, const RowStamp &b);
    friend bool operator==(const RowStamp &, const RowStamp &) = default;
};

// The write stamps of one vault: each is later than every stamp the vault
// holds or has merged, and never earlier than the wall clock. Remembers the
// highest stamp it has given or seen; safe to use from any thread.
class WriteClock
{
public:
    explicit WriteClock(const Clock &wall);
    Q_DISABLE_COPY_MOVE(WriteClock)

    const Clock &wall() const { return _wall; }
    // The stamp of a write made at the wall time wallMs: the later of that
    // time and the highest stamp known plus one.
    QString stampFor(qint64 wallMs);
    // A stamp from elsewhere (a merged row, a row read at open).
    void observe(qint64 ms);
    qint64 latest() const { return _latest.load(); }

    static QString textOf(qint64 ms);

private:
    const Clock &_wall;
    std::atomic<qint64> _latest = 0;
};

// The highest write stamp (or updated_at) among the rows of the tables that
// exist, and the mark a wipe leaves in local_device.
qint64 highestStoredStamp(Database &db, const QStringList &tables);
// Keeps the stamp in local_device, so that the clock comes back above it
// when the rows that held it are gone.
void keepStampMark(Database &db, qint64 ms);

} // namespace corvane
