#include "printed_range.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_row_match.h"
#include "lab_text_util.h"
#include "match_text.h"
#include "number_text.h"
#include "text_util.h"

#include <array>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;
constexpr qsizetype kLongestUnitWords = 3;
constexpr qsizetype kLongestUnit = 24;

std::optional<double> captured(const QRegularExpressionMatch &m, const QString &name)
{
    return m.hasCaptured(name) ? printedNumber(m.captured(name)) : std::nullopt;
}

// One word that reads as a unit on its own: a unit the aliases know, one the
// row patterns know, or a word with a unit's marks ("Million/uL", "/hpf",
// "x10E3/uL", "%"), never a word of letters only ("for", "OR", "EN").
bool isUnitWord(const QString &word, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression unitMarks = ecmaRegex(QStringLiteral(
        R"(^(?:[A-Za-zµμ]*\d*[A-Za-zµμ^*]*\d*(?:/[A-Za-zµμ0-9.^²³]+)+|[xX×]?10[\^*eE]?\d{1,2}/[A-Za-zµμ]+|%)$)"));
    if (word.isEmpty() || word.size() > kLongestUnit)
        return false;
    if (unitAliases.contains(unitAliasKey(word)))
        return true;
    const QRegularExpressionMatch known = labpat::labUnitToken().match(word);
    if (known.hasMatch() && known.capturedStart() == 0 && known.capturedLength() == word.size())
        return true;
    return ecmaTest(unitMarks, word);
}

} // namespace

QString withSignComparisons(const QString &text)
{
    struct Rewrite
    {
        QRegularExpression pattern;
        QString sign;
    };
    // Each a number follows: a comparison that ends the text reads as words.
    static const std::array<Rewrite, 6> rewrites = { {
        { ecmaRegex(QStringLiteral(R"(<\s*(?:or|/)\s*=\s*(?=[-+]?\d)|=\s*<\s*(?=[-+]?\d))"), Ci),
          QStringLiteral("<= ") },
        { ecmaRegex(QStringLiteral(R"(>\s*(?:or|/)\s*=\s*(?=[-+]?\d)|=\s*>\s*(?=[-+]?\d))"), Ci),
          QStringLiteral(">= ") },
        { ecmaRegex(QStringLiteral(R"(\b(?:less|lower)\s+than\s+or\s+equal\s+to\s*(?=[-+]?\d))"), Ci),
          QStringLiteral("<= ") },
        { ecmaRegex(QStringLiteral(R"(\b(?:greater|more|higher)\s+than\s+or\s+equal\s+to\s*(?=[-+]?\d))"),
                    Ci),
          QStringLiteral(">= ") },
        { ecmaRegex(QStringLiteral(R"(\b(?:less|lower)\s+than\s*(?=[-+]?\d))"), Ci), QStringLiteral("< ") },
        { ecmaRegex(QStringLiteral(R"(\b(?:greater|more|higher)\s+than\s*(?=[-+]?\d))"), Ci),
          QStringLiteral("> ") },
    } };
    // Cheap refusal: every form holds "=" or "than".
    if (!text.contains(QLatin1Char('=')) && !text.contains(QLatin1String("than"), Qt::CaseInsensitive))
        return text;
    QString out = text;
    for (const Rewrite &rewrite : rewrites)
        out = replaceAllMatches(out, rewrite.pattern, rewrite.sign);
    return out;
}

namespace {

// The unit at `from` and where it ends; empty when the words there are none.
QString unitAt(const QString &text, qsizetype from, const UnitAliasMap &unitAliases, qsizetype *end)
{
    // Up to three words and where each ends.
    QStringList words;
    QList<qsizetype> ends;
    qsizetype i = from;
    while (words.size() < kLongestUnitWords) {
        while (i < text.size() && isTrimSpace(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isTrimSpace(text.at(i)))
            ++i;
        if (i == start)
            break;
        // "mg/dl." at the end of a sentence is "mg/dl".
        words.append(withoutTrailingPunctuation(text.mid(start, i - start)));
        ends.append(i);
    }
    // "x 10^3/µL" is one unit of three words.
    for (qsizetype n = words.size(); n >= 2; --n) {
        const QString joined = words.mid(0, n).join(QLatin1Char(' '));
        if (joined.size() <= kLongestUnit && unitAliases.contains(unitAliasKey(joined))) {
            *end = ends.at(n - 1);
            return joined;
        }
    }
    if (!words.isEmpty() && isUnitWord(words.first(), unitAliases)) {
        *end = ends.first();
        return words.first();
    }
    *end = from;
    return QString();
}

} // namespace

std::optional<double> printedNumber(const QString &text)
{
    static const QRegularExpression decimalComma = ecmaRegex(QStringLiteral(R"(^-?\d+,\d{1,2}$)"));
    if (text.isEmpty())
        return std::nullopt;
    QString plain = text;
    if (ecmaTest(decimalComma, text))
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
    else
        plain.remove(QLatin1Char(','));
    return parseDouble(plain);
}

QString plainRangeText(const QString &text)
{
    return withSignComparisons(joinDigitGroups(text));
}

QString unitAtStart(const QString &text, const UnitAliasMap &unitAliases)
{
    qsizetype end = 0;
    return unitAt(text, 0, unitAliases, &end);
}

std::optional<PrintedRange> readPrintedRange(const QString &text, const UnitAliasMap &unitAliases)
{
    // A low limit may be signed only where it opens the text ("-2 - 2"); the
    // range may stand in brackets ("(3.5 - 5.1)").
    static const QRegularExpression range = ecmaRegex(
        QStringLiteral(
            R"(^\s*(?:[(\[]\s*)?(?:(?<low>-?\d+(?:[.,]\d+)?)\s*(?:-|–|—|to)\s*(?<high>-?\d+(?:[.,]\d+)?)(?!\d|[.,]\d)|)"
            R"((?:<=?|≤|up\s*to)\s*(?<max>-?\d+(?:[.,]\d+)?)(?!\d|[.,]\d)|(?:>=?|≥)\s*(?<min>-?\d+(?:[.,]\d+)?)(?!\d|[.,]\d))(?:\s*[)\]])?)"),
        Ci);
    const QString t = plainRangeText(text);
    const QRegularExpressionMatch m = range.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    PrintedRange printed;
    printed.low = m.hasCaptured(QStringLiteral("low")) ? captured(m, QStringLiteral("low"))
                                                       : captured(m, QStringLiteral("min"));
    printed.high = m.hasCaptured(QStringLiteral("high")) ? captured(m, QStringLiteral("high"))
                                                         : captured(m, QStringLiteral("max"));
    printed.unit = unitAt(t, m.capturedEnd(), unitAliases, &printed.end);
    return printed;
}

} // namespace corvane
