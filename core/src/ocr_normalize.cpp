#include "ocr_normalize.h"

#include "ecma_regex.h"
#include "lab_parse_quality.h"
#include "lab_ref_blobs.h"
#include "lab_results_window.h"
#include "lab_row_repair.h"
#include "lab_text_util.h"
#include "ocr_layout.h"
#include "printed_numbers.h"
#include "printed_range.h"
#include "printed_text.h"
#include "text_util.h"

#include <array>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

QString mapCharacters(QString text)
{
    static const std::array<std::pair<char16_t, const char16_t *>, 10> characterMap = { {
        { u'\u00B5', u"u" }, // micro sign
        { u'\u03BC', u"u" }, // Greek small mu
        { u'\u039C', u"M" }, // Greek capital mu
        { u'\u2013', u"-" }, // en dash
        { u'\u2014', u"-" }, // em dash
        { u'\u2212', u"-" }, // minus sign
        { u'\u00B7', u"." }, // middle dot
        { u'\u2022', u" " }, // bullet
        { u'\u00A0', u" " }, // no-break space
        { u'\u200B', u"" }, // zero-width space
    } };
    for (const auto &[from, to] : characterMap)
        text.replace(QChar(from), QString::fromUtf16(to));
    return text;
}

// Blanks collapsed and trimmed on every line; dot-leader lines dropped.
QString tidyLines(const QString &text)
{
    static const QRegularExpression dotLine = ecmaRegex(QStringLiteral(R"(^[\.·…]{3,}$)"));
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString t = trim(collapseSpacesAndTabs(line));
        if (!ecmaTest(dotLine, t))
            kept.append(t);
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

// Read as one word, the unit lets the range after it be found.
QString powerOfTenUnits(const QString &text)
{
    // "10^3/uL" without its "x" too: a count's unit, not a value.
    static const QRegularExpression power = ecmaRegex(
        QStringLiteral(R"((?<![A-Za-z])[x×*]\s?10\s?(?:\^\s?)?(\d{1,2}|[³⁶⁹]|¹²)(?=\s?/))"
                       R"(|(?<![A-Za-z\d.^])10(?:\^\s?(\d{1,2})|([³⁶⁹]|¹²))(?=\s?/))"),
        Ci);
    if (!text.contains(QLatin1String("10")))
        return text;
    return replaceAllMatches(text, power, [](const QRegularExpressionMatch &m) -> QString {
        QString exponent = m.captured(1) + m.captured(2) + m.captured(3);
        exponent.replace(QChar(0x00B3), QLatin1Char('3'));
        exponent.replace(QChar(0x2076), QLatin1Char('6'));
        exponent.replace(QChar(0x2079), QLatin1Char('9'));
        exponent.replace(QStringLiteral("\u00b9\u00b2"), QStringLiteral("12"));
        return QStringLiteral("x10^") + exponent;
    });
}

namespace {

QString canonicalTokens(QString text)
{
    struct Token
    {
        QRegularExpression pattern;
        QString replacement;
    };
    static const std::vector<Token> tokens = {
        { ecmaRegex(QStringLiteral(R"(\bHb\s*A\s*1\s*c\b)"), Ci), QStringLiteral("HbA1c") },
        { ecmaRegex(QStringLiteral(R"(\bT\s*S\s*H\b)"), Ci), QStringLiteral("TSH") },
        { ecmaRegex(QStringLiteral(R"(\bS\s*G\s*O\s*T\b)"), Ci), QStringLiteral("SGOT") },
        { ecmaRegex(QStringLiteral(R"(\bS\s*G\s*P\s*T\b)"), Ci), QStringLiteral("SGPT") },
        { ecmaRegex(QStringLiteral(R"(\bm\s*g\s*/\s*d\s*[lL]\b)")), QStringLiteral("mg/dL") },
        { ecmaRegex(QStringLiteral(R"(\bm\s*g\s*/\s*[lL]\b)")), QStringLiteral("mg/L") },
        { ecmaRegex(QStringLiteral(R"(\bCholestrol\b)"), Ci), QStringLiteral("Cholesterol") },
    };
    for (const Token &token : tokens)
        text = replaceAllMatches(text, token.pattern, token.replacement);
    return withSignComparisons(powerOfTenUnits(text));
}

// A summary line of several results becomes one line per result before any
// pass takes the long line for prose. A line that starts with a unit after
// it goes on with its last value, wrapped at the margin ("..., RBS = 125" /
// "mg/dL, Hb = 16 g/dL").
QString resultListsAsLines(const QString &text)
{
    static const QRegularExpression endsInValue = ecmaRegex(QStringLiteral(R"(\d$)"));
    static const QRegularExpression unitFirst
        = ecmaRegex(QStringLiteral(R"(^(?=[^\s,;]*[/%^])[A-Za-zµμ%/][A-Za-z0-9µμ%/^.]*(?:$|\s*[,;]))"));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char(';')))
        return text;
    const QStringList printed = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        QStringList pieces = resultListPieces(printed.at(i));
        const QString next = i + 1 < printed.size() ? trim(printed.at(i + 1)) : QString();
        if (pieces.size() > 1 && ecmaTest(endsInValue, trim(pieces.last())) && ecmaTest(unitFirst, next)) {
            const QStringList joined = resultListPieces(trim(printed.at(i)) + QLatin1Char(' ') + next);
            if (joined.size() >= pieces.size()) {
                pieces = joined;
                ++i;
            }
        }
        lines += pieces;
    }
    return lines.join(QLatin1Char('\n'));
}

QString dropProseLines(const QString &text)
{
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString t = trim(line);
        if (t.isEmpty() || !isEducationalProse(t))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString runCleanUpChain(QString text)
{
    using Pass = QString (*)(const QString &);
    static const std::array<Pass, 16> chain = {
        detachHlFlags,
        stripOcrLabelArtifacts,
        stripInterpretationBlocks,
        stripOcrFooterNoise,
        extractLabResultsTableWindow,
        reflowBrokenPdfLabText,
        stripInlineBiologicalRefLabels,
        collapseBiologicalRefBlobs,
        stitchStackedLabRows,
        attachOrphanLabValueLines,
        stripInlineBiologicalRefLabels,
        collapseBiologicalRefBlobs,
        stitchStackedLabRows,
        attachOrphanLabValueLines,
        repairOcrLabUnits,
        stripOcrFooterNoise,
    };
    for (const Pass pass : chain)
        text = pass(text);
    return text;
}

} // namespace

QString normalizeOcrLabText(const QString &text)
{
    static const QRegularExpression hyphenBreak = ecmaRegex(QStringLiteral(R"((?<=[A-Za-z])-\n\s*)"));
    static const QRegularExpression manyBreaks = ecmaRegex(QStringLiteral(R"(\n{3,})"));

    // Digit groups apart by no-break spaces are joined before those become blanks.
    QString t = mapCharacters(plainSpacedNumbers(unifyLineBreaks(printedText(text))));
    t = replaceAllMatches(t, hyphenBreak, QString());
    t = tidyLines(t);
    // Commas are read only where the report's own decimal mark decides them
    // (so a second clean-up of the result decides the same); the line matcher
    // reads the rest by their lines.
    if (const DecimalMark mark = decimalMarkOf(t); mark != DecimalMark::unknown)
        t = plainPrintedNumbers(t, mark);
    t = resultListsAsLines(canonicalTokens(t));
    t = repairOcrLabUnits(repairOcrEnzymeSlashLabels(t));
    t = dropProseLines(runCleanUpChain(t));
    return trim(replaceAllMatches(t, manyBreaks, QStringLiteral("\n\n")));
}

} // namespace corvane
