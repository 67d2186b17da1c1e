#include "lab_row_match.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_text_util.h"
#include "number_text.h"
#include "text_util.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

// A row label: starts with a letter or "(", or with a number or "%" that a
// word follows ("25 OH Vitamin D", "% Saturation"); at most 81 characters.
// A plus sign ends an ion's charge in brackets ("Sodium (Na+)") or before
// the value, range or unit ("K+ 4.1", "Ca++ [1.12 - 1.32]", "Na+ mmol/L"),
// no more ("Blood Group B+ Positive").
#define CORVANE_ROW_LABEL                                                                            \
    R"(((?:[A-Za-z(]|\d{1,3}[\s\-]?(?=[A-Za-z]{2})|%\s?(?=[A-Za-z]))(?:[A-Za-z0-9 /:\-\(\),%\.&]|\+(?=[)+]|\s+(?:[<>(\[]?\d|m(?:mol|eq|g)/))){0,80}?))"
// A value stands alone: "25-Hydroxy" and "3rd" are part of the name.
#define CORVANE_VALUE R"(([<>]?\d+(?:\.\d+)?)(?!\d|\.\d|-[A-Za-z]|(?:st|nd|rd|th)\b))"
// A unit holds a letter or "%": a lone "/" or "-" ends a list of bands, and
// "Up to" starts a limit. A degree sign may start it ("°C").
#define CORVANE_ROW_UNIT R"(((?=[^\s]*[A-Za-z%µμ])(?!up\s*to(?![A-Za-z]))[A-Za-z/%µμ°\-][A-Za-z0-9/%µμ^.\-]*))"
// An H or L flag (HH or LL when critical, or the word High or Low, or an
// arrow) after a value, optionally starred. A letter or slash right after it
// makes it the start of a unit ("2.5 lakh/cumm", "0.45 L/L").
#define CORVANE_FLAG R"((?:(?:High|Low|HH|LL|[HL])(?![A-Za-z/])\*?|[↑↓])?)"
// A range, or a limit on one side: groups low and high, then the limit
// after "<", "<=", "≤" or "up to", then the one after ">", ">=" or "≥".
#define CORVANE_RANGE_OR_LIMIT                                                                       \
    R"((?:(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)|(?:<=?|≤|up\s*to)\s*(\d+(?:\.\d+)?))"       \
    R"(|(?:>=?|≥)\s*(\d+(?:\.\d+)?)))"
// White space, optionally followed by any text and white space: "\s+(?:.*?\s+)?"
// when a non-blank character follows. Written with atomic blank runs and text
// ending in a non-blank, which matches the same texts, because the plain form
// backtracks through long blank runs in quadratic time.
#define CORVANE_ANY_GAP R"((?>\s+)(?:.*?\S(?>\s+))?)"

const QRegularExpression &agilusLayoutRowRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL R"(\s+)" CORVANE_VALUE CORVANE_ANY_GAP
                       R"((\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)\s+)" CORVANE_ROW_UNIT R"(\s*$)"),
        Ci);
    return re;
}

const QRegularExpression &agilusLayoutUpToRowRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral("^" CORVANE_ROW_LABEL R"(\s+)" CORVANE_VALUE CORVANE_ANY_GAP
                                   R"((?:<\s*|up\s*to\s*)(\d+(?:\.\d+)?)\s+)" CORVANE_ROW_UNIT R"(\s*$)"),
                    Ci);
    return re;
}

const QRegularExpression &sameLineRangeUnitRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL R"(\s*(?:[:=]|\s)\s*)" CORVANE_VALUE R"(\s*)" CORVANE_FLAG R"(\s+)"
                       R"((\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)\s+)" CORVANE_ROW_UNIT R"(\s*$)"),
        Ci);
    return re;
}

const QRegularExpression &sameLineLabRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL R"(\s*(?:[:=]|\s)\s*)" CORVANE_VALUE R"(\s*)" CORVANE_FLAG
                       R"(\s*)" CORVANE_ROW_UNIT R"(?(?:\s+)" CORVANE_FLAG R"()?(?:\s*(?:\(|\[)?\s*)" CORVANE_RANGE_OR_LIMIT R"()?)"),
        Ci);
    return re;
}

