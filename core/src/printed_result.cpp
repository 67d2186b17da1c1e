#include "printed_result.h"

#include "alias_keys.h"
#include "column_cells.h"
#include "count_units.h"
#include "ecma_regex.h"
#include "lab_alias_keys.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "lab_report_read.h"
#include "lab_row_match.h"
#include "match_text.h"
#include "number_text.h"
#include "observation_value.h"
#include "printed_numbers.h"
#include "printed_range.h"
#include "report_sections.h"
#include "result_columns.h"
#include "string_similarity.h"
#include "text_util.h"

#include <QList>
#include <QSet>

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
    static const QRegularExpression bandAfter = ecmaRegex(
        QStringLiteral(R"(^\s*[;,/]\s*([A-Za-z][A-Za-z\-]*(?:\s+[A-Za-z][A-Za-z\-]*){0,2})\s*:)"));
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
        // "01 82 U/L": a code column's number before the value; "03 %" is a
        // count printed with a leading zero, its unit after it.
        static const QRegularExpression firstWord = ecmaRegex(QStringLiteral(R"(^\s+(\S+))"));
        const QString wordNext = firstWord.match(after).captured(1);
        const bool unitNext = wordNext == u"%" || (!wordNext.isEmpty() && isUnitWord(wordNext, unitAliases));
        const bool code = m.capturedLength() >= 2 && m.captured(0).front() == u'0' && !m.captured(0).contains(u'.')
            && !unitNext;
        bool glued = prev.isLetter() || prev == u'^' || prev == QChar(0x00d7) || prev == kMasked || next == kMasked
            || next == u'^' || next.category() == QChar::Number_Other;
        if (next.isLetter() || next == QChar(0x00b5) || next == QChar(0x03bc)) {
            static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(^\S+)"));
            static const QRegularExpression flag = ecmaRegex(QStringLiteral(R"(^[HL]\*?$)"));
            const QString gluedWord = word.match(after).captured(0);
            glued = glued || !(isUnitWord(gluedWord, unitAliases) || ecmaTest(flag, gluedWord));
        }
        const QRegularExpressionMatch label = labelBefore.match(before);
        // "38 ; High: > 38": a band's limit wrapped onto the line below, the
        // rest of its list after it.
        const QRegularExpressionMatch nextBand = bandAfter.match(after);
        const bool rangeEnd = ecmaTest(rangeAfter, after) || ecmaTest(rangeBefore, before) || ecmaTest(limitWords, before)
            || (label.hasMatch() && isBandLabel(label.captured(1)))
            || (nextBand.hasMatch() && isBandLabel(nextBand.captured(1)));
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

