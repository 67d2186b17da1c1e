#include "lab_text_catalog.h"

#include "alias_keys.h"

#include <algorithm>

namespace corvane {

void LabTextCatalog::addAlias(const QString &key, const QString &code)
{
    if (key.size() < 2)
        return;
    QStringList &codes = aliases[key];
    if (!codes.contains(code))
        codes.append(code);
}

void LabTextCatalog::addParameter(const QString &code, const QString &name, const QString &shortName,
                                  const QString &canonicalUnit)
{
    names.insert(code, name);
    canonicalUnits.insert(code, canonicalUnit);
    addAlias(compactAliasKey(shortName), code);
    addAlias(code, code);
    addAlias(compactAliasKey(name), code);
}

void LabTextCatalog::finish()
{
    keysLongestFirst.clear();
    keysLongestFirst.reserve(aliases.size());
    for (const auto &[key, codes] : aliases)
        keysLongestFirst.append(key);
    std::stable_sort(keysLongestFirst.begin(), keysLongestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

std::optional<PhysicalLimit> brokenPhysicalLimit(const LabTextCatalog &catalog, const QString &code,
                                                 double value, const QString &unit)
{
    const PhysicalLimit *limit = catalog.physicalLimits.find(code);
    if (!limit)
        return std::nullopt;
    double canonical = value;
    const QString printed = unitAliasKey(unit);
    const QString canonicalKey = unitAliasKey(catalog.canonicalUnits.value(code));
    const QString *spelled = catalog.unitAliases.find(printed);
    const bool sameUnit
        = printed.isEmpty() || printed == canonicalKey || (spelled && unitAliasKey(*spelled) == canonicalKey);
    if (!sameUnit) {
        std::optional<double> factor = catalog.alternativeUnits.factor(code, unit, catalog.unitAliases);
        // A count in another scale ("lakhs/cumm" for 10^3/µL) converts by its scale.
        const std::optional<double> printedCells = countPerMicrolitre(unit);
        const std::optional<double> canonicalCells = countPerMicrolitre(catalog.canonicalUnits.value(code));
        if (!factor && printedCells && canonicalCells)
            factor = *printedCells / *canonicalCells;
        if (!factor)
            return std::nullopt;
        canonical = value * *factor;
    }
    if (limit->low <= canonical && canonical <= limit->high)
        return std::nullopt;
    return *limit;
}

} // namespace corvane
