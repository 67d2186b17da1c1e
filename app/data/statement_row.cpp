#include "data/statement_row.h"

namespace corvane {

namespace {

DbRow::Kind kindOf(Statement::Type type)
{
    switch (type) {
    case Statement::Type::Integer:
        return DbRow::Kind::Integer;
    case Statement::Type::Real:
        return DbRow::Kind::Real;
    case Statement::Type::Text:
        return DbRow::Kind::Text;
    case Statement::Type::Blob:
        return DbRow::Kind::Blob;
    case Statement::Type::Null:
        break;
    }
    return DbRow::Kind::Null;
}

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
}

StatementRow::Column StatementRow::column(const QString &name) const
{
    return { int(_columns.indexOf(name)), name };
}

DbRow::Kind StatementRow::kind(const Column &column) const
{
    return column.index < 0 ? DbRow::Kind::Null : kindOf(_statement.columnType(column.index));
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
    return _statement.columnText(column.index);
}

std::optional<QString> StatementRow::optionalText(const Column &column) const
{
    return _check(column, DbRow::Kind::Text, false) ? std::optional(_statement.columnText(column.index))
                                                    : std::nullopt;
}

qint64 StatementRow::integer(const Column &column) const
{
    _check(column, DbRow::Kind::Integer, true);
    return _statement.columnInt64(column.index);
}

std::optional<qint64> StatementRow::optionalInteger(const Column &column) const
{
    return _check(column, DbRow::Kind::Integer, false) ? std::optional(_statement.columnInt64(column.index))
                                                       : std::nullopt;
}

double StatementRow::real(const Column &column) const
{
    _check(column, DbRow::Kind::Real, true);
    return _statement.columnDouble(column.index);
}

std::optional<double> StatementRow::optionalReal(const Column &column) const
{
    return _check(column, DbRow::Kind::Real, false) ? std::optional(_statement.columnDouble(column.index))
                                                    : std::nullopt;
}

DbRow StatementRow::toDbRow() const
{
    return _statement.row();
}

} // namespace corvane
