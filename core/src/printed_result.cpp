#include "printed_result.h"

#include "alias_keys.h"
#include "count_units.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_ref_bands.h"
#include "number_text.h"
#include "printed_numbers.h"

#include <QList>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;
constexpr QChar kMasked = kDateMask;

} // namespace

QString withDatesMasked(const QString &row)
{
    static const QRegularExpression dates[] = {
        ecmaRegex(QStringLiteral(R"((?<![\d.])\d{1,4}([/.\-])\d{1,2}\1\d{2,4}(?![\d]))")),
        ecmaRegex(QStringLiteral(R"((?<![\d.])\d{1,2}[\s\-/]*(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?[\s\-/,]*\d{2,4}(?!\d))"),
                  Ci),
        ecmaRegex(QStringLiteral(R"(\b(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+\d{1,2},?\s+\d{4}(?!\d))"), Ci),
        // A time, told from a titre ("1:80") by its seconds, its AM or PM, or the date before it.
        ecmaRegex(QStringLiteral(R"((?<![\d.:])\d{1,2}:\d{2}(?::\d{2}(?![\d:])|\s*[ap]\.?m\b\.?))"), Ci),
        ecmaRegex(QStringLiteral(R"((?<=\u00a7\s)\d{1,2}:\d{2}(?![\d:]))")),
    };
    QString out = row;
    for (const QRegularExpression &re : dates) {
        for (auto it = re.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
                out[i] = kMasked;
        }
    }
    return out;
}

