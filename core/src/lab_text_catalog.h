#pragma once

#include "match_catalog.h"
#include "ordered_map.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace corvane {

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
    // Other units a test may be printed in, and the limits a value converted
    // from one of them must lie within.
    AlternativeUnits alternativeUnits;
    OrderedMap<QString, PhysicalLimit> physicalLimits; // code -> possible values
    // Code -> the middle of its adult reference range, in the canonical
    // unit: which of two tests a value printed without a unit is.
    QHash<QString, double> typicalValues;
    // Code -> the words (compactAliasKey form) of its names and aliases:
    // what a printed name of the test may be made of. Filled by
    // addParameter() and finish().
    QHash<QString, QSet<QString>> nameWords;
    // The words of every test's names: a word none of them holds names no
    // test the catalogue knows. Filled by finish().
    QSet<QString> anyNameWords;

    // Building, in this order: every stored alias as it stands, then per
    // parameter its short name, its code and its name, then finish().
    // Keys shorter than two characters are passed over.
    void addAlias(const QString &key, const QString &code);
    void addParameter(const QString &code, const QString &name, const QString &shortName,
                      const QString &canonicalUnit);
    void finish();
};

// What the report matchers read the catalogue through: each table is built
// when first asked for, so a path that needs only one never reads the other.
class LabCatalogSource
{
public:
    virtual ~LabCatalogSource() = default;

    virtual const LabTextCatalog &textCatalog() = 0;
    virtual const MatchCatalog &matchCatalog() = 0;
};

} // namespace corvane
