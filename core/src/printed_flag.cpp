#include "printed_flag.h"

#include "ecma_regex.h"
#include "text_util.h"

namespace corvane {

namespace {

// A flag mark at `at` in `line`, blanks before it passed over, and where it
// ends; none where the word there is no mark or labels a band.
std::optional<ObservationFlag> markAt(const QString &line, qsizetype at, std::optional<double> value,
                                      const RefLimits &range, qsizetype *end = nullptr)
{
    static const QRegularExpression mark = ecmaRegex(
        QStringLiteral(R"(^\s*(?:\((?<bracketed>HH|LL|H|L|High|Low)\)|(?<plain>HH|LL|H|L|High|Low)\*?|(?<arrow>[↑↓]))"
                       R"(|(?:critical(?:ly)?|panic)(?:\s+(?<way>high|low|H|L)(?![A-Za-z]))?)(?=\s|$))"),
        EcmaFlag::CaseInsensitive);
    // "Low: < 40", "High >= 60", "High risk": a band's label, no flag.
    static const QRegularExpression label
        = ecmaRegex(QStringLiteral(R"(^\s*(?:[:=]|risk\b))"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression comparison = ecmaRegex(QStringLiteral(R"(^\s*[<>≤≥])"));
    if (at < 0 || at > line.size())
        return std::nullopt;
    const QRegularExpressionMatch m = mark.match(line.mid(at));
    if (!m.hasMatch())
        return std::nullopt;
    const QString after = line.mid(at + m.capturedEnd());
    const QString word = (m.captured(QStringLiteral("bracketed")) + m.captured(QStringLiteral("plain"))).toLower();
    if (ecmaTest(label, after) || (word.size() > 2 && ecmaTest(comparison, after)))
        return std::nullopt;
    if (end)
        *end = at + m.capturedEnd();
    if (const QString arrow = m.captured(QStringLiteral("arrow")); !arrow.isEmpty())
        return arrow == QStringLiteral("↑") ? ObservationFlag::high : ObservationFlag::low;
    if (word == QLatin1String("hh"))
        return ObservationFlag::criticalHigh;
    if (word == QLatin1String("ll"))
        return ObservationFlag::criticalLow;
    if (!word.isEmpty())
        return word.startsWith(u'h') ? ObservationFlag::high : ObservationFlag::low;
    if (const QString way = m.captured(QStringLiteral("way")).toLower(); !way.isEmpty())
        return way.startsWith(u'h') ? ObservationFlag::criticalHigh : ObservationFlag::criticalLow;
    // A bare "Critical": the way the value lies from the range.
    if (value && range.low && *value < *range.low)
        return ObservationFlag::criticalLow;
    if (value && range.high && *value > *range.high)
        return ObservationFlag::criticalHigh;
    return std::nullopt;
}

// Where `unit` ends when it is the next word at `at` in `line`; `at` when it
// is not.
qsizetype afterUnit(const QString &line, qsizetype at, const QString &unit)
{
    const QString trimmed = trim(unit);
    qsizetype start = at;
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    if (trimmed.isEmpty() || !line.mid(start).startsWith(trimmed, Qt::CaseInsensitive))
        return at;
    const qsizetype end = start + trimmed.size();
    return end == line.size() || line.at(end).isSpace() ? end : at;
}

} // namespace

qsizetype valueCellAt(const QString &line, const QString &value, qsizetype from)
{
    static const QRegularExpression rangeAfter
        = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|—|to)\s*\d)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression rangeBefore
        = ecmaRegex(QStringLiteral(R"(\d\s*(?:-|–|—|to)\s*$)"), EcmaFlag::CaseInsensitive);
    const qsizetype first = line.indexOf(value, from);
    if (value.isEmpty())
        return first;
    const auto numberChar
        = [](QChar c) { return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(','); };
    for (qsizetype at = first; at >= 0; at = line.indexOf(value, at + 1)) {
        const qsizetype end = at + value.size();
        const bool inNumber = (at > 0 && numberChar(line.at(at - 1)) && value.front().isDigit())
            || (end < line.size() && line.at(end).isDigit() && value.back().isDigit());
        if (!inNumber && !ecmaTest(rangeAfter, line.mid(end)) && !ecmaTest(rangeBefore, line.left(at)))
            return at;
    }
    return first;
}

std::optional<ObservationFlag> printedFlagOf(const QString &line, qsizetype valueEnd, const QString &unit,
                                             std::optional<double> value, const RefLimits &range)
{
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(^\s*[^\s\d<>≤≥(\[]\S*)"));
    static const QRegularExpression printedRange = ecmaRegex(
        QStringLiteral(R"(^\s*[(\[]?\s*(?:[<>≤≥]=?\s*\d+(?:[.,]\d+)?|\d+(?:[.,]\d+)?\s*(?:-|–|—|to)\s*\d+(?:[.,]\d+)?))"
                       R"(\s*[)\]]?(?=\s|$))"),
        EcmaFlag::CaseInsensitive);
    if (valueEnd < 0 || valueEnd > line.size())
        return std::nullopt;
    // The unit first where it follows the value: the "L" of litres is no flag.
    qsizetype at = afterUnit(line, valueEnd, unit);
    if (const std::optional<ObservationFlag> flag = markAt(line, at, value, range))
        return flag;
    // The unit spelled otherwise than the row's ("uIU/mL" read as "µIU/mL").
    if (at == valueEnd) {
        if (const QRegularExpressionMatch other = word.match(line.mid(at)); other.hasMatch()) {
            at += other.capturedEnd();
            if (const std::optional<ObservationFlag> flag = markAt(line, at, value, range))
                return flag;
        }
    }
    // The mark that ends the line after the range, and its unit.
    const QRegularExpressionMatch printed = printedRange.match(line.mid(at));
    if (!printed.hasMatch())
        return std::nullopt;
    at = afterUnit(line, at + printed.capturedEnd(), unit);
    qsizetype end = 0;
    const std::optional<ObservationFlag> flag = markAt(line, at, value, range, &end);
    return flag && trim(line.mid(end)).isEmpty() ? flag : std::nullopt;
}

} // namespace corvane
