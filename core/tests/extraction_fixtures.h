#pragma once

#include "layout.h"
#include "match_catalog.h"
#include "zoning.h"

#include <QStringList>

#include <initializer_list>

namespace corvane::fixtures {

// Test texts are written in UTF-8 ("µg", "≥ 60").
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A text-layer word box; 6 points per character wide unless given.
inline WordBox word(const QString &text, double x, double y, double h = 10, int page = 1, double w = -1)
{
    WordBox box;
    box.text = text;
    box.x = x;
    box.y = y;
    box.w = w >= 0 ? w : 6.0 * double(text.size());
    box.h = h;
    box.page = page;
    return box;
}

// The words of one printed line: each cell's words are 4 points apart and
// cells start 40 points after the previous cell's end.
inline QList<WordBox> line(const QStringList &cells, double y, int page = 1, double x = 40)
{
    QList<WordBox> boxes;
    for (const QString &cell : cells) {
        for (const QString &text : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            boxes.append(word(text, x, y, 10, page));
            x += boxes.last().w + 4;
        }
        x += 40;
    }
    return boxes;
}

// A layout row made directly from cell texts (no rebuild involved).
inline LayoutRow rowOf(const QStringList &cells, int page = 1, double top = 100)
{
    LayoutRow row;
    row.top = top;
    row.height = 10;
    row.page = page;
    double x = 40;
    for (const QString &text : cells) {
        LayoutCell cell;
        cell.x = x;
        for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            cell.words.append(word(piece, x, top, 10, page));
            x += cell.words.last().w + 4;
        }
        cell.width = cell.words.isEmpty() ? 0 : cell.words.last().right() - cell.x;
        row.cells.append(cell);
        x += 40;
    }
    return row;
}

inline ClassifiedRow resultRow(const QStringList &cells, std::optional<QString> section = std::nullopt)
{
    return {rowOf(cells), RowType::result, false, std::move(section)};
}

inline MatchCatalog catalogWith(std::initializer_list<std::pair<QString, QStringList>> aliases)
{
    MatchCatalog catalog;
    for (const auto &[key, codes] : aliases)
        catalog.aliases.insert(key, codes);
    return catalog;
}

} // namespace corvane::fixtures
