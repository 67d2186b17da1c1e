#pragma once

#include "lab_text_catalog.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace corvane {

class CatalogCache;
class Database;

// The alias index, names and units of the lab-text matcher: every stored
// alias as it stands, then per parameter its short name, its code and its
// name. Rows without a code, name or alias are passed over. Throws
// DatabaseError when the aliases or parameters cannot be read; unit aliases,
// alternative units and limits are read as far as they can be.
LabTextCatalog readLabTextCatalog(Database &catalog);

// The maps of the word-box matcher. Throws DatabaseError when the aliases or
// parameters cannot be read, and RowError for a parameter without its code or
// name; limits, unit aliases and alternative units are read as far as they
// can be.
MatchCatalog readMatchCatalog(Database &catalog);

// Both, built on first use and kept in the cache of the open catalogue.
class LabCatalogTables : public LabCatalogSource
{
public:
    LabCatalogTables(Database &catalog, CatalogCache &cache);

    const LabTextCatalog &textCatalog() override;
    const MatchCatalog &matchCatalog() override;

private:
    Database &_catalog;
    CatalogCache &_cache;
};

} // namespace corvane
