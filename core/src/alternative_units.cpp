#include "alternative_units.h"

#include "alias_keys.h"
#include "ecma_regex.h"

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

std::optional<double> countPerMicrolitre(const QString &unit)
{
    static const QRegularExpression count = ecmaRegex(QStringLiteral(
        R"(^(?:(cells?|no\.?)|(x?10\^?(\d{1,2})|x?10([³⁶⁹]|¹²)|x?10e(\d{1,2}))|(k|thou|thousands?))"
        R"(|(lakhs?|lacs?)|(m|mil|mill|millions?))?(?:(?:/|per)(?:(cumm|cu\.?mm|mm3|mm³|ul)|(l))|(cumm))$)"));
    const QRegularExpressionMatch m = count.match(unitAliasKey(unit));
    if (!m.hasMatch())
        return std::nullopt;
    double cells = 1;
    if (m.capturedStart(2) >= 0) {
        QString power = m.captured(3) + m.captured(4) + m.captured(5);
        power.replace(QStringLiteral("³"), QStringLiteral("3"));
        power.replace(QStringLiteral("⁶"), QStringLiteral("6"));
        power.replace(QStringLiteral("⁹"), QStringLiteral("9"));
        power.replace(QStringLiteral("¹²"), QStringLiteral("12"));
        cells = std::pow(10.0, power.toInt());
    } else if (m.capturedStart(6) >= 0) {
        cells = 1e3;
    } else if (m.capturedStart(7) >= 0) {
        cells = 1e5;
    } else if (m.capturedStart(8) >= 0) {
        cells = 1e6;
    }
    // A count per litre: a microlitre is a millionth of it.
    if (m.capturedStart(10) >= 0) {
        if (m.capturedStart(2) < 0)
            return std::nullopt;
        cells /= 1e6;
    }
    return cells;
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
