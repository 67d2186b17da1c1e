#pragma once

#include "data/store_context.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// A column that came after its table was first created.
struct AddedColumn
{
    QString table;
    QString column;
    QString declaration; // type and constraints, as in CREATE TABLE
};

// Writes that every store extension makes the same way. Table, column and
// declaration texts are always constants of the caller, never user input.
class StoreRowWrites : protected virtual StoreContext
{
protected:
    // Marks the row with this id deleted and stamps it (updated_at, hlc), so
    // that the deletion travels to other devices; a deleted row is stamped again.
    void _softDeleteRow(const QString &table, const QString &id);
    // Adds a column when the table has none of exactly that name; schema
    // changes only ever add.
    void _addColumnIfMissing(const QString &table, const QString &column, const QString &declaration);
    // The same for several columns, in the given order; each table's columns are read once.
    void _addColumnsIfMissing(const QList<AddedColumn> &columns);
    // The column names of a table, in table order.
    QStringList _tableColumns(const QString &table);
};

} // namespace corvane