const QRegularExpression &dottedLabRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /:\-\(\),%\.]{1,80}?)\s*[\.·…]{2,}\s*([<>]?\d+(?:\.\d+)?))"
                       R"(\s*)" CORVANE_FLAG R"(\s*([A-Za-z/%µμ\-^0-9\.\-]*)?)"),
        Ci);
    return re;
}

// A unit, or a unit and a short word of it, before a value ("mm/1st hr",
// "µg/mL FEU", "mL/min/1.73 m²").
#define CORVANE_ROW_UNIT_OF_TWO_WORDS                                                                \
    R"(((?=[^\s]*[A-Za-z%µμ])(?!up\s*to(?![A-Za-z]))[A-Za-z/%µμ°\-][A-Za-z0-9/%µμ^.\-]*)"            \
    R"((?:\s[A-Za-z²³]{1,3}(?=\s+[<>]?\s*\d))?))"

// Label, a comparison and its limit or a range, then the value: "HDL
// Cholesterol > 50 61 mg/dL", "TG Up to 150 mg/dL 66", "MCH (27 - 32) 27".
const QRegularExpression &limitBeforeValueRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL
                       R"(\s*:?\s+(?:(<=?|>=?|≤|≥|up\s*to)\s*(\d+(?:\.\d+)?))"
                       R"(|[\(\[]\s*(\d+(?:\.\d+)?)\s*(?:-|–|to)\s*(\d+(?:\.\d+)?)\s*[\)\]]|(\d+(?:\.\d+)?)\s*(?:-|–|to)\s*(\d+(?:\.\d+)?))\s+)"
                       R"((?:)" CORVANE_ROW_UNIT_OF_TWO_WORDS R"(\s+)?)" CORVANE_VALUE R"(\s*)" CORVANE_FLAG
                       R"((?:\s+)" CORVANE_ROW_UNIT R"()?\s*$)"),
        Ci);
    return re;
}

// Label, unit, value, optional range: "Vitamin D - 25 Hydroxy ng/mL 23.2 30 - 100".
// The label ends in a letter or bracket and the unit has a unit's mark.
const QRegularExpression &unitBeforeValueRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL R"((?<=[A-Za-z)])\s+)"
                       R"(((?=[^\s]*[A-Za-z%µμ])(?=[^\s]*[/%^°])[A-Za-z/%µμ°][A-Za-z0-9/%µμ^.\-]*))"
                       R"(\s+)" CORVANE_VALUE R"(\s*)" CORVANE_FLAG R"((?:\s+[\(\[]?)" CORVANE_RANGE_OR_LIMIT R"([\)\]]?)?\s*$)"),
        Ci);
    return re;
}

// Label, a result in words or a count per field, an optional unit, then a
// range, a limit or words of a reference ("Colour Yellow Pale Yellow",
// "Epithelial Cells Occasional /hpf 0 - 5", "Pus Cells 3-4 /hpf 0 - 5").
const QRegularExpression &textResultRowRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral("^" CORVANE_ROW_LABEL R"(\s*:?\s+()") + labpat::textResultSource()
            + QStringLiteral(R"(|\d+\s*-\s*\d+(?=\s*/\s*[hl]pf\b)))"
                             R"((?:\s*(/\s*[A-Za-z]+|[A-Za-z%µμ][A-Za-z0-9%µμ^.\-]*/[A-Za-z0-9/%µμ^.\-]+|%))?)"
                             R"((?:\s+)" CORVANE_RANGE_OR_LIMIT R"(|\s+[A-Za-z][A-Za-z \-/()]*)?\s*$)"),
        Ci);
    return re;
}

#undef CORVANE_ROW_LABEL
#undef CORVANE_VALUE
#undef CORVANE_ROW_UNIT
#undef CORVANE_ROW_UNIT_OF_TWO_WORDS
#undef CORVANE_FLAG
#undef CORVANE_RANGE_OR_LIMIT
#undef CORVANE_ANY_GAP

QString withoutWhiteSpace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isTrimSpace(c))
            out.append(c);
    }
    return out;
}

bool isPlaceholderUnit(const QString &trimmed)
{
    static const std::array<QStringView, 5> dashes = { u"-", u"–", u"—", u"−", u"." };
    for (const QStringView dash : dashes) {
        if (trimmed == dash)
            return true;
    }
    return false;
}

