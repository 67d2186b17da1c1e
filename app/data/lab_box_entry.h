#pragma once

#include "data/models.h"
#include "data/store_context.h"
#include "word_box.h"

#include <QList>
#include <QString>

namespace corvane {

class LabCatalogTables;

// Reads the result lines of a report from its word boxes. With 4 or more
// non-blank boxes the rows are rebuilt, zoned, parsed and scored against the
// catalogue; every accepted or reviewable row gives a line (with its score and
// status), and the lab-text matcher adds what it finds in the rebuilt text
// for pages and codes the rows did not give. With fewer boxes, or when no row
// gives a line, the lab-text matcher reads the text alone. Pure apart from
// reading the catalogue tables.
QList<ParsedLabLine> matchLabBoxes(LabCatalogTables &tables, const QList<WordBox> &boxes,
                                   const QString &bandText, const QString &text);

// The store's word-box path of report import.
class LabBoxEntry : protected virtual StoreContext
{
public:
    // `bandText` and `text` are both the report's extracted text. Throws
    // StateError while the catalogue is closed and DatabaseError (or
    // RowError) when it cannot be read.
    QList<ParsedLabLine> parseLabFromBoxes(const QList<WordBox> &boxes, const QString &bandText,
                                           const QString &text);
};

} // namespace corvane
