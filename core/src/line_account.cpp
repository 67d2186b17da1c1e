#include "line_account.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "printed_numbers.h"
#include "printed_result.h"
#include "text_util.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// A row's letters and digits, lower-cased as printedRowKey spells them,
// with the character of the row each stands for and where its words start:
// one row is found in another only whole words at a time ("Hb 13" is no
// part of "Hb 13.5"), however either spaces its cells or marks its numbers
// ("13,8" and "13.8", "136L" and "136 L").
class RowKey
{
public:
    explicit RowKey(const QString &row)
    {
        qsizetype last = -1; // the row's character of the last key character
        for (qsizetype i = 0; i < row.size(); ++i) {
            QChar c = row.at(i);
            if (c == QChar(0x00b5) || c == QChar(0x03bc))
                c = QLatin1Char('u');
            if (!c.isLetterOrNumber())
                continue;
            bool starts = _key.isEmpty() || c.isDigit() != _key.back().isDigit();
            for (qsizetype k = last + 1; k < i && !starts; ++k) {
                // A decimal or thousands mark between digits parts no word.
                const bool mark = QStringView(u".,'\u2019").contains(row.at(k)) && c.isDigit();
                starts = !mark;
            }
            _key.append(c.toLower());
            _at.append(i);
            _starts.append(starts);
            last = i;
        }
    }

    bool isEmpty() const { return _key.isEmpty(); }
    // The row's character the key starts at.
    qsizetype firstAt() const { return _at.isEmpty() ? 0 : _at.first(); }

    // The span of this row's characters that holds `other` whole, its first
    // word to its last; none where it does not.
    std::optional<std::pair<qsizetype, qsizetype>> find(const RowKey &other) const
    {
        if (other._key.isEmpty())
            return std::nullopt;
        for (qsizetype at = _key.indexOf(other._key); at >= 0; at = _key.indexOf(other._key, at + 1)) {
            const qsizetype end = at + other._key.size();
            if (_starts.at(at) && (end == _key.size() || _starts.at(end)))
                return std::pair { _at.at(at), _at.at(end - 1) + 1 };
        }
        return std::nullopt;
    }

private:
    QString _key;
    QList<qsizetype> _at;
    QList<bool> _starts;
};

// The line's numbers read by the report's decimal mark ("0,9" is no code
// with a zero before it in a report of decimal commas).
bool isRowOfAnyTest(const QString &line, DecimalMark mark, const LabTextCatalog &catalog)
{
    const QString plain = plainPrintedNumbers(line, mark);
    return looksLikeResultRow(plain, catalog, RowText::printed) || looksLikeRowOfAnyName(plain, catalog);
}

} // namespace

LineAccount::LineAccount(const LabTextCatalog &catalog)
    : _catalog(catalog)
{ }

void LineAccount::setLines(const QStringList &lines)
{
    _lines.clear();
    for (const QString &line : lines) {
        const QString printed = trim(line);
        if (!printed.isEmpty() && !ecmaTest(labpat::pageSeparatorLine(), printed))
            _lines.append(printed);
    }
    _mark = decimalMarkOf(_lines.join(QLatin1Char('\n')));
}

void LineAccount::stored(const QString &row)
{
    if (!trim(row).isEmpty())
        _stored.append(row);
}

void LineAccount::named(const QString &row)
{
    const QString printed = trim(row);
    if (!printed.isEmpty() && !printsNoResult(printed) && !_named.contains(printed))
        _named.append(printed);
}

void LineAccount::close()
{
    QList<RowKey> held;
    for (const QString &row : std::as_const(_stored) + _named)
        held.append(RowKey(row));
    // The line less the rows held inside it; none where a row held holds it.
    const auto rest = [&held](const QString &line) -> std::optional<QString> {
        const RowKey key(line);
        QString left = line;
        for (const RowKey &row : std::as_const(held)) {
            if (row.find(key))
                return std::nullopt;
            if (const auto span = key.find(row))
                left.replace(span->first, span->second - span->first, QString(span->second - span->first, u' '));
        }
        return left;
    };
    // A line no row held nor touched.
    const auto untouched = [&rest, this](qsizetype at) {
        const std::optional<QString> left = at < _lines.size() ? rest(_lines.at(at)) : std::nullopt;
        return left && *left == _lines.at(at);
    };
    const auto cellsAt = [&untouched, this](qsizetype at) {
        return untouched(at) && printsCellsWithoutName(_lines.at(at), _catalog.unitAliases);
    };
    QStringList found;
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        const QString &line = _lines.at(i);
        const std::optional<QString> left = rest(line);
        if (!left)
            continue;
        if (isRowOfAnyTest(*left, _mark, _catalog)) {
            found.append(line);
            continue;
        }
        if (*left != line || !cellsAt(i + 1))
            continue;
        // "Whole Blood LDL" / "mg/dL < 35 < 100" / "Cholesterol": a name
        // wrapped round its cells, unless the line after its rest is the
        // next row's cells (names above their cells).
        const QString &cells = _lines.at(i + 1);
        if (untouched(i + 2) && !cellsAt(i + 2) && !cellsAt(i + 3)
            && !isRowOfAnyTest(_lines.at(i + 2), _mark, _catalog)
            && isRowOfAnyTest(line + QLatin1Char(' ') + _lines.at(i + 2) + QLatin1Char(' ') + cells, _mark, _catalog)) {
            found.append(line + QLatin1Char(' ') + cells + QLatin1Char(' ') + _lines.at(i + 2));
            i += 2;
            continue;
        }
        // "Haemoglobin" / "13.5 g/dL 13.0 - 17.0": a name alone above its cells.
        const QString joined = line + QLatin1Char(' ') + cells;
        if (isRowOfAnyTest(joined, _mark, _catalog)) {
            found.append(joined);
            ++i;
        }
    }
    for (const QString &row : std::as_const(found))
        named(row);
}

QStringList LineAccount::namedRows() const
{
    QList<RowKey> keys;
    for (const QString &row : _named)
        keys.append(RowKey(row));
    // A row named whole inside another named one is that line again.
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < _named.size(); ++i) {
        bool inOther = false;
        for (qsizetype j = 0; j < _named.size() && !inOther; ++j) {
            const bool longer = _named.at(j).size() > _named.at(i).size() || (_named.at(j).size() == _named.at(i).size() && j < i);
            inOther = j != i && longer && keys.at(j).find(keys.at(i));
        }
        if (!inOther)
            kept.append(i);
    }
    // In the report's order: by the line that holds it, else by the line it
    // starts with (a row joined from several); one of neither stays after
    // the row named before it.
    QList<RowKey> lineKeys;
    for (const QString &line : _lines)
        lineKeys.append(RowKey(line));
    const auto lineOf = [&](const RowKey &row) -> std::optional<qsizetype> {
        for (qsizetype l = 0; l < lineKeys.size(); ++l) {
            if (lineKeys.at(l).find(row))
                return l;
        }
        for (qsizetype l = 0; l < lineKeys.size(); ++l) {
            if (const auto span = row.find(lineKeys.at(l)); span && span->first == row.firstAt())
                return l;
        }
        return std::nullopt;
    };
    QList<std::pair<qsizetype, qsizetype>> order; // line, row
    qsizetype previous = -1;
    for (const qsizetype i : std::as_const(kept)) {
        previous = lineOf(keys.at(i)).value_or(previous);
        order.append({ previous, i });
    }
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList rows;
    for (const auto &[line, row] : std::as_const(order))
        rows.append(_named.at(row));
    return rows;
}

} // namespace corvane
