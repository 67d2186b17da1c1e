/*
 * Reads the current row's cells straight from the engine, checking the kind before the value. A
 * typed read passes its handle to _checked, which fetches the cell through _cell and throws
 * RowError, gives back null or lets the cell through to the engine's value call or to _text. The
 * constructor makes one text slot for each column, which _text then refills as rows go by. The
 * statement is held by reference, so it must outlive the reader.
 */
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
    // Reached only if the read above returns after all: a [[noreturn]] function must still leave
    // by a throw.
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
    // indexOf gives -1 for an unknown name and the first match for a name that occurs twice. The
    // name goes along for the error messages.
    return { int(_columns.indexOf(name)), name };
}

StatementRow::Column StatementRow::sharedColumn(const QString &name) const
{
    Column shared = column(name);
    shared.shared = true;
    return shared;
}

namespace {

sqlite3_value *engineValue(StatementRow::Cell *cell)
{
    return reinterpret_cast<sqlite3_value *>(cell);
}

DbRow::Kind kindOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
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

} // namespace

StatementRow::Cell *StatementRow::_cell(const Column &column) const
{
    if (column.index < 0)
        return nullptr;
    // The value stays the statement's; it is read on this thread before the next step.
    return reinterpret_cast<Cell *>(sqlite3_column_value(_statement._stmt, column.index));
}

DbRow::Kind StatementRow::kind(const Column &column) const
{
    Cell *cell = _cell(column);
    return cell ? kindOf(engineValue(cell)) : DbRow::Kind::Null;
}

QString StatementRow::_text(const Column &column, Cell *cell) const
{
    sqlite3_value *value = engineValue(cell);
    // The text first, then its length in bytes, as the engine asks.
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    // A slot not yet used also has size 0, so without this exit an empty text would match it below
    // and come back as that slot's null QString.
    if (size == 0)
        return QString::fromUtf8(utf8, 0);
    LastText &last = _lastTexts[column.index];
    // Sizes are compared first, so memcmp stays within both buffers. "mg" after "mg" returns the
    // kept QString; "kg" after "mg" has the same size 2 but other bytes, and is converted.
    if (last.utf8.size() == size && std::memcmp(last.utf8.constData(), utf8, size_t(size)) == 0)
        return last.text;
    // Kept in the same buffer, which grows only for a longer text.
    last.utf8.resize(size);
    std::memcpy(last.utf8.data(), utf8, size_t(size));
    last.text
        = column.shared ? _sharedTexts.intern(QByteArrayView(utf8, size)) : QString::fromUtf8(utf8, size);
    return last.text;
}

StatementRow::Cell *StatementRow::_checked(const Column &column, DbRow::Kind wanted, bool required) const
{
    Cell *cell = _cell(column);
    // A missing column and a stored null both become Null here; only the index tells them apart
    // for the message.
    const DbRow::Kind found = cell ? kindOf(engineValue(cell)) : DbRow::Kind::Null;
    if (found == DbRow::Kind::Null) {
        if (required)
            throw RowError(column.name,
                           column.index >= 0 ? QStringLiteral("is null") : QStringLiteral("is missing"));
        return nullptr;
    }
    // An integer 5 passes for a real, while 5.0 asked for as an integer throws. The index cannot
    // be negative here, since a missing column has left above.
    if (found != wanted && !(wanted == DbRow::Kind::Real && found == DbRow::Kind::Integer))
        throwKindMismatch(column.name, _statement.columnValue(column.index), wanted);
    return cell;
}

QString StatementRow::text(const Column &column) const
{
    // With required set, _checked throws rather than give back null, so _text always gets a cell.
    return _text(column, _checked(column, DbRow::Kind::Text, true));
}

std::optional<QString> StatementRow::optionalText(const Column &column) const
{
    Cell *cell = _checked(column, DbRow::Kind::Text, false);
    return cell ? std::optional(_text(column, cell)) : std::nullopt;
}

qint64 StatementRow::integer(const Column &column) const
{
    return qint64(sqlite3_value_int64(engineValue(_checked(column, DbRow::Kind::Integer, true))));
}

std::optional<qint64> StatementRow::optionalInteger(const Column &column) const
{
    Cell *cell = _checked(column, DbRow::Kind::Integer, false);
    return cell ? std::optional(qint64(sqlite3_value_int64(engineValue(cell)))) : std::nullopt;
}

double StatementRow::real(const Column &column) const
{
    return sqlite3_value_double(engineValue(_checked(column, DbRow::Kind::Real, true)));
}

std::optional<double> StatementRow::optionalReal(const Column &column) const
{
    Cell *cell = _checked(column, DbRow::Kind::Real, false);
    // An integer cell can arrive here too; the engine's call converts it, so 5 reads as 5.0.
    return cell ? std::optional(sqlite3_value_double(engineValue(cell))) : std::nullopt;
}

DbRow StatementRow::toDbRow() const
{
    return _statement.row();
}

} // namespace corvane
