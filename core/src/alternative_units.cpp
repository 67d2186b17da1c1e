/*
 * Keeps conversion factors per test code and uses them with the physical limits to settle which
 * unit a value was printed in. Units are stored and looked up in the unitAliasKey form. With a
 * printed unit, factor() finds the match; without one, unitlessFactor() tries the factors against
 * the limits.
 */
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
    // Stays empty for an unknown alias and then matches nothing, since add() refuses empty keys.
    const QString spelled = known ? unitAliasKey(*known) : QString();
    for (const auto &[key, factor] : *units) {
        if (key == printed || key == spelled)
            return factor;
    }
    return std::nullopt;
}

QList<double> AlternativeUnits::factors(const QString &code) const
{
    QList<double> all;
    for (const auto &[key, factor] : _byCode.value(code))
        all.append(factor);
    return all;
}

bool withinPhysicalLimit(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value)
{
    // Both ends count as within.
    const PhysicalLimit *limit = limits.find(code);
    return !limit || (limit->low <= value && value <= limit->high);
}

std::optional<double> unitlessFactor(const OrderedMap<QString, PhysicalLimit> &limits, const AlternativeUnits &units,
                                     const QString &code, double value, std::optional<double> low,
                                     std::optional<double> high)
{
    // Factor 1 is tried first, so the canonical unit wins ties. With limits 50 to 1000 and one
    // other factor of 38.67, a value of 5.8 fails as printed but fits as 224.3, so 38.67 is
    // returned.
    QList<double> fitting;
    for (const double factor : QList<double> { 1.0 } + units.factors(code)) {
        if (withinPhysicalLimit(limits, code, value * factor))
            fitting.append(factor);
    }
    // Where the value fits several units, the range printed with it tells
    // them apart; a range end of 0 tells nothing.
    for (const double factor : std::as_const(fitting)) {
        const auto fits = [&](std::optional<double> end) {
            return !end || *end == 0 || withinPhysicalLimit(limits, code, *end * factor);
        };
        // A lone fit is taken without asking the range.
        if (fitting.size() == 1 || (fits(low) && fits(high)))
            return factor;
    }
    // When the range fits none of several candidates, the first one still stands.
    return fitting.isEmpty() ? std::nullopt : std::optional(fitting.first());
}

bool takesSignedValue(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value)
{
    const PhysicalLimit *limit = limits.find(code);
    // Unlike withinPhysicalLimit, a code without limits gives false here.
    return limit && limit->low < 0 && limit->low <= value && value <= limit->high;
}

} // namespace corvane
