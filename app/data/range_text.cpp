/*
 * Chooses the form by which limits are present; a limit that is present but empty still counts.
 */
#include "data/range_text.h"

namespace corvane {

QString rangeText(const std::optional<QString> &low, const std::optional<QString> &high)
{
    if (low && high)
        return *low + QStringLiteral("\u2013") + *high;
    if (low)
        return QStringLiteral("\u2265 ") + *low;
    if (high)
        return QStringLiteral("\u2264 ") + *high;
    return {};
}

} // namespace corvane
