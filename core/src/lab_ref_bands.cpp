#include "lab_ref_bands.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_row_match.h"
#include "lab_text_util.h"
#include "printed_range.h"
#include "printed_result.h"
#include "text_util.h"

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;
constexpr qsizetype kLongestBandLabel = 60;
constexpr qsizetype kLongestTestName = 60;

QString normAnalyteKey(const QString &label)
{
    return ocrLooseFold(label);
}

// A test's value printed under its name, with an optional flag and unit.
const QRegularExpression &bareValueRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^[<>]?\d+(?:\.\d+)?\s*(?:[HL]\*?(?![A-Za-z/]))?)"
                                   R"(\s*(?:[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?\s*$)"),
                    Ci);
    return re;
}

} // namespace

bool isInterpretationSentence(const QString &line)
{
    static const QRegularExpression verb = ecmaRegex(
        QStringLiteral(R"(\d.*\b(?:suggests?|suggestive\s+of|indicates?|indicative\s+of|consistent\s+with|denotes?)"
                       R"(|implies|means|(?:is|are)\s+(?:seen|found|considered|suggestive|indicative)|may\s+(?:be|indicate|suggest))\b)"),
        Ci);
    return ecmaTest(verb, line);
}

bool isBandLabel(const QString &label)
{
    static const QRegularExpression bandWords = ecmaRegex(
        QStringLiteral(
            R"(^(?:(?:very|near|above|below|borderline|moderate(?:ly)?|mild(?:ly)?|severe(?:ly)?|average|low|high)"
            R"(|increased|decreased|optimal|desirable|normal|acceptable|ideal|elevated|deficien(?:t|cy))"
            R"(|insufficien(?:t|cy)|sufficien(?:t|cy)|potential|toxic(?:ity)?|pre[\s\-]?diabet(?:es|ic)?)"
            R"(|diabet(?:es|ics?)?|risk|adults?|male|female|men|women|child(?:ren)?|pregnant|non|\d+(?:st|nd|rd|th))"
            R"(|trimester|and|or)[\s,/\-]*)+:?$)"),
        Ci);
    const QString t = trim(label);
    return ecmaTest(bandWords, t) || ecmaTest(labpat::refBandLabelLine(), t);
}

QString bandLabelAtEnd(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QString tail = words.mid(k).join(QLatin1Char(' '));
        if (isBandLabel(tail) || isNormalBand(RefBand(tail)))
            return tail;
    }
    return QString();
}

bool isBandLimitAfterName(const QString &label, const QString &value)
{
    const QString limit = trim(value);
    if (!limit.startsWith(QLatin1Char('<')) && !limit.startsWith(QLatin1Char('>')))
        return false;
    QString name = trim(label);
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    return space > 0 && isBandLabel(name.mid(space + 1));
}

