#include "lab_ref_bands.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_text_util.h"
#include "text_util.h"

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

QString normAnalyteKey(const QString &label)
{
    return ocrLooseFold(label);
}

// A test's value printed under its name, with an optional flag and unit.
const QRegularExpression &bareValueRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^[<>]?\d+(?:\.\d+)?\s*(?:[HL]\*?(?![A-Za-z/]))?)"
                       R"(\s*(?:[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?\s*$)"),
        Ci);
    return re;
}

// A band printed with its label on the same line ("Male: 13 - 17",
// "Desirable < 200", "Moderate Risk : 3.5-5.0"); none for any other line.
std::optional<RefBand> embeddedBand(const QString &line)
{
    static const QRegularExpression labelledRange
        = ecmaRegex(QStringLiteral(R"(^(.+?)[:\s]+(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)\s*$)"), Ci);
    static const QRegularExpression labelledLimit
        = ecmaRegex(QStringLiteral(R"(^(.+?)[:\s]+(<=|<|≤|up\s*to|≥|>=|>)\s*(\d+(?:\.\d+)?)\s*$)"), Ci);
    // Besides the population and pregnancy labels, the usual cut-off names:
    // "High", "Very High", "Deficient", "Toxic", "Pre-diabetes", "... Risk".
    static const QRegularExpression rangeBandWord = ecmaRegex(
        QStringLiteral(
            R"(trimester|desirable|optimal|borderline|normal|high\s*risk|pregnant|adult|male|female)"
            R"(|diabetic|non|^\s*(?:very\s*)?high\s*$|^\s*low\s*$|deficien|sufficien|toxic|diabetes|risk|ideal)"),
        Ci);
    static const QRegularExpression limitBandWord = ecmaRegex(
        QStringLiteral(
            R"(trimester|desirable|optimal|borderline|normal|high\s*risk|diabetic|non)"
            R"(|^\s*(?:very\s*)?high\s*$|^\s*low\s*$|deficien|sufficien|toxic|diabetes|risk|ideal)"),
        Ci);

    if (const auto m = labelledRange.match(line); m.hasMatch() && ecmaTest(rangeBandWord, m.captured(1)))
        return RefBand(trim(m.captured(1)), capturedNumber(m, 2), capturedNumber(m, 3));
    if (const auto m = labelledLimit.match(line); m.hasMatch() && ecmaTest(limitBandWord, m.captured(1))) {
        const QString op = m.captured(2);
        const bool upper = op.startsWith(QLatin1Char('<')) || op.startsWith(QChar(0x2264))
            || op.startsWith(QLatin1Char('u'), Qt::CaseInsensitive);
        const std::optional<double> limit = capturedNumber(m, 3);
        return upper ? RefBand(trim(m.captured(1)), std::nullopt, limit)
                     : RefBand(trim(m.captured(1)), limit, std::nullopt);
    }
    return std::nullopt;
}

// A label made of band words only ("Borderline High", "Near Optimal",
// "Pregnant women 1st trimester"), never a test's name.
bool isBandLabel(const QString &label)
{
    static const QRegularExpression bandWords = ecmaRegex(
        QStringLiteral(
            R"(^(?:(?:very|near|above|below|borderline|moderate(?:ly)?|mild(?:ly)?|average|low|high|increased)"
            R"(|decreased|optimal|desirable|normal|acceptable|ideal|elevated|deficien(?:t|cy)|insufficien(?:t|cy))"
            R"(|sufficien(?:t|cy)|toxic(?:ity)?|pre[\s\-]?diabet(?:es|ic)?|diabet(?:es|ics?)?|risk|adults?)"
            R"(|male|female|men|women|child(?:ren)?|pregnant|non|\d+(?:st|nd|rd|th)|trimester|and|or)[\s,/\-]*)+:?$)"),
        Ci);
    const QString t = trim(label);
    return ecmaTest(bandWords, t) || ecmaTest(labpat::refBandLabelLine(), t);
}

