#pragma once

#include "dart_date.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/db_row.h"
#include "data/text_interner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace corvane {

// The current row of a running statement, read by column with the checked
// rules of DbRow (the same kinds, the same RowError messages) but straight
// from the engine: no QVariant per cell. A column is named once, to get its
// handle; each row then reads by index. A text equal to the one the same
// column held in the row before is handed out again, shared: rows come in
// runs of one profile, report or source. A shared column goes further: each
// distinct text it holds is made once for the statement and handed out to
// every row that holds it.
class StatementRow
{
public:
    // A column of the statement; a name the statement lacks reads as missing.
    struct Column
    {
        int index = -1;
        QString name;
        bool shared = false;
    };

    // The engine's value of a cell in the current row, fetched through the
    // one call that takes the connection's lock; opaque outside the reader.
    struct Cell;

    explicit StatementRow(const Statement &statement);

    Column column(const QString &name) const;
    // A column of a few texts repeated across the rows (codes, units, flags).
    Column sharedColumn(const QString &name) const;

    DbRow::Kind kind(const Column &column) const;
    QString text(const Column &column) const;
    std::optional<QString> optionalText(const Column &column) const;
    qint64 integer(const Column &column) const;
    std::optional<qint64> optionalInteger(const Column &column) const;
    double real(const Column &column) const;
    std::optional<double> optionalReal(const Column &column) const;

    // The whole row as a DbRow, for the rare row that must be logged.
    DbRow toDbRow() const;

private:
    // The cell of a column; null for a missing column.
    Cell *_cell(const Column &column) const;
    // The cell, when it is of the wanted kind (a real accepts an integer);
    // null for a null the caller may take as none. Throws RowError otherwise.
    Cell *_checked(const Column &column, DbRow::Kind wanted, bool required) const;
    QString _text(const Column &column, Cell *cell) const;

    // The last text read from a column, as stored and as read.
    struct LastText
    {
        QByteArray utf8;
        QString text;
    };

    const Statement &_statement;
    QStringList _columns;
    mutable QList<LastText> _lastTexts; // by column index
    mutable TextInterner _sharedTexts; // of the shared columns
};

// The handles that record readers take, so one reader serves a DbRow (named
// columns) and a StatementRow (columns looked up once).
inline QString rowColumn(const DbRow &, const QString &name)
{
    return name;
}
inline StatementRow::Column rowColumn(const StatementRow &row, const QString &name)
{
    return row.column(name);
}
// A column whose few texts repeat across the rows; a DbRow reads it as any other.
inline QString rowSharedColumn(const DbRow &, const QString &name)
{
    return name;
}
inline StatementRow::Column rowSharedColumn(const StatementRow &row, const QString &name)
{
    return row.sharedColumn(name);
}

// Runs a query and reads each row with a reader made once from the
// statement's columns: makeRead(row) returns a callable that reads the row's
// current values into a Record. A row that throws RowError is logged and
// skipped, as readRecords does.
template<typename Record, typename MakeRead>
QList<Record> readStatementRecords(Database &db, const QString &table, const QString &sql,
                                   const QVariantList &args, MakeRead makeRead, qsizetype sizeHint = 0)
{
    QList<Record> records;
    records.reserve(sizeHint);
    Statement statement = db.prepare(sql);
    statement.bindAll(args);
    const StatementRow row(statement);
    auto read = makeRead(row);
    // Rows are converted while they are read; stamps repeat within a run.
    const EpochMsRunScope run;
    while (statement.step()) {
        try {
            records.append(read(row));
        } catch (const RowError &error) {
            logUnreadableRow(table, row.toDbRow(), error);
        }
    }
    return records;
}

} // namespace corvane
