/*
 * Three separate passes over report text: one cuts footnote marks off line ends, one takes out
 * band labels that stand between a value and its unit, and one folds a reference-band block into
 * the result above it. The folding pass copies lines to an output list. Where a line starts a
 * block, scanBandBlock reads ahead and hands back a unit, a range and the position to resume from,
 * and rebuildRow then replaces the last one or two output lines. Only the constant patterns
 * outlive a call.
 */
#include "lab_ref_blobs.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "lab_text_util.h"
#include "text_util.h"

#include <optional>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

bool isArtifactMark(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('^') || c.unicode() == 0x2022;
}

// Cuts the run of marks at the end, then at most one more that stands behind white space: "A * *"
// is "A *" after the loop and "A" after the second step. A line of adjacent marks alone ("**")
// becomes empty.
QString stripLineArtifacts(const QString &line)
{
    QString t = trim(line);
    qsizetype end = t.size();
    while (end > 0 && isArtifactMark(t.at(end - 1)))
        --end;
    t = trim(t.left(end));
    // One more mark set apart by white space ("A * *" loses its last two).
    if (t.size() >= 2 && isArtifactMark(t.back()) && isTrimSpace(t.at(t.size() - 2))) {
        qsizetype start = t.size() - 1;
        while (start > 0 && isTrimSpace(t.at(start - 1)))
            --start;
        t = trim(t.left(start));
    }
    return t;
}

// The whole line must be a number, with an optional sign before it and an H or L flag after it
// ("<0.5", "13.5 H*"). A unit makes it fail, so "13.5 g/dL" does not match.
const QRegularExpression &bareValueRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^[<>]?\d+(?:\.\d+)?\s*(?:[HL]\*?)?\s*$)"), Ci);
    return re;
}

// The range a band line with its limits on the same line carries.
std::optional<QString> bandLineRange(const QString &line)
{
    static const QRegularExpression limitsPair
        = ecmaRegex(QStringLiteral(R"((?<!\d)(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?))"), Ci);
    static const QRegularExpression upperLimit
        = ecmaRegex(QStringLiteral(R"((?:<\s*|up\s*to\s*)(\d+(?:\.\d+)?))"), Ci);
    // The pair goes first, so "200-239" and "200 to 239" both give "200 - 239". An upper limit
    // alone comes out as "<150", whether printed "< 150" or "up to 150"; a lower limit alone (">
    // 60") gives no range.
    if (const auto m = limitsPair.match(line); m.hasMatch())
        return m.captured(1) + QStringLiteral(" - ") + m.captured(2);
    if (const auto m = upperLimit.match(line); m.hasMatch())
        return QLatin1Char('<') + m.captured(1);
    return std::nullopt;
}

// A test's own row: a name that is no band label, then its value, never the
// low end of a range nor a limit after a sign ("Triglycerides 140 mg/dL
// Normal: < 150 / ...", not "Borderline High 200 - 239").
bool isTestRow(const QString &line)
{
    // The lookaheads refuse a number that is cut short ("20" out of "200"), one tied to a word by
    // a hyphen ("25-Hydroxy"), and one that opens a range.
    static const QRegularExpression row = ecmaRegex(
        QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /\-\(\),%\.']{0,60}?)\s*[:=]?\s+\d+(?:\.\d+)?)"
                       R"((?![\d.]|-[A-Za-z])(?!\s*(?:-|–|—|to)\s*\d))"),
        Ci);
    // A name never ends in the start of a range ("Male 13.0 -").
    static const QRegularExpression rangeStart
        = ecmaRegex(QStringLiteral(R"((?:\d\s*(?:-|–|—|to)|[<>≤≥=]|\bup\s*to)$)"), Ci);
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch())
        return false;
    const QString name = trim(m.captured(1));
    // The row pattern can still match "Borderline High 200 - 239" by taking "Borderline High 200
    // -" as the name and 239 as the value; rangeStart sees the dangling "0 -" and refuses it.
    return !isBandLabel(name) && !ecmaTest(rangeStart, name) && !ecmaTest(labpat::refBandLabelLine(), line);
}

// What the scan of a band block found.
struct BlockScan
{
    // From the first pregnancy line that carries one, unless a line holding only a unit replaces
    // it.
    std::optional<QString> unit;
    std::optional<QString> range;
    qsizetype end = 0; // the position after the consumed lines
};

