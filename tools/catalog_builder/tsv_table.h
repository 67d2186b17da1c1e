#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// Where a source row came from, for error messages.
struct SourceLine
{
    QString file;
    int line = 0;

    QString text() const { return file + QLatin1Char(':') + QString::number(line); }
};

// One data row of a tab-separated file, its cells trimmed.
class TsvRow
{
public:
    TsvRow(QStringList header, QStringList cells, SourceLine at);

    // The cell under a header column; empty when the row is shorter.
    QString value(const QString &column) const;
    const SourceLine &at() const { return _at; }

private:
    QStringList _header; // shared with the table
    QStringList _cells;
    SourceLine _at;
};

// A UTF-8 tab-separated file: the first line that is neither blank nor a
// "#" comment names the columns, every later such line is a row.
class TsvTable
{
public:
    // Reads the file; on failure returns false and appends to errors.
    bool load(const QString &path, const QStringList &requiredColumns, QStringList &errors);

    const std::vector<TsvRow> &rows() const { return _rows; }

private:
    QStringList _header;
    std::vector<TsvRow> _rows;
};

} // namespace corvane
