#pragma once

#include "alternative_units.h"
#include "ordered_map.h"

#include <QString>
#include <QStringList>

namespace corvane {

// The catalogue as matching one report needs it. Every map keeps the order
// in which its keys were first inserted: the fuzzy tier stops after its
// first few finds, so that order decides what it finds.
struct MatchCatalog
{
    OrderedMap<QString, QStringList> aliases;          // alias key (spacedAliasKey form) -> codes
    OrderedMap<QString, QString> names;                // code -> catalogue name
    OrderedMap<QString, QString> canonicalUnits;       // code -> canonical unit, "" when none
    OrderedMap<QString, PhysicalLimit> physicalLimits; // code -> possible values
    UnitAliasMap unitAliases;
    AlternativeUnits alternativeUnits;
};

} // namespace corvane