namespace {

// Where the next range or one-sided limit starts at or after `from`: a
// comparison sign, "up to", or two numbers joined by a dash or "to"; -1 when
// none. A number inside a word or after "(" ("B12", "(1-5 yrs)") starts none.
qsizetype nextRangeStart(const QString &text, qsizetype from)
{
    static const QRegularExpression start
        = ecmaRegex(QStringLiteral(R"((?:<=?|>=?|≤|≥)\s*-?\d|(?<![A-Za-z0-9])up\s*to\s*-?\d)"
                                   R"(|(?<![A-Za-z0-9.,(\-])-?\d+(?:[.,]\d+)?\s*(?:-|–|—|to)\s*-?\d)"),
                    Ci);
    const QRegularExpressionMatch m = start.match(text, from);
    return m.hasMatch() ? m.capturedStart() : -1;
}

// An age or time after a span makes it part of a label ("1-5 years").
bool agePeriodAt(const QString &text, qsizetype at)
{
    static const QRegularExpression period = ecmaRegex(
        QStringLiteral(R"(^\s*(?:yrs?|years?|mos?|months?|wks?|weeks?|days?|hrs?|hours?)\b)"), Ci);
    return ecmaTest(period, text.mid(at));
}

// The text between two bands without the list's separators and the colon,
// dash or "=" that ties a label to its range; a label after a "/" or ";"
// starts there.
QString bandLabelOf(const QString &span)
{
    static const QRegularExpression separator = ecmaRegex(QStringLiteral(R"((?:^|\s)/(?=\s|$)|;|\|)"));
    // A bracket the range opens ("[135 - 145]") is no part of a label.
    static const QRegularExpression edges
        = ecmaRegex(QStringLiteral(R"(^[\s,/;|:=\-–\])]+|[\s,/;|:=\-–\[(]+$)"));
    QString label = span;
    qsizetype cut = -1;
    for (QRegularExpressionMatchIterator it = separator.globalMatch(label); it.hasNext();)
        cut = it.next().capturedEnd();
    if (cut >= 0)
        label = label.mid(cut);
    return trim(replaceAllMatches(label, edges, QString()));
}

// Text left open at the end of a line of bands, without the separators
// before it: "/ Borderline" gives "Borderline".
QString openRest(const QString &rest)
{
    const QString label = bandLabelOf(rest);
    return label.isEmpty() ? QString() : trim(rest.mid(rest.indexOf(label)));
}

// A line that holds only a label for the band below it ("Non-Pregnant",
// "Adults:", "Pregnant Female (as per ATA)"), or, inside a list, a few words
// that go on with the next band's label.
bool isLabelLine(const QString &text, bool inList)
{
    constexpr int kMostWordsInList = 4;
    static const QRegularExpression digitOtherThanOrdinal
        = ecmaRegex(QStringLiteral(R"(\d(?!\d*(?:st|nd|rd|th)\b))"), Ci);
    static const QRegularExpression labelWords = ecmaRegex(
        QStringLiteral(R"(pregnant|trimester|non[-\s]?pregnant|women|male|female|adult|desirable|optimal)"
                       R"(|borderline|american\s+thyroid|association|as\s+per\b)"),
        Ci);
    const QString t = trim(text);
    if (t.isEmpty() || t.size() > kLongestBandLabel || ecmaTest(digitOtherThanOrdinal, t)
        || isLabSectionOrPanelTitle(t) || isEducationalProse(t))
        return false;
    return (inList && whitespacePieceCount(t) <= kMostWordsInList) || t.endsWith(QLatin1Char(':'))
        || isBandLabel(t) || ecmaTest(labelWords, t);
}

// Words after a band's range that are its label: letters only (an ordinal
// aside), neither a list going on ("/") nor the next band's label (":").
bool isLabelAfterRange(const QString &rest)
{
    static const QRegularExpression label
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z(][A-Za-z \-()]*(?:\d+(?:st|nd|rd|th)[A-Za-z \-()]*)*$)"), Ci);
    const QString t = trim(rest);
    return !t.isEmpty() && t.size() <= kLongestBandLabel && ecmaTest(label, t)
        && !isLabSectionOrPanelTitle(t);
}

// A band line that starts with its own label ("Deficiency: < 20").
bool hasOwnLabel(const QString &line)
{
    const QString plain = plainRangeText(line);
    const qsizetype at = nextRangeStart(plain, 0);
    return at > 0 && !bandLabelOf(plain.left(at)).isEmpty();
}

// What ends a block without being part of it; an interpretation in a
// sentence ("HbA1c 42-47 mmol/mol suggests prediabetes") gives no band.
bool endsBlock(const QString &line)
{
    static const QRegularExpression interpretationStart
        = ecmaRegex(QStringLiteral(R"(^interpretation\b)"), Ci);
    // A telephone number with its area code ("0484-2345678") is no range.
    static const QRegularExpression phoneNumber
        = ecmaRegex(QStringLiteral(R"((?<![\d.,])0\d{2,4}[\s\-]?\d{6,8}(?![\d.,]))"));
    return ecmaTest(phoneNumber, line) || isLabSectionOrPanelTitle(line)
        || ecmaTest(labpat::tableWindowEndLine(), line) || ecmaTest(interpretationStart, line)
        || ecmaTest(labpat::pageSeparatorLine(), line) || isEducationalProse(line)
        || isInterpretationSentence(line) || isAddressOrContactLine(line);
}

// What ends a block as its last line: a unit printed under the bands, or a
// pregnancy label with the unit ("Pregnant Women uIU/mL").
bool closesBlock(const QString &line)
{
    static const QRegularExpression pregnancyUnit
        = ecmaRegex(QStringLiteral(R"(^(?:non[\-\s]?pregnant(?:\s+women)?|pregnant(?:\s+women)?)\s+)"
                                   R"(([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)\s*$)"),
                    Ci);
    return ecmaTest(pregnancyUnit, line) || ecmaTest(labpat::labUnitOnlyLine(), line)
        || (ecmaTest(labpat::labUnitToken(), line) && line.size() <= 16 && !line.contains(QLatin1Char(' ')));
}