// True when the row prints a cell that may be a result from `from` on: a
// number of its own (no range's end, date, code, or number of the name), a
// titre, or a result in words.
bool printsAResultFrom(const QString &maskedRow, qsizetype from, const QList<Number> &numbers)
{
    const bool number = std::any_of(numbers.cbegin(), numbers.cend(), [from](const Number &n) {
        return n.start >= from && n.free && !n.nameWordAfter && !n.dated;
    });
    static const QRegularExpression otherResult = ecmaRegex(
        QStringLiteral(R"((?<![\d:])\d+\s*:\s*\d+(?![\d:])|\b(?:positive|negative|reactive|detected)\b)"), Ci);
    return number || ecmaTest(otherResult, maskedRow.mid(from));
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
    const PrintedResultCheck notOwn
        = printsAResultFrom(row, nameEnd, numbers) ? PrintedResultCheck::another : PrintedResultCheck::none;

    // "1000 to cells/µL <948 3000", "60.0 to <79.7 83.0": a range left open,
    // its end wrapped below in a narrow cell and read after the cells beside
    // it (or taken into the name); no number of the row is certain. An ion's
    // charge after a number glued to its name opens none ("cHCO3- mmol/L 25").
    static const QRegularExpression openRange = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|—|to)\s+(?:[A-Za-zµμ]|[<>≤≥]))"), Ci);
    if (std::any_of(numbers.cbegin(), numbers.cend(), [&](const Number &n) {
            const bool ofAWord = n.start > 0 && row.at(n.start - 1).isLetter();
            return !ofAWord && ecmaTest(openRange, row.mid(n.end));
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
    // "< 9.9 10.1 07/10/2024": a dated number after another is the previous
    // result, whatever sign the one before it prints.
    if (cell.dated && std::any_of(numbers.cbegin(), numbers.cbegin() + own, [nameEnd](const Number &n) {
            return n.start >= nameEnd && n.free && !n.nameWordAfter;
        }))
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

namespace {

// ---- what a word may be in a row of its test ----
//
// Besides the test's own names, a row may print a few neutral words: the
// short closed lists below. Each is matched in the compactAliasKey form of
// one word.

// The words a report prints for the specimen a test was done on.
std::optional<Specimen> specimenOfWord(const QString &key)
{
    static const QSet<QString> blood { QStringLiteral("serum"),    QStringLiteral("plasma"),
                                       QStringLiteral("blood"),    QStringLiteral("whole"),
                                       QStringLiteral("edta"),     QStringLiteral("fluoride"),
                                       QStringLiteral("heparin"),  QStringLiteral("sr"),
                                       QStringLiteral("venous"),   QStringLiteral("arterial"),
                                       QStringLiteral("capillary") };
    static const QSet<QString> urine { QStringLiteral("urine"), QStringLiteral("urinary") };
    static const QSet<QString> stool { QStringLiteral("stool"), QStringLiteral("faecal"), QStringLiteral("fecal"),
                                       QStringLiteral("faeces"), QStringLiteral("feces"), QStringLiteral("motion") };
    if (blood.contains(key))
        return Specimen::blood;
    if (urine.contains(key))
        return Specimen::urine;
    if (stool.contains(key))
        return Specimen::stool;
    return std::nullopt;
}

// Methods, in brackets after a name or in a column of their own.
bool isMethodWord(const QString &key)
{
    static const QSet<QString> methods {
        QStringLiteral("method"),      QStringLiteral("clia"),         QStringLiteral("eclia"),
        QStringLiteral("cmia"),        QStringLiteral("elfa"),         QStringLiteral("elisa"),
        QStringLiteral("hplc"),        QStringLiteral("ise"),          QStringLiteral("enzymatic"),
        QStringLiteral("kinetic"),     QStringLiteral("colorimetric"), QStringLiteral("photometry"),
        QStringLiteral("photometric"), QStringLiteral("spectrophotometry"), QStringLiteral("spectrophotometric"),
        QStringLiteral("turbidimetry"), QStringLiteral("immunoturbidimetry"),
        QStringLiteral("nephelometry"), QStringLiteral("immunoassay"), QStringLiteral("chemiluminescence"),
        QStringLiteral("impedance"),   QStringLiteral("microscopy"),   QStringLiteral("calculated"),
        QStringLiteral("calc"),        QStringLiteral("derived"),      QStringLiteral("automated"),
        QStringLiteral("jaffe"),       QStringLiteral("hexokinase"),   QStringLiteral("god"),
        QStringLiteral("pod"),         QStringLiteral("biuret"),       QStringLiteral("uricase"),
        QStringLiteral("urease"),      QStringLiteral("westergren"),   QStringLiteral("ifcc"),
        QStringLiteral("ngsp"),        QStringLiteral("idms"),         QStringLiteral("mdrd"),
        QStringLiteral("ckd"),         QStringLiteral("epi"),          QStringLiteral("penia"),
        QStringLiteral("petia"),       QStringLiteral("chod"),         QStringLiteral("pap"),
        QStringLiteral("gpo"),         QStringLiteral("ecl"),          QStringLiteral("cockcroft"),
        QStringLiteral("gault"),       QStringLiteral("nephelometric"), QStringLiteral("turbidimetric"),
    };
    return methods.contains(key);
}

// A flag beside a result.
bool isFlagWord(const QString &key)
{
    static const QSet<QString> flags { QStringLiteral("h"),        QStringLiteral("l"),
                                       QStringLiteral("hh"),       QStringLiteral("ll"),
                                       QStringLiteral("high"),     QStringLiteral("low"),
                                       QStringLiteral("a"),        QStringLiteral("abnormal"),
                                       QStringLiteral("critical"), QStringLiteral("normal") };
    return flags.contains(key);
}

// The words of a range or a limit ("up to", "less than", "Ref. range").
bool isRangeWord(const QString &key)
{
    static const QSet<QString> words { QStringLiteral("to"),       QStringLiteral("up"),
                                       QStringLiteral("upto"),     QStringLiteral("less"),
                                       QStringLiteral("more"),     QStringLiteral("greater"),
                                       QStringLiteral("than"),     QStringLiteral("below"),
                                       QStringLiteral("above"),    QStringLiteral("equal"),
                                       QStringLiteral("or"),       QStringLiteral("ref"),
                                       QStringLiteral("range"),    QStringLiteral("reference"),
                                       QStringLiteral("interval") };
    return words.contains(key);
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// A caption over a value ("Value 139 mmol/L", "Observed Value").
bool isCaptionWord(const QString &key)
{
    static const QSet<QString> captions { QStringLiteral("value"), QStringLiteral("result"),
                                          QStringLiteral("results"), QStringLiteral("observed") };
    return captions.contains(key);
}

// "H.D.L.": initials with full stops are one word.
QString withInitialsJoined(const QString &word)
{
    static const QRegularExpression initials = ecmaRegex(QStringLiteral(R"(^(?:[A-Za-z]\.){2,}[A-Za-z]?$)"));
    return ecmaTest(initials, word) ? QString(word).remove(u'.') : word;
}

// What a test's names say of it: their words, the specimen they name, and
// whether "total" may stand beside them.
class TestWords
{
public:
    TestWords(const LabTextCatalog &catalog, const QString &code)
        : _words(wordsOf(catalog, code))
        , _percent(isUnitOfTest(catalog, code, QStringLiteral("%")))
    {
        _specimen = std::any_of(_words.cbegin(), _words.cend(),
                                [](const QString &w) { return specimenOfWord(w) == Specimen::urine; })
            ? Specimen::urine
            : std::any_of(_words.cbegin(), _words.cend(),
                          [](const QString &w) { return specimenOfWord(w) == Specimen::stool; })
            ? Specimen::stool
            : Specimen::blood;
        // "total" beside a part of a total would make it the total.
        static const QStringList parts { QStringLiteral("free"),      QStringLiteral("direct"),
                                         QStringLiteral("indirect"),  QStringLiteral("ionised"),
                                         QStringLiteral("ionized"),   QStringLiteral("conjugated"),
                                         QStringLiteral("unconjugated"), QStringLiteral("bound"),
                                         QStringLiteral("hdl"),       QStringLiteral("ldl"),
                                         QStringLiteral("vldl"),      QStringLiteral("non") };
        _total = std::none_of(parts.cbegin(), parts.cend(), [this](const QString &p) { return _words.contains(p); });
    }

    Specimen specimen() const { return _specimen; }

    // What a word may be beside the test's name: none, neutral, or the
    // test's own.
    enum class Part { none, neutral, own };

    // One word of a name (compactAliasKey form): the test's, a misprint of
    // one letter in a long one of the test's, or neutral beside its name. A
    // specimen word that agrees with the test is neutral even where one of
    // its names holds it ("Urine" of "Urine Glucose").
    Part partOf(const QString &key) const
    {
        if (key.isEmpty() || std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit(); }))
            return Part::neutral;
        if (isMethodWord(key) || (_total && key == QLatin1String("total")) || specimenOfWord(key) == _specimen)
            return Part::neutral;
        if (_words.contains(key))
            return Part::own;
        constexpr qsizetype kShortestMisprinted = 5;
        if (key.size() < kShortestMisprinted)
            return Part::none;
        // A letter before the word is none: an analyser's "c" ("cHbA1c")
        // makes it another quantity.
        const bool misprinted = std::any_of(_words.cbegin(), _words.cend(), [&key](const QString &word) {
            return word.size() >= kShortestMisprinted && std::abs(word.size() - key.size()) <= 1
                && editDistance(word, key) <= 1 && !(key.size() > word.size() && key.endsWith(word));
        });
        return misprinted ? Part::own : Part::none;
    }

    // A word as printed ("Anti-HCV", "(MCHC)33.3", "HbA1c", a blood gas's
    // "cNa+"): none when a piece of its letters is no part of the test's
    // name, own when one of them is the test's.
    Part partOfWord(const QString &printed) const
    {
        // "C-Peptide%", "(TLC) %": a share is no part of a test that counts
        // no share.
        if (!_percent && printed.contains(QLatin1Char('%')))
            return Part::none;
        // "P-CRP", "fP-Glucose": a specimen's letters stand for its words,
        // which must agree with the test as the words would.
        const std::optional<SpecimenPrefix> prefix = specimenPrefix(printed);
        const QString spelled = prefix ? prefix->words + QLatin1Char(' ') + ionName(prefix->name) : ionName(printed);
        Part part = Part::neutral;
        const QStringList pieces
            = spacedAliasKey(withInitialsJoined(spelled)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "Гемоглобин", "г/л": letters of another script name no part of a test.
        if (pieces.isEmpty())
            return Part::none;
        for (const QString &piece : pieces) {
            const Part one = partOf(compactAliasKey(piece));
            if (one == Part::none)
                return Part::none;
            if (one == Part::own)
                part = Part::own;
        }
        return hasLetter(printed) || printed.contains(QLatin1Char('%')) ? part : Part::none;
    }

private:
    static const QSet<QString> &wordsOf(const LabTextCatalog &catalog, const QString &code)
    {
        static const QSet<QString> none;
        const auto found = catalog.nameWords.constFind(code);
        return found == catalog.nameWords.cend() ? none : *found;
    }

    const QSet<QString> &_words;
    bool _percent = false;
    Specimen _specimen = Specimen::blood;
    bool _total = true;
};

// Brackets and punctuation around a word ("(H)", "Calcium,", "Ratio:").
bool isOuterMark(QChar c)
{
    return QStringView(u"()[]{},;:.'\"*|=!?").contains(c);
}

// A name in a lab's own language beside the test's ("Plaquetas" of
// "Plaquetas / Platelets", "Гемоглобин" of "Гемоглобин (HGB)"): words of
// letters alone, in any script, none of them a word of any test the
// catalogue knows, nor a specimen, method or a word that makes a test
// another ("Corrected").
bool isTranslatedName(const QString &text, const LabTextCatalog &catalog)
{
    static const QSet<QString> otherTest { QStringLiteral("corrected"), QStringLiteral("adjusted"),
                                           QStringLiteral("estimated"), QStringLiteral("ratio"),
                                           QStringLiteral("index"),     QStringLiteral("percent"),
                                           QStringLiteral("percentage"), QStringLiteral("fraction") };
    const QStringList words = splitWords(text);
    constexpr qsizetype kLongestName = 5;
    if (words.isEmpty() || words.size() > kLongestName)
        return false;
    return std::all_of(words.cbegin(), words.cend(), [&catalog](const QString &word) {
        if (!std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); }))
            return false;
        const QString key = compactAliasKey(word);
        return key.isEmpty()
            || (!catalog.anyNameWords.contains(key) && !specimenOfWord(key) && !isMethodWord(key)
                && !otherTest.contains(key));
    });
}

// Which characters of a row some part of it accounts for.
class Accounted
{
public:
    explicit Accounted(qsizetype size)
        : _done(size, false)
    { }

    void take(qsizetype from, qsizetype to)
    {
        for (qsizetype i = std::max<qsizetype>(0, from); i < to && i < _done.size(); ++i)
            _done[i] = true;
    }
    void takeMatches(const QRegularExpression &re, const QString &row, qsizetype from, qsizetype to)
    {
        for (auto it = re.globalMatch(row.left(to), from); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            take(m.capturedStart(), m.capturedEnd());
        }
    }
    bool taken(const WordSpan &word) const { return _done.at(word.start); }

private:
    QList<bool> _done;
};

// A band's label before its limit ("Near Optimal : 100 - 129", "Males 13 -
// 17", "Deficiency: <20"), or after another band whose list wraps before its
// limit ("Desirable : <200 / Borderline"): the run of words is taken.
void takeBandLabels(const QString &row, const QList<WordSpan> &words, Accounted &accounted)
{
    static const QRegularExpression limitAhead = ecmaRegex(QStringLiteral(R"(^\s*[:=]?\s*(?:[<>≤≥]|\d|up\s*to\b))"),
                                                           EcmaFlag::CaseInsensitive);
    static const QRegularExpression listGoesOn = ecmaRegex(QStringLiteral(R"([/;]\s*$)"));
    static const QRegularExpression wrapsAhead = ecmaRegex(QStringLiteral(R"(^\s*(?:[/;].*)?$)"));
    // A serology band's label ("Non-immune: <10 ; Immune: >=10").
    static const QRegularExpression verdict = ecmaRegex(
        QStringLiteral(R"(^(?:(?:non[\s\-]?)?(?:immune|reactive)|equivocal|indeterminate|negative|positive)$)"),
        EcmaFlag::CaseInsensitive);
    constexpr qsizetype kLongestLabel = 4;
    for (qsizetype i = 0; i < words.size(); ++i) {
        for (qsizetype n = std::min(kLongestLabel, words.size() - i); n >= 1; --n) {
            const WordSpan &first = words.at(i);
            const WordSpan &last = words.at(i + n - 1);
            QString label = row.mid(first.start, last.end - first.start);
            const bool colon = label.endsWith(QLatin1Char(':'));
            while (!label.isEmpty() && isOuterMark(label.back()))
                label.chop(1);
            if (label.isEmpty() || !hasLetter(label) || containsAsciiDigit(label))
                continue;
            const bool wrapped = ecmaTest(listGoesOn, row.left(first.start)) && ecmaTest(wrapsAhead, row.mid(last.end));
            if ((colon || wrapped || ecmaTest(limitAhead, row.mid(last.end)))
                && (isBandLabel(label) || ecmaTest(verdict, label))) {
                accounted.take(first.start, last.end);
                i += n - 1;
                break;
            }
        }
    }
}

// The word without a number or range run into its start ("8.0%",
// "161mg/dl", "136L", "135-145mmol/L") or its end ("cells/cumm4000-11000",
// "Transaminase04"): a cell run into the next.
QString withoutNumbersRunIn(const QString &word)
{
    static const QRegularExpression number = ecmaRegex(
        QStringLiteral(R"(^[<>≤≥(\[]*[-+−]?\d+(?:[.,]\d+)*(?:\s*(?:-|–)\s*\d+(?:[.,]\d+)*)?)"));
    static const QRegularExpression numberAfter = ecmaRegex(
        QStringLiteral(R"((?<=[A-Za-zµμ%]{3})[(\[]?\d+(?:[.,]\d+)*(?:\s*(?:-|–)\s*\d+(?:[.,]\d+)*)?[)\]]?$)"));
    const QRegularExpressionMatch m = number.match(word);
    QString rest = m.hasMatch() ? word.mid(m.capturedEnd()) : word;
    if (const QRegularExpressionMatch after = numberAfter.match(rest); after.hasMatch())
        rest.truncate(after.capturedStart());
    qsizetype a = 0;
    while (a < rest.size() && isOuterMark(rest.at(a)))
        ++a;
    return rest.mid(a);
}

} // namespace

