/*
 * Matches report text against the open catalogue's cached text index.
 */
#include "data/lab_text_entry.h"

#include "data/lab_catalog_tables.h"
#include "lab_text_matcher.h"

namespace corvane {

QList<ParsedLabLine> LabTextMatcher::parseLabText(const QString &text, const QString &bandText)
{
    // Fetched first, so a closed catalogue throws before the cache is used.
    Database &catalog = requireCatalogDb();
    return matchLabText(LabCatalogTables(catalog, catalogCache()).textCatalog(), text, bandText);
}

} // namespace corvane