namespace {

bool isUnitWord(const QString &word, const UnitAliasMap &unitAliases)
{
    if (word.isEmpty())
        return false;
    const QRegularExpressionMatch token = labpat::labUnitToken().match(word);
    return ecmaTest(labpat::labUnitOnlyLine(), word) || (token.hasMatch() && token.capturedStart() == 0)
        || unitAliases.contains(unitAliasKey(word)) || countPerMicrolitre(word).has_value();
}

// A word after a number that goes on with the name ("25 Hydroxy", "2 hrs
// after meal", "37 Yrs"), not a unit, flag, result in words, band label or
// method.
bool isNameWord(const QString &word, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression notName = ecmaRegex(
        QStringLiteral(R"(^(?:high|low|abnormal|critical|normal|borderline|panic|calculated|photometry|impedance)"
                       R"(|clia|eclia|cmia|hplc|elisa|enzymatic|immunoturbidimetry|immunoassay|and|or|the|with)"
                       R"(|lakhs?|lacs?|thousands?|thou|millions?|mill|cells|cumm|percent|units?|sec|secs|seconds|mins?)$)"),
        Ci);
    return !isUnitWord(word, unitAliases) && !isBandLabel(word) && !ecmaTest(labpat::textResult(), word)
        && !ecmaTest(notName, word);
}

// One number as the row prints it, and what stands around it.
struct Number
{
    qsizetype start = 0;
    qsizetype end = 0;
    QList<double> readings; // with its commas grouping digits, or a decimal comma
    QString comparison; // "<", "<=", ">", ">=" written before it
    bool minus = false; // a sign joined to it
    bool free = true; // may be a result cell of its own
    bool bracketed = false; // inside a bracket the row closes
    bool nameWordAfter = false;
    bool dated = false; // a date follows it: a previous result's column
    bool ofUnit = false; // a power of ten's ("x10^9")
};

QString comparisonBefore(const QString &before)
{
    static const QRegularExpression sign = ecmaRegex(QStringLiteral(R"((<=|>=|=<|=>|<|>|≤|≥)\s*$)"));
    const QRegularExpressionMatch m = sign.match(before);
    if (!m.hasMatch())
        return {};
    const QString s = m.captured(1);
    if (s == QStringLiteral("≤") || s == QStringLiteral("=<"))
        return QStringLiteral("<=");
    if (s == QStringLiteral("≥") || s == QStringLiteral("=>"))
        return QStringLiteral(">=");
    return s;
}

QList<Number> numbersOf(const QString &row, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(\d+(?:[.,]\d+)*)"));
    static const QRegularExpression rangeAfter
        = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|—|to\b)\s*(?:[<>]?[-+−]?\d|$))"), Ci);
    // A number glued to letters starts no range: "HCO3- 26" is an ion's charge and its value.
    static const QRegularExpression rangeBefore
        = ecmaRegex(QStringLiteral(R"((?<![A-Za-z\d.,])\d+(?:[.,]\d+)*\s*(?:-|–|—|\bto)\s*[-+−]?$)"), Ci);
    static const QRegularExpression limitWords
        = ecmaRegex(QStringLiteral(R"((?:\bup\s*to|\bupto|\bless\s+than|\bmore\s+than|\bbelow|\babove)\s*$)"), Ci);
    // "Near Optimal : 100": a band's limit after its label.
    static const QRegularExpression labelBefore = ecmaRegex(
        QStringLiteral(R"(([A-Za-z][A-Za-z\-]*(?:\s+[A-Za-z][A-Za-z\-]*){0,2})\s*:\s*(?:[<>]=?|[≤≥])?\s*$)"));
    static const QRegularExpression signJoined = ecmaRegex(QStringLiteral(R"((?:^|[\s(:])[-+−]$)"));
    static const QRegularExpression wordAfter = ecmaRegex(QStringLiteral(R"(^\s+([A-Za-z][A-Za-z\-]{2,})\b(?![/%.^]))"));
    static const QRegularExpression datedAfter = ecmaRegex(QStringLiteral(R"(^\s*(?:[HL*]\s+)?\u00a7)"));

    // A bracket the row never closes ("(ECLIA," of a name whose rest wrapped
    // onto the line below) holds none of the cells after it.
    QList<bool> closed(row.size(), false);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row.at(i);
        if (c == u'(' || c == u'[') {
            open.append(i);
        } else if ((c == u')' || c == u']') && !open.isEmpty()) {
            closed[open.takeLast()] = true;
        }
    }
    QList<Number> numbers;
    qsizetype depth = 0; // brackets open before the number
    qsizetype scanned = 0;
    for (auto it = number.globalMatch(row); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (; scanned < m.capturedStart(); ++scanned) {
            const QChar c = row.at(scanned);
            if ((c == u'(' || c == u'[') && closed.at(scanned))
                ++depth;
            else if ((c == u')' || c == u']') && depth > 0)
                --depth;
        }
        Number n;
        n.start = m.capturedStart();
        n.end = m.capturedEnd();
        const QString text = m.captured(0);
        const qsizetype points = text.count(u'.');
        const qsizetype commas = text.count(u',');
        if (const std::optional<double> grouped = parseDouble(QString(text).remove(u',')); grouped && points <= 1)
            n.readings.append(*grouped);
        if (commas == 1 && points == 0)
            n.readings.append(parseDouble(QString(text).replace(u',', u'.')).value_or(0));
        const QString before = row.left(n.start);
        const QString after = row.mid(n.end);
        const QChar prev = n.start > 0 ? row.at(n.start - 1) : QChar(u' ');
        const QChar next = n.end < row.size() ? row.at(n.end) : QChar(u' ');
        const QChar afterNext = n.end + 1 < row.size() ? row.at(n.end + 1) : QChar(u' ');
        n.comparison = comparisonBefore(before);
        n.minus = ecmaTest(signJoined, before) && prev != u'+';
        const bool broken = n.readings.isEmpty();
        const bool ratio = ((prev == u':' || prev == u'/') && n.start > 1 && row.at(n.start - 2).isDigit())
            || ((next == u':' || next == u'/') && afterNext.isDigit()) || prev == u'/';
        const bool code = m.capturedLength() >= 2 && m.captured(0).front() == u'0' && !m.captured(0).contains(u'.');
        bool glued = prev.isLetter() || prev == u'^' || prev == QChar(0x00d7) || prev == kMasked || next == kMasked
            || next == u'^' || next.category() == QChar::Number_Other;
        if (next.isLetter() || next == QChar(0x00b5) || next == QChar(0x03bc)) {
            static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(^\S+)"));
            static const QRegularExpression flag = ecmaRegex(QStringLiteral(R"(^[HL]\*?$)"));
            const QString gluedWord = word.match(after).captured(0);
            glued = glued || !(isUnitWord(gluedWord, unitAliases) || ecmaTest(flag, gluedWord));
        }
        const QRegularExpressionMatch label = labelBefore.match(before);
        const bool rangeEnd = ecmaTest(rangeAfter, after) || ecmaTest(rangeBefore, before) || ecmaTest(limitWords, before)
            || (label.hasMatch() && isBandLabel(label.captured(1)));
        // "11000)" on a wrapped name's second line: the end of a bracket opened on the line above.
        static const QRegularExpression closing = ecmaRegex(QStringLiteral(R"(^\s*[)\]])"));
        const bool closesUnopened = depth == 0 && ecmaTest(closing, after);
        n.bracketed = depth > 0;
        n.free = depth == 0 && !broken && !ratio && !code && !glued && !rangeEnd && !closesUnopened;
        const QRegularExpressionMatch w = wordAfter.match(after);
        n.nameWordAfter = w.hasMatch() && isNameWord(w.captured(1), unitAliases);
        n.dated = ecmaTest(datedAfter, after);
        n.ofUnit = prev == u'^' || next == u'^';
        numbers.append(n);
    }
    return numbers;
}

// True when the words between the name and the value end in a result in
// words ("Reactive (3.10) < 1.00"): the number is the lab's cut-off.
bool followsAWordResult(const QString &between)
{
    static const QRegularExpression bracketed = ecmaRegex(QStringLiteral(R"(\([^()]*\)|\[[^\[\]]*\])"));
    static const QRegularExpression wordResult = ecmaRegex(
        QStringLiteral(R"((?:^|\s)(?:positive|negative|non[-\s]?reactive|reactive|not\s+detected|detected|present|absent)"
                       R"(|nil|trace)\s*[:,]?\s*(?:[<>]=?|[≤≥])?\s*$)"),
        Ci);
    return ecmaTest(wordResult, replaceAllMatches(between, bracketed, QStringLiteral(" ")));
}

} // namespace