// A line that starts with a value and the cells after it, not with a range
// nor an age ("60 years and above").
bool startsWithValue(const QString &line)
{
    static const QRegularExpression valueFirst
        = ecmaRegex(QStringLiteral(R"(^[<>]?\d+(?:[.,]\d+)?\s+(?=[A-Za-z%µμ/\d]))"), Ci);
    const QString plain = plainRangeText(line);
    const QRegularExpressionMatch value = valueFirst.match(plain);
    return value.hasMatch() && nextRangeStart(plain, 0) != 0 && !agePeriodAt(plain, value.capturedEnd());
}

// A line below a row that is the row of a test whose name the catalogue
// does not know whole (wrapped, or with a word added): a value first, with
// a flag, unit or more cells after it ("4.1 % Low: < 4.0", "0.5 1.4
// 23/10/2024 Optimal: < 3.5"), or a limit that is its value with its own
// range after it ("Total Leucocyte /cumm < 6501 4000 to 11,000", "< 0.6
// mg/dL Up to 3.5"), or a result before a limit. None is a band of the row
// above.
bool isRowOfOtherTest(const QString &line)
{
    if (startsWithValue(line))
        return true;
    const QList<RefBand> bands = readBandRun(line);
    if (bands.isEmpty())
        return false;
    // A decimal before the first limit is a result ("Antibody Reactive (3.10) < 1.00").
    static const QRegularExpression decimal = ecmaRegex(QStringLiteral(R"(\d[.,]\d)"));
    if (ecmaTest(decimal, bands.first().label().value_or(QString())))
        return true;
    const auto labelsBand = [](const std::optional<QString> &label) {
        return label && (isBandLabel(*label) || isNormalBand(RefBand(*label)));
    };
    return bands.size() >= 2 && (!bands.at(0).low() || !bands.at(0).high()) && !labelsBand(bands.at(0).label())
        && !labelsBand(bands.at(1).label());
}

// The test a line is the row or heading of, and what it prints after its
// value: the first bands of its block.
struct Owner
{
    QString name;
    std::optional<QString> code;
    QString rest;
    bool valueBelow = false; // a name whose value stands on the next line
    bool ownValue = false; // a row with the test's value
    QString value {}; // that value as printed, where the row was read so
};

// "ng/mL Sufficiency": the unit of a band wrapped onto the next line, then
// the next band's label; no test's name starts so.
bool startsWithUnit(const QString &text)
{
    const QRegularExpressionMatch unit = labpat::labUnitToken().match(text);
    return unit.hasMatch() && unit.capturedStart() == 0 && unit.capturedLength() < trim(text).size();
}

// A name never ends in the start of a range ("Male 30 -", "up to").
bool endsInRangeStart(const QString &text)
{
    static const QRegularExpression rangeStart
        = ecmaRegex(QStringLiteral(R"((?:(?<![A-Za-z])\d\s*(?:-|–|—|to)|[<>≤≥=]|\bup\s*to)$)"), Ci);
    return ecmaTest(rangeStart, trim(text));
}

