#pragma once

#include "flag.h"

#include <QString>

#include <optional>

namespace corvane {

// High side: high, critical high, or outside every band.
bool isHighSideFlag(ObservationFlag flag);
// Low side: low or critical low.
bool isLowSideFlag(ObservationFlag flag);

// One body system's state for the body map, from the latest value of each
// of its tests.
struct OrganSummary
{
    QString code {};
    QString name {};
    // high, low or normal; none when nothing of the system was measured.
    std::optional<ObservationFlag> flag {};
    int highCount = 0;
    int lowCount = 0;

    // "Not tested", "2 high", "1 low" or "In range".
    QString statusText() const;

    friend bool operator==(const OrganSummary &, const OrganSummary &) = default;
};

} // namespace corvane