// Reads from line k until something other than band text appears. The order of the tests matters:
// band lines with numbers are taken before isTestRow and the other stop conditions see them. The
// first range found is kept, since later bands describe other groups or grades.
BlockScan scanBandBlock(const QStringList &lines, qsizetype k)
{
    static const QRegularExpression pregnancyUnit
        = ecmaRegex(QStringLiteral(R"(^(?:non[\-\s]?pregnant(?:\s+women)?|pregnant(?:\s+women)?)\s+)"
                                   R"(([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)\s*$)"),
                    Ci);
    static const QRegularExpression bandWithNumber = ecmaRegex(
        QStringLiteral(
            R"(^(\d+(?:st|nd|rd|th)\s*trimester|desirable|optimal|borderline|normal|high\s*risk).*\d)"),
        Ci);
    static const QRegularExpression interpretationStart
        = ecmaRegex(QStringLiteral(R"(^interpretation\b)"), Ci);
    static const QRegularExpression bandWords = ecmaRegex(
        QStringLiteral(R"(pregnant|trimester|non[-\s]?pregnant|women|male|female|adult|desirable|optimal)"
                       R"(|borderline|american\s+thyroid|association|as\s+per\b)"),
        Ci);

    BlockScan scan;
    for (; k < lines.size(); ++k) {
        const QString &l = lines.at(k);
        if (ecmaTest(labpat::refBandLabelLine(), l))
            continue;
        if (const auto m = pregnancyUnit.match(l); m.hasMatch()) {
            if (!scan.unit)
                scan.unit = m.captured(1);
            continue;
        }
        // The line is consumed even when bandLineRange finds no range in it, so a later line can
        // still supply one.
        if (ecmaTest(bandWithNumber, l)) {
            if (!scan.range)
                scan.range = bandLineRange(l);
            continue;
        }
        if (ecmaTest(labpat::rangeLineRe(), l)) {
            if (!scan.range)
                scan.range = l;
            continue;
        }
        // A unit closes the block. A line that merely contains a unit token counts only if it is
        // short and has no space, which keeps sentences that mention a unit out.
        if (ecmaTest(labpat::labUnitOnlyLine(), l)
            || (ecmaTest(labpat::labUnitToken(), l) && l.size() <= 16 && !l.contains(QLatin1Char(' ')))) {
            scan.unit = l;
            ++k;
            // One cell a line: the range may stand on the line after the unit.
            if (!scan.range && k < lines.size() && ecmaTest(labpat::rangeLineRe(), lines.at(k)))
                scan.range = lines.at(k++);
            break;
        }
        // What starts something else ends the block: a test's own row too,
        // whatever band words it prints.
        if (isLabSectionOrPanelTitle(l) || looksLikeAnalyteLabelLine(l) || isTestRow(l)
            || ecmaTest(labpat::tableWindowEndLine(), l) || ecmaTest(interpretationStart, l))
            break;
        if (!ecmaTest(bandWords, l))
            break;
    }
    // The line that stopped the scan is not consumed unless it was the unit, so the caller handles
    // it as a line of its own.
    scan.end = k;
    return scan;
}

// Name, value and unit of the result line a block belongs to.
struct ResultParts
{
    QString name;
    std::optional<QString> value;
    std::optional<QString> unit;
};

// The value must follow white space, so digits inside a name stay there: "Vitamin B12 300 pg/mL"
// gives "Vitamin B12", "300" and "pg/mL". If neither pattern fits, the whole line becomes the name
// and the value stays empty.
ResultParts splitResultLine(const QString &v)
{
    static const QRegularExpression nameValueUnit
        = ecmaRegex(QStringLiteral(R"(^(.+?)\s+([<>]?\d+(?:\.\d+)?)\s+([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)$)"));
    static const QRegularExpression nameValue
        = ecmaRegex(QStringLiteral(R"(^(.+?)\s+([<>]?\d+(?:\.\d+)?)$)"));
    if (const auto m = nameValueUnit.match(v); m.hasMatch())
        return { trim(m.captured(1)), m.captured(2), m.captured(3) };
    if (const auto m = nameValue.match(v); m.hasMatch())
        return { trim(m.captured(1)), m.captured(2), std::nullopt };
    return { v, std::nullopt, std::nullopt };
}

QString joinPieces(std::initializer_list<std::optional<QString>> pieces)
{
    QStringList present;
    for (const std::optional<QString> &piece : pieces) {
        if (piece)
            present.append(*piece);
    }
    return present.join(QLatin1Char(' '));
}

// Rebuilds the result row that ends the output from what its block held.
void rebuildRow(QStringList &out, const BlockScan &scan)
{
    static const QRegularExpression looseNameThenNumber
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z(].{0,60}?\s+[<>]?\d+(?:\.\d+)?\b)"));
    ResultParts row;
    const QString v = out.takeLast();
    if (ecmaTest(bareValueRe(), v) && !out.isEmpty()) {
        row.name = out.takeLast();
        row.value = v;
    } else if (!ecmaTest(looseNameThenNumber, v)) {
        // A name without a number has no value to join, so the name, range and unit stay on
        // separate lines.
        out.append(v);
        if (scan.range)
            out.append(*scan.range);
        if (scan.unit)
            out.append(*scan.unit);
        return;
    } else {
        row = splitResultLine(v);
    }
    // The block's unit wins over the one printed in the row.
    const std::optional<QString> unit = scan.unit ? scan.unit : row.unit;
    if (unit && scan.range) {
        out.append(joinPieces({ row.name, row.value, scan.range, unit }));
    } else if (unit) {
        if (row.value) {
            out.append(joinPieces({ row.name, row.value, unit }));
        } else {
            out.append(row.name);
            out.append(*unit);
        }
    } else {
        out.append(joinPieces({ row.name, row.value }));
        // Without a unit the scan must have held a range, as the caller rebuilds only when one of
        // the two is present; that makes this dereference valid.
        out.append(*scan.range);
    }
}

} // namespace