// A count per volume in any scale: per cubic millimetre or microlitre
// ("/cumm", "lakh/cumm", "mill/cumm", "10^3/µL"), or per litre in powers of ten ("10^9/L").
bool isCountPerVolume(const QString &unit)
{
    static const QRegularExpression perMicrolitre = ecmaRegex(
        QStringLiteral(R"(^(?:x?10(?:\^|e)?[3-6³⁴⁵⁶]|k|thou(?:sand)?s?|lakhs?|lacs?|mill?(?:ion)?s?|cells)?)"
                       R"((?:(?:/|per)?(?:cumm|cu\.?mm|mm3|mm³)|(?:/|per)ul)$)"));
    static const QRegularExpression perLitre = ecmaRegex(QStringLiteral(R"(^x?10(?:\^|e)?(?:9|12|⁹|¹²)/l$)"));
    const QString key = unitAliasKey(unit);
    return ecmaTest(perMicrolitre, key) || ecmaTest(perLitre, key);
}

// A lab's own two-capital code printed after the unit ("Thousand/uL LC") is
// no part of the row: the unit before it is the last word.
QString withoutTrailingLabCode(const QString &trimmed)
{
    const auto isCapital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    const qsizetype n = trimmed.size();
    if (n < 4 || !isCapital(trimmed.at(n - 1)) || !isCapital(trimmed.at(n - 2))
        || !isTrimSpace(trimmed.at(n - 3)))
        return trimmed;
    const QString before = trim(trimmed.left(n - 2));
    qsizetype wordStart = before.size();
    while (wordStart > 0 && !isTrimSpace(before.at(wordStart - 1)))
        --wordStart;
    const QStringView word = QStringView(before).mid(wordStart);
    return word.contains(QLatin1Char('/')) || word.contains(QLatin1Char('%')) ? before : trimmed;
}

// The word after a range when it reads as a unit: it holds a slash or a
// percent sign, or is a unit the patterns know.
QString unitWordAfterRange(const QString &tail)
{
    static const QRegularExpression word
        = ecmaRegex(QStringLiteral(R"(^([A-Za-zµμ%][A-Za-z0-9µμ/%^.\-]*)(?:\s|$))"));
    const QRegularExpressionMatch m = word.match(tail);
    if (!m.hasMatch())
        return QString();
    const QString unit = m.captured(1);
    const QRegularExpressionMatch known = labpat::labUnitToken().match(unit);
    if (unit.contains(QLatin1Char('/')) || unit.contains(QLatin1Char('%'))
        || (known.hasMatch() && known.capturedLength(0) == unit.size()))
        return sanitizeReportedLabUnit(unit);
    return QString();
}

// The match with the limits of CORVANE_RANGE_OR_LIMIT, whose four groups
// start at `first`: a range, or a lone limit on one side.
SameLineLabMatch withRangeOrLimit(const QRegularExpressionMatch &m, SameLineLabMatch match, int first)
{
    if (hasCaptured(m, first)) {
        match.low = capturedNumber(m, first);
        match.high = capturedNumber(m, first + 1);
    } else {
        match.high = capturedNumber(m, first + 2);
        match.low = capturedNumber(m, first + 3);
    }
    return match;
}

QString firstUnitToken(const QString &text)
{
    const QRegularExpressionMatch m = labpat::labUnitToken().match(text);
    return m.hasMatch() ? sanitizeReportedLabUnit(m.captured(0)) : QString();
}

} // namespace

std::optional<SameLineLabMatch> matchAgilusLayoutRow(const QString &line)
{
    const QString t = withoutTrailingLabCode(trim(line));
    const QRegularExpressionMatch m = agilusLayoutRowRe().match(t);
    if (m.hasMatch()) {
        return SameLineLabMatch { trim(m.captured(1)), withoutWhiteSpace(m.captured(2)),
                                  sanitizeReportedLabUnit(m.captured(5)), capturedNumber(m, 3),
                                  capturedNumber(m, 4) };
    }
    const QRegularExpressionMatch upTo = agilusLayoutUpToRowRe().match(t);
    if (upTo.hasMatch()) {
        return SameLineLabMatch { trim(upTo.captured(1)), upTo.captured(2),
                                  sanitizeReportedLabUnit(upTo.captured(4)), std::nullopt,
                                  capturedNumber(upTo, 3) };
    }
    return std::nullopt;
}

