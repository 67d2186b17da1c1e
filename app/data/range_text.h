#pragma once

#include <QString>

#include <optional>

namespace corvane {

// A reference range as every screen writes it, from its limits already
// written as numbers: "40.0–60.0" with both, "≥ 40.0" with only the low one,
// "≤ 130.0" with only the high one, empty with neither. Only the text reads
// this way; the stored limits stay as they are.
QString rangeText(const std::optional<QString> &low, const std::optional<QString> &high);

// The same, with each limit written by `number`.
template<typename Number>
QString rangeText(const std::optional<double> &low, const std::optional<double> &high, Number number)
{
    return rangeText(low ? std::optional<QString>(number(*low)) : std::nullopt,
                     high ? std::optional<QString>(number(*high)) : std::nullopt);
}

} // namespace corvane