// A test's row: a name (an ion's with its charge, "K+"), its own value (a
// number, never the low end of a range nor the start of a word, "3rd"), an
// optional flag and unit, and what follows.
std::optional<Owner> testRow(const QString &line, const TestNameResolver &resolve)
{
    static const QRegularExpression row = ecmaRegex(
        QStringLiteral(
            R"(^((?:\d+-|\d+\s+(?=[A-Za-z]{2}))?[A-Za-z(](?:[A-Za-z0-9 /\-\(\),%\.']|\+(?=[)+]|\s+[<>]?\d)){0,60}?)\s*[:=]?\s+([<>]?(?:\s(?=\d))?\d+(?:\.\d+)?))"
            R"((?![\d.)]|-[A-Za-z]|[A-Za-z]{2})(?!\s*(?:-|–|—|to)\s*\d)(.*)$)"),
        Ci);
    // "High: >= 60" is a band's label, no flag.
    static const QRegularExpression flag
        = ecmaRegex(QStringLiteral(R"(^\s*(?:(?:High|Low|HH|LL|H|L)\b\*?(?!\s*:)|[*↑↓]))"));
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    QString name = trim(m.captured(1));
    if (isBandLabel(name) || ecmaTest(labpat::refBandLabelLine(), line) || endsInRangeStart(name)
        || startsWithUnit(name))
        return std::nullopt;
    std::optional<QString> code = resolve ? resolve(name) : std::nullopt;
    const QString value = m.captured(2);
    const bool limit = value.front() == QLatin1Char('<') || value.front() == QLatin1Char('>');
    // "GGT U/L <64 5 - 61": the unit may stand between the name and a limit.
    bool unitBefore = false;
    if (const qsizetype space = name.lastIndexOf(QLatin1Char(' ')); limit && !code && resolve && space > 0) {
        const QString last = name.mid(space + 1);
        if (unitAtStart(last, {}) == last) {
            code = resolve(trim(name.left(space)));
            unitBefore = code.has_value();
            if (unitBefore)
                name = trim(name.left(space));
        }
    }
    // "Severe Deficiency : <10": a limit, not a value, unless the name is a test's.
    if (limit && !code)
        return std::nullopt;
    // The flag may stand before the unit or after it ("53 mmol/mol H (<42)").
    const auto withoutFlag = [](const QString &text) {
        return replaceFirstMatch(text, flag, [](const QRegularExpressionMatch &) { return QString(); });
    };
    QString rest = withoutFlag(m.captured(3));
    const QString unit = unitAtStart(rest, {});
    if (!unit.isEmpty())
        rest = withoutFlag(rest.mid(rest.indexOf(unit) + unit.size()));
    // "Glucose 2 hrs after meal 122": the number and the words after it are
    // the name's where the name with them is a test's.
    static const QRegularExpression nameGoesOn = ecmaRegex(QStringLiteral(R"(^\s*[a-z]{2,}\s)"));
    if (resolve && !limit && ecmaTest(nameGoesOn, rest)) {
        QString masked = line;
        masked.replace(m.capturedStart(2), m.capturedLength(2), QString(m.capturedLength(2), QLatin1Char('x')));
        const QRegularExpressionMatch longer = row.match(masked);
        const QString longerName = longer.hasMatch() ? trim(line.left(longer.capturedEnd(1))) : QString();
        if (const std::optional<QString> longerCode = longerName.isEmpty() ? std::nullopt : resolve(longerName)) {
            if (std::optional<Owner> whole = testRow(masked, resolve)) {
                whole->name = longerName;
                whole->code = longerCode;
                return whole;
            }
        }
    }
    // A previous result and its date ("7.6 03/08/2024") are columns of the
    // row, no band's label.
    static const QRegularExpression previousResult = ecmaRegex(
        QStringLiteral(R"(^\s*[<>]?\d+(?:[.,]\d+)?(?:\s*(?:High|Low|H|L)\b\*?)?\s+)") + kDateMask + QStringLiteral("+"), Ci);
    if (const QRegularExpressionMatch previous = previousResult.match(withDatesMasked(rest)); previous.hasMatch())
        rest = rest.mid(previous.capturedEnd());
    // A code column's number, or earlier results and dates set otherwise,
    // before the range or bands: no part of a band's label.
    static const QRegularExpression earlierCells = ecmaRegex(
        QStringLiteral(
            R"(^\s*(?:(?:[<>]?\d+(?:\.\d+)?|\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4})(?:\s+[HL]\b)?\s+(?!(?:-|–|—|to)\s*\d))+)"),
        Ci);
    const QString beforeCells = rest;
    rest = replaceFirstMatch(rest, earlierCells, [](const QRegularExpressionMatch &) { return QString(); });
    // After a code column's number ("Potassium 04 5.2 mmol/L L ..."), the
    // unit and flag of the value that follows.
    if (rest != beforeCells) {
        rest = withoutFlag(rest);
        if (const QString after = unitAtStart(rest, {}); !after.isEmpty() && !after.front().isDigit())
            rest = withoutFlag(rest.mid(rest.indexOf(after) + after.size()));
    }
    // A limit set apart from its sign, or after a unit, is a row's value
    // only with the row's own range after it; a band's limit has none.
    const bool signApart = limit && value.at(1).isSpace();
    if ((signApart || unitBefore) && nextRangeStart(plainRangeText(trim(rest)), 0) != 0)
        return std::nullopt;
    return Owner { name, code, trim(rest), false, true, value };
}

// "Epithelial Cells Occasional /hpf 0 - 5": a test's row with a result in
// words, its unit or its range; that range is its own, no band.
std::optional<Owner> testRowInWords(const QString &line, const TestNameResolver &resolve)
{
    if (!resolve)
        return std::nullopt;
    const std::optional<SameLineLabMatch> row = matchTextResultRow(line);
    if (!row || (row->unit.isEmpty() && !(row->low && row->high)))
        return std::nullopt;
    const std::optional<QString> code = resolve(row->label);
    if (!code)
        return std::nullopt;
    return Owner { row->label, code, QString(), false, true };
}