std::optional<SameLineLabMatch> matchSameLineRangeUnitLabRow(const QString &line)
{
    if (auto agilus = matchAgilusLayoutRow(line))
        return agilus;
    const QRegularExpressionMatch m = sameLineRangeUnitRe().match(withoutTrailingLabCode(trim(line)));
    if (!m.hasMatch())
        return std::nullopt;
    return SameLineLabMatch { trim(m.captured(1)), m.captured(2), sanitizeReportedLabUnit(m.captured(5)),
                              capturedNumber(m, 3), capturedNumber(m, 4) };
}

std::optional<SameLineLabMatch> matchSameLineLabRow(const QString &line)
{
    static const QRegularExpression bandWordUnit
        = ecmaRegex(QStringLiteral(R"(^(non|pregnant|women|adult|male|female|men|trimester))"), Ci);
    static const QRegularExpression longWord = ecmaRegex(QStringLiteral(R"([A-Za-z]{4,})"));
    static const QRegularExpression unitMark = ecmaRegex(QStringLiteral(R"([/µμ%])"));

    const QString t = withoutTrailingLabCode(trim(line));
    const QRegularExpressionMatch m = sameLineLabRe().match(t);
    if (!m.hasMatch())
        return std::nullopt;
    QString unit = sanitizeReportedLabUnit(m.captured(3));
    if (!unit.isEmpty() && ecmaTest(bandWordUnit, unit))
        unit.clear();
    const QString tail = trim(t.mid(m.capturedEnd(0)));
    const bool limited = hasCaptured(m, 4) || hasCaptured(m, 5) || hasCaptured(m, 6) || hasCaptured(m, 7);
    if (unit.isEmpty() && !limited)
        unit = firstUnitToken(tail);
    // A unit printed after the range is the row's, as the whole word.
    if (unit.isEmpty() && limited)
        unit = unitWordAfterRange(tail);
    if (!unit.isEmpty() && !ecmaTest(labpat::labUnitToken(), unit) && ecmaTest(longWord, unit)
        && !ecmaTest(unitMark, unit))
        unit = firstUnitToken(tail);
    if (hasCaptured(m, 4) || hasCaptured(m, 5))
        return SameLineLabMatch { trim(m.captured(1)), m.captured(2), unit, capturedNumber(m, 4),
                                  capturedNumber(m, 5) };
    if (!limited) {
        // "250 mg/dL Desirable <200": the limit of the band the report calls
        // normal is the range; another band's is not.
        static const QRegularExpression normalLimit = ecmaRegex(
            QStringLiteral(R"(^(?:normal|desirable|optimal)(?:\s+(?:range|level|value)s?)?\s*[:\-]?\s*)"
                           R"((?:(<=?|≤|up\s*to)|(>=?|≥))\s*(\d+(?:\.\d+)?)\s*$)"),
            Ci);
        if (const QRegularExpressionMatch limit = normalLimit.match(tail); limit.hasMatch()) {
            const std::optional<double> number = capturedNumber(limit, 3);
            return SameLineLabMatch { trim(m.captured(1)), m.captured(2), unit,
                                      hasCaptured(limit, 2) ? number : std::nullopt,
                                      hasCaptured(limit, 1) ? number : std::nullopt };
        }
    }
    return SameLineLabMatch { trim(m.captured(1)), m.captured(2), unit, capturedNumber(m, 7),
                              capturedNumber(m, 6) };
}

std::optional<SameLineLabMatch> matchLimitBeforeValueRow(const QString &line)
{
    const QRegularExpressionMatch m = limitBeforeValueRe().match(withoutTrailingLabCode(trim(line)));
    if (!m.hasMatch())
        return std::nullopt;
    const QString unit = sanitizeReportedLabUnit(hasCaptured(m, 8) ? m.captured(8) : m.captured(10));
    const QString value = m.captured(9);
    for (const int low : { 4, 6 }) {
        if (hasCaptured(m, low))
            return SameLineLabMatch { trim(m.captured(1)), value, unit, capturedNumber(m, low), capturedNumber(m, low + 1) };
    }
    const std::optional<double> limit = capturedNumber(m, 3);
    const QString sign = m.captured(2);
    const bool below = sign.startsWith(QLatin1Char('<')) || sign == QStringLiteral("≤") || (!sign.isEmpty() && sign.front().isLetter());
    return SameLineLabMatch { trim(m.captured(1)), value, unit, below ? std::nullopt : limit,
                              below ? limit : std::nullopt };
}

