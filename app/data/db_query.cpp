/*
 * Prepares, binds and steps SQL statements, turning result rows into DbRow values. A full pass
 * hands rows to a callback one by one; the single-row reader steps once and leaves further matches
 * unread. Rows that fail a checked read go to the debug log.
 */
#include "data/db_query.h"

#include "dart_date.h"
#include "data/database.h"

#include <QDebug>

namespace corvane {

void forEachDbRow(Database &db, const QString &sql, const QVariantList &args,
                  const std::function<void(const DbRow &)> &fn)
{
    Statement statement = db.prepare(sql);
    statement.bindAll(args);
    const int count = statement.columnCount();
    QStringList columns;
    columns.reserve(count);
    for (int i = 0; i < count; ++i)
        columns.append(statement.columnName(i));

    // Rows are converted while they are read; stamps repeat within a run.
    const EpochMsRunScope run;
    while (statement.step()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(statement.columnValue(i));
        // The names are copied because the next row needs them again; the values are built afresh
        // per row and can be moved.
        fn(DbRow(columns, std::move(values)));
    }
}

std::optional<DbRow> firstRow(Database &db, const QString &sql, const QVariantList &args)
{
    Statement statement = db.prepare(sql);
    statement.bindAll(args);
    return statement.step() ? std::optional(statement.row()) : std::nullopt;
}

void logUnreadableRow(const QString &table, const DbRow &row, const RowError &error)
{
    // The id is read with value() because the checked readers could throw a second RowError while
    // the first is being handled.
    qDebug().noquote() << QStringLiteral("Corvane: skipped unreadable %1 row %2: %3")
                              .arg(table, row.value(QStringLiteral("id")).toString(),
                                   QString::fromUtf8(error.what()));
}

} // namespace corvane
