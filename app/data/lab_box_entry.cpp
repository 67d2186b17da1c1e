/*
 * Matches a report's word boxes against the open catalogue, using lookup maps that
 * LabCatalogTables keeps in the store's cache.
 */
#include "data/lab_box_entry.h"

#include "data/lab_catalog_tables.h"
#include "lab_box_match.h"

namespace corvane {

QList<ParsedLabLine> LabBoxEntry::parseLabFromBoxes(const QList<WordBox> &boxes, const QString &bandText,
                                                    const QString &text)
{
    LabCatalogTables tables(requireCatalogDb(), catalogCache());
    return matchLabBoxes(tables, boxes, bandText, text);
}

} // namespace corvane
