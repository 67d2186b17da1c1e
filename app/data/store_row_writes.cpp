/*
 * Marks rows deleted and adds late columns through the store's user database. Column additions
 * look at the table first, so they can be repeated without harm.
 */
#include "data/store_row_writes.h"

#include "data/database.h"

#include <QHash>

namespace corvane {

void StoreRowWrites::_softDeleteRow(const QString &table, const QString &id)
{
    // The clock is read once, so updated_at and the hlc stamp come from the same moment.
    const qint64 now = nowMs();
    db().execute(QStringLiteral("UPDATE %1 SET deleted = 1, updated_at = ?, hlc = ? WHERE id = ?").arg(table),
                 { now, stampFor(now), id });
}

void StoreRowWrites::_addColumnIfMissing(const QString &table, const QString &column,
                                         const QString &declaration)
{
    _addColumnsIfMissing({ { table, column, declaration } });
}

void StoreRowWrites::_addColumnsIfMissing(const QList<AddedColumn> &columns)
{
    QHash<QString, QStringList> existing;
    for (const AddedColumn &added : columns) {
        auto names = existing.find(added.table);
        if (names == existing.end())
            names = existing.insert(added.table, _tableColumns(added.table));
        if (names->contains(added.column))
            continue;
        db().execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(added.table, added.column, added.declaration));
        // Keeps the list in step with the table: a column given twice is then skipped, where a
        // second ALTER TABLE would fail.
        names->append(added.column);
    }
}

QStringList StoreRowWrites::_tableColumns(const QString &table)
{
    QStringList names;
    // SQLite gives no rows for an unknown table, so the list is then empty.
    for (const DbRow &column : db().queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(column.value(QStringLiteral("name")).toString());
    return names;
}

} // namespace corvane
