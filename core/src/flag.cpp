#include "flag.h"

namespace corvane {

namespace {

// Both limits inclusive; a missing limit is open. NaN lies in every band.
bool liesIn(double value, const RefBand &band)
{
    if (band.low() && value < *band.low())
        return false;
    if (band.high() && value > *band.high())
        return false;
    return true;
}

// Outside every band: low only when the value is below each band and high
// only when above each. A band open below (or above) covers everything on
// that side, so with one the value can only sit in a gap.
ObservationFlag flagFromBands(double value, const QList<RefBand> &bounded)
{
    bool belowAll = true;
    bool aboveAll = true;
    for (const RefBand &band : bounded) {
        if (liesIn(value, band))
            return ObservationFlag::normal;
        belowAll = belowAll && band.low() && value < *band.low();
        aboveAll = aboveAll && band.high() && value > *band.high();
    }
    if (belowAll)
        return ObservationFlag::low;
    if (aboveAll)
        return ObservationFlag::high;
    return ObservationFlag::abnormal;
}

} // namespace

QString observationFlagText(ObservationFlag flag)
{
    switch (flag) {
    case ObservationFlag::normal:
        return QStringLiteral("ObservationFlag.normal");
    case ObservationFlag::low:
        return QStringLiteral("ObservationFlag.low");
    case ObservationFlag::high:
        return QStringLiteral("ObservationFlag.high");
    case ObservationFlag::abnormal:
        return QStringLiteral("ObservationFlag.abnormal");
    case ObservationFlag::criticalLow:
        return QStringLiteral("ObservationFlag.criticalLow");
    case ObservationFlag::criticalHigh:
        return QStringLiteral("ObservationFlag.criticalHigh");
    }
    return QString();
}

std::optional<ObservationFlag> computeFlagWithBands(std::optional<double> value, std::optional<double> low,
                                                    std::optional<double> high,
                                                    const std::optional<QList<RefBand>> &bands)
{
    if (!value)
        return std::nullopt;

    QList<RefBand> bounded;
    if (bands) {
        for (const RefBand &band : *bands) {
            if (band.isBounded())
                bounded.append(band);
        }
    }
    if (!bounded.isEmpty())
        return flagFromBands(*value, bounded);

    if (!low && !high)
        return std::nullopt;
    if (low && *value < *low)
        return ObservationFlag::low;
    if (high && *value > *high)
        return ObservationFlag::high;
    return ObservationFlag::normal;
}

} // namespace corvane