// A band whose label starts with a test's name ("Vitamin D Deficient : <
// 20"): that test's first band. The name, and the band under its own label;
// none for a band whose label is band words only, or any other line.
std::optional<std::pair<QString, RefBand>> testNameBeforeBand(const QString &line)
{
    const std::optional<RefBand> band = embeddedBand(line);
    if (!band || !band->label())
        return std::nullopt;
    const QString label = trim(*band->label());
    if (isBandLabel(label))
        return std::nullopt;
    // The longest run of last words that is a band label.
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype first = 1; first < words.size(); ++first) {
        const QString bandLabel = words.mid(first).join(QLatin1Char(' '));
        if (!isBandLabel(bandLabel))
            continue;
        const QString name = trim(words.mid(0, first).join(QLatin1Char(' ')));
        // A name with a value in it is a test's row with its first band.
        static const QRegularExpression letter = ecmaRegex(QStringLiteral("[A-Za-z]{2}"));
        static const QRegularExpression value = ecmaRegex(QStringLiteral(R"(\s[<>]?\d+(?:\.\d+)?(?:\s|$))"));
        if (!ecmaTest(letter, name) || ecmaTest(value, name) || isBandLabel(name))
            return std::nullopt;
        QString cleanLabel = bandLabel;
        if (cleanLabel.endsWith(QLatin1Char(':')))
            cleanLabel.chop(1);
        return std::pair { name, RefBand(trim(cleanLabel), band->low(), band->high()) };
    }
    return std::nullopt;
}

// "Ideal : <3.5 / Moderate Risk : 3.5-5.0 / High Risk : >5.0" as one band a
// line. The first piece may be a test's row with its first band; a line that
// starts with "/" continues the list of the line above. A line whose pieces
// are not all bands stays as it is.
QStringList splitBandList(const QString &line)
{
    static const QRegularExpression separator = ecmaRegex(QStringLiteral(R"((?:^|\s)/\s*)"));
    if (!line.contains(QLatin1Char('/')))
        return { line };
    const QStringList pieces = line.split(separator);
    if (pieces.size() < 2)
        return { line };
    QStringList bands;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString piece = trim(pieces.at(i));
        if (i == 0 && piece.isEmpty())
            continue;
        if (i > 0 && !embeddedBand(piece))
            return { line };
        bands.append(piece);
    }
    return bands;
}

// A test's own row, which ends the band block of the test above it: a name
// that is no band label, then a value with a unit, a band or a limit after
// it ("LDL Cholesterol 130 mg/dL Optimal: < 100", "Non-HDL Cholesterol 160
// < 130"). Without this, such a row reads as one more band of the test above.
bool isTestRow(const QString &line)
{
    static const QRegularExpression nameThenValue = ecmaRegex(
        QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{0,60}?)\s+\d+(?:\.\d+)?)"
                       R"((?:\s*(?!to\b)[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*(?:\s|$)|\s+(?:<|>|≤|≥|up\s*to)))"),
        Ci);
    // "TC/HDL Ratio 4.1": a ratio or index prints no unit.
    static const QRegularExpression nameThenNumber
        = ecmaRegex(QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /\-\(\),%\.]{0,60}?)\s+\d+(?:\.\d+)?\s*$)"));
    const QRegularExpressionMatch m = nameThenValue.match(line);
    if (m.hasMatch())
        return !isBandLabel(m.captured(1)) && !ecmaTest(labpat::refBandLabelLine(), line);
    const QRegularExpressionMatch bare = nameThenNumber.match(line);
    return bare.hasMatch() && !isBandLabel(bare.captured(1)) && !ecmaTest(labpat::refBandLabelLine(), line)
        && !embeddedBand(line) && !ecmaTest(labpat::rangeLineRe(), line);
}

struct BandBlock
{
    QList<RefBand> bands;
    qsizetype end = 0; // the position after the block
};