// "Hgb (12 - 17) g/dL < 14": a test's row that prints its range before its
// value; that range is its own, no band. A name the catalogue does not know
// ("Harnsaeure 2,4 - 5,7 mg/dl 4,9") heads such a row all the same: a line
// with a name and a value of its own is a row, and its label no band's.
std::optional<Owner> testRowRangeFirst(const QString &line, const TestNameResolver &resolve)
{
    static const QRegularExpression signApart = ecmaRegex(QStringLiteral(R"(([<>])\s+(?=\d))"));
    const std::optional<SameLineLabMatch> row
        = matchLimitBeforeValueRow(replaceAllMatches(line, signApart, [](const QRegularExpressionMatch &m) {
              return m.captured(1);
          }));
    if (!row || isBandLabel(row->label) || !looksLikeAnalyteLabelLine(row->label))
        return std::nullopt;
    const std::optional<QString> code = resolve ? resolve(row->label) : std::nullopt;
    return Owner { row->label, code, QString(), false, true };
}

// "Vitamin D Deficient : < 20": a band whose label names a test is that
// test's first band. The name is the longest run of first words that names
// the same test; the rest of the label stays the band's.
std::optional<Owner> testNamedByBandLabel(const QString &line, const TestNameResolver &resolve)
{
    if (!resolve)
        return std::nullopt;
    const QString plain = plainRangeText(line);
    const qsizetype at = nextRangeStart(plain, 0);
    if (at <= 0)
        return std::nullopt;
    const QString label = bandLabelOf(plain.left(at));
    if (label.isEmpty() || isBandLabel(label) || plain.indexOf(label) != 0)
        return std::nullopt;
    // A number after the name's first word is the row's value ("Eosinophils
    // x10^3/µL 0.17 Low: < 0.02"): the bands are that row's, not the name's,
    // and the name is before it.
    static const QRegularExpression number
        = ecmaRegex(QStringLiteral(R"((?<![\w.,^/\-])\d+(?:[.,]\d+)?(?![\w.,^/\-]))"));
    const qsizetype firstWordEnd = plain.indexOf(QLatin1Char(' '));
    QRegularExpressionMatch value = firstWordEnd < 0 ? QRegularExpressionMatch()
                                                     : number.match(plain.left(at), firstWordEnd);
    if (value.hasMatch() && agePeriodAt(plain, value.capturedEnd()))
        value = QRegularExpressionMatch();
    const QStringList words = (value.hasMatch() ? plain.left(value.capturedStart()) : label)
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::optional<QString> code = resolve(label);
    // "Absolute Neutrophil Count x10^3/µL": the longest run of first words that names a test.
    for (qsizetype k = words.size(); !code && value.hasMatch() && k >= 1; --k)
        code = resolve(words.mid(0, k).join(QLatin1Char(' ')));
    if (!code)
        return std::nullopt;
    qsizetype nameWords = words.size();
    for (qsizetype k = words.size() - 1; k >= 1; --k) {
        if (resolve(words.mid(0, k).join(QLatin1Char(' '))) == code) {
            nameWords = k;
            break;
        }
    }
    const QString name = words.mid(0, nameWords).join(QLatin1Char(' '));
    if (value.hasMatch())
        return Owner { name, code, trim(plain.mid(value.capturedEnd())), false, true, value.captured(0) };
    qsizetype cut = 0;
    for (qsizetype w = 0; w < nameWords; ++w)
        cut = plain.indexOf(words.at(w), cut) + words.at(w).size();
    return Owner { name, code, trim(plain.mid(cut)) };
}

// A line naming a test with no value: the heading of the block below it.
// Without a way to resolve names, a name line followed by a band or a value.
std::optional<Owner> testHeading(const QStringList &lines, qsizetype i, const TestNameResolver &resolve,
                                 bool inBlock)
{
    const QString &line = lines.at(i);
    if (line.size() > kLongestTestName || nextRangeStart(plainRangeText(line), 0) >= 0 || isBandLabel(line)
        || startsWithUnit(line) || endsInRangeStart(line)
        || isLabSectionOrPanelTitle(line) || isEducationalProse(line))
        return std::nullopt;
    const QString *next = i + 1 < lines.size() ? &lines.at(i + 1) : nullptr;
    // "Result <10" under the name is its value too: no band.
    const bool valueBelow = next && ecmaTest(bareValueRe(), withoutValueCaption(*next));
    if (resolve) {
        if (const std::optional<QString> code = resolve(line))
            return Owner { line, code, QString(), valueBelow };
    }
    if (!looksLikeAnalyteLabelLine(line) || !next)
        return std::nullopt;
    // Inside a block, a name the catalogue does not know starts a test only
    // with its value under it ("Reference Range:" over bands starts none).
    if (valueBelow
        || (!(inBlock && resolve)
            && (ecmaTest(labpat::refBandLabelLine(), *next) || !readBandRun(*next).isEmpty())))
        return Owner { line, std::nullopt, QString(), valueBelow };
    return std::nullopt;
}

