#pragma once

#include "ordered_map.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace corvane {

// Unit text in the unitAliasKey form -> catalogue unit code.
using UnitAliasMap = OrderedMap<QString, QString>;

// The range of values a parameter can physically take, in its canonical unit.
struct PhysicalLimit
{
    double low = 0;
    double high = 0;
    QString unit;
};

// The units a parameter may be printed in besides its canonical one
// (creatinine in µmol/L, albumin in g/L), each with the factor that turns a
// value in it into the canonical unit.
class AlternativeUnits
{
public:
    // A unit of the catalogue's for `code`: value in `unit` x factor = value
    // in the canonical unit. Factors that are not positive are passed over.
    void add(const QString &code, const QString &unit, double factor);

    // The factor of `unit` for `code`, matched as printed or as the unit code
    // `unitAliases` gives for it; none when it is not one of the code's units.
    std::optional<double> factor(const QString &code, const QString &unit, const UnitAliasMap &unitAliases) const;

    // The factors of every unit of `code`'s besides the canonical one, in
    // catalogue order.
    QList<double> factors(const QString &code) const;

    bool isEmpty() const { return _byCode.isEmpty(); }

private:
    QHash<QString, QList<std::pair<QString, double>>> _byCode; // code -> (unit key, factor)
};

// True when the value lies within the limit (a code without one is not checked).
bool withinPhysicalLimit(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value);

// The factor that turns a value printed without a unit into its test's
// canonical unit: 1 when the value is one the test can take in that unit,
// else the first of the test's other units in which it is ("Total
// Cholesterol 5.8 3.0 - 5.2" is in mmol/L); where it fits several, the
// first in which the printed range fits too. None when no unit fits.
std::optional<double> unitlessFactor(const OrderedMap<QString, PhysicalLimit> &limits, const AlternativeUnits &units,
                                     const QString &code, double value, std::optional<double> low = std::nullopt,
                                     std::optional<double> high = std::nullopt);

// True when a value printed with a sign ("-2", "+3.1") is one the test can
// take: its limits reach below zero (anion gap, base excess) and hold the
// value. A test without limits, or one that is never negative, takes none.
bool takesSignedValue(const OrderedMap<QString, PhysicalLimit> &limits, const QString &code, double value);

} // namespace corvane
