#include "lab_text_util.h"

#include "ecma_regex.h"
#include "number_text.h"
#include "text_util.h"

namespace corvane {

QString unifyLineBreaks(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Next line and the line and paragraph separators end a line as well.
    for (const char16_t separator : { char16_t(0x0085), char16_t(0x2028), char16_t(0x2029) })
        out.replace(QChar(separator), QLatin1Char('\n'));
    return out;
}

QStringList nonBlankLines(const QString &text)
{
    QStringList lines;
    const QStringList pieces = unifyLineBreaks(text).split(QLatin1Char('\n'));
    for (const QString &piece : pieces) {
        const QString line = trim(piece);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString collapseSpacesAndTabs(const QString &text)
{
    // A plain loop: a long line of single blanks would otherwise be thousands
    // of regex replacements.
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        if (!blank)
            out.append(c);
        else if (!inRun)
            out.append(QLatin1Char(' '));
        inRun = blank;
    }
    return out;
}

int whitespacePieceCount(const QString &text)
{
    static const QRegularExpression whiteRun = ecmaRegex(QStringLiteral(R"(\s+)"));
    int pieces = 1;
    auto it = whiteRun.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++pieces;
    }
    return pieces;
}

bool hasCaptured(const QRegularExpressionMatch &match, int group)
{
    return match.capturedStart(group) >= 0;
}

std::optional<double> capturedNumber(const QRegularExpressionMatch &match, int group)
{
    if (!hasCaptured(match, group))
        return std::nullopt;
    return parseDouble(match.captured(group));
}

QString joinDigitGroups(const QString &text)
{
    static const QRegularExpression grouped = ecmaRegex(QStringLiteral(
        R"((?<![\d.,])\d{1,3}(?:(?:,\d{2})+,\d{3}|(?:,\d{3})+|(?:[\u2009\u202F]\d{3})+)(?!\d|,\d|\.\d))"));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QChar(0x2009)) && !text.contains(QChar(0x202F)))
        return text;
    return replaceAllMatches(text, grouped, [](const QRegularExpressionMatch &m) -> QString {
        QString digits = m.captured(0);
        digits.removeIf([](QChar c) { return !c.isDigit(); });
        return digits;
    });
}

QStringList resultListPieces(const QString &line)
{
    static const QRegularExpression separator = ecmaRegex(QStringLiteral(R"(\s*[,;]\s*(?:and\s+)?|\s+and\s+)"));
    // A name, a number, then a flag and a unit in either order and a range
    // in brackets, each optional: "HbA1c: 6.2 %", "FBS - 104", "FBS 104 H",
    // "FBS 104 mg/dL (70 - 100)". A dash without blanks joins no name to its
    // value: "CA-125".
    static const QRegularExpression pair = ecmaRegex(
        QStringLiteral(R"(^[A-Za-z][A-Za-z0-9 ()\-/.]{0,40}?(?:\s*[:=]\s*|\s+-\s+|\s+)[<>]?\d+(?:\.\d+)?)"
                       R"((?:\s*[A-Za-z%/µ][A-Za-z0-9%/µ^.]*)?(?:\s+[A-Za-z%/µ][A-Za-z0-9%/µ^.]*)?)"
                       R"((?:\s*[(\[][^()\[\]]*[)\]])?$)"));
    // After a name's letter: after a number it is a range's ("Men 13 - 17").
    static const QRegularExpression dashBeforeValue
        = ecmaRegex(QStringLiteral(R"((?<=[A-Za-z)])\s+-\s+(?=[<>]?\d))"));
    // A caption before the results ("Summary:", "Remarks") and a remark or
    // full stop after them ("- review with physician") belong to none.
    static const QRegularExpression caption = ecmaRegex(
        QStringLiteral(R"(^(?:summary|impression|remarks?|results?|comments?|conclusion|notes?)\s*:?\s+)"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression remark = ecmaRegex(QStringLiteral(R"((?:\s+-\s+[A-Za-z][A-Za-z ]*|\s*\.)\s*$)"));
    if (!line.contains(QLatin1Char(',')) && !line.contains(QLatin1Char(';')))
        return { line };
    const QString results = replaceFirstMatch(replaceFirstMatch(line, caption, [](const auto &) { return QString(); }),
                                              remark, [](const auto &) { return QString(); });
    const QStringList pieces = results.split(separator, Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return { line };
    QStringList read;
    for (const QString &piece : pieces) {
        const QString result = trim(piece);
        // "eGFR (MDRD 2016, IDMS) >60": a comma inside a bracket lists no results.
        if (!ecmaTest(pair, result) || result.count(QLatin1Char('(')) != result.count(QLatin1Char(')')))
            return { line };
        read.append(replaceFirstMatch(result, dashBeforeValue, [](const auto &) { return QStringLiteral(" "); }));
    }
    return read;
}

QString withoutValueCaption(const QString &line)
{
    constexpr auto Ci = EcmaFlag::CaseInsensitive;
    static const QRegularExpression caption = ecmaRegex(
        QStringLiteral(R"(^(?:value|result|observed(?:\s+value)?|your\s+(?:value|result))\s*:?\s+(?=[<>]?\d))"), Ci);
    static const QRegularExpression rangeCaption = ecmaRegex(
        QStringLiteral(R"(\s(?:(?:biological\s+)?ref(?:erence)?\.?\s*(?:range|interval)|normal\s+(?:range|value))\s*:?\s+)"
                       R"((?=[<>(\[]?\s*\d|up\s*to\b))"),
        Ci);
    const QRegularExpressionMatch m = caption.match(line);
    if (!m.hasMatch())
        return line;
    return replaceFirstMatch(line.mid(m.capturedEnd(0)), rangeCaption,
                             [](const QRegularExpressionMatch &) { return QStringLiteral(" "); });
}

} // namespace corvane