std::optional<Owner> ownerOf(const QStringList &lines, qsizetype i, const TestNameResolver &resolve,
                             bool inBlock = false)
{
    const QString &line = lines.at(i);
    if (std::optional<Owner> row = testRow(line, resolve))
        return row;
    if (std::optional<Owner> row = testRowInWords(line, resolve))
        return row;
    if (std::optional<Owner> row = testRowRangeFirst(line, resolve))
        return row;
    if (std::optional<Owner> named = testNamedByBandLabel(line, resolve))
        return named;
    return testHeading(lines, i, resolve, inBlock);
}

// "Bilirubin Direct (Calculated) Present H mg/dL 0.0 - 0.3": a test's name
// with its result's cells before the range, a unit among them, is another
// test's row, whatever its result; no band's label prints a unit so.
bool isRowOfNamedTest(const QString &line, const std::optional<QString> &ownCode,
                      const TestNameResolver &resolve)
{
    if (!resolve)
        return false;
    const QString plain = plainRangeText(line);
    const qsizetype at = nextRangeStart(plain, 0);
    if (at <= 0)
        return false;
    const QStringList words = plain.left(at).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype k = words.size() - 1; k >= 1; --k) {
        const std::optional<QString> code = resolve(words.mid(0, k).join(QLatin1Char(' ')));
        if (!code)
            continue;
        const auto isUnit = [](const QString &word) {
            return !word.front().isDigit() && unitAtStart(word, {}) == word;
        };
        return code != ownCode && std::any_of(words.cbegin() + k, words.cend(), isUnit);
    }
    return false;
}

struct BandBlock
{
    QList<RefBand> bands;
    qsizetype end = 0; // the position after the block
};

