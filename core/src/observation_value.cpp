#include "observation_value.h"

#include "ecma_regex.h"
#include "number_text.h"
#include "text_util.h"

namespace corvane {

namespace {

const QRegularExpression &comparatorPrefix()
{
    // Two-character signs first, so "<=" is not read as "<" and "=…".
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^\s*(<=|>=|<|>)\s*(.+)$)"));
    return re;
}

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
        if (const auto number = parseDouble(rest))
            return { .comparator = compared.captured(1), .numeric = number };
        return { .comparator = compared.captured(1), .text = rest };
    }

    if (plainNumber().match(trimmed).hasMatch())
        return { .numeric = parseDouble(trimmed) };

    return { .text = trimmed };
}

} // namespace corvane
