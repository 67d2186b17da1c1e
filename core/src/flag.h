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

// How a printed comparison sign bounds a value: "<5" lies below 5.
enum class ValueBound { exact, below, atMost, above, atLeast };

// The flag of a value. Bounded bands, when there are any, decide alone: a
// value in a band the report calls normal (isNormalBand) is normal; in any
// other band, or outside them all, it is low or high by where that lies
// against the normal bands, abnormal where it lies on neither side. Where
// no band is called normal, limits that are one band's own (the band chosen
// for the person) name it the normal one; a single band without a label is
// the range itself; the gap between bands graded low and high ("Low: <
// 40", "High: >= 60") is the normal one (bandBetweenGrades); bands of groups
// of people ("Adult", "Female", "1st trimester") flag only a value past
// every one of them; otherwise no flag is guessed. A value on an edge two
// bands share is in the upper one ("< 200" ends where "200 - 239" starts),
// unless its sign puts it below. Without bands the limits decide. Both
// limits and every band edge are inclusive. None without a value, or with
// neither a bounded band nor a limit.
std::optional<ObservationFlag> computeFlagWithBands(std::optional<double> value, std::optional<double> low,
                                                    std::optional<double> high,
                                                    const std::optional<QList<RefBand>> &bands,
                                                    ValueBound bound = ValueBound::exact);

} // namespace corvane