// The bands below a test's row or heading, from line j on; `first` is what
// the test's own line printed after its value.
BandBlock readBandBlock(const QStringList &lines, qsizetype j, const Owner &owner,
                        const TestNameResolver &resolve)
{
    // "Reference Range:" over the bands.
    static const QRegularExpression rangeCaption = ecmaRegex(
        QStringLiteral(R"(^(?:biological\s+)?ref(?:erence)?\.?\s*(?:range|interval|values?)s?\s*:?$)"), Ci);
    BandBlock block;
    // A label or range a line leaves open ("... / Borderline", "High : 130 -")
    // goes on at the start of the next.
    QString open;
    if (!owner.rest.isEmpty()) {
        QString rest;
        // The row's own range is no band: only labelled ones count on its
        // line. Its cells before the first band (a unit, an earlier result)
        // are no part of a label ("gm% Low: < 12").
        static const QRegularExpression cells = ecmaRegex(
            QStringLiteral(R"(^(?:[\d/.\-]+(?=[A-Za-z]{2})|(?!\d+(?:st|nd|rd|th)\b)\S*[\d/%°µ^]\S*\s+)+)"),
            Ci);
        // A word before the first band that neither reads as a band's label
        // nor is set as one ("mmHg 60 - 80") is the row's unit.
        const auto isLabel
            = [](const QString &label) { return isBandLabel(label) || isNormalBand(RefBand(label)); };
        const auto labelsBand = [&owner, &isLabel](const QString &label) {
            static const QRegularExpression colon = ecmaRegex(QStringLiteral(R"(^\s*:)"));
            const qsizetype at = owner.rest.indexOf(label);
            return isLabel(label) || (at >= 0 && ecmaTest(colon, owner.rest.mid(at + label.size())));
        };
        for (const RefBand &band : readBandRun(owner.rest, &rest)) {
            QString label = band.label()
                ? trim(replaceFirstMatch(*band.label() + QLatin1Char(' '), cells,
                                         [](const QRegularExpressionMatch &) { return QString(); }))
                : QString();
            // "bpm Low": the longest run of last words that is a band's label.
            if (const QString tail = block.bands.isEmpty() && !isLabel(label) ? bandLabelAtEnd(label) : QString();
                !tail.isEmpty())
                label = tail;
            if (!label.isEmpty() && (!block.bands.isEmpty() || labelsBand(label)))
                block.bands.append(RefBand(label, band.low(), band.high()));
        }
        const QString left = openRest(rest);
        if (!block.bands.isEmpty() || isLabelLine(left, false))
            open = left;
    }
    for (; j < lines.size(); ++j) {
        const QString &line = lines.at(j);
        if (ecmaTest(rangeCaption, line))
            continue;
        if (endsBlock(line))
            break;
        if (open.isEmpty() && (isRowOfOtherTest(line) || isRowOfNamedTest(line, owner.code, resolve)))
            break;
        QString text = line;
        if (const std::optional<Owner> other = ownerOf(lines, j, resolve, true)) {
            // The same test's name before a band keeps the block going.
            if (other->ownValue || !other->code || other->code != owner.code || other->rest.isEmpty())
                break;
            text = other->rest;
        }
        // A label that closes with a colon heads the bands below it. Where
        // the next band prints a label of its own, a population ("Pregnant:")
        // goes before it and anything else ("Reference Range:") is no part.
        if (!open.isEmpty() && open.endsWith(QLatin1Char(':')) && hasOwnLabel(text)) {
            const QString heading = trim(open.chopped(1));
            if (isBandLabel(heading))
                text = heading + QLatin1Char(' ') + text;
        } else if (!open.isEmpty()) {
            text = open + QLatin1Char(' ') + text;
        } else if (!block.bands.isEmpty() && startsWithUnit(text)) {
            // The band above's unit, wrapped.
            const QString unit = labpat::labUnitToken().match(text).captured(0);
            text = trim(text.mid(unit.size()));
        }
        QString rest;
        QList<RefBand> bands = readBandRun(text, &rest);
        // "< 5.7  Non-diabetic": a table that prints the range first and its
        // label after it.
        if (open.isEmpty() && bands.size() == 1 && !bands.first().label() && isLabelAfterRange(rest)) {
            bands.first() = RefBand(trim(rest), bands.first().low(), bands.first().high());
            rest.clear();
        }
        if (!bands.isEmpty()) {
            block.bands += bands;
            open = openRest(rest);
            continue;
        }
        if (closesBlock(line)) {
            ++j;
            break;
        }
        // "Sufficiency: 30 -": a band whose range ends on the next line.
        static const QRegularExpression rangeLeftOpen = ecmaRegex(QStringLiteral(R"([A-Za-z].*\d\s*(?:-|–|to)$)"), Ci);
        if (!block.bands.isEmpty() && ecmaTest(rangeLeftOpen, trim(text))) {
            open = trim(text);
            continue;
        }
        if (isLabelLine(line, !open.isEmpty())) {
            open = trim(text);
            continue;
        }
        // A caption over the bands ("Reference Group  HbA1c in %") before any
        // band is read.
        const bool caption = block.bands.isEmpty() && open.isEmpty() && line.size() <= kLongestBandLabel
            && nextRangeStart(plainRangeText(line), 0) < 0 && j + 1 < lines.size()
            && !readBandRun(lines.at(j + 1)).isEmpty();
        if (!caption)
            break;
    }
    block.end = j;
    return block;
}

} // namespace

QList<RefBand> readBandRun(const QString &text, QString *rest)
{
    const QString t = plainRangeText(text);
    QList<RefBand> bands;
    qsizetype labelFrom = 0;
    for (qsizetype search = 0;;) {
        const qsizetype at = nextRangeStart(t, search);
        if (at < 0)
            break;
        const std::optional<PrintedRange> range = readPrintedRange(t.mid(at), {});
        if (!range) {
            search = at + 1;
            continue;
        }
        const qsizetype end = at + range->end;
        if (agePeriodAt(t, end)) {
            search = end;
            continue;
        }
        const QString label = bandLabelOf(t.mid(labelFrom, at - labelFrom));
        if (label.size() > kLongestBandLabel)
            break;
        bands.append(RefBand(label.isEmpty() ? std::nullopt : std::optional(label), range->low, range->high));
        labelFrom = search = end;
    }
    if (rest)
        *rest = trim(t.mid(labelFrom));
    return bands;
}

const QList<RefBand> *LabelledBandMap::find(const QString &key) const
{
    const auto it = _index.constFind(key);
    return it == _index.cend() ? nullptr : &_entries[*it].second;
}

