#pragma once

#include "word_box.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// A run of words of one row with no wide gap between them.
struct LayoutCell
{
    QList<WordBox> words; // left to right
    double x = 0;
    double width = 0;

    QString text() const;
};

// One visual line of a report page.
struct LayoutRow
{
    QList<LayoutCell> cells; // left to right
    double top = 0;
    double height = 1;
    int page = 1;

    QString text() const;
};

// The tolerances of one page.
struct LayoutRebuildOptions
{
    double rowToleranceFactor = 0.6;
    double cellGapFactor = 2.0;
    std::optional<double> fixedRowTolerance;
    std::optional<double> fixedCellGap;

    static LayoutRebuildOptions textLayer();
    static LayoutRebuildOptions relative();
};

// True when a printed text is the name of a test.
using NamesTest = std::function<bool(const QString &text)>;
// True when a printed text is a unit the catalogue knows.
using UnitsTest = std::function<bool(const QString &text)>;

// Boxes in any order, possibly of several pages -> rows, pages ascending,
// rows of a page top to bottom. Words are trimmed and blank ones dropped;
// sizes below one point (or not finite) count as one point; a word without a
// finite position cannot be placed and is left out. A row holding only a
// test name takes in the row of values printed just below it, or the row of
// its cells with none in the name's column whatever column comes first
// ("Potassium" over "Serum | 4.2 | mmol/L"), and a row of
// words just below a row's name continues that name, unless (by `namesTest`)
// both name tests of their own and together they name none: then the lower
// one is a heading ("Total Cholesterol" over its bands, under a "Vitamin B12"
// row). Where a row's cells stand lower than its name, only words at the
// name's own line spacing continue it; words below the cells start a row. A
// word set at the left edge of a column the page's other rows start cells at
// starts a cell there, however close the words before it stand; a word run
// across that edge is split there where its end is a unit (by `unitsTest`),
// its start ending a name. Words of a phrase after the name ("Non" |
// "Reactive") stay one cell.
QList<LayoutRow> rebuildLayout(const QList<WordBox> &boxes, const NamesTest &namesTest = {},
                               const UnitsTest &unitsTest = {});

// The rows' texts, empty ones left out, joined by "\n".
QString layoutRowsToText(const QList<LayoutRow> &rows);

} // namespace corvane
