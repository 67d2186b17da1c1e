#pragma once

#include "data/db_row.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace corvane {

class Database;

// Runs a query and hands each row to fn as a DbRow, whose checked readers the
// record types use. Rows are read one at a time; the column names are shared.
void forEachDbRow(Database &db, const QString &sql, const QVariantList &args,
                  const std::function<void(const DbRow &)> &fn);

// The first row of a query, or none.
std::optional<DbRow> firstRow(Database &db, const QString &sql, const QVariantList &args = {});

// The debug line for a stored row that cannot be read, naming its table and id.
void logUnreadableRow(const QString &table, const DbRow &row, const RowError &error);

// Reads each row of a query with read(row); a row that throws RowError is
// logged and skipped, so one malformed row (say, from another device) does
// not hide the rest.
// sizeHint is the number of rows expected, when known (say, from the last read).
template<typename Record, typename Read>
QList<Record> readRecords(Database &db, const QString &table, const QString &sql, const QVariantList &args,
                          Read read, qsizetype sizeHint = 0)
{
    QList<Record> records;
    records.reserve(sizeHint);
    forEachDbRow(db, sql, args, [&](const DbRow &row) {
        try {
            records.append(read(row));
        } catch (const RowError &error) {
            logUnreadableRow(table, row, error);
        }
    });
    return records;
}

// The record of the first row that can be read, or none; for queries that
// ask for one row.
template<typename Record, typename Read>
std::optional<Record> readFirstRecord(Database &db, const QString &table, const QString &sql,
                                      const QVariantList &args, Read read)
{
    const QList<Record> records = readRecords<Record>(db, table, sql, args, read, 1);
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

} // namespace corvane
