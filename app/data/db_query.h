#pragma once

#include "data/db_row.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace corvane {

class Database;

// Runs a query and returns its rows as DbRows, whose checked readers the
// record types use. The column names are shared by all rows.
QList<DbRow> queryDbRows(Database &db, const QString &sql, const QVariantList &args = {});

// The debug line for a stored row that cannot be read, naming its table and id.
void logUnreadableRow(const QString &table, const DbRow &row, const RowError &error);

// Reads each row with read(row); a row that throws RowError is logged and
// skipped, so one malformed row (say, from another device) does not hide the rest.
template<typename Record, typename Read>
QList<Record> readRecords(const QList<DbRow> &rows, const QString &table, Read read)
{
    QList<Record> records;
    records.reserve(rows.size());
    for (const DbRow &row : rows) {
        try {
            records.append(read(row));
        } catch (const RowError &error) {
            logUnreadableRow(table, row, error);
        }
    }
    return records;
}

} // namespace corvane
