/*
 * Turns the printed unit of a cell count into a number of cells per microlitre, and derives from
 * it the factors that bring a count printed without a unit to a chosen unit. One pattern
 * recognises the units, and both functions rest on it, so a spelling added there reaches both.
 */
#include "count_units.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "ocr_normalize.h"

#include <cmath>

namespace corvane {

std::optional<double> countPerMicrolitre(const QString &unit)
{
    static const QRegularExpression count = ecmaRegex(QStringLiteral(
        R"(^(?:(cells?|no\.?)|x?10(?:\^?(\d{1,2})|e(\d{1,2}))|(k|thou|thousands?)|(lakhs?|lacs?))"
        R"(|(m|mil|mill|millions?|mio))?(?:(?:/|per)(?:(?:cumm|cmm|cu\.?mm|mm3|mm³|ul)|(l))|cumm|cmm)$)"));
    // Superscripts and "×" written out first: "×10³/µL" is "x10^3/µL".
    const QRegularExpressionMatch m = count.match(unitAliasKey(powerOfTenUnits(unit)));
    if (!m.hasMatch())
        return std::nullopt;
    const bool power = m.capturedStart(2) >= 0 || m.capturedStart(3) >= 0;
    double cells = 1;
    if (power)
        cells = std::pow(10.0, QString(m.captured(2) + m.captured(3)).toInt());
    else if (m.capturedStart(4) >= 0)
        cells = 1e3;
    else if (m.capturedStart(5) >= 0)
        cells = 1e5;
    else if (m.capturedStart(6) >= 0)
        cells = 1e6;
    // A count per litre: a microlitre is a millionth of it.
    if (m.capturedStart(7) >= 0) {
        // Per litre only a written power is accepted: "10^9/L" gives 1e9 / 1e6 = 1000, while
        // "cells/L" gives none.
        if (!power)
            return std::nullopt;
        cells /= 1e6;
    }
    return cells;
}

QList<double> countScaleFactors(const QString &canonical)
{
    const std::optional<double> cells = countPerMicrolitre(canonical);
    if (!cells)
        return {};
    QList<double> factors;
    // For "10^3/µL" the factors are 0.001, 1, 100 and 1000, so a bare 7200 becomes 7.2 by the
    // first.
    for (const double perMicrolitre : { 1.0, 1e3, 1e5, 1e6 })
        factors.append(perMicrolitre / *cells);
    return factors;
}

} // namespace corvane
