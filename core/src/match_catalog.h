#pragma once

#include "alternative_units.h"
#include "ordered_map.h"
#include "report_sections.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// The specimen a heading over report rows names ("URINE ROUTINE
// EXAMINATION"); none for a heading that is or starts with a test's name
// ("Occult Blood", a row whose result is in words), or that names none.
std::optional<Specimen> specimenOfSection(const MatchCatalog &catalog, const std::optional<QString> &section);

} // namespace corvane