bool isUnitOfTest(const LabTextCatalog &catalog, const QString &code, const QString &unit)
{
    const QString canonical = catalog.canonicalUnits.value(code);
    const QString printed = unitAliasKey(withoutTrailingPunctuation(unit));
    if (canonical.isEmpty() || printed.isEmpty())
        return false;
    const QString canonicalKey = unitAliasKey(canonical);
    const QString *spelled = catalog.unitAliases.find(printed);
    if (printed == canonicalKey || (spelled && unitAliasKey(*spelled) == canonicalKey))
        return true;
    // A misread unit the fold mends ("mg/idl").
    const QString folded = labUnitFold(unit);
    if (!folded.isEmpty() && folded == labUnitFold(canonical))
        return true;
    return otherUnitFactor(catalog, code, unit).has_value();
}

bool isResultOfTest(const LabTextCatalog &catalog, const QString &code, const QString &value, const QString &unit)
{
    // A test in words has neither limits nor a unit.
    const bool reportsNumbers = catalog.physicalLimits.contains(code) || !catalog.canonicalUnits.value(code).isEmpty();
    const ParsedObservationValue parsed = parseReportedValue(value);
    if (!parsed.numeric)
        return !reportsNumbers || TestWords(catalog, code).specimen() != Specimen::blood;
    if (!reportsNumbers)
        return false;
    if (!brokenPhysicalLimit(catalog, code, *parsed.numeric, unit))
        return true;
    // A count printed without its unit may be in any scale counts are
    // printed in ("8155" per µL).
    const QList<double> scales
        = trim(unit).isEmpty() ? countScaleFactors(catalog.canonicalUnits.value(code)) : QList<double>();
    return std::any_of(scales.cbegin(), scales.cend(), [&](double factor) {
        return withinPhysicalLimit(catalog.physicalLimits, code, *parsed.numeric * factor);
    });
}