namespace {

// A printed row folded so the same row read from a PDF's cells or as pasted
// text compares equal: lower case, a decimal comma as a point, every other
// run of signs one blank.
QString rowKeyOf(const QString &text)
{
    static const QRegularExpression decimalComma = ecmaRegex(QStringLiteral(R"((?<=\d),(?=\d))"));
    static const QRegularExpression signs = ecmaRegex(QStringLiteral(R"([^a-z0-9.]+)"));
    QString key = replaceAllMatches(text.toLower(), decimalComma, QStringLiteral("."));
    return trim(replaceAllMatches(key, signs, QStringLiteral(" ")));
}

// True when `line` is the row `row` (a folded name and value) starts, or
// the row with its unit between the name and the value ("Eosinophils
// x10^9/L 0.27").
bool isRowOf(const QString &line, const QString &row)
{
    constexpr qsizetype kMostUnitWords = 3;
    if (row.isEmpty())
        return false;
    const QString key = rowKeyOf(line);
    if (key == row || key.startsWith(row + QLatin1Char(' ')))
        return true;
    const qsizetype lastBlank = row.lastIndexOf(QLatin1Char(' '));
    const QString name = row.left(lastBlank);
    if (lastBlank <= 0 || !key.startsWith(name + QLatin1Char(' ')))
        return false;
    const QStringList after = key.mid(name.size() + 1).split(QLatin1Char(' '));
    const qsizetype at = after.indexOf(row.mid(lastBlank + 1));
    return at > 0 && at <= kMostUnitWords;
}

} // namespace

const QList<RefBand> *LabelledBandMap::findRow(const QString &line) const
{
    for (const auto &[row, bands] : _rows) {
        if (isRowOf(line, row))
            return &bands;
    }
    return nullptr;
}

void LabelledBandMap::insert(const QString &key, const QList<RefBand> &bands, const QString &row)
{
    if (row.isEmpty()) {
        _rowOfKey.remove(key);
    } else {
        _rowOfKey.insert(key, row);
        _rows.emplace_back(row, bands);
    }
    const auto it = _index.constFind(key);
    if (it != _index.cend()) {
        _entries[*it].second = bands;
        return;
    }
    _index.insert(key, _entries.size());
    _entries.emplace_back(key, bands);
}

LabelledBandMap extractBiologicalRefBandsByLabel(const QString &text, const TestNameResolver &resolveTest)
{
    LabelledBandMap map;
    const QStringList lines = nonBlankLines(text);
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n;) {
        if (isLabSectionOrPanelTitle(lines.at(i))) {
            ++i;
            continue;
        }
        std::optional<Owner> owner = ownerOf(lines, i, resolveTest);
        if (!owner) {
            ++i;
            continue;
        }
        qsizetype from = i + (owner->valueBelow ? 2 : 1);
        // A name whose row's cells stand on the next line with its bands
        // ("Serum Bilirubin" / "0.8 mg/dL Low: < 0.2 High: > 1.2"): that line
        // is its row, and its value no part of a band's label.
        if (!owner->ownValue && !owner->valueBelow && from < n && startsWithValue(lines.at(from))) {
            if (std::optional<Owner> row = testRow(owner->name + QLatin1Char(' ') + lines.at(from), resolveTest)) {
                owner = std::move(row);
                ++from;
            }
        }
        const BandBlock block = readBandBlock(lines, from, *owner, resolveTest);
        const QString key = normAnalyteKey(owner->name);
        if (key.size() >= 2 && block.bands.size() >= 2) {
            const bool ownRow = owner->ownValue && !owner->value.isEmpty();
            map.insert(key, block.bands,
                       ownRow ? rowKeyOf(owner->name + QLatin1Char(' ') + owner->value) : QString());
        }
        i = std::max(block.end, i + 1);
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

std::optional<QString> biologicalRefBandsKey(const LabelledBandMap &map, const QString &code,
                                             const QString &name, const QString &sourceLine,
                                             const QSet<QString> &claimed)
{
    if (map.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> key = exactBiologicalRefBandsKey(map, code, name, sourceLine))
        return key;
    for (const QString &candidate : bandKeyCandidates(code, name, sourceLine)) {
        if (candidate.size() < 2)
            continue;
        for (const auto &[key, bands] : map.entries()) {
            if (bands.size() >= 2 && !claimed.contains(key)
                && (key.startsWith(candidate) || candidate.startsWith(key)))
                return key;
        }
    }
    return std::nullopt;
}

std::optional<QList<RefBand>> lookupBiologicalRefBands(const LabelledBandMap &map, const QString &code,
                                                       const QString &name, const QString &sourceLine,
                                                       const QSet<QString> &claimed)
{
    const std::optional<QString> key = biologicalRefBandsKey(map, code, name, sourceLine, claimed);
    return key ? std::optional(*map.find(*key)) : std::nullopt;
}

} // namespace corvane
