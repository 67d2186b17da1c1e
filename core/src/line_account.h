#pragma once

#include "lab_text_catalog.h"
#include "printed_numbers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace corvane {

// Where each line of a report ends: in a result stored from it, among the
// lines named as not read, or in a part that is no result (a title, a
// column header, the patient's or the laboratory's details, a note). Each
// reading path records here the rows it stored and the rows it named; the
// closing sweep then names every line printed as a test's row (in any
// language) that none of them holds, so no path can leave a result out
// without the household being told.
class LineAccount
{
public:
    explicit LineAccount(const LabTextCatalog &catalog);

    // The report's lines as the path reads them, in order: a pasted text's
    // lines, or the rows a PDF's layout rebuilt. Replaces any given before.
    void setLines(const QStringList &lines);

    // A row a result was stored from, and the value stored as the row
    // prints it.
    void stored(const QString &row, const QString &value = {});

    // A row named as not read. A line that prints no result (an address, a
    // phone number, a formula, a detail of the report, a legend) is never
    // named.
    void named(const QString &row);

    // Names each line printed as a test's row that no row stored or named
    // holds; a name standing alone above its cells is named with them.
    void close();

    // The rows named, each line once, in the report's order.
    QStringList namedRows() const;

private:
    const LabTextCatalog &_catalog;
    QStringList _lines;
    DecimalMark _mark = DecimalMark::unknown; // of the report's lines
    QStringList _stored;
    QList<std::pair<QString, QString>> _storedHeads; // a stored row's name and value
    QList<std::pair<QString, QString>> _storedApart; // a row stored without its value, and the value
    QStringList _named;
};

} // namespace corvane