namespace {

// The words left over, and whether the row prints a unit of the test.
QStringList leftOver(const PrintedRow &printed, const LabTextCatalog &catalog, bool *printsOwnUnit)
{
    const TestWords test(catalog, printed.code);
    const QString row = withDatesMasked(printed.row);
    Accounted accounted(row.size());

    // The name where the path found it, as printed or as the catalogue
    // spells it ("2 hrs after meal" is "Post Prandial").
    const QString name = trim(printed.name);
    bool named = false; // a word of the test's own names is printed
    qsizetype nameEnd = 0;
    // The name as printed (`asPrinted`) or as the catalogue spells it.
    const auto isTestsName = [&test](const QString &printedName, bool asPrinted) {
        // "Urine Glucose, Fasting (Plasma)": a specimen the catalogue's
        // spelling leaves out with the brackets is still the name's.
        const QStringList printedWords = splitWords(printedName);
        if (std::any_of(printedWords.cbegin(), printedWords.cend(), [&test](const QString &word) {
                return specimenOfWord(compactAliasKey(word)) && test.partOfWord(word) == TestWords::Part::none;
            }))
            return false;
        QStringList spellings = catalogueSpellings(printedName);
        if (asPrinted)
            spellings.prepend(printedName);
        return std::any_of(spellings.cbegin(), spellings.cend(), [&test](const QString &spelled) {
            bool own = false;
            bool whole = true;
            for (const QString &word : splitWords(spelled)) {
                const TestWords::Part part = hasLetter(word) || word.contains(QLatin1Char('%'))
                    ? test.partOfWord(word)
                    : TestWords::Part::neutral;
                whole = whole && part != TestWords::Part::none;
                own = own || part == TestWords::Part::own;
            }
            return whole && own;
        });
    };
    qsizetype nameStart = 0;
    if (const qsizetype at = name.isEmpty() ? -1 : row.indexOf(name, 0, Qt::CaseInsensitive); at >= 0) {
        nameStart = at;
        nameEnd = at + name.size();
        // "Plaquetas / Platelets": the name in the lab's language beside the
        // test's; "Гемоглобин (HGB)": before the test's name in brackets.
        static const QRegularExpression bracketed = ecmaRegex(QStringLiteral(R"(^([^()]+?)\s*\(([^()]+)\)$)"));
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QRegularExpressionMatch inBrackets = bracketed.match(name);
        const bool bilingual = (slash > 0 && name.indexOf(QLatin1Char('/'), slash + 1) < 0
                                && ((isTestsName(name.left(slash), true) && isTranslatedName(name.mid(slash + 1), catalog))
                                    || (isTestsName(name.mid(slash + 1), true)
                                        && isTranslatedName(name.left(slash), catalog))))
            || (inBrackets.hasMatch() && isTestsName(inBrackets.captured(2), true)
                && isTranslatedName(inBrackets.captured(1), catalog));
        if (bilingual || isTestsName(name, false)) {
            accounted.take(at, nameEnd);
            named = true;
        }
    }
    // The result cell, whole.
    qsizetype valueStart = nameEnd;
    qsizetype valueEnd = nameEnd;
    if (const QString value = trim(printed.value); !value.isEmpty()) {
        qsizetype at = row.indexOf(value, nameEnd, Qt::CaseInsensitive);
        if (at < 0)
            at = row.indexOf(value, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            valueStart = at;
            valueEnd = at + value.size();
            accounted.take(valueStart, valueEnd);
        }
    }
    // The name in the lab's language printed beside the one a path matched:
    // "Plaquetas / " before it, or " / Plaquetas" between it and the value.
    if (named) {
        static const QRegularExpression before = ecmaRegex(QStringLiteral(R"(^\s*([^/]+?)\s*/\s*$)"));
        static const QRegularExpression after = ecmaRegex(QStringLiteral(R"(^\s*/\s*([^/]+?)\s*$)"));
        if (const QRegularExpressionMatch m = before.match(row.left(nameStart));
            m.hasMatch() && isTranslatedName(m.captured(1), catalog))
            accounted.take(0, nameStart);
        if (const QRegularExpressionMatch m = after.match(row.mid(nameEnd, valueStart - nameEnd));
            valueStart > nameEnd && m.hasMatch() && isTranslatedName(m.captured(1), catalog))
            accounted.take(nameEnd, valueStart);
    }
    // A specimen column's cell must agree with the test, as a specimen's word does.
    for (const QString &column : printed.columns) {
        const QString cell = trim(column);
        const QStringList words = splitWords(cell);
        if (std::all_of(words.cbegin(), words.cend(),
                        [](const QString &word) { return specimenOfWord(compactAliasKey(word)).has_value(); }))
            continue;
        if (const qsizetype at = row.indexOf(cell, nameEnd); at >= 0)
            accounted.take(at, at + cell.size());
    }
    // Between a sentence's name and its value, the words that join them.
    static const QRegularExpression joining
        = ecmaRegex(QStringLiteral(R"(\b(?:was|were|is|are|of|at|came\s+back\s+(?:at|as)|measured|reads?)\b)"),
                    EcmaFlag::CaseInsensitive);
    static const QRegularExpression your = ecmaRegex(QStringLiteral(R"(\byour\b)"), EcmaFlag::CaseInsensitive);
    const qsizetype sentence = row.left(valueStart).lastIndexOf(your);
    if (valueStart > nameEnd || sentence >= 0)
        accounted.takeMatches(joining, row, sentence >= 0 ? sentence : nameEnd, valueStart);
    // A sentence's pair ("On review, your ESR : 26 mm/hr and your ALT ..."):
    // its row is the span from its name to its unit.
    if (sentence >= 0) {
        accounted.take(0, sentence + 4);
        const QString unit = unitAtStart(row.mid(valueEnd), catalog.unitAliases);
        const qsizetype unitAt = unit.isEmpty() ? -1 : row.indexOf(unit, valueEnd);
        accounted.take(unitAt >= 0 ? unitAt + unit.size() : valueEnd, row.size());
    }
    // After the result, a result in words is the reference of a test in words.
    static const QRegularExpression wordResult
        = ecmaRegex(QStringLiteral("(?<![A-Za-z])") + labpat::textResultSource(), EcmaFlag::CaseInsensitive);
    accounted.takeMatches(wordResult, row, valueEnd, row.size());

    const bool wordsResult = !parseReportedValue(printed.value).numeric.has_value();
    QList<WordSpan> words = wordSpans(row);
    words.removeIf([&accounted](const WordSpan &word) { return accounted.taken(word); });
    takeBandLabels(row, words, accounted);

    QStringList left;
    qsizetype unitEnd = 0; // of a unit of several words
    for (const WordSpan &at : std::as_const(words)) {
        if (at.start < unitEnd || accounted.taken(at))
            continue;
        const QString printedWord = row.mid(at.start, at.end - at.start);
        qsizetype a = 0;
        qsizetype b = printedWord.size();
        while (a < b && isOuterMark(printedWord.at(a)))
            ++a;
        while (b > a && isOuterMark(printedWord.at(b - 1)))
            --b;
        const QString word = printedWord.mid(a, b - a);
        if (!hasLetter(word) && !word.contains(QLatin1Char('%')))
            continue;
        const QString rest = withoutNumbersRunIn(word);
        if (const TestWords::Part part = test.partOfWord(word); part != TestWords::Part::none) {
            named = named || part == TestWords::Part::own;
            continue;
        }
        // A unit, of this word or of this and the next ones; or run into a number.
        QString unit = unitAtStart(word, catalog.unitAliases);
        if (const QString wider = unitAtStart(row.mid(at.start + a), catalog.unitAliases); wider.contains(u' '))
            unit = wider;
        if ((unit.isEmpty() || !isUnitOfTest(catalog, printed.code, unit)) && rest != word) {
            if (const QString own = unitAtStart(rest, catalog.unitAliases); !own.isEmpty())
                unit = own;
        }
        if (unit.isEmpty() && rest != word && hasLetter(rest)) {
            if (const TestWords::Part part = test.partOfWord(rest); part != TestWords::Part::none) {
                named = named || part == TestWords::Part::own;
                continue;
            }
        }
        if (!unit.isEmpty()) {
            if (unit.size() > word.size())
                unitEnd = at.start + a + unit.size();
            if (!isUnitOfTest(catalog, printed.code, unit))
                left.append(unit);
            else if (printsOwnUnit)
                *printsOwnUnit = true;
            continue;
        }
        const QString key = compactAliasKey(rest);
        // "ABO Group A Positive": a letter before a result in words is of
        // the result, never a flag.
        // "Lipoprotein (a)%": a share's mark makes a letter no flag.
        const bool flag = isFlagWord(key) && !word.contains(QLatin1Char('%')) && (at.start >= valueStart || !wordsResult);
        if (!hasLetter(rest) || flag || isRangeWord(key) || (at.start < valueStart && isCaptionWord(key)))
            continue;
        // "... 3.5 - 7.2 mg/dL ZX": the lab's code closing a row after its range or unit.
        static const QRegularExpression labCode = ecmaRegex(QStringLiteral(R"(^[A-Z]{2,4}$)"));
        static const QRegularExpression rangeOrUnit = ecmaRegex(QStringLiteral(R"([\d/%])"));
        if (&at == &std::as_const(words).last() && at.start >= valueEnd && ecmaTest(labCode, word)
            && ecmaTest(rangeOrUnit, row.mid(valueEnd, at.start - valueEnd)))
            continue;
        left.append(word);
    }
    // Neutral words alone name no test ("Urine | Trace").
    if (!named)
        left.append(name.isEmpty() ? row : name);
    return left;
}

// A unit as a path read it that is another part of the row: a flag, a
// method, a specimen, a band's label ("45 H Plasma %" read with "Plasma"),
// or a unit the range was run into ("x10^3/µL 2.0-7.0").
bool isNoUnit(const QString &unit)
{
    static const QRegularExpression range
        = ecmaRegex(QStringLiteral(R"(\s[<>]?\d+(?:[.,]\d+)?\s*(?:-|–|to)\s*\d)"), EcmaFlag::CaseInsensitive);
    if (ecmaTest(range, unit))
        return true;
    // "Serum/Plasma", "/Plasma": a specimen's words are no unit, whatever marks part them.
    static const QRegularExpression letters = ecmaRegex(QStringLiteral(R"([^\W\d_]+)"));
    QStringList runs;
    for (auto it = letters.globalMatch(unit); it.hasNext();)
        runs.append(compactAliasKey(it.next().captured(0)));
    if (!runs.isEmpty() && std::all_of(runs.cbegin(), runs.cend(), [](const QString &run) {
            return specimenOfWord(run).has_value();
        }))
        return true;
    // "L/L", "mg%": a unit's marks make it no word of another part.
    const QString key = compactAliasKey(unit);
    const bool words = std::all_of(unit.cbegin(), unit.cend(), [](QChar c) { return c.isLetter() || isTrimSpace(c); });
    return words && !key.isEmpty()
        && (isFlagWord(key) || isMethodWord(key) || specimenOfWord(key) || isBandLabel(unit)
            || namedColumnCell(unit).has_value());
}

// The tests the catalogue knows by the name, whole.
QStringList testsNamed(const QString &name, const LabTextCatalog &catalog)
{
    QStringList codes = catalog.aliases.value(compactAliasKey(name));
    for (const QString &code : catalog.aliases.value(spacedAliasKey(name))) {
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// True when the name is two tests' names side by side, one of them no
// name of the test ("CRP hs-CRP", "Hb HbA1c"), though every word of it is
// one of the test's: the row is neither test's. A name the catalogue knows
// whole as the test's ("Hemoglobin A1c", "PT INR") is one name.
bool isTwoTestsNames(const QString &name, const QString &code, const LabTextCatalog &catalog)
{
    QStringList words = splitWords(withoutMethods(name));
    words.removeIf([](const QString &word) {
        const QString key = compactAliasKey(word);
        return key.isEmpty() || isMethodWord(key) || specimenOfWord(key).has_value();
    });
    if (words.size() < 2 || testsNamed(words.join(QLatin1Char(' ')), catalog).contains(code))
        return false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QStringList first = testsNamed(words.mid(0, i).join(QLatin1Char(' ')), catalog);
        const QStringList rest = testsNamed(words.mid(i).join(QLatin1Char(' ')), catalog);
        if (!first.isEmpty() && !rest.isEmpty() && !(first.contains(code) && rest.contains(code)))
            return true;
    }
    return false;
}

} // namespace

QStringList wordsLeftOver(const PrintedRow &printed, const LabTextCatalog &catalog)
{
    return leftOver(printed, catalog, nullptr);
}

RowOfTest checkRowOfTest(const PrintedRow &row, const LabTextCatalog &catalog)
{
    // A unit of the test printed in the row is its unit: a row read without
    // it, or with another word for it, is named.
    bool printsOwnUnit = false;
    const QStringList left = leftOver(row, catalog, &printsOwnUnit);
    if (isNoUnit(row.unit) || (printsOwnUnit && trim(row.unit).isEmpty()) || isTwoTestsNames(row.name, row.code, catalog))
        return {};
    if (left.isEmpty()) {
        if (isResultOfTest(catalog, row.code, row.value, row.unit))
            return { PrintedResultCheck::own, row.code };
        return {};
    }
    // "Glucose | Urine | Nil": the name's test of the specimen it prints.
    const QString name = trim(row.name);
    if (left.size() == 1 && !name.isEmpty() && specimenOfWord(compactAliasKey(left.first()))) {
        const QString specimen = left.first();
        const QStringList names { specimen + QLatin1Char(' ') + name, name + QLatin1Char(' ') + specimen };
        for (const QString &named : names) {
            const QStringList *codes = catalog.aliases.find(compactAliasKey(named));
            if (!codes || codes->size() != 1 || codes->first() == row.code)
                continue;
            PrintedRow other = row;
            other.code = codes->first();
            if (wordsLeftOver(other, catalog).isEmpty() && isResultOfTest(catalog, other.code, row.value, row.unit))
                return { PrintedResultCheck::own, other.code };
        }
    }
    return {};
}

bool isNamedColumnTitle(const QString &title)
{
    static const QRegularExpression named = ecmaRegex(
        QStringLiteral(R"(^(?:lab|(?:lab\s+|test\s+)?code|specimen|sample(?:\s+type)?|category|dept\.?|department)$)"),
        EcmaFlag::CaseInsensitive);
    return ecmaTest(named, trim(title));
}

QString unitInNameBrackets(const QString &name, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression bracketAtEnd
        = ecmaRegex(QStringLiteral(R"(\S\s*[(\[]\s*([^()\[\]]+?)\s*[)\]]\s*$)"));
    const QRegularExpressionMatch m = bracketAtEnd.match(name);
    if (!m.hasMatch())
        return {};
    const QString inner = m.captured(1);
    return unitAliases.contains(unitAliasKey(inner)) || countPerMicrolitre(inner) ? inner : QString();
}

QString withoutUnitInBrackets(const QString &name, const UnitAliasMap &unitAliases)
{
    if (unitInNameBrackets(name, unitAliases).isEmpty())
        return name;
    const qsizetype open = std::max(name.lastIndexOf(QLatin1Char('(')), name.lastIndexOf(QLatin1Char('[')));
    return trim(name.left(open));
}

namespace {

// The end of the first run of words that a test of the catalogue is known
// by ("Corrected CA 19-9", "TG (Hexokinase) CA 19-9", "cHbA1c"), starting
// before `before`; -1 for none. A blood gas's "c" before a name counts for
// no word of it.
qsizetype endOfTestsName(const QString &row, qsizetype before, const LabTextCatalog &catalog)
{
    constexpr qsizetype kLongestName = 6; // words
    static const QRegularExpression wordPattern = ecmaRegex(QStringLiteral(R"([^\s,;:/()\[\]]+)"));
    static const QRegularExpression gasPrefix = ecmaRegex(QStringLiteral(R"(^ct?(?=[A-Z]))"));
    QList<std::pair<qsizetype, qsizetype>> words; // start, end
    QStringList texts;
    for (auto it = wordPattern.globalMatch(row); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({ m.capturedStart(), m.capturedEnd() });
        texts.append(m.captured(0));
    }
    const auto known = [&catalog](const QString &name) {
        return !namesNoTest(name)
            && (catalog.aliases.contains(compactAliasKey(name)) || catalog.aliases.contains(spacedAliasKey(name)));
    };
    for (qsizetype first = 0; first < words.size() && words.at(first).first < before; ++first) {
        for (qsizetype last = std::min(words.size(), first + kLongestName) - 1; last >= first; --last) {
            QString name = texts.mid(first, last - first + 1).join(QLatin1Char(' '));
            if (known(name) || (last == first && known(replaceAllMatches(name, gasPrefix, QString()))))
                return words.at(last).second;
        }
    }
    return -1;
}

// The numbers of a line that stand as words of their own, and of those
// the ones inside a range ("10 - 30", "10 à 30") or after a limit's sign.
struct LimitNumbers
{
    qsizetype all = 0;
    qsizetype inLimits = 0;
};
LimitNumbers limitNumbers(const QString &text)
{
    static const QRegularExpression number
        = ecmaRegex(QStringLiteral(R"((?<![A-Za-z\d.,])\d+(?:[.,]\d+)?(?![A-Za-z\d]))"));
    static const QRegularExpression limit = ecmaRegex(
        QStringLiteral(
            R"((?:[<>≤≥]=?\s*\d+(?:[.,]\d+)?|\d+(?:[.,]\d+)?\s*(?:-|–|to|à|a|bis)\s*\d+(?:[.,]\d+)?)(?![\d]))"),
        Ci);
    LimitNumbers n;
    for (auto it = number.globalMatch(text); it.hasNext(); it.next())
        ++n.all;
    for (auto it = limit.globalMatch(text); it.hasNext();) {
        const QString span = it.next().captured(0);
        for (auto in = number.globalMatch(span); in.hasNext(); in.next())
            ++n.inLimits;
    }
    return n;
}

// "Interpretation of HbA1c: < 5.7 % normal; 5.7 - 6.4 % increased risk",
// "Insuffisance : 10 à 30 ng/mL. Carence : < 10 ng/mL.": a legend of bands,
// two parts or more each giving a range or a limit, and no other number.
bool printsALegend(const QString &line)
{
    static const QRegularExpression partEnd = ecmaRegex(QStringLiteral(R"(;|\.(?!\d))"));
    const LimitNumbers whole = limitNumbers(line);
    if (whole.all == 0 || whole.inLimits != whole.all)
        return false;
    qsizetype parts = 0;
    for (const QString &part : line.split(partEnd))
        parts += limitNumbers(part).inLimits > 0;
    return parts >= 2;
}

// "LDL target for diabetics is < 2.6 mmol/L.": a sentence giving a goal's
// limit, in the languages reports print one in.
bool printsATarget(const QString &line)
{
    static const QRegularExpression goal = ecmaRegex(
        QStringLiteral(
            R"((?:^|[\s\-])(?:target|goal|aim|recommended|ziel\w*|empfohlen\w*|objectif|cible|obiettivo|objetivo)(?=$|[^\w]))"),
        Ci);
    static const QRegularExpression sentence = ecmaRegex(QStringLiteral(R"(^\S+(?:\s+\S+){2,}\s*[<>≤≥])"));
    const LimitNumbers n = limitNumbers(line);
    return n.all > 0 && n.inLimits == n.all && ecmaTest(goal, line) && ecmaTest(sentence, line);
}

} // namespace

bool printsNoResult(const QString &line)
{
    // "Anion Gap = Na - (Cl + HCO3) = 12": a formula's terms are no results.
    static const QRegularExpression formula = ecmaRegex(QStringLiteral(R"(=\s*[A-Za-z(])"));
    // "Ph: 0484 2345 678": a way to call, its number of eight digits or more.
    static const QRegularExpression phone = ecmaRegex(
        QStringLiteral(R"(\b(?:ph|tel|mob|phone|call|helpline|fax|contact)\b\.?\s*:?\s*([+(]?\d[\d\s()\-]{6,}\d))"), Ci);
    const QRegularExpressionMatch call = phone.match(line);
    const qsizetype digits = call.hasMatch()
        ? std::count_if(call.capturedView(1).cbegin(), call.capturedView(1).cend(), [](QChar c) { return c.isDigit(); })
        : 0;
    // "(559) 555-0110": a number to call by its area code in brackets.
    static const QRegularExpression bracketedCall
        = ecmaRegex(QStringLiteral(R"(\(\d{2,4}\)\s*\d{3,4}[\s-]\d{3,4}\b)"));
    return ecmaTest(formula, line) || digits >= 8 || isAddressOrContactLine(line)
        || ecmaTest(bracketedCall, line) || printsALegend(line) || printsATarget(line);
}

bool looksLikeResultRow(const QString &line, const LabTextCatalog &catalog, RowText text)
{
    static const QRegularExpression wordResult = ecmaRegex(
        QStringLiteral(R"((?:^|\s)(?:none\s+seen|)") + labpat::textResultSource() + QLatin1Char(')'), Ci);
    static const QRegularExpression unitAfter = ecmaRegex(QStringLiteral(R"(^\s*(\S+?)[.,;:]?(?=\s|$))"));
    if (trim(line).isEmpty() || printsNoResult(line) || isInterpretationSentence(line))
        return false;
    const bool prose = isEducationalProse(line);
    if (prose && text == RowText::matched)
        return false;
    const QString row = withDatesMasked(plainSpacedNumbers(line));
    const QList<Number> numbers = numbersOf(row, catalog.unitAliases);
    // The name stands before the row's first number that may be a result.
    const auto first = std::find_if(numbers.cbegin(), numbers.cend(),
                                    [](const Number &n) { return n.free && !n.nameWordAfter && !n.dated; });
    const qsizetype cells = first == numbers.cend() ? row.size() : first->start;
    // "Total Cholesterol Desirable < 200": an interpretation table's limit.
    static const QRegularExpression signBefore = ecmaRegex(QStringLiteral(R"([\s<>≤≥=]+$)"));
    if (first != numbers.cend() && !first->comparison.isEmpty()
        && isBandLimitAfterName(replaceAllMatches(row.left(cells), signBefore, QString()), first->comparison + u'0'))
        return false;
    const qsizetype nameEnd = endOfTestsName(row, cells, catalog);
    if (nameEnd < 0)
        return false;
    // In a sentence only a number with its unit after a test's name is its
    // result ("your Haematocrit : 36 %"; not "over the last 3 months").
    if (prose) {
        // ... and in the name's sentence ("Sugar is still high. Continue
        // Metformin 500 mg" gives no sugar).
        static const QRegularExpression sentenceEnd = ecmaRegex(QStringLiteral(R"([.!?](?!\d)\s+\S)"));
        const QRegularExpressionMatch end = sentenceEnd.match(row, nameEnd);
        const qsizetype sentenceStop = end.hasMatch() ? end.capturedStart() : row.size();
        return std::any_of(numbers.cbegin(), numbers.cend(), [&](const Number &n) {
            return n.start >= nameEnd && n.start < sentenceStop && n.free && !n.nameWordAfter && !n.dated
                && isUnitWord(unitAfter.match(row.mid(n.end)).captured(1), catalog.unitAliases);
        });
    }
    // After a test's name a number before a word is a result all the same
    // ("BMI 25.5 ISE H kg/m2": a method's column).
    const bool number = std::any_of(numbers.cbegin(), numbers.cend(),
                                    [nameEnd](const Number &n) { return n.start >= nameEnd && n.free && !n.dated; });
    // "Pus Cells  2-3 /hpf": a count per field is a result, though a span.
    static const QRegularExpression countPerField
        = ecmaRegex(QStringLiteral(R"((?<![\d.])\d+\s*-\s*\d+\s*/\s*[hl]pf\b)"), Ci);
    return number || printsAResultFrom(row, nameEnd, numbers) || ecmaTest(wordResult, row.mid(nameEnd))
        || ecmaTest(countPerField, row.mid(nameEnd));
}

namespace {

// Results in words as reports in other languages print them ("nicht
// reaktiv", "négatif", "отрицательно"): the catalogue reads English, so such
// a row is named, never read.
QString otherLanguageWordResultSource()
{
    return QStringLiteral(
        R"((?:(?:nicht\s+)?(?:reaktiv|nachweisbar)|negativ|positiv|unauff(?:ä|ae)llig)"
        R"(|(?:non\s+)?r[ée]actif|n[ée]gatif|positif|(?:no\s+)?reactivo|negativo|positivo|ausente|assente)"
        R"(|(?:не\s+)?обнаружен[оаы]?|отрицательн[а-яё]*|положительн[а-яё]*)(?=$|[\s,;.)]))");
}

// The captions of the report's details and notes, in the languages reports
// print them in: "Age", "Page", "Sample ID", "Alter", "Hinweis".
QString detailCaptionSource()
{
    return QStringLiteral(
        R"((?:patient|name|age|sex|gender|dob|date|time|collected|received|reported|registered|printed)"
        R"(|sample|specimen|lab|ref|referred|consultant|doctor|dr|page|uhid|mrn|id|barcode|bill|invoice)"
        R"(|visit|ward|bed|room|reg|regd|form|no|accession|order|ordered|episode|note|notes|comments?|remarks?)"
        R"(|interpretation|impression|advice|method|methodology|alter|geschlecht|datum|seite|hinweis)"
        R"(|bemerkung|kommentar|anmerkung|beurteilung|befund|auftrag|einsender|âge|sexe|remarque|edad)"
        R"(|sexo|fecha|nota|commento|ålder|kön|возраст|пол|дата|страница|примечание|комментарий)(?=$|[^A-Za-z]))");
}

// "Acidic  Alkaline": a reaction and the one expected. The word alone may
// be a name's ("Alkaline Phosphatase").
QString reactionCellsSource()
{
    return QStringLiteral(R"((?:acidic|alkaline|neutral)\s+(?:acidic|alkaline|neutral))");
}

// A name that starts with a detail's caption.
bool isDetailCaption(const QString &name)
{
    static const QRegularExpression caption
        = ecmaRegex(QLatin1Char('^') + detailCaptionSource(), EcmaFlag::CaseInsensitive);
    return ecmaTest(caption, name);
}

// A unit as any script spells one: a word with a slash and letters ("г/л",
// "/nl", "mmol/ll", "мкмоль/л"), a share's mark, or a gas's pressure ("kPa",
// "mmHg"). Not an address's "S/O".
bool isUnitShaped(const QString &word)
{
    static const QRegularExpression kin = ecmaRegex(QStringLiteral(R"(^[sdwc]/o$)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression pressure = ecmaRegex(QStringLiteral(R"(^(?:k?Pa|mmHg|cmH2O)$)"));
    constexpr qsizetype kLongestUnit = 15;
    if (word == u"%" || word == u"‰" || ecmaTest(pressure, word))
        return true;
    return word.size() <= kLongestUnit && word.contains(u'/') && hasLetter(word) && !ecmaTest(kin, word)
        && !word.contains(kMasked);
}

// A number a name starts with ("25 (OH) Vitamin D", "17-OH Progesterone").
const QRegularExpression &nameNumberFirst()
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?=\s*[(\-]?\s*[A-Za-z]))"));
    return number;
}

// A test's name as a report in any language prints it: at most six words,
// starting with a letter of any script, a bracket or a number the name goes
// on from, no other word a number of its own; two letters together or
// letters parted by points ("V.G.M."); never a band's label, a detail's
// caption or units alone.
bool isNameInAnyScript(const QString &name, const UnitAliasMap &unitAliases)
{
    constexpr qsizetype kLongestName = 6;
    QStringList words = splitWords(name);
    if (words.isEmpty() || words.size() > kLongestName || isDetailCaption(name) || isBandLabel(name)
        || !(name.front().isLetter() || name.front() == u'(' || ecmaTest(nameNumberFirst(), name))
        || std::all_of(words.cbegin(), words.cend(), [&unitAliases](const QString &word) {
               return isUnitWord(word, unitAliases) || isUnitShaped(word);
           }))
        return false;
    if (name.front().isDigit())
        words.removeFirst();
    bool twoLetters = false;
    for (qsizetype i = 1; i < name.size() && !twoLetters; ++i) {
        const bool dotted = i >= 2 && name.at(i - 1) == u'.' && name.at(i - 2).isLetter();
        twoLetters = name.at(i).isLetter() && (name.at(i - 1).isLetter() || dotted);
    }
    return twoLetters && std::all_of(words.cbegin(), words.cend(), [](const QString &word) {
        return hasLetter(word) || std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
    });
}

// A flag beside a value, as reports print it in any language.
bool isFlagMark(const QString &word)
{
    static const QRegularExpression flag = ecmaRegex(
        QStringLiteral(R"(^(?:[HL]\*?|HH|LL|high|low|hoch|niedrig|\+{1,3}|-|\*{1,2}|↑|↓|\([HL]\))$)"),
        EcmaFlag::CaseInsensitive);
    return ecmaTest(flag, word);
}

} // namespace

bool printsAReportDetail(const QString &line)
{
    // "Form 12B", "Page 1 of 2", "Sample ID: 240312-0087": captions alone
    // before the first figure.
    static const QRegularExpression detail = ecmaRegex(QStringLiteral(R"(^[\s*•]*)") + detailCaptionSource()
                                                           + QStringLiteral(R"((?:[\s:.#/-]+)") + detailCaptionSource()
                                                           + QStringLiteral(R"()*[\s:.#/-]*\d)"),
                                                       EcmaFlag::CaseInsensitive);
    // "Sample: Blood, taken ...", "Ordered Items: CBC; TSH": a caption, a
    // word of it at most, and after its colon words, no value with its unit
    // among them ("Remarks: Urea-16 mg/dL, ..." gives results).
    static const QRegularExpression captioned
        = ecmaRegex(QStringLiteral(R"(^[\s*•]*)") + detailCaptionSource()
                        + QStringLiteral(R"((?:\s+[A-Za-z]+)?\s*:\s*[A-Za-z])"),
                    EcmaFlag::CaseInsensitive);
    static const QRegularExpression valueWithUnit = ecmaRegex(QStringLiteral(R"(\d\s*[A-Za-zµμ%/]*/[A-Za-zµμ]|\d\s*%)"));
    return ecmaTest(detail, line) || (ecmaTest(captioned, line) && !ecmaTest(valueWithUnit, line));
}

bool printsCellsWithoutName(const QString &line, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression words = ecmaRegex(QStringLiteral(R"(^(?:)") + labpat::textResultSource()
                                                          + QLatin1Char('|') + otherLanguageWordResultSource()
                                                          + QStringLiteral(R"()(?:\s|$))"),
                                                      EcmaFlag::CaseInsensitive);
    // "-2,4 mmol/L": a value below zero, its sign joined to it.
    static const QRegularExpression value
        = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]\s*|[-+−](?=\d))?\d)"));
    // "mg/dL < 35 < 100": the unit before the value.
    QString cells = trim(line);
    const QList<WordSpan> spans = wordSpans(cells);
    if (!spans.isEmpty() && spans.size() > 1) {
        const QString first = cells.left(spans.first().end);
        if (isUnitWord(first, unitAliases) || isUnitShaped(first))
            cells = cells.mid(spans.at(1).start);
    }
    static const QRegularExpression reaction
        = ecmaRegex(QLatin1Char('^') + reactionCellsSource() + QLatin1Char('$'), EcmaFlag::CaseInsensitive);
    return ecmaTest(value, cells) || ecmaTest(words, cells) || ecmaTest(reaction, cells);
}