BandBlock readBandBlock(const QStringList &lines, qsizetype j)
{
    static const QRegularExpression digit = ecmaRegex(QStringLiteral(R"(\d)"));
    static const QRegularExpression trailingColon = ecmaRegex(QStringLiteral(R"(:\s*$)"));
    static const QRegularExpression pregnancyUnit
        = ecmaRegex(QStringLiteral(R"(^(?:non[\-\s]?pregnant(?:\s+women)?|pregnant(?:\s+women)?)\s+)"
                                   R"(([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)\s*$)"),
                    Ci);
    static const QRegularExpression interpretationStart
        = ecmaRegex(QStringLiteral(R"(^interpretation\b)"), Ci);
    static const QRegularExpression labelWords = ecmaRegex(
        QStringLiteral(R"(pregnant|trimester|non[-\s]?pregnant|women|male|female|adult|desirable|optimal)"
                       R"(|borderline|american\s+thyroid|association|as\s+per\b)"),
        Ci);

    BandBlock block;
    std::optional<QString> pending;
    const auto addBand = [&](const RefBand &band) {
        block.bands.append(band);
        pending.reset();
    };
    for (; j < lines.size(); ++j) {
        const QString &l = lines.at(j);
        if (isTestRow(l) || testNameBeforeBand(l))
            break;
        if (const std::optional<RefBand> band = embeddedBand(l)) {
            addBand(*band);
            continue;
        }
        if (ecmaTest(labpat::refBandLabelLine(), l) && !ecmaTest(digit, l)) {
            pending = trim(replaceFirstMatch(l, trailingColon,
                                             [](const QRegularExpressionMatch &) { return QString(); }));
            continue;
        }
        if (ecmaTest(pregnancyUnit, l)) {
            ++j;
            break;
        }
        if (const auto m = labpat::rangeLineRe().match(l); m.hasMatch()) {
            std::optional<double> high = capturedNumber(m, 2);
            if (!high)
                high = capturedNumber(m, 3);
            if (!high)
                high = capturedNumber(m, 4);
            addBand(RefBand(pending, capturedNumber(m, 1), high));
            continue;
        }
        if (ecmaTest(labpat::labUnitOnlyLine(), l)
            || (ecmaTest(labpat::labUnitToken(), l) && l.size() <= 16 && !l.contains(QLatin1Char(' ')))) {
            ++j;
            break;
        }
        if (isLabSectionOrPanelTitle(l) || looksLikeAnalyteLabelLine(l)
            || ecmaTest(labpat::tableWindowEndLine(), l) || ecmaTest(interpretationStart, l))
            break;
        if (!ecmaTest(labelWords, l))
            break;
        pending = pending ? trim(*pending + QLatin1Char(' ') + l) : l;
    }
    block.end = j;
    return block;
}

// The test name of a line that starts a band block.
QString blockLabel(const QString &line, bool labelValue)
{
    static const QRegularExpression nameValueUnit
        = ecmaRegex(QStringLiteral(R"(^(.+?)\s+([<>]?\d+(?:\.\d+)?)\s+([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)$)"));
    static const QRegularExpression nameValue
        = ecmaRegex(QStringLiteral(R"(^(.+?)\s+([<>]?\d+(?:\.\d+)?)$)"));
    if (!labelValue)
        return line;
    if (const auto m = nameValueUnit.match(line); m.hasMatch())
        return trim(m.captured(1));
    if (const auto m = nameValue.match(line); m.hasMatch())
        return trim(m.captured(1));
    return line;
}

struct InlineBand
{
    QString label;
    RefBand band;
};

// A test line with its value, an optional unit and a first band after them.
std::optional<InlineBand> inlineFirstBand(const QString &line)
{
    static const QRegularExpression testThenBand = ecmaRegex(
        QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{0,60}?)\s+[<>]?\d+(?:\.\d+)?)"
                       R"((?:\s*[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?\s+([A-Za-z].*)$)"));
    const QRegularExpressionMatch m = testThenBand.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<RefBand> band = embeddedBand(trim(m.captured(2)));
    if (!band)
        return std::nullopt;
    return InlineBand { trim(m.captured(1)), *band };
}

} // namespace

const QList<RefBand> *LabelledBandMap::find(const QString &key) const
{
    const auto it = _index.constFind(key);
    return it == _index.cend() ? nullptr : &_entries[*it].second;
}

void LabelledBandMap::insert(const QString &key, const QList<RefBand> &bands)
{
    const auto it = _index.constFind(key);
    if (it != _index.cend()) {
        _entries[*it].second = bands;
        return;
    }
    _index.insert(key, _entries.size());
    _entries.emplace_back(key, bands);
}

