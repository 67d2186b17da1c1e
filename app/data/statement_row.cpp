#include "data/statement_row.h"

#include <sqlite3.h>

#include <cstring>

namespace corvane {

namespace {

// A cell of another kind than wanted: a one-cell DbRow read the same way
// throws the RowError a full DbRow would, in the same words.
[[noreturn]] void throwKindMismatch(const QString &column, const QVariant &value, DbRow::Kind wanted)
{
    const DbRow cell(QStringList { column }, QVariantList { value });
    switch (wanted) {
    case DbRow::Kind::Integer:
        cell.integer(column);
        break;
    case DbRow::Kind::Real:
        cell.real(column);
        break;
    case DbRow::Kind::Text:
        cell.text(column);
        break;
    default:
        cell.blob(column);
        break;
    }
    throw RowError(column, QStringLiteral("holds a value of another kind"));
}

} // namespace

StatementRow::StatementRow(const Statement &statement)
    : _statement(statement)
{
    const int count = statement.columnCount();
    _columns.reserve(count);
    for (int i = 0; i < count; ++i)
        _columns.append(statement.columnName(i));
    _lastTexts.resize(count);
}

StatementRow::Column StatementRow::column(const QString &name) const
{
    return { int(_columns.indexOf(name)), name };
}

DbRow::Kind StatementRow::kind(const Column &column) const
{
    if (column.index < 0)
        return DbRow::Kind::Null;
    switch (sqlite3_column_type(_statement._stmt, column.index)) {
    case SQLITE_INTEGER:
        return DbRow::Kind::Integer;
    case SQLITE_FLOAT:
        return DbRow::Kind::Real;
    case SQLITE_TEXT:
        return DbRow::Kind::Text;
    case SQLITE_BLOB:
        return DbRow::Kind::Blob;
    default:
        return DbRow::Kind::Null;
    }
}

QString StatementRow::_text(int index) const
{
    sqlite3_stmt *stmt = _statement._stmt;
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
    const int size = sqlite3_column_bytes(stmt, index);
    if (size == 0)
        return QString::fromUtf8(utf8, 0);
    LastText &last = _lastTexts[index];
    if (last.utf8.size() == size && std::memcmp(last.utf8.constData(), utf8, size_t(size)) == 0)
        return last.text;
    // Kept in the same buffer, which grows only for a longer text.
    last.utf8.resize(size);
    std::memcpy(last.utf8.data(), utf8, size_t(size));
    last.text = QString::fromUtf8(utf8, size);
    return last.text;
}

bool StatementRow::_check(const Column &column, DbRow::Kind wanted, bool required) const
{
    const DbRow::Kind found = kind(column);
    if (found == DbRow::Kind::Null) {
        if (required)
            throw RowError(column.name,
                           column.index >= 0 ? QStringLiteral("is null") : QStringLiteral("is missing"));
        return false;
    }
    if (found != wanted && !(wanted == DbRow::Kind::Real && found == DbRow::Kind::Integer))
        throwKindMismatch(column.name, _statement.columnValue(column.index), wanted);
    return true;
}

QString StatementRow::text(const Column &column) const
{
    _check(column, DbRow::Kind::Text, true);
    return _text(column.index);
}

std::optional<QString> StatementRow::optionalText(const Column &column) const
{
    return _check(column, DbRow::Kind::Text, false) ? std::optional(_text(column.index)) : std::nullopt;
}

qint64 StatementRow::integer(const Column &column) const
{
    _check(column, DbRow::Kind::Integer, true);
    return qint64(sqlite3_column_int64(_statement._stmt, column.index));
}

std::optional<qint64> StatementRow::optionalInteger(const Column &column) const
{
    return _check(column, DbRow::Kind::Integer, false)
        ? std::optional(qint64(sqlite3_column_int64(_statement._stmt, column.index)))
        : std::nullopt;
}

double StatementRow::real(const Column &column) const
{
    _check(column, DbRow::Kind::Real, true);
    return sqlite3_column_double(_statement._stmt, column.index);
}

std::optional<double> StatementRow::optionalReal(const Column &column) const
{
    return _check(column, DbRow::Kind::Real, false)
        ? std::optional(sqlite3_column_double(_statement._stmt, column.index))
        : std::nullopt;
}

DbRow StatementRow::toDbRow() const
{
    return _statement.row();
}

} // namespace corvane