std::optional<SameLineLabMatch> matchUnitBeforeValueRow(const QString &line)
{
    const QRegularExpressionMatch m = unitBeforeValueRe().match(withoutTrailingLabCode(trim(line)));
    if (!m.hasMatch())
        return std::nullopt;
    return withRangeOrLimit(
        m, { trim(m.captured(1)), m.captured(3), sanitizeReportedLabUnit(m.captured(2)), {}, {} }, 4);
}

std::optional<SameLineLabMatch> matchTextResultRow(const QString &line)
{
    const QRegularExpressionMatch m = textResultRowRe().match(trim(line));
    if (!m.hasMatch())
        return std::nullopt;
    const SameLineLabMatch match { trim(m.captured(1)), collapseSpacesAndTabs(trim(m.captured(2))),
                                   sanitizeReportedLabUnit(m.captured(3)), {}, {} };
    return withRangeOrLimit(m, match, 4);
}

std::optional<SameLineLabMatch> matchDottedLabRow(const QString &line)
{
    const QRegularExpressionMatch m = dottedLabRe().match(trim(line));
    if (!m.hasMatch())
        return std::nullopt;
    return SameLineLabMatch { trim(m.captured(1)), m.captured(2), sanitizeReportedLabUnit(m.captured(3)),
                              std::nullopt, std::nullopt };
}

QString withoutTrailingPunctuation(const QString &unit)
{
    QString t = trim(unit);
    while (t.size() > 1 && QStringView(u".,;:").contains(t.back()))
        t.chop(1);
    return t;
}

QString sanitizeReportedLabUnit(const QString &unit)
{
    static const std::array<QStringView, 4> flags = { u"H", u"L", u"h", u"l" };
    const QString trimmed = trim(unit);
    if (trimmed.isEmpty() || isPlaceholderUnit(trimmed))
        return QString();
    const QString t = withoutTrailingPunctuation(trimmed);
    for (const QStringView flag : flags) {
        if (t == flag)
            return QString();
    }
    return t;
}

bool isAccessionLikeValue(const QString &value, const QString &unit)
{
    static const QRegularExpression accession = ecmaRegex(
        QStringLiteral(R"(^(\d{7,}|\d{5,}\s*/\s*[A-Za-z]{2,}\d+|RL\d{6,}|\d{6,}[A-Z]{2,}\d+)$)"), Ci);
    static const QRegularExpression slashCodeUnit = ecmaRegex(QStringLiteral(R"(^/\s*[A-Za-z]{2,}\d+)"));
    static const QRegularExpression codeUnit = ecmaRegex(QStringLiteral(R"(^[A-Za-z]{2,}\d{5,}$)"));
    static const QRegularExpression longDigits = ecmaRegex(QStringLiteral(R"(\d{5,})"));

    const QString v = trim(value);
    const QString u = trim(unit);
    if (v.isEmpty())
        return false;
    // "4520000 /mm3" is a count, "/mm3" its unit, neither a code.
    if (isCountPerVolume(u))
        return false;
    if (ecmaTest(accession, withoutWhiteSpace(v)))
        return true;
    if (ecmaTest(slashCodeUnit, u) || ecmaTest(codeUnit, u))
        return true;
    return v.contains(QLatin1Char('/')) && ecmaTest(longDigits, v);
}

int labHitScore(const QString &canonicalUnit, std::optional<double> high, std::optional<double> low,
                const QString &sourceLine, const QString &reportedUnit, const QString &value)
{
    static const QRegularExpression labelThenNumber
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z(].{0,50}?\s+[<>]?\d+(?:\.\d+)?)"));

    const QString line = trim(sourceLine);
    int score = 0;
    if (isEducationalProse(line))
        score -= 80;
    if (isAccessionLikeValue(value, reportedUnit))
        score -= 100;
    if (!labUnitsCompatible(reportedUnit, canonicalUnit))
        score -= 120;
    if (ecmaTest(labpat::labUnitToken(), reportedUnit) || ecmaTest(labpat::labUnitToken(), line))
        score += 25;
    if (low || high)
        score += 15;
    if (ecmaTest(labpat::rangeInLineAnyCase(), line))
        score += 10;
    if (line.size() <= 55)
        score += 20;
    else if (line.size() > 90)
        score -= 25;
    QString bare = value;
    bare.remove(QLatin1Char('<'));
    bare.remove(QLatin1Char('>'));
    if (const std::optional<double> v = parseDouble(bare)) {
        if (*v >= 0 && *v < 100000)
            score += 10;
        if (*v >= 1000000)
            score -= 50;
    }
    if (ecmaTest(labelThenNumber, line))
        score += 20;
    return score;
}

