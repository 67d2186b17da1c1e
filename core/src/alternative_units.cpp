#include "alternative_units.h"

#include "alias_keys.h"

#include <cmath>

namespace corvane {

void AlternativeUnits::add(const QString &code, const QString &unit, double factor)
{
    const QString key = unitAliasKey(unit);
    if (code.isEmpty() || key.isEmpty() || !std::isfinite(factor) || factor <= 0)
        return;
    _byCode[code].append({ key, factor });
}

std::optional<double> AlternativeUnits::factor(const QString &code, const QString &unit,
                                               const UnitAliasMap &unitAliases) const
{
    const auto units = _byCode.constFind(code);
    if (units == _byCode.cend())
        return std::nullopt;
    const QString printed = unitAliasKey(unit);
    if (printed.isEmpty())
        return std::nullopt;
    const QString *known = unitAliases.find(printed);
    const QString spelled = known ? unitAliasKey(*known) : QString();
    for (const auto &[key, factor] : *units) {
        if (key == printed || key == spelled)
            return factor;
    }
    return std::nullopt;
}

bool withinPhysicalLimit(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value)
{
    const PhysicalLimit *limit = limits.find(code);
    return !limit || (limit->low <= value && value <= limit->high);
}

bool takesSignedValue(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value)
{
    const PhysicalLimit *limit = limits.find(code);
    return limit && limit->low < 0 && limit->low <= value && value <= limit->high;
}

} // namespace corvane