bool looksLikeRowOfAnyName(const QString &line, const LabTextCatalog &catalog)
{
    static const QRegularExpression marks = ecmaRegex(QStringLiteral(R"(^(?:[\s*•·>\-–]+|\d{1,2}[.)]\s+))"));
    static const QRegularExpression wordResult = ecmaRegex(
        QStringLiteral(R"(^(\S+(?:\s+\S+){0,5}?)\s*:?\s+(?:)") + labpat::textResultSource() + QLatin1Char('|')
            + otherLanguageWordResultSource() + QStringLiteral(R"())"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression range = ecmaRegex(
        QStringLiteral(R"((?:^|[\s(\[])(?:[<>≤≥]=?\s*\d|\d+(?:[.,]\d+)?\s*(?:-|–|—|to|bis|\.\.\.?)\s*\d))"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression reaction = ecmaRegex(
        QStringLiteral(R"(^(\S+(?:\s+\S+){0,5}?)\s*:?\s+)") + reactionCellsSource() + QLatin1Char('$'),
        EcmaFlag::CaseInsensitive);
    const QString printed = replaceAllMatches(trim(line), marks, QString());
    if (printed.isEmpty() || printsNoResult(printed) || isInterpretationSentence(printed)
        || isTableHeader(printed))
        return false;
    // A line long enough to pass for prose is still a row where its value's
    // unit follows the value (checked below).
    const bool prose = isEducationalProse(printed);
    const QString row = withDatesMasked(plainSpacedNumbers(printed));
    const QList<Number> numbers = numbersOf(row, catalog.unitAliases);
    // The name ends where the first number no letter runs into starts, one
    // it starts with aside.
    const bool numberFirst = ecmaTest(nameNumberFirst(), row);
    const auto firstNumber
        = std::find_if(numbers.cbegin(), numbers.cend(), [&row, numberFirst](const Number &n) {
              return (n.start == 0 && !numberFirst) || (n.start > 0 && !row.at(n.start - 1).isLetter());
          });
    if (prose && firstNumber == numbers.cend())
        return false;
    if (firstNumber == numbers.cend()) {
        // "nicht reaktiv" alone is a result's cell, not a name and its result.
        static const QRegularExpression negation
            = ecmaRegex(QStringLiteral(R"(^(?:not|non|no|nicht|kein|keine|не)$)"), EcmaFlag::CaseInsensitive);
        QRegularExpressionMatch m = wordResult.match(row);
        if (!m.hasMatch())
            m = reaction.match(row);
        return m.hasMatch() && isNameInAnyScript(m.captured(1), catalog.unitAliases) && !ecmaTest(negation, m.captured(1));
    }
    static const QRegularExpression signs = ecmaRegex(QStringLiteral(R"([\s:=<>≤≥]+$)"));
    QString name = replaceAllMatches(row.left(firstNumber->start), signs, QString());
    // "LDL Cholesterol mg/dL < 35 < 100": the unit before the value.
    bool unitFirst = false;
    if (const QList<WordSpan> words = wordSpans(name); words.size() > 1) {
        const QString last = name.mid(words.last().start, words.last().end - words.last().start);
        unitFirst = isUnitWord(last, catalog.unitAliases) || isUnitShaped(last);
        if (unitFirst)
            name = replaceAllMatches(name.left(words.last().start), signs, QString());
    }
    if (!isNameInAnyScript(name, catalog.unitAliases))
        return false;
    static const QRegularExpression wordAfter = ecmaRegex(QStringLiteral(R"(^\s*(\S+?)[.,;:)]?(?=\s|$))"));
    const auto unitAfter = [&row, &catalog](const Number &n) {
        const QString word = wordAfter.match(row.mid(n.end)).captured(1);
        return isUnitWord(word, catalog.unitAliases) || isUnitShaped(word);
    };
    // "pCO2 6,9 kPa": a unit no list holds is no word of the name.
    const auto value = std::find_if(firstNumber, numbers.cend(), [&unitAfter](const Number &n) {
        return n.free && (!n.nameWordAfter || unitAfter(n)) && !n.dated;
    });
    static const QRegularExpression sentenceEnd = ecmaRegex(QStringLiteral(R"([.!?]\s)"));
    if (value == numbers.cend() || (prose && (!unitAfter(*value) || ecmaTest(sentenceEnd, name))))
        return false;
    // "Wünschenswert: < 200 mg/dl": a band's limit after its label.
    if (!value->comparison.isEmpty()
        && (row.mid(name.size(), value->start - name.size()).contains(u':')
            || isBandLimitAfterName(name, value->comparison + u'0')))
        return false;
    // What shows the number to be a result: a flag or a unit after it, or a
    // range beside it.
    const QString before = row.mid(name.size(), value->start - name.size());
    const QString after = row.mid(value->end);
    bool shown = unitFirst || ecmaTest(range, before) || ecmaTest(range, after);
    qsizetype wordsAfter = 0; // of neither the unit nor a flag nor a range
    const QList<WordSpan> spans = wordSpans(after);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        QString word = after.mid(spans.at(i).start, spans.at(i).end - spans.at(i).start);
        while (!word.isEmpty() && QStringView(u",;.()[]").contains(word.back()))
            word.chop(1);
        const bool unit = isUnitWord(word, catalog.unitAliases) || isUnitShaped(word);
        shown = shown || ((unit || isFlagMark(word)) && i < 3);
        if (hasLetter(word) && !unit && !isFlagMark(word) && !isRangeWord(compactAliasKey(word)))
            ++wordsAfter;
    }
    // "Werte über 126 mg/dl sprechen für Diabetes": a sentence runs on.
    constexpr qsizetype kMostWordsAfter = 3;
    return shown && wordsAfter <= kMostWordsAfter;
}

QString withoutMethods(const QString &name)
{
    static const QRegularExpression bracket = ecmaRegex(QStringLiteral(R"(\s*\(([^()]*)\))"));
    const auto isMethod = [](const QString &word) {
        const QString key = compactAliasKey(word);
        return isMethodWord(key)
            || (!key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit(); }));
    };
    const QString bare = replaceAllMatches(name, bracket, [&isMethod](const QRegularExpressionMatch &m) {
        const QStringList words = splitWords(m.captured(1));
        return !words.isEmpty() && std::all_of(words.cbegin(), words.cend(), isMethod) ? QString() : m.captured(0);
    });
    QStringList words = splitWords(bare);
    while (words.size() > 1 && isMethod(words.last()))
        words.removeLast();
    return words.join(QLatin1Char(' '));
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
