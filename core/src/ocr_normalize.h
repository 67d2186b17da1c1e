#pragma once

#include <QString>

namespace corvane {

// Cleans report text (from a PDF text layer, the external converter, a raw
// scrape or a paste) so that each result stands on one line with its name,
// value, unit and range. Pure; never fails; accepts its own output.
QString normalizeOcrLabText(const QString &text);

// A count's power of ten written one way ("×10³/µL", "X 10^9/L", "10³/µL"
// become "x10^3/µL", "x10^9/L"), so that the unit reads as one word.
QString powerOfTenUnits(const QString &text);

} // namespace corvane
