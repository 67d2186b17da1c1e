#include "data/store_row_writes.h"

#include "data/database.h"

namespace corvane {

void StoreRowWrites::_softDeleteRow(const QString &table, const QString &id)
{
    const qint64 now = nowMs();
    db().execute(QStringLiteral("UPDATE %1 SET deleted = 1, updated_at = ?, hlc = ? WHERE id = ?").arg(table),
                 { now, hlcFor(now), id });
}

void StoreRowWrites::_addColumnIfMissing(const QString &table, const QString &column,
                                         const QString &declaration)
{
    if (!_tableColumns(table).contains(column))
        db().execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration));
}

QStringList StoreRowWrites::_tableColumns(const QString &table)
{
    QStringList names;
    for (const DbRow &column : db().queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(column.value(QStringLiteral("name")).toString());
    return names;
}

} // namespace corvane
