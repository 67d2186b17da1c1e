/*
 * Turns an observation flag into a pill's text and tone; both are static lookups made before the
 * base Pill is built, and the flag is kept for callers.
 */
#include "widgets/status_pill.h"

#include "data/organ_summary.h"

namespace corvane {

StatusPill::StatusPill(ObservationFlag flag, QWidget *parent)
    : Pill(textFor(flag), toneFor(flag), parent)
    , _flag(flag)
{
    setShape(8, 4, 8.0);
}

QString StatusPill::textFor(ObservationFlag flag)
{
    switch (flag) {
    case ObservationFlag::normal:
        return QStringLiteral("In range");
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return QStringLiteral("Low");
    case ObservationFlag::high:
    case ObservationFlag::criticalHigh:
        return QStringLiteral("High");
    case ObservationFlag::abnormal:
        // Falls to the return below the switch, as would a value outside the enumeration.
        break;
    }
    return QStringLiteral("Out");
}

PillTone StatusPill::toneFor(ObservationFlag flag)
{
    if (flag == ObservationFlag::normal)
        return PillTone::Teal;
    return isLowSideFlag(flag) ? PillTone::Blue : PillTone::Orange;
}

} // namespace corvane
