/*
 * Orders writes across devices and hands out stamps that always rise. RowStamp parses stored
 * stamps for comparison; WriteClock keeps the highest milliseconds it has given or observed in one
 * atomic, which stampFor() moves past and observe() raises. highestStoredStamp() reads such a
 * value from the database and keepStampMark() stores one there, so the order can outlast the rows
 * that carried it.
 */
#include "data/write_clock.h"

#include "data/database.h"
#include "data/db_query.h"
#include "platform/clock.h"

#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

const QString kDeviceRow = QStringLiteral("device-local");

std::strong_ordering orderOf(int compared)
{
    return compared < 0 ? std::strong_ordering::less
                        : (compared > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

} // namespace

// Only the first two dashes split the text, so a node may hold dashes itself: "1700-3-a-b" with
// updatedAt 1500 gives ms 1700, counter 3 and node "a-b". With updatedAt 2000 the ms becomes 2000
// while counter and node stay.
RowStamp RowStamp::of(const QString &hlc, qint64 updatedAt)
{
    RowStamp stamp { updatedAt, 0, QString() };
    const qsizetype first = hlc.indexOf(QLatin1Char('-'));
    const qsizetype second = first < 0 ? -1 : hlc.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0)
        return stamp;
    bool msOk = false;
    bool counterOk = false;
    const qint64 ms = QStringView(hlc).left(first).toLongLong(&msOk);
    const qint64 counter = QStringView(hlc).mid(first + 1, second - first - 1).toLongLong(&counterOk);
    if (!msOk || !counterOk)
        return stamp;
    return { std::max(ms, updatedAt), counter, hlc.mid(second + 1) };
}

std::strong_ordering operator<=>(const RowStamp &a, const RowStamp &b)
{
    if (const auto ms = a.ms <=> b.ms; ms != 0)
        return ms;
    if (const auto counter = a.counter <=> b.counter; counter != 0)
        return counter;
    return orderOf(QString::compare(a.node, b.node));
}

WriteClock::WriteClock(const Clock &wall)
    : _wall(wall)
{ }

QString WriteClock::stampFor(qint64 wallMs)
{
    qint64 known = _latest.load();
    qint64 next = 0;
    // With 100 as the latest, a wall time of 90 gives 101 and one of 200 gives 200. A failed
    // exchange loads the current latest into `known`, so two threads never get the same stamp.
    do {
        next = std::max(wallMs, known + 1);
    } while (!_latest.compare_exchange_weak(known, next));
    return textOf(next);
}

void WriteClock::observe(qint64 ms)
{
    qint64 known = _latest.load();
    // A failed exchange refreshes `known`, which ends the loop once another thread has gone as
    // high.
    while (known < ms && !_latest.compare_exchange_weak(known, ms)) { }
}

QString WriteClock::textOf(qint64 ms)
{
    return QString::number(ms) + QStringLiteral("-0-local");
}

qint64 highestStoredStamp(Database &db, const QStringList &tables)
{
    QSet<QString> existing;
    forEachDbRow(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {},
                 [&existing](const DbRow &row) { existing.insert(row.values().first().toString()); });
    qint64 highest = 0;
    // max() over no rows is NULL, which reads as 0 and changes nothing.
    const auto take = [&](const QString &sql) {
        if (const std::optional<DbRow> row = firstRow(db, sql)) {
            for (const QVariant &value : row->values())
                highest = std::max(highest, value.toLongLong());
        }
    };
    for (const QString &table : tables) {
        if (!existing.contains(table))
            continue;
        // A table of an older layout may lack either column.
        QStringList stamps;
        forEachDbRow(db, QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, [&stamps](const DbRow &row) {
            const QString column = row.value(QStringLiteral("name")).toString();
            // The cast takes the leading digits alone: "1700-0-local" counts as 1700.
            if (column == QLatin1String("hlc"))
                stamps.append(QStringLiteral("max(CAST(hlc AS INTEGER))"));
            else if (column == QLatin1String("updated_at"))
                stamps.append(QStringLiteral("max(updated_at)"));
        });
        if (!stamps.isEmpty())
            take(QStringLiteral("SELECT %1 FROM %2").arg(stamps.join(QStringLiteral(", ")), table));
    }
    if (existing.contains(QStringLiteral("local_device")))
        take(QStringLiteral("SELECT max(CAST(hlc_last AS INTEGER)) FROM local_device"));
    return highest;
}

void keepStampMark(Database &db, qint64 ms)
{
    if (ms <= 0)
        return;
    db.execute(QStringLiteral("INSERT OR IGNORE INTO local_device (device_id, hlc_last) VALUES (?, ?)"),
               { kDeviceRow, WriteClock::textOf(ms) });
    // Only raises the mark: a stored 1700 stays when ms is 1600.
    db.execute(QStringLiteral("UPDATE local_device SET hlc_last = ? WHERE device_id = ? "
                              "AND CAST(hlc_last AS INTEGER) < ?"),
               { WriteClock::textOf(ms), kDeviceRow, ms });
}

} // namespace corvane
