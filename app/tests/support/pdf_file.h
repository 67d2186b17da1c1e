#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// Writes a PDF with a real text layer: one page per entry, each line of text
// drawn at the left margin 18 points below the last; an empty page stays
// blank. Needs a GUI application (the offscreen platform serves).
void writePdf(const QString &path, const QStringList &pages);

// Writes a one-page A4 report whose rows are set in table columns: each cell
// of a row at the left edge of its column (x in points), 9.5 pt type, 16
// points a row; an empty row is half a row of space. A long cell wraps as
// writeTableLinesPdf wraps it.
void writeTablePdf(const QString &path, const QList<QStringList> &rows, const QList<double> &columns);

// Encrypts a PDF with qpdf (AES-256); an empty user password leaves it
// readable without one. Fails the running test when qpdf does.
void encryptPdf(const QString &in, const QString &out, const QString &userPassword,
                const QString &ownerPassword);

// One printed line of a table: each cell drawn at the left edge of its
// column (an empty cell is left out), `below` points under the line before.
struct TableLine
{
    QStringList cells;
    double below = 16;
    // The cells after the first stand this much lower than the first, as a
    // value centred beside a name of two lines does.
    double cellsLower = 0;
    // The line starts a new page.
    bool newPage = false;
};

// A printed line of a report as the report tests set it: a result row with
// `cellsBelowName` stands 20 points under the line before, its cells 5
// points lower than its name (the second layout they read); any other line
// 16 points under the line before.
TableLine reportTableLine(const QStringList &cells, bool row, bool cellsBelowName, bool newPage = false);

// Writes a one-page A4 table in 9.5 pt type, its first line 40 points from
// the top, the cells at their columns (x in points), as a lab's report sets
// them: a cell that would run past the next column that prints something, or
// past the right margin (40 points), wraps by words onto lines 12 points
// apart in its own column, and the next line is `below` points under the
// cell's last line. A line that would pass the foot of the page starts a new
// one. Needs a GUI application.
void writeTableLinesPdf(const QString &path, const QList<TableLine> &lines, const QList<double> &columns);

// How far writeTableLinesPdf's type advances over `text`, in points: a cell
// set that much left of a column puts its next word at the column's edge.
// Needs a GUI application.
double tableTextWidth(const QString &text);

// The lines writeTableLinesPdf sets a cell in when `width` points are free
// for it: as pasted from such a report, a wrapped name stands on as many
// lines. Needs a GUI application.
QStringList tableCellLines(const QString &cell, double width);

} // namespace corvane
