#pragma once

#include "layout.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The columns of results a table header titles: one per date a cumulative
// report prints ("Test | 12/01/2025 | 03/08/2024 | Unit | Range"), or
// "Current | Previous", "Result 1 | Result 2".
struct ResultColumns
{
    // The header's pieces (its cells, or its words) one title spans.
    struct Title
    {
        qsizetype first = 0;
        qsizetype last = 0;
        bool whole = false; // the title is all of those pieces' text
    };
    QList<Title> titles; // left to right
    // The title of this report's results, where the header makes it certain:
    // "Current", "This Report", a lone "Result" beside dated columns, or the
    // newest of dates only.
    std::optional<qsizetype> current;
};

// True for a line that starts a table ("Test", "Parameter", "Investigation").
bool isTableHeader(const QString &line);

// The result columns of a table header split into pieces; none for a header
// of one result column. `cellOfPiece`, where given, is the cell each piece
// stands in: no title runs across two cells ("Previous" | "Result" are two
// titles, "Previous Result" in one cell is one).
std::optional<ResultColumns> resultColumnsOf(const QStringList &pieces, const QList<qsizetype> &cellOfPiece = {});

// Rows of pasted text under a header of several result columns, up to the
// next header. Its cells are told apart by tabs (an empty field an empty
// cell) or runs of two or more blanks; each title must be a cell of its own.
// Copied one blank apart, a row's result cells are its numbers after the
// name, each with its flags, and it must print one under each title.
struct CumulativeTextRows
{
    // The key (printedRowKey, of the row as cleaned up) of a row whose cells
    // match the header's columns one for one, results under each title ->
    // for each of its words, whether it stays: the older results' words do
    // not.
    QHash<QString, QList<bool>> keptWords;
    // Keys of rows whose current cell is not certain: the header does not
    // say which column is current, the cells cannot be told apart or do not
    // match the columns, or the current cell is empty or no result.
    QSet<QString> unsure;

    // The line (a row as cleaned up) without its older results' words;
    // unchanged for a line of no such row. A line whose words are not its
    // row's goes to `unsure`.
    QString currentOnly(const QString &line);
};

CumulativeTextRows cumulativeTextRows(const QStringList &lines);

// The rows of a laid-out report under a header of several result columns,
// up to the next header: where the header makes the current column certain,
// each row keeps, of the result columns, the words standing under the
// current title only. A row whose words there are no result, whose current
// cell is empty, and every row under a header that does not say which
// column is current, stays as printed and goes to `unsure`.
QList<LayoutRow> withCurrentResultColumnOnly(const QList<LayoutRow> &rows, QStringList *unsure);

// The rows with each table header's date titles as printed: a date wider
// than its column runs into the next title with no blank between
// ("18.12.202420.02.2025Flag") or wraps its year onto a line below, which
// the rebuild sets at the row's end; either leaves no title placed.
QList<LayoutRow> withHeaderDatesApart(const QList<LayoutRow> &rows);

} // namespace corvane
