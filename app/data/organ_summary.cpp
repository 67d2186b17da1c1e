/*
 * Sorts flags into a high and a low side and words a body system's state for display.
 */
#include "data/organ_summary.h"

namespace corvane {

bool isHighSideFlag(ObservationFlag flag)
{
    return flag == ObservationFlag::high || flag == ObservationFlag::criticalHigh
        || flag == ObservationFlag::abnormal;
}

bool isLowSideFlag(ObservationFlag flag)
{
    return flag == ObservationFlag::low || flag == ObservationFlag::criticalLow;
}

QString OrganSummary::statusText() const
{
    if (!flag)
        return QStringLiteral("Not tested");
    // High wins over low: 2 high and 1 low reads "2 high", without the low count.
    if (highCount > 0)
        return QString::number(highCount) + QStringLiteral(" high");
    if (lowCount > 0)
        return QString::number(lowCount) + QStringLiteral(" low");
    return QStringLiteral("In range");
}

} // namespace corvane
