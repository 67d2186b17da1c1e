#pragma once

#include "ref_band.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The flag of an observation. The order is stored by index; never reorder.
enum class ObservationFlag {
    normal,
    low,
    high,
    abnormal, // outside every band, in a gap between them
    criticalLow, // only ever read back from stored rows
    criticalHigh,
};

// "ObservationFlag.criticalHigh"
QString observationFlagText(ObservationFlag flag);

// The flag of a value. Bounded bands, when there are any, decide alone;
// otherwise the limits do. Both limits and every band edge are inclusive.
// None without a value, or with neither a bounded band nor a limit.
std::optional<ObservationFlag> computeFlagWithBands(std::optional<double> value, std::optional<double> low,
                                                    std::optional<double> high,
                                                    const std::optional<QList<RefBand>> &bands);

} // namespace corvane
