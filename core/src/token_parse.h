#pragma once

#include "match_catalog.h"
#include "zoning.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One result row split into its parts.
struct ParsedExtractionRow
{
    QString rawName;                  // as printed, trimmed
    QString cleanName;                // spacedAliasKey form without method and specimen words
    QString valueText;                // as printed, with its comparator ("<5", "1,234")
    std::optional<double> value;      // none for qualitative values
    bool valueUnreadable = false;     // the value printed is signed or broken: none is read
    std::optional<double> signedValue; // the signed value printed, for a test that may take it
    std::optional<QString> unitRaw;   // as printed
    std::optional<QString> unitCode;  // the catalogue unit of unitRaw, else unitRaw
    std::optional<double> low;
    std::optional<double> high;
    QString sourceLine;               // the row's text
    // The row's text without the cells of columns the layout names (a
    // specimen, a method, a lab's code, a department): what its value is
    // checked against.
    QString checkedLine;
    int page = 1;
    std::optional<QString> section;
    std::optional<Specimen> specimen; // of the row's specimen cell, else of its section
    bool specimenCell = false;        // the row prints its specimen in a cell of its own
};

// Splits every row typed as a result into name, value, unit and range; rows
// of other types, and result rows without a name or a value, give nothing.
QList<ParsedExtractionRow> parseResultTokens(const QList<ClassifiedRow> &rows,
                                             const UnitAliasMap &unitAliases);

} // namespace corvane
