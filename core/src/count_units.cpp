#include "count_units.h"

#include "alias_keys.h"
#include "ecma_regex.h"

#include <cmath>

namespace corvane {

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

} // namespace corvane
