/*
 * Splits a printed result into sign, number or text, and derives its flag from those parts.
 * reportedValueText brings signs to the ASCII form that parseReportedValue recognises; the parsed
 * value then goes to computeFlagForReported, directly or through storedReference, which settles
 * the limits first.
 */
#include "observation_value.h"

#include "ecma_regex.h"
#include "number_text.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

const QRegularExpression &comparatorPrefix()
{
    // Two-character signs first, so "<=" is not read as "<" and "=…".
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^\s*(<=|>=|<|>)\s*(.+)$)"));
    return re;
}

// Stricter than parseDouble: without a comparison sign, "1e3", "+5", ".5" and "NaN" stay text.
const QRegularExpression &plainNumber()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
    return re;
}

} // namespace

ParsedObservationValue parseReportedValue(const QString &text)
{
    const QString trimmed = trim(text);
    if (trimmed.isEmpty())
        return { .text = text };

    const QRegularExpressionMatch compared = comparatorPrefix().match(trimmed);
    if (compared.hasMatch()) {
        const QString rest = trim(compared.captured(2));
        // After a sign whatever parseDouble reads counts, so "<.5" is a number here. "<5 mg" keeps
        // its sign and has "5 mg" as text. A lone "<" does not match the pattern and ends up as
        // plain text.
        if (const auto number = parseDouble(rest))
            return { .comparator = compared.captured(1), .numeric = number };
        return { .comparator = compared.captured(1), .text = rest };
    }

    if (plainNumber().match(trimmed).hasMatch())
        return { .numeric = parseDouble(trimmed) };

    return { .text = trimmed };
}

QString reportedValueText(const QString &printed)
{
    static const QRegularExpression signedValue = ecmaRegex(QStringLiteral(R"(^([<>≤≥]=?)\s*(.*)$)"));
    const QString trimmed = trim(printed);
    const QRegularExpressionMatch m = signedValue.match(trimmed);
    if (!m.hasMatch())
        return trimmed;
    QString sign = m.captured(1);
    sign.replace(QChar(0x2264), QStringLiteral("<="));
    sign.replace(QChar(0x2265), QStringLiteral(">="));
    // Replacing the sign in "≤=" gives "<==", three characters, so the extra one is dropped.
    if (sign.size() > 2)
        sign.chop(1); // "≤=" is still "<="
    return sign + m.captured(2);
}

std::optional<ObservationFlag> computeFlagForReported(const ParsedObservationValue &value,
                                                      std::optional<double> low, std::optional<double> high,
                                                      const std::optional<QList<RefBand>> &bands)
{
    // No comparison sign becomes an empty string, which matches none of the cases and leaves the
    // bound exact.
    const QString sign = value.comparator.value_or(QString());
    const ValueBound bound = sign == QLatin1String("<") ? ValueBound::below
        : sign == QLatin1String("<=")                   ? ValueBound::atMost
        : sign == QLatin1String(">")                    ? ValueBound::above
        : sign == QLatin1String(">=")                   ? ValueBound::atLeast
                                                        : ValueBound::exact;
    return computeFlagWithBands(value.numeric, low, high, bands, bound);
}

// The limits are settled before the flag is computed, so the stored flag is judged against the
// same limits that are stored beside it. With no bands, or an empty list, the printed limits are
// kept as they are.
StoredReference storedReference(const ParsedObservationValue &value, const RefLimits &printed,
                                const std::optional<QList<RefBand>> &bands)
{
    const RefLimits limits = bands && !bands->isEmpty() ? limitsWithBands(printed, *bands) : printed;
    return { limits, computeFlagForReported(value, limits.low, limits.high, bands) };
}

} // namespace corvane
