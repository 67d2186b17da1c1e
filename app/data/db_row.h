#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

namespace corvane {

// A stored row that does not hold what its reader needs: a required column
// that is missing or null, or a value of the wrong kind (SQLite lets an
// INTEGER column hold text). Callers skip the row; the message names the column.
class RowError : public std::runtime_error
{
public:
    RowError(const QString &column, const QString &problem);

    QString column() const { return _column; }

private:
    QString _column;
};

// One database row: column names to values, in the order of the statement's
// columns. Values are what SQLite stores: null (an invalid QVariant), qint64,
// double, QString or QByteArray. An int is read as an integer too.
class DbRow
{
public:
    // The kind of value a column holds; Other for anything SQLite cannot store.
    enum class Kind { Null, Integer, Real, Text, Blob, Other };

    DbRow() = default;
    DbRow(std::initializer_list<std::pair<QString, QVariant>> columns);
    // Columns and their values, side by side; the names must be distinct.
    DbRow(QStringList columns, QVariantList values);

    // Sets a column: replaced in place when it exists, appended otherwise.
    void insert(const QString &column, const QVariant &value);

    qsizetype size() const { return _columns.size(); }
    bool isEmpty() const { return _columns.isEmpty(); }
    const QStringList &columns() const { return _columns; }
    const QVariantList &values() const { return _values; }
    bool contains(const QString &column) const { return _columns.contains(column); }

    // The raw value; an invalid QVariant when the column is absent.
    QVariant value(const QString &column) const;
    // Absent columns read as Null.
    Kind kind(const QString &column) const;
    static Kind kindOf(const QVariant &value);

    // Checked readers. The required forms throw RowError when the column is
    // absent or null; every form throws RowError for a value of another kind.
    // The real readers widen an integer.
    QString text(const QString &column) const;
    std::optional<QString> optionalText(const QString &column) const;
    qint64 integer(const QString &column) const;
    std::optional<qint64> optionalInteger(const QString &column) const;
    double real(const QString &column) const;
    std::optional<double> optionalReal(const QString &column) const;
    QByteArray blob(const QString &column) const;
    std::optional<QByteArray> optionalBlob(const QString &column) const;

    friend bool operator==(const DbRow &, const DbRow &) = default;

private:
    QVariant _checked(const QString &column, Kind wanted, bool required) const;

    QStringList _columns;
    QVariantList _values; // parallel to _columns
};

} // namespace corvane