bool labUnitsCompatible(const QString &reportedUnit, const QString &canonicalUnit)
{
    static const QStringList setA = { QStringLiteral("uiuml"), QStringLiteral("iuml"), QStringLiteral("miul"),
                                      QStringLiteral("uiu"), QStringLiteral("miuml") };
    static const QStringList setB
        = { QStringLiteral("mul"),  QStringLiteral("miul"), QStringLiteral("uiuml"),
            QStringLiteral("iuml"), QStringLiteral("uiu"),  QStringLiteral("miuml") };
    static const QStringList unitsPerLitre = { QStringLiteral("ul"), QStringLiteral("iul") };

    const QString r = trim(reportedUnit);
    if (r.isEmpty() || isPlaceholderUnit(r))
        return true;
    const QString a = labUnitFold(r);
    const QString b = labUnitFold(canonicalUnit);
    if (a.isEmpty() || b.isEmpty() || a == b)
        return true;
    if (unitsPerLitre.contains(a) && unitsPerLitre.contains(b))
        return true;
    if ((setA.contains(b) && setB.contains(a)) || (setA.contains(a) && setB.contains(b)))
        return true;
    if (a.contains(b) || b.contains(a))
        return true;
    // Cell counts print in lakhs, millions or thousands per cubic millimetre
    // as often as per microlitre; the value keeps the report's own scale.
    return isCountPerVolume(r) && isCountPerVolume(canonicalUnit);
}

QString labUnitFold(const QString &unit)
{
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 18> foldTable = { {
        { QLatin1StringView("uil"), QLatin1StringView("ul") },
        { QLatin1StringView("iuil"), QLatin1StringView("iul") },
        { QLatin1StringView("muil"), QLatin1StringView("mul") },
        { QLatin1StringView("gidl"), QLatin1StringView("gdl") },
        { QLatin1StringView("mgidl"), QLatin1StringView("mgdl") },
        { QLatin1StringView("uidl"), QLatin1StringView("udl") },
        { QLatin1StringView("ngiml"), QLatin1StringView("ngml") },
        { QLatin1StringView("ngidl"), QLatin1StringView("ngdl") },
        { QLatin1StringView("pgiml"), QLatin1StringView("pgml") },
        { QLatin1StringView("ugidl"), QLatin1StringView("ugdl") },
        { QLatin1StringView("mcgdl"), QLatin1StringView("ugdl") },
        { QLatin1StringView("mcgidl"), QLatin1StringView("ugdl") },
        { QLatin1StringView("mmolil"), QLatin1StringView("mmoll") },
        { QLatin1StringView("umolil"), QLatin1StringView("umoll") },
        { QLatin1StringView("uiuml"), QLatin1StringView("uiuml") },
        { QLatin1StringView("iuml"), QLatin1StringView("uiuml") },
        { QLatin1StringView("piuml"), QLatin1StringView("uiuml") },
        { QLatin1StringView("pgdl"), QLatin1StringView("ugdl") },
    } };

    QString lower = unit.toLower();
    lower.replace(QChar(0x00B5), QLatin1Char('u'));
    lower.replace(QChar(0x03BC), QLatin1Char('u'));
    lower.replace(QLatin1StringView("mcg"), QLatin1StringView("ug"));
    const QString folded = ocrLooseFold(lower);
    for (const auto &[from, to] : foldTable) {
        if (folded == from)
            return to;
    }
    return folded;
}

bool isAmbiguousUrineBloodHit(const QString &code, const QString &sourceLine, const QString &unit)
{
    static const std::array<QLatin1StringView, 4> proteinWords
        = { QLatin1StringView("protein"), QLatin1StringView("albumin"), QLatin1StringView("globulin"),
            QLatin1StringView("essential") };
    if (code != QLatin1StringView("u_blood"))
        return false;
    const QString folded = ocrLooseFold(sourceLine);
    for (const QLatin1StringView word : proteinWords) {
        if (folded.contains(word))
            return true;
    }
    const QString u = labUnitFold(unit);
    return u.contains(QLatin1StringView("gdl")) || u.contains(QLatin1StringView("ul"));
}

} // namespace corvane
