#pragma once

#include "data/store_context.h"

#include <QString>

namespace corvane {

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
    // The column names of a table, in table order.
    QStringList _tableColumns(const QString &table);
};

} // namespace corvane
