#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

// The year, month and day of a stored follow-up day "YYYY-MM-DD", as they
// stand (callers roll out-of-range parts over); none unless there are three
// integer parts.
std::optional<std::array<int, 3>> followUpDayParts(const QString &day);

} // namespace corvane
