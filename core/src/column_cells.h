#pragma once

#include "match_catalog.h"
#include "report_sections.h"

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// What a cell of a column the layout names holds: the specimen the test
// was done on, or none for a method, a lab's code or a department.
struct NamedColumnCell
{
    std::optional<Specimen> specimen;
};

// A cell after the name that is a column of its own rather than part of the
// result: "Serum", "Urine", "ISE", "CH118", "Biochemistry".
std::optional<NamedColumnCell> namedColumnCell(const QString &cell);

// A cell with a column's cell run into its start or end set apart
// ("Haematology mmol/mol", "Photometry%", "0 - 5 Routine"): the pieces in
// order, or the cell alone.
QStringList withColumnCellsApart(const QString &cell);

// A printed row with the cells of such columns taken out where they stand
// among its result's cells (beside its value, unit, flag or range; a
// specimen only after one of them), not inside its name. Text keeps no column's place, so a word is a column's
// cell only there; a lab's code is never a word of a test's name
// (`nameWords`, compactAliasKey form: "B12").
struct RowWithoutColumns
{
    QString cells; // without every such cell: what the row's parts are read from
    // Without the cells that say nothing of the test (a method, a code, a
    // department): a specimen's word stays, for the check to weigh.
    QString checked;
};
RowWithoutColumns withoutColumnCells(const QString &row, const UnitAliasMap &unitAliases,
                                     const QSet<QString> &nameWords);

} // namespace corvane
