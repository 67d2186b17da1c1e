/*
 * Reads a tab-separated file into rows whose cells are looked up by column name. load() takes the
 * header from the first usable line, then gives each row that header and its source position.
 * Faults in single lines are collected while reading goes on.
 */
#include "tsv_table.h"

#include "text_util.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {

TsvRow::TsvRow(QStringList header, QStringList cells, SourceLine at)
    : _header(std::move(header))
    , _cells(std::move(cells))
    , _at(std::move(at))
{
}

// An unknown column also gives an empty text, so a misspelt name goes unnoticed unless load() was
// told to require it.
QString TsvRow::value(const QString &column) const
{
    const qsizetype index = _header.indexOf(column);
    return index >= 0 && index < _cells.size() ? _cells.at(index) : QString();
}

bool TsvTable::load(const QString &path, const QStringList &requiredColumns, QStringList &errors)
{
    _header.clear();
    _rows.clear();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << name + QLatin1String(": cannot read the file (") + file.errorString() + QLatin1Char(')');
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool ok = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The "#" must be the very first character; a line with a space before it is read as data.
        if (trim(line).isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString &cell : cells)
            cell = trim(cell);
        // Counts every physical line from 1, skipped ones included, so the number matches an
        // editor's.
        const SourceLine at{name, int(i + 1)};
        // An empty _header means that no header was seen yet; split() returns at least one cell,
        // so this branch runs once per load.
        if (_header.isEmpty()) {
            _header = cells;
            for (const QString &column : requiredColumns) {
                if (!_header.contains(column)) {
                    errors << at.text() + QLatin1String(": missing column \"") + column + QLatin1Char('"');
                    ok = false;
                }
            }
            continue;
        }
        // Fewer cells than columns are accepted, but an extra cell has no column, so the row is
        // dropped.
        if (cells.size() > _header.size()) {
            errors << at.text() + QLatin1String(": ") + QString::number(cells.size())
                    + QLatin1String(" cells, but the header names ") + QString::number(_header.size());
            ok = false;
            continue;
        }
        _rows.emplace_back(_header, std::move(cells), at);
    }
    if (_header.isEmpty()) {
        errors << name + QLatin1String(": no header line");
        ok = false;
    }
    return ok;
}

} // namespace corvane
