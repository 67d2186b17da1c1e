#pragma once

#include "layout.h"
#include "match_catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// What the cells under a title of a table's header hold.
enum class ColumnRole {
    name, // the test's name: "Test", "Test Name", "Investigation"
    result, // "Result", "Value", "Current", a date of a cumulative report
    flag, // "Flag", "Status": a flag beside the result
    unit,
    range, // "Ref. Range", "Biological Reference Interval"
    previous, // "Previous", "Prior Result": an earlier result
    specimen, // "Specimen", "Sample Type": what the test was done on
    // No part of a result, whatever its words: "Method", "Code", "Lab",
    // "Site", "Comment", "Remarks", "Department", "Category", "Date".
    other,
};

// One title of a header: the header's pieces (its words) it spans.
struct HeaderTitle
{
    ColumnRole role = ColumnRole::other;
    qsizetype first = 0;
    qsizetype last = 0;
};

// The titles of a table's header split into pieces (its words), left to
// right; `cellOfPiece`, where given, is the cell each piece stands in, and
// no title runs across two cells. None unless every piece is part of a title
// (marks such as "|" aside), the first is a test's name's and another
// follows it.
std::optional<QList<HeaderTitle>> headerTitlesOf(const QStringList &pieces,
                                                 const QList<qsizetype> &cellOfPiece = {});

// Laid-out rows with the words under a column of the `other` role taken out,
// from a header that titles one down to the next header: by where the words
// stand, a cell that starts under such a title is that column's up to where
// the next column starts. The header loses those titles too; a row left with
// no word (a cell wrapped onto a line of its own) is left out.
QList<LayoutRow> withoutNamedColumnCells(const QList<LayoutRow> &rows);

// A report's text as printed, each table whose header titles a column of the
// `other` role without the cells under it, and a line of two tables printed
// side by side (the header titles a test's name twice) parted into a line a
// table, the second table's name one that `namesTest` knows. A row's cells
// are told by its tabs, by runs of two or more blanks, or, one blank apart,
// by reading each titled cell in turn (its result, flag, unit and range as
// they print); a row whose cells cannot be told for certain (a unit or
// range left unread before words that may be them) is left as printed, and
// goes to `uncertain` where given.
QString withoutNamedColumnCells(const QString &text, const UnitAliasMap &unitAliases,
                                const NamesTest &namesTest, QStringList *uncertain = nullptr);

} // namespace corvane
