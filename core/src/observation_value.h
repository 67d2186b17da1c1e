#pragma once

#include <QString>

#include <optional>

namespace corvane {

// A reported value split into its comparison sign, its number, or its text.
struct ParsedObservationValue
{
    std::optional<QString> comparator {}; // "<", ">", "<=" or ">="
    std::optional<double> numeric {};
    std::optional<QString> text {}; // the value when it is not a number

    friend bool operator==(const ParsedObservationValue &, const ParsedObservationValue &) = default;
};

// "<5" -> "<" and 5; "12.5" -> 12.5; "Positive" -> text. Only ASCII signs
// count ("≤ 5" is text). A blank input comes back as text, untouched.
ParsedObservationValue parseReportedValue(const QString &text);

} // namespace corvane