QString stripOcrLabelArtifacts(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = stripLineArtifacts(line);
    return lines.join(QLatin1Char('\n'));
}

QString stripInlineBiologicalRefLabels(const QString &text)
{
    static const QRegularExpression nonAtEnd = ecmaRegex(QStringLiteral(R"(\bNon\s*$)"), Ci);
    static const QRegularExpression pregnantAtStart = ecmaRegex(QStringLiteral(R"(^Pregnant\b)"), Ci);
    // The unit is only looked at, not consumed, so "2.5 Non-Pregnant uIU/mL" becomes "2.5 uIU/mL".
    // A label with no unit after it stays.
    static const QRegularExpression inlineBandLabel = ecmaRegex(
        QStringLiteral(
            R"((?<!\d)(\d+(?:\.\d+)?)\s+(?:Non[-\s]?Pregnant(?:\s+Women)?|Pregnant(?:\s+Women)?)"
            R"(|Adult(?:\s+(?:Male|Female|Men|Women))?|(?:Male|Female|Men|Women))\s+)"
            R"((?=(?:ng|ug|µg|mcg|uIU|µIU|mIU|mU|mg|g|U|IU|mmol|umol|µmol|pg|pIU|P)[A-Za-z0-9/%µμ.\-]*))"),
        Ci);
    static const QRegularExpression bandStartLine = ecmaRegex(
        QStringLiteral(R"(^(\d+(?:st|nd|rd|th)\s*trimester|pregnant\s+women|non[-\s]?pregnant)\b)"), Ci);
    static const QRegularExpression rangeAnywhere
        = ecmaRegex(QStringLiteral(R"((?<!\d)\d+(?:\.\d+)?\s*[-–to]+\s*\d+)"), Ci);

    const QStringList lines = nonBlankLines(text);
    if (lines.isEmpty())
        return text;
    QStringList rejoined;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Rejoining comes before the label removal, because inlineBandLabel works within one line
        // and would miss a label split over two.
        if (i + 1 < lines.size() && ecmaTest(nonAtEnd, lines.at(i))
            && ecmaTest(pregnantAtStart, lines.at(i + 1))) {
            rejoined.append(collapseSpacesAndTabs(lines.at(i) + QLatin1Char(' ') + lines.at(i + 1)));
            ++i;
        } else {
            rejoined.append(lines.at(i));
        }
    }
    QStringList kept;
    for (const QString &line : std::as_const(rejoined)) {
        const QString t = trim(collapseSpacesAndTabs(
            replaceAllMatches(line, inlineBandLabel, [](const QRegularExpressionMatch &m) -> QString {
                return m.captured(1) + QLatin1Char(' ');
            })));
        if (ecmaTest(labpat::refBandLabelLine(), t))
            continue;
        // A trimester or pregnancy line goes only if it has neither a unit nor a range; otherwise
        // it still holds what scanBandBlock looks for.
        if (ecmaTest(bandStartLine, t) && !ecmaTest(labpat::labUnitToken(), t) && !ecmaTest(rangeAnywhere, t))
            continue;
        kept.append(t);
    }
    return kept.join(QLatin1Char('\n'));
}

QString collapseBiologicalRefBlobs(const QString &text)
{
    static const QRegularExpression nameThenNumber
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{0,60}?\s+[<>]?\d+(?:\.\d+)?\b)"));

    const QStringList lines = nonBlankLines(text);
    const qsizetype n = lines.size();
    if (n < 3)
        return text;
    QStringList out;
    for (qsizetype i = 0; i < n;) {
        const QString &line = lines.at(i);
        if (isLabSectionOrPanelTitle(line)) {
            ++i;
            continue;
        }
        // A row that already carries a range does not count as an inline value, so no band is
        // added to it on that ground.
        const bool inlineValue = ecmaTest(nameThenNumber, line) && !ecmaTest(labpat::rangeInLine(), line);
        const QString *next = i + 1 < n ? &lines.at(i + 1) : nullptr;
        const bool startsBlock = inlineValue
            || (looksLikeAnalyteLabelLine(line) && next
                && (ecmaTest(labpat::refBandLabelLine(), *next) || ecmaTest(labpat::rangeLineRe(), *next)
                    || ecmaTest(bareValueRe(), *next)));
        // Appended before the scan because rebuildRow takes the row back off the end of the
        // output.
        out.append(line);
        if (!startsBlock) {
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        // A value on its own line joins the output here, so the scan starts behind it and
        // rebuildRow finds name and value as the last two lines.
        if (next && !inlineValue && ecmaTest(bareValueRe(), *next)) {
            out.append(*next);
            k = i + 2;
        }
        const BlockScan scan = scanBandBlock(lines, k);
        if (scan.unit || scan.range)
            rebuildRow(out, scan);
        // The scan never ends before k, which is past i, so the loop always advances. Lines it
        // consumed do not reach the output, even when no unit or range came of them.
        i = scan.end;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace corvane
