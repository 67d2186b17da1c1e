#pragma once

#include <QString>

namespace corvane {

// Cleans report text (from a PDF text layer, the external converter, a raw
// scrape or a paste) so that each result stands on one line with its name,
// value, unit and range. Pure; never fails; accepts its own output.
QString normalizeOcrLabText(const QString &text);

} // namespace corvane
