/*
 * Holds a row as two parallel lists and reads typed values out of it by column name. The typed
 * readers all go through _checked, which sorts the value into a kind and then returns it, returns
 * an invalid QVariant for a permitted null, or throws RowError. Conversion to the C++ type comes
 * after that, so it meets just the kinds already accepted.
 */
#include "db_row.h"

namespace corvane {

namespace {

QString kindName(DbRow::Kind kind)
{
    switch (kind) {
    case DbRow::Kind::Null:
        return QStringLiteral("null");
    case DbRow::Kind::Integer:
        return QStringLiteral("integer");
    case DbRow::Kind::Real:
        return QStringLiteral("real");
    case DbRow::Kind::Text:
        return QStringLiteral("text");
    case DbRow::Kind::Blob:
        return QStringLiteral("blob");
    case DbRow::Kind::Other:
        break;
    }
    return QStringLiteral("unsupported value");
}

} // namespace

RowError::RowError(const QString &column, const QString &problem)
    : std::runtime_error(QStringLiteral("column \"%1\": %2").arg(column, problem).toStdString())
    , _column(column)
{ }

DbRow::DbRow(std::initializer_list<std::pair<QString, QVariant>> columns)
{
    // Going through insert lets a repeated name keep its first position and its last value: a=1,
    // b=2, a=3 gives a=3, b=2.
    for (const auto &[column, value] : columns)
        insert(column, value);
}

DbRow::DbRow(QStringList columns, QVariantList values)
    : _columns(std::move(columns))
    , _values(std::move(values))
{
    // Positions found in _columns are used to index _values, so callers must pass lists of equal
    // length; the assertion is active in debug builds only.
    Q_ASSERT(_columns.size() == _values.size());
}

void DbRow::insert(const QString &column, const QVariant &value)
{
    const qsizetype at = _columns.indexOf(column);
    if (at >= 0) {
        _values[at] = value;
        return;
    }
    _columns.append(column);
    _values.append(value);
}

QVariant DbRow::value(const QString &column) const
{
    const qsizetype at = _columns.indexOf(column);
    return at >= 0 ? _values.at(at) : QVariant();
}

DbRow::Kind DbRow::kind(const QString &column) const
{
    return kindOf(value(column));
}

DbRow::Kind DbRow::kindOf(const QVariant &value)
{
    // A typed QVariant without a value counts as Null too, not just an invalid one.
    if (!value.isValid() || value.isNull())
        return Kind::Null;
    switch (value.metaType().id()) {
    // Other number types, such as bool or unsigned, fall to Other, which the checked readers
    // refuse.
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Blob;
    default:
        return Kind::Other;
    }
}

QVariant DbRow::_checked(const QString &column, Kind wanted, bool required) const
{
    const QVariant v = value(column);
    const Kind found = kindOf(v);
    // An absent column and a stored null both arrive here as Null; contains() tells them apart for
    // the message.
    if (found == Kind::Null) {
        if (required)
            throw RowError(column,
                           contains(column) ? QStringLiteral("is null") : QStringLiteral("is missing"));
        return QVariant();
    }
    // Widening goes one way: an integer 5 can be read as 5.0, but a real 5.0 is refused where an
    // integer is wanted, even without a fraction.
    const bool widened = wanted == Kind::Real && found == Kind::Integer;
    if (found != wanted && !widened)
        throw RowError(column, QStringLiteral("holds %1, not %2").arg(kindName(found), kindName(wanted)));
    return v;
}

QString DbRow::text(const QString &column) const
{
    return _checked(column, Kind::Text, true).toString();
}

std::optional<QString> DbRow::optionalText(const QString &column) const
{
    const QVariant v = _checked(column, Kind::Text, false);
    // Validity, not emptiness, decides: a stored empty text gives an optional holding an empty
    // string, and null gives none.
    return v.isValid() ? std::optional(v.toString()) : std::nullopt;
}

qint64 DbRow::integer(const QString &column) const
{
    return _checked(column, Kind::Integer, true).toLongLong();
}

std::optional<qint64> DbRow::optionalInteger(const QString &column) const
{
    const QVariant v = _checked(column, Kind::Integer, false);
    return v.isValid() ? std::optional(v.toLongLong()) : std::nullopt;
}

double DbRow::real(const QString &column) const
{
    return _checked(column, Kind::Real, true).toDouble();
}

std::optional<double> DbRow::optionalReal(const QString &column) const
{
    const QVariant v = _checked(column, Kind::Real, false);
    return v.isValid() ? std::optional(v.toDouble()) : std::nullopt;
}

QByteArray DbRow::blob(const QString &column) const
{
    return _checked(column, Kind::Blob, true).toByteArray();
}

std::optional<QByteArray> DbRow::optionalBlob(const QString &column) const
{
    const QVariant v = _checked(column, Kind::Blob, false);
    return v.isValid() ? std::optional(v.toByteArray()) : std::nullopt;
}

} // namespace corvane