PrintedResultCheck checkPrintedResult(const PrintedResult &result, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression numeric
        = ecmaRegex(QStringLiteral(R"(^(<=|>=|<|>)?\s*([-+−])?\s*(\d+(?:\.\d+)?)$)"));
    const QRegularExpressionMatch v = numeric.match(result.value.trimmed());
    if (!v.hasMatch())
        return PrintedResultCheck::own;
    const QString comparison = v.captured(1);
    const bool minus = v.capturedLength(2) > 0 && v.captured(2) != QStringLiteral("+");
    const std::optional<double> value = parseDouble(v.captured(3));
    if (!value)
        return PrintedResultCheck::none;

    // "mg/dL 87 < 100": a row that starts with a unit names no test.
    const QString name = result.name.trimmed();
    if ((name.contains(u'/') || name.contains(u'%')) && !name.contains(u' ') && isUnitWord(name, unitAliases))
        return PrintedResultCheck::none;
    const QString row = withDatesMasked(plainSpacedNumbers(result.row));
    qsizetype nameEnd = 0;
    if (!result.name.isEmpty()) {
        const qsizetype at = row.indexOf(result.name, 0, Qt::CaseInsensitive);
        if (at >= 0)
            nameEnd = at + result.name.size();
    }
    const QList<Number> numbers = numbersOf(row, unitAliases);
    const bool printsAResult = std::any_of(numbers.cbegin(), numbers.cend(), [nameEnd](const Number &n) {
        return n.start >= nameEnd && n.free && !n.nameWordAfter && !n.dated;
    });
    // A titre or a result in words is a result too, though no number of its own.
    static const QRegularExpression otherResult = ecmaRegex(
        QStringLiteral(R"((?<![\d:])\d+\s*:\s*\d+(?![\d:])|\b(?:positive|negative|reactive|detected)\b)"), Ci);
    const PrintedResultCheck notOwn = printsAResult || ecmaTest(otherResult, row.mid(nameEnd))
        ? PrintedResultCheck::another
        : PrintedResultCheck::none;

    // "1000 to cells/µL <948 3000", "60.0 to <79.7 83.0": a range left open,
    // its end wrapped below in a narrow cell and read after the cells beside
    // it (or taken into the name); no number of the row is certain.
    static const QRegularExpression openRange = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|—|to)\s+(?:[A-Za-zµμ]|[<>≤≥]))"), Ci);
    if (std::any_of(numbers.cbegin(), numbers.cend(), [&](const Number &n) {
            return ecmaTest(openRange, row.mid(n.end));
        }))
        return PrintedResultCheck::another;

    // The value's own cell: the first number after the name that prints it
    // outside brackets ("MCH (27 - 32) 27": the bracketed range's end is not
    // the value's cell), else the first that prints it at all. An end of
    // the row's own range printed first, or a number of its unit, is passed
    // over where a later number prints the value ("3.5 - 5.1 mmol/L 5.1",
    // "4 - 11 x10^9/L 9").
    const auto passedOver = [&result](const Number &n) {
        return !n.free
            && (n.ofUnit || (result.low && n.readings.contains(*result.low))
                || (result.high && n.readings.contains(*result.high)));
    };
    qsizetype own = -1;
    for (const bool passFirst : { true, false }) {
        for (const bool outsideBrackets : { true, false }) {
            for (qsizetype i = 0; own < 0 && i < numbers.size(); ++i) {
                const Number &n = numbers.at(i);
                if (n.start < nameEnd || !n.readings.contains(*value) || n.comparison != comparison
                    || n.minus != minus || (passFirst && passedOver(n)))
                    continue;
                if (!outsideBrackets || !n.bracketed)
                    own = i;
            }
        }
    }
    if (own < 0)
        return notOwn;
    const Number &cell = numbers.at(own);
    if (!cell.free || cell.nameWordAfter)
        return notOwn;
    if (followsAWordResult(row.left(cell.start)))
        return PrintedResultCheck::another;
    // No other number after the name could be the result.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const Number &n = numbers.at(i);
        // A limit beside an unsigned result is the range's ("> 50 61").
        if (i == own || n.start < nameEnd || !n.free || (!n.comparison.isEmpty() && comparison.isEmpty()))
            continue;
        // A dated number after the result is a previous result's column.
        if (i > own && n.dated)
            continue;
        if (i < own && n.nameWordAfter)
            continue;
        const auto isLimit = [&n](std::optional<double> limit) { return limit && n.readings.contains(*limit); };
        // "< 100 mg/dL < 82": two signed numbers, either of which may be the limit.
        const bool bothSigned = !comparison.isEmpty() && !n.comparison.isEmpty();
        if (i > own && !bothSigned && (isLimit(result.low) || isLimit(result.high)))
            continue;
        return PrintedResultCheck::another;
    }
    return PrintedResultCheck::own;
}

QString printedRowKey(const QString &row)
{
    QString key;
    for (const QChar c : row) {
        if (c == QChar(0x00b5) || c == QChar(0x03bc))
            key.append(QLatin1Char('u'));
        else if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

} // namespace corvane
