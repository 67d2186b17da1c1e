#pragma once

#include "layout.h"
#include "report_sections.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Where on a report a row stands.
enum class ReportZone { header, results, notes, footer };

// What a row holds.
enum class RowType { result, heading, attribute, band, note, headerRepeat, noise };

// "ReportZone.footer", "RowType.headerRepeat"
QString reportZoneText(ReportZone zone);
QString rowTypeText(RowType type);

struct ClassifiedRow
{
    LayoutRow row;
    RowType type = RowType::noise;
    bool upgraded = false;           // made a result only because it carries a known unit
    std::optional<QString> section;  // the last heading at or above this row
    std::optional<Specimen> specimen; // of the section the row sits under
};

// Walks a whole report's rows (all pages, reading order) once and types each
// one. `knownUnits` are unit texts of the catalogue; a number beside one of
// them makes a row a result even when the layout rules would not. A note or
// a page's foot ends the results only for rows not set as the result rows
// above it are: a row with its name in their names' column and a number
// and a unit in the columns of their cells is in the results again. Rows
// with empty text are left out.
QList<ClassifiedRow> classifyRows(const QList<LayoutRow> &rows, const QStringList &knownUnits);

// Two tables printed side by side under one header that repeats its column
// titles ("Test Result Unit Range Test Result Unit Range"): each row from the
// header on is split where the second name column starts, the right half
// following the left as a row of its own. Other rows come back unchanged.
QList<LayoutRow> splitSideBySideTables(const QList<LayoutRow> &rows);

// True when the text reads as a printed result value: a qualitative word,
// a short number, or a number with words beside it (not a bare range).
bool looksLikeValueToken(const QString &text);

} // namespace corvane