LabelledBandMap extractBiologicalRefBandsByLabel(const QString &text)
{
    static const QRegularExpression labelThenNumber
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{0,60}?\s+[<>]?\d+(?:\.\d+)?\b)"));

    LabelledBandMap map;
    QStringList lines;
    for (const QString &line : nonBlankLines(text))
        lines.append(splitBandList(line));
    const qsizetype n = lines.size();
    if (n < 3)
        return map;
    for (qsizetype i = 0; i < n;) {
        const QString &line = lines.at(i);
        if (isLabSectionOrPanelTitle(line)) {
            ++i;
            continue;
        }
        // A test's first band on its line, and the rest of its block below.
        const auto takeBlockAfter = [&](const QString &label, const RefBand &first) {
            BandBlock block = readBandBlock(lines, i + 1);
            block.bands.prepend(first);
            const QString key = normAnalyteKey(label);
            if (key.size() >= 2 && block.bands.size() >= 2)
                map.insert(key, block.bands);
            i = block.end;
        };
        // "Vitamin D Deficient : < 20": the test's name, then its first band.
        if (const auto named = testNameBeforeBand(line)) {
            takeBlockAfter(named->first, named->second);
            continue;
        }
        const bool labelValue = ecmaTest(labelThenNumber, line) && !ecmaTest(labpat::rangeInLine(), line);
        if (!labelValue && !looksLikeAnalyteLabelLine(line)) {
            ++i;
            continue;
        }
        // "Total Cholesterol 203 mg/dL Desirable: < 200": the test line carries its first band.
        if (const std::optional<InlineBand> inlined = inlineFirstBand(line)) {
            takeBlockAfter(inlined->label, inlined->band);
            continue;
        }
        const QString *next = i + 1 < n ? &lines.at(i + 1) : nullptr;
        const bool valueBelow = next && ecmaTest(bareValueRe(), *next);
        if (!labelValue
            && !(next
                 && (ecmaTest(labpat::refBandLabelLine(), *next) || ecmaTest(labpat::rangeLineRe(), *next)
                     || valueBelow || embeddedBand(*next)))) {
            ++i;
            continue;
        }
        const QString label = blockLabel(line, labelValue);
        const BandBlock block = readBandBlock(lines, !labelValue && valueBelow ? i + 2 : i + 1);
        const QString key = normAnalyteKey(label);
        if (key.size() >= 2 && block.bands.size() >= 2)
            map.insert(key, block.bands);
        i = block.end;
    }
    return map;
}

namespace {

QStringList bandKeyCandidates(const QString &code, const QString &name, const QString &sourceLine)
{
    static const QRegularExpression labelBeforeNumber
        = ecmaRegex(QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{0,60}?)(?=\s+[<>]?\d))"));
    QStringList candidates;
    const auto addCandidate = [&candidates](const QString &key) {
        if (!key.isEmpty() && !candidates.contains(key))
            candidates.append(key);
    };
    addCandidate(normAnalyteKey(name));
    addCandidate(normAnalyteKey(code));
    const QString line = trim(sourceLine);
    if (!line.isEmpty()) {
        if (const auto m = labelBeforeNumber.match(line); m.hasMatch())
            addCandidate(normAnalyteKey(m.captured(1)));
        addCandidate(normAnalyteKey(line));
    }
    return candidates;
}

} // namespace

std::optional<QString> exactBiologicalRefBandsKey(const LabelledBandMap &map, const QString &code,
                                                  const QString &name, const QString &sourceLine)
{
    if (map.isEmpty())
        return std::nullopt;
    for (const QString &candidate : bandKeyCandidates(code, name, sourceLine)) {
        if (const QList<RefBand> *bands = map.find(candidate); bands && bands->size() >= 2)
            return candidate;
    }
    return std::nullopt;
}

std::optional<QList<RefBand>> lookupBiologicalRefBands(const LabelledBandMap &map, const QString &code,
                                                       const QString &name, const QString &sourceLine,
                                                       const QSet<QString> &claimed)
{
    if (map.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> key = exactBiologicalRefBandsKey(map, code, name, sourceLine))
        return *map.find(*key);
    for (const QString &candidate : bandKeyCandidates(code, name, sourceLine)) {
        if (candidate.size() < 2)
            continue;
        for (const auto &[key, bands] : map.entries()) {
            if (bands.size() >= 2 && !claimed.contains(key)
                && (key.startsWith(candidate) || candidate.startsWith(key)))
                return bands;
        }
    }
    return std::nullopt;
}

} // namespace corvane
