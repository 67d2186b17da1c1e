#pragma once

#include "match_catalog.h"
#include "ordered_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace corvane {

class CatalogCache;
class Database;

// The catalogue as the lab-text matcher reads it.
struct LabTextCatalog
{
    // Alias key (compactAliasKey form, or as the catalogue stores it) ->
    // codes, each code once, in the order first found.
    OrderedMap<QString, QStringList> aliases;
    // The keys of `aliases`, longest first; equal lengths in index order.
    QStringList keysLongestFirst;
    QHash<QString, QString> names; // code -> name
    QHash<QString, QString> canonicalUnits; // code -> canonical unit, "" when none
    // Printed unit (unitAliasKey form) -> the catalogue unit it stands for.
    UnitAliasMap unitAliases;
};

// The alias index, names and units of the lab-text matcher: every stored
// alias as it stands, then per parameter its short name, its code and its
// name. Rows without a code, name or alias are passed over. Throws
// DatabaseError when the aliases or parameters cannot be read; unit aliases
// are read as far as they can be.
LabTextCatalog readLabTextCatalog(Database &catalog);

// The maps of the word-box matcher. Throws DatabaseError when the aliases or
// parameters cannot be read, and RowError for a parameter without its code or
// name; limits and unit aliases are read as far as they can be.
MatchCatalog readMatchCatalog(Database &catalog);

// Both, built on first use and kept in the cache of the open catalogue.
class LabCatalogTables
{
public:
    LabCatalogTables(Database &catalog, CatalogCache &cache);

    const LabTextCatalog &textCatalog();
    const MatchCatalog &matchCatalog();

private:
    Database &_catalog;
    CatalogCache &_cache;
};

} // namespace corvane
