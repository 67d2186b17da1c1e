#pragma once

#include "flag.h"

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

// A value as extraction hands it on: trimmed, its comparison sign kept in
// the ASCII form parseReportedValue reads ("≤ 5" gives "<=5", "< 70" "<70").
QString reportedValueText(const QString &printed);

// The flag of a reported value, its comparison sign bounding it ("<70" with
// a low limit of 70 lies below the range, ">500" with a high of 500 above
// it), as computeFlagWithBands gives it.
std::optional<ObservationFlag> computeFlagForReported(const ParsedObservationValue &value,
                                                      std::optional<double> low, std::optional<double> high,
                                                      const std::optional<QList<RefBand>> &bands);

// What a store write keeps of a reading's reference: the printed limits,
// a missing one filled from the bands (limitsWithBands), and the flag of
// the value against them.
struct StoredReference
{
    RefLimits limits;
    std::optional<ObservationFlag> flag;
};
StoredReference storedReference(const ParsedObservationValue &value, const RefLimits &printed,
                                const std::optional<QList<RefBand>> &bands);

} // namespace corvane
