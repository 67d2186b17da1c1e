/*
 * Moves the knowledge held in an old side table into the rows' own write stamps, then drops that
 * table. Stamps and drop share one transaction, so the table is given up together with the stamps
 * taken from it, and later calls stop at the existence check.
 */
#include "data/peer_stamps.h"

#include "data/database.h"
#include "data/db_query.h"
#include "data/medical_store.h"
#include "data/write_clock.h"

namespace corvane {

void retirePeerStampTable(Database &db)
{
    const QString memory = QStringLiteral("peer_stamp_ahead");
    if (!firstRow(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                  { memory }))
        return;
    db.transaction([&] {
        const QList<DbRow> remembered = db.queryRows(
            QStringLiteral("SELECT table_name, row_id, sent_updated_at, merged_at FROM %1").arg(memory));
        for (const DbRow &entry : remembered) {
            const QString table = entry.values().at(0).toString();
            // The name is spliced into the SQL below, as an identifier cannot be bound, so a name
            // outside the known record tables is skipped.
            if (!userRecordTables().contains(table))
                continue;
            const QString id = entry.values().at(1).toString();
            const qint64 sent = entry.values().at(2).toLongLong();
            const qint64 merged = entry.values().at(3).toLongLong();
            const std::optional<DbRow> row = firstRow(
                db, QStringLiteral("SELECT updated_at, hlc FROM %1 WHERE id = ?").arg(table), { id });
            if (!row)
                continue;
            const qint64 updatedAt = row->values().at(0).toLongLong();
            // Left alone are rows not edited since the merge and rows whose stamp is already later
            // than the sent time. With sent 5000 and merged 1000, a row edited and stamped at 2000
            // gets 5001, while one last updated at 900 keeps its stamp.
            if (updatedAt <= merged || RowStamp::of(row->values().at(1).toString(), updatedAt).ms > sent)
                continue;
            db.execute(QStringLiteral("UPDATE %1 SET hlc = ? WHERE id = ?").arg(table),
                       { WriteClock::textOf(sent + 1), id });
        }
        db.execute(QStringLiteral("DROP TABLE %1").arg(memory));
    });
}

} // namespace corvane
