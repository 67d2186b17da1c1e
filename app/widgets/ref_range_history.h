#pragma once

#include "widgets/ref_range_edit_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// The range state of a reading read from a report: its printed limits or
// bands, offered the ranges and band sets that the active profile and the
// rest of the family had for the test. A bare reading is filled from that
// history, the most frequent range first, else the most frequent band set.
RefRangeEditState refRangeStateForLine(const LocalStore &store, const QString &code,
                                       std::optional<double> low, std::optional<double> high,
                                       const std::optional<QList<RefBand>> &bands);

} // namespace corvane
