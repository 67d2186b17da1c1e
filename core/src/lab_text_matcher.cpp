#include "lab_text_matcher.h"

#include "alias_keys.h"
#include "column_cells.h"
#include "ecma_regex.h"
#include "header_columns.h"
#include "lab_alias_keys.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_report_read.h"
#include "lab_ref_bands.h"
#include "lab_results_window.h"
#include "lab_row_match.h"
#include "lab_text_util.h"
#include "match_text.h"
#include "number_text.h"
#include "observation_value.h"
#include "ocr_normalize.h"
#include "ordered_map.h"
#include "printed_flag.h"
#include "printed_numbers.h"
#include "printed_range.h"
#include "printed_result.h"
#include "printed_text.h"
#include "ref_band.h"
#include "report_sections.h"
#include "result_columns.h"
#include "text_util.h"
#include "unit_twin.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

// How far below a label line its value may stand.
constexpr int kValueSearchLines = 4;
constexpr qsizetype kLongestLabelLine = 60;
constexpr qsizetype kLongestUnitLikeLabel = 10;
constexpr qsizetype kShortestFallbackKey = 5;
constexpr qsizetype kFallbackSlack = 16;
constexpr int kLowestHitScore = -40;
// The most words a name in a sentence has ("Vitamin B12", "25 OH Vitamin D").
constexpr qsizetype kLongestSentenceName = 4;
constexpr qsizetype kLongestSentenceNameText = 60;

// How a label is looked up: by the whole of it as the catalogue spells it;
// by its catalogue keys (its brackets and pieces among them); or, failing
// them, by the longest key its start or end holds.
enum class KeyMatch { whole, exact, orLongestEnd };

std::optional<QString> resolveCode(const LabTextCatalog &catalog, const QString &label, const QString &unit,
                                   KeyMatch match);
QStringList bestKeyCodes(const LabTextCatalog &catalog, const QString &label, KeyMatch match);

const QRegularExpression &rangeOnlyLine()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)\s*$)"), Ci);
    return re;
}

// Value, optional flag, optional unit, optional range or limit. Groups: 1
// value, 2 unit, 3 low, 4 high, 5 the limit after "up to", 6 after "<",
// "<=" or "≤", 7 after ">", ">=" or "≥". A flag letter with a letter or
// slash after it begins the unit ("lakh/cumm", "L/L").
const QRegularExpression &valueWithRangeLine()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(
            R"(^([<>]?\d+(?:\.\d+)?)\s*(?:(?:High|Low|HH|LL|[HL])(?![A-Za-z/])\*?|[↑↓])?\s*)"
            R"(([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?)"
            R"(\s*(?:[\(\[]?\s*(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)[\)\]]?)"
            R"(|up\s*to\s*(\d+(?:\.\d+)?)|(?:<=?|≤)\s*(\d+(?:\.\d+)?)|(?:>=?|≥)\s*(\d+(?:\.\d+)?))?\s*$)"),
        Ci);
    return re;
}

const QRegularExpression &unitWordLine()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*$)"));
    return re;
}

// A caption over a value ("Value", "Your result") or a line that prints a
// range ("Ref: 135 - 146 mmol/L"): never a test label.
bool isCaptionOrRangeLine(const QString &line)
{
    static const QRegularExpression caption = ecmaRegex(
        QStringLiteral(R"(^(?:value|result|results|observed(?:\s+value)?|your\s+(?:value|result)|test\s+result)\s*:?$)"),
        Ci);
    static const QRegularExpression range
        = ecmaRegex(QStringLiteral(R"((?:^|[\s:(])\d+(?:\.\d+)?\s*(?:-|–|to)\s*\d+(?:\.\d+)?(?!\d))"), Ci);
    return ecmaTest(caption, line) || ecmaTest(range, line);
}

// A range with an optional unit after it, anywhere in a line.
struct RangeOnLine
{
    double low = 0;
    double high = 0;
    QString unit;
};

std::optional<RangeOnLine> rangeOnLine(const QString &line)
{
    static const QRegularExpression range = ecmaRegex(
        QStringLiteral(R"((?:^|[\s:(])(\d+(?:\.\d+)?)\s*(?:-|–|to)\s*(\d+(?:\.\d+)?)(?!\d)\s*([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?\s*$)"),
        Ci);
    const QRegularExpressionMatch m = range.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<double> low = capturedNumber(m, 1);
    const std::optional<double> high = capturedNumber(m, 2);
    if (!low || !high)
        return std::nullopt;
    return RangeOnLine { *low, *high, hasCaptured(m, 3) ? m.captured(3) : QString() };
}

// The range that ends a row after a previous result and its date, in any
// form a range column prints ("(0.2 - 1.0)", "Up to 100", "> 40"): read
// after the last date, only where it and its unit are all that follows.
std::optional<PrintedRange> rangeAfterDate(const QString &rest, const UnitAliasMap &unitAliases)
{
    const qsizetype date = withDatesMasked(rest).lastIndexOf(kDateMask);
    if (date < 0)
        return std::nullopt;
    const QString after = rest.mid(date + 1);
    const std::optional<PrintedRange> range = readPrintedRange(after, unitAliases);
    if (!range || !trim(plainRangeText(after).mid(range->end)).isEmpty())
        return std::nullopt;
    return range;
}

// A flag a value may have before its unit ("H", "(L)", "H*", a star or an
// arrow), with the blanks around it; matches empty where there is none.
const QRegularExpression &flagBeforeUnit()
{
    static const QRegularExpression flag
        = ecmaRegex(QStringLiteral(R"(^\s*(?:(?:\(?(?:HH|LL|High|Low|H|L)\)?\*?|[*↑↓])(?=\s|$))?\s*)"), Ci);
    return flag;
}

// "AST 50 * U/L < 40": the range or limit after a value's flag, star or
// arrow and its unit, where it is all the line has left; none otherwise.
std::optional<PrintedRange> rangeAfterFlagAndUnit(const QString &rest, const UnitAliasMap &unitAliases)
{
    const QRegularExpression &flag = flagBeforeUnit();
    const qsizetype unitAt = flag.match(rest).capturedEnd();
    const QString unit = unitAtStart(rest.mid(unitAt), unitAliases);
    const QString after = rest.mid(unitAt + unit.size());
    std::optional<PrintedRange> range = readPrintedRange(after, unitAliases);
    if (!range || !trim(plainRangeText(after).mid(range->end)).isEmpty())
        return std::nullopt;
    if (range->unit.isEmpty())
        range->unit = unit;
    return range;
}

// True when one of the label's own catalogue keys (the whole, a bracket, a
// piece) names the test.
bool namedByAKeyOf(const LabTextCatalog &catalog, const QString &label, const QString &code)
{
    const QStringList keys = aliasKeysFromLabel(label);
    return std::any_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
        const QStringList *codes = catalog.aliases.find(compactAliasKey(key));
        return codes && codes->contains(code);
    });
}

bool hasBands(const std::optional<QList<RefBand>> &bands)
{
    return bands && !bands->isEmpty();
}

// A line that is a unit on its own: not a value and not a range.
bool isUnitOnlyLine(const QString &line)
{
    return ecmaTest(unitWordLine(), line) && !ecmaTest(labpat::valueLineRe(), line)
        && !ecmaTest(rangeOnlyLine(), line);
}

// A row without the method a column after its range prints ("... 13.0 -
// 17.0 Photometry"), which would otherwise be read as the row's unit.
QString withoutTrailingMethod(const QString &line)
{
    static const QRegularExpression method = ecmaRegex(
        QStringLiteral(R"(\s+(?:calculated|photometry|impedance|clia|eclia|cmia|hplc|elisa|enzymatic)"
                       R"(|immunoturbidimetry|immunoassay)\s*$)"),
        Ci);
    const QRegularExpressionMatch m = method.match(line);
    if (!m.hasMatch())
        return line;
    const QString row = line.left(m.capturedStart(0));
    return matchSameLineLabRow(row) ? row : line;
}

// Where the value a row read stands in its line, after its label; -1 when
// it is not found.
qsizetype valueAt(const QString &line, const SameLineLabMatch &m)
{
    const qsizetype labelEnd = line.indexOf(m.label);
    return line.indexOf(m.value, labelEnd < 0 ? 0 : labelEnd + m.label.size());
}

// True for a row read from a formula: its name one letter with "=" after
// it ("k = 0.7 (females)"), or its value a term ("eGFR = 141 x min(Scr/k,
// 1)").
bool isFormulaRow(const QString &line, const SameLineLabMatch &m)
{
    const qsizetype at = valueAt(line, m);
    return at >= 0 && isFormulaTerm(m.label, line.left(at), line.mid(at + m.value.size()));
}

// True when the value a row read is a number of its name: an ordinal ("1st
// hour", "2nd hr PP", "3rd Generation") or a count of hours ("2 hrs after
// meal").
bool isNumberOfAName(const QString &line, const SameLineLabMatch &m)
{
    static const QRegularExpression nameGoesOn
        = ecmaRegex(QStringLiteral(R"(^(?:st|nd|rd|th)\b|^\s*(?:hrs?|hours?)\b)"), Ci);
    const qsizetype at = valueAt(line, m);
    return at >= 0 && ecmaTest(nameGoesOn, line.mid(at + m.value.size()));
}

// The report lines the passes walk: flags with a star detached, explanation
// blocks removed, summary lines split, trimmed, without blank and prose lines
// and without a method after the range.
QStringList matchableLines(const QString &text)
{
    static const QRegularExpression lineBreaks = ecmaRegex(QStringLiteral(R"([\r\n]+)"));
    const QString printed = printedText(text);
    const QString prepared
        = stripInterpretationBlocks(withBracketedRangesApart(
            withGluedFlagsApart(detachHlFlags(plainPrintedNumbers(printed, decimalMarkOf(printed))))));
    QStringList lines;
    for (const QString &raw : prepared.split(lineBreaks)) {
        for (const QString &line : resultListPieces(trim(raw))) {
            if (!line.isEmpty() && !isEducationalProse(line))
                lines.append(withoutTrailingMethod(line));
        }
    }
    return lines;
}

// The page a marker line starts, or none for any other line.
std::optional<int> pageOfMarker(const QString &line)
{
    const QRegularExpressionMatch m = labpat::pageSeparatorLine().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int page = m.captured(1).toInt(&ok);
    return ok ? std::optional(page) : std::nullopt;
}

// Follows the page markers of one pass over the lines, and into `specimen`
// the specimen of the section each line sits under.
class PageTracker
{
public:
    PageTracker(const QStringList &lines, const QList<std::optional<Specimen>> &specimens,
                std::optional<Specimen> &specimen)
        : _lines(lines)
        , _specimens(specimens)
        , _specimen(specimen)
    {
        _specimen.reset();
    }

    // True when the line, one of `lines`, is a marker (and so not a result line).
    bool passMarker(const QString &line)
    {
        const QString *first = _lines.constData();
        if (!std::less<>()(&line, first) && std::less<>()(&line, first + _lines.size())
            && &line - first < _specimens.size())
            _specimen = _specimens.at(&line - first);
        if (!ecmaTest(labpat::pageSeparatorLine(), line))
            return false;
        if (const std::optional<int> page = pageOfMarker(line))
            _page = *page;
        return true;
    }
    int page() const { return _page; }

private:
    const QStringList &_lines;
    const QList<std::optional<Specimen>> &_specimens;
    std::optional<Specimen> &_specimen;
    int _page = 1;
};

// A row above a line that goes on with its name: the name as its first
// line prints it, and the lines of the name and of the row's cells.
struct RowAbove
{
    qsizetype nameAt = 0;
    qsizetype cellsAt = 0;
    QString name;
};

// One run of the matcher over one text.
class TextMatchRun
{
public:
    explicit TextMatchRun(const LabTextCatalog &catalog)
        : _catalog(catalog)
    { }

    QList<ParsedLabLine> run(const QString &text, const QString &bandText);
    const QStringList &unread() const { return _unread; }
    const QStringList &unstored() const { return _unstored; }

private:
    struct Hit
    {
        QString code;
        QString value;
        QString sourceLine;
        int page = 1;
        QString unit {};
        std::optional<double> low {};
        std::optional<double> high {};
        QString label {}; // the name as printed, where the pass knows it
        QString printed {}; // the text the value was read from, when more than sourceLine
        // The printed text without the cells of the columns it prints
        // among its result's, when it prints any: what the value and the
        // row's words are checked against.
        std::optional<RowWithoutColumns> apart {};
    };

    PageTracker _startPass();
    std::optional<Specimen> _headingSpecimen(const QString &line) const;
    bool _printsTest(const QString &line) const;
    std::optional<QString> _headingAfterName(const QString &line) const;
    void _findSections(const QString &sourceText);
    bool _signedRow(const QString &line, int page);
    bool _wordResultWithIndex(const QString &line);
    bool _isNamePart(const QString &line) const;
    bool _isCellsOfNameAbove(const QString &cells) const;
    void _joinWrappedNames();
    bool _headsTheLineBelow(const QStringList &lines, qsizetype at) const;
    std::optional<RowAbove> _rowWhoseNameGoesOn(const QStringList &lines, qsizetype at) const;
    void _joinNameRestsBelowRows();
    void _joinNamesAboveTheirCells();
    void _sameLineRows();
    std::optional<Hit> _sameLineHit(const QString &line, int page);
    void _sameLineRowOfTwoReadings(const QString &line, int page);
    bool _isPhysicallyPossible(const Hit &hit) const;
    bool _isFollowedByNameWord(const QString &line, const SameLineLabMatch &m) const;
    std::optional<SameLineLabMatch> _rowOfNumberedName(const QString &line, const SameLineLabMatch &m) const;
    std::optional<SameLineLabMatch> _nameWithItsNumber(const QString &line, const SameLineLabMatch &m) const;
    void _nameUnread(const QString &line);
    void _dottedRows();
    void _labelThenValueRows();
    std::optional<PrintedRange> _captionedRange(const QString &line, QString *unit = nullptr) const;
    void _sentencePairs();
    void _nameRowsNotStored();
    void _attachBands(const QString &bandText);

    std::optional<QString> _resolveCode(const QString &label, const QString &unit = QString());
    std::optional<QString> _exactCode(const QString &label, const QString &unit = QString()) const;
    std::optional<QString> _fittingUnit(const QString &unit, const QString &canonical) const;
    bool _isPlausibleInOtherUnit(const QString &code, const QString &value, const QString &unit) const;
    bool _isKnownUnit(const QString &word) const;
    std::optional<std::pair<QString, QString>> _unitEndingLabel(const QString &label) const;
    QString _unitAfterValue(const Hit &hit, qsizetype *end) const;
    QStringList _testsToldByUnit(const Hit &hit) const;
    bool _valueMovesToTwin(const Hit &hit) const;
    static bool _isRefusedWithItsUnit(const Hit &hit);
    void _addHit(const Hit &hit);
    void _addCheckedHit(const Hit &hit);

    const LabTextCatalog &_catalog;
    QStringList _lines;
    DecimalMark _decimalMark = DecimalMark::unknown; // of the whole text
    QList<ParsedLabLine> _result;
    QStringList _unread; // lines of a known test whose value is not readable as printed
    QStringList _unstored; // other lines of a test's row that no line was stored from
    QSet<QString> _leftOut; // lines that print no result, though a pass read one
    QStringList _heldPairs; // a sentence's pairs whose result is held, by this line or a row
    OrderedMap<QString, int> _scores; // "<page>::<code>" -> score of the line held
    // (label, unit, specimen) -> code, per run.
    using ResolveKey = std::pair<QString, std::pair<QString, int>>;
    QHash<ResolveKey, std::optional<QString>> _resolved;
    QList<std::optional<Specimen>> _lineSpecimens; // of the section each line sits under
    std::optional<Specimen> _specimen; // of the line the pass running is at
};

QList<ParsedLabLine> TextMatchRun::run(const QString &text, const QString &bandText)
{
    _decimalMark = decimalMarkOf(printedText(text));
    _lines = matchableLines(text);
    // Of a cumulative report's columns only the current one is read, and
    // only where its cell is certain.
    CumulativeTextRows cumulative = cumulativeTextRows(bandText.split(QLatin1Char('\n')));
    for (QString &line : _lines)
        line = cumulative.currentOnly(line);
    _joinWrappedNames();
    _joinNameRestsBelowRows();
    _joinNamesAboveTheirCells();
    _findSections(bandText);
    _sameLineRows();
    _dottedRows();
    _labelThenValueRows();
    _sentencePairs();
    for (const ParsedLabLine &line : std::as_const(_result)) {
        if (cumulative.unsure.contains(printedRowKey(line.sourceLine)))
            _nameUnread(line.sourceLine);
    }
    // A line one pass refused is stored by no other.
    _result.removeIf([this](const ParsedLabLine &line) {
        return _unread.contains(line.sourceLine) || _leftOut.contains(line.sourceLine);
    });
    _nameRowsNotStored();
    _attachBands(bandText);
    std::stable_sort(_result.begin(), _result.end(), [](const ParsedLabLine &a, const ParsedLabLine &b) {
        return a.page != b.page ? a.page < b.page : a.name < b.name;
    });
    return _result;
}

// A row whose value is printed with a sign ("Anion Gap -2 mmol/L 8 - 16"):
// read for a test that can take the value, listed as unread for any other
// test. False when the line is no such row of a known test.
bool TextMatchRun::_signedRow(const QString &line, int page)
{
    static const QRegularExpression row = ecmaRegex(
        QStringLiteral(R"(^([A-Za-z(][A-Za-z0-9 /\-\(\),%\.]{0,60}?)\s*[:=]?\s+([-+−])(\d+(?:\.\d+)?)(?![\d.])(.*)$)"));
    // "Base Excess -2 - 2" prints a range, not a value.
    static const QRegularExpression rangeGoesOn = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|to)\s*[-+−]?\d)"), Ci);
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch() || ecmaTest(rangeGoesOn, m.captured(4)))
        return false;
    const std::optional<QString> code = _resolveCode(m.captured(1));
    if (!code)
        return false;
    const std::optional<double> number = parseDouble(m.captured(3));
    const bool minus = m.captured(2) != QLatin1String("+");
    if (!number || !takesSignedValue(_catalog.physicalLimits, *code, minus ? -*number : *number)) {
        _nameUnread(line);
        return true;
    }
    // The unit, then the range; or the range, then its unit.
    QString rest = m.captured(4);
    QString unit = unitAtStart(rest, _catalog.unitAliases);
    if (!unit.isEmpty())
        rest = rest.mid(rest.indexOf(unit) + unit.size());
    std::optional<double> low;
    std::optional<double> high;
    if (const std::optional<PrintedRange> range = readPrintedRange(rest, _catalog.unitAliases)) {
        low = range->low;
        high = range->high;
        if (unit.isEmpty())
            unit = range->unit;
    }
    const QString value = (minus ? QStringLiteral("-") : QString()) + m.captured(3);
    _addHit({ _resolveCode(m.captured(1), unit).value_or(*code), value, line, page, sanitizeReportedLabUnit(unit),
              low, high, m.captured(1) });
    return true;
}

// The name a row prints before its cells: up to its first number after a
// blank, outside the name's brackets and no part of a word ("HbA1c (Jaffe,
// 2009),  4.4", "Vitamin D, 25-Hydroxy  85"); where a bracket never closes,
// up to the first such number ("Pulse Rate (Jaffe,  77  93").
QString nameBeforeCells(const QString &line)
{
    static const QRegularExpression cellStart
        = ecmaRegex(QStringLiteral(R"(\s+(?:[<>≤≥]=?\s*)?\d+(?:[.,]\d+)*(?![\d.,]|-?[A-Za-z]))"));
    qsizetype first = -1;
    for (auto it = cellStart.globalMatch(line); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        const QString before = line.left(at);
        if (first < 0)
            first = at;
        if (before.count(QLatin1Char('(')) <= before.count(QLatin1Char(')')))
            return trim(before);
    }
    return first < 0 ? QString() : trim(line.left(first));
}

// "Desirable: < 200": a band's label first, with its colon.
bool startsWithBandLabel(const QString &line)
{
    static const QRegularExpression bandLabel = ecmaRegex(QStringLiteral(R"(^\s*([A-Za-z][A-Za-z\s\-]*?)\s*:)"));
    const QRegularExpressionMatch label = bandLabel.match(line);
    return label.hasMatch() && isBandLabel(label.captured(1));
}

// A name whose cells, result or bands follow on the next line ("D-Dimer" /
// "0.3 µg/mL FEU Up to 0.5", "Total Cholesterol" / "Desirable: < 200")
// heads them: no rest of the row above.
bool TextMatchRun::_headsTheLineBelow(const QStringList &lines, qsizetype at) const
{
    static const QRegularExpression wordResultFirst = ecmaRegex(QStringLiteral("^\\s*") + labpat::textResultSource(), Ci);
    // "25-OH Vitamin D": a number of a name starts no cells.
    static const QRegularExpression cellsFirst = ecmaRegex(
        QStringLiteral(R"(^\s*(?:[(\[]\s*)?(?:[<>≤≥]=?\s*)?\d(?![\d.,]*-?[A-Za-z])|^\s*up\s*to\b)"), Ci);
    if (at + 1 >= lines.size())
        return false;
    const QString &next = lines.at(at + 1);
    // A result in words first ("Negative", "Reactive (3.10) < 1.00") is
    // the name's cell; a unit alone on its line ("mg/L") is none.
    return startsWithBandLabel(next) || ecmaTest(cellsFirst, next)
        || ecmaTest(wordResultFirst, next) || (_isKnownUnit(splitWords(next).value(0)) && containsAsciiDigit(next))
        || _isCellsOfNameAbove(next);
}

// The row whose name's last line, wrapped in its column, is lines[at]: told
// by the line's form (a share's mark, a bracket, a comma or a small letter
// first: "%", "(RBS), Urine", "tolerance 1 hour"; a bracket closed that the
// name left open: "2009) (%)", "Blood)"; any words after a name that ends
// on a comma), or by words that make the row another test. Copied from a narrow column, the rest follows the
// row ("Dengue NS1 Antigen,  Negative" / "Urine") or the row's cells between
// the name's lines ("Vitamin D," / "ng/mL  < 71  30 - 100" / "25-Hydroxy (%)").
std::optional<RowAbove> TextMatchRun::_rowWhoseNameGoesOn(const QStringList &lines, qsizetype at) const
{
    static const QRegularExpression cellsFirst = ecmaRegex(
        QStringLiteral(R"(^\s*(?:[<>≤≥]=?\s*)?\d|^\s*\S*[/%]\S*\s+(?:[<>≤≥]=?\s*)?\d|^\s*up\s*to\b)"), Ci);
    // "25 Hydroxy Vitamin D": a number before the name's first word.
    static const QRegularExpression numberFirst = ecmaRegex(QStringLiteral(R"(^\s*\d{1,3}(?=[\s\-]+[A-Za-z]))"));
    // Marks no name's first line starts with.
    static const QRegularExpression marked = ecmaRegex(QStringLiteral(R"(^(?:[(%,]|[A-Za-z\d]+\)))"));
    static const QRegularExpression smallLetterFirst = ecmaRegex(QStringLiteral("^[a-z]"));
    // A unit alone is the row's, wrapped in its column; a share's mark is
    // no unit of a test that is no share either way.
    static const QRegularExpression share = ecmaRegex(QStringLiteral(R"(^\(?%\)?$)"));
    const QString rest = at >= 1 && at < lines.size() ? trim(lines.at(at)) : QString();
    if (rest.isEmpty() || !isWrappedNameLine(rest) || matchTextResultRow(rest) || isTableHeader(rest)
        || isHeadingWithoutSpecimen(rest) || printsNoResult(rest) || isInterpretationSentence(rest)
        || (_isKnownUnit(rest) && !ecmaTest(share, rest)))
        return std::nullopt;
    const QString above = trim(lines.at(at - 1));
    const bool nameLineFirst = at >= 2 && isWrappedNameLine(replaceAllMatches(lines.at(at - 2), numberFirst, QString()))
        && !matchTextResultRow(lines.at(at - 2)) && (ecmaTest(cellsFirst, above) || ecmaTest(labpat::wordResultCell(), above));
    RowAbove row { at - 1, at - 1, {} };
    if (nameLineFirst)
        row = { at - 2, at - 1, trim(lines.at(at - 2)) };
    else if (const std::optional<SameLineLabMatch> words = matchTextResultRow(above))
        row.name = trim(words->label);
    else {
        // A column's cell or the unit between the name and its value
        // ("Plasma Glucose  IM442  mg/dL  80") is no part of the name.
        row.name = nameBeforeCells(withoutColumnCells(above, _catalog.unitAliases, _catalog.anyNameWords).cells);
        if (const std::optional<std::pair<QString, QString>> split = _unitEndingLabel(row.name))
            row.name = split->first;
    }
    const QString words = trim(replaceAllMatches(row.name, numberFirst, QString()));
    if (words.isEmpty() || !words.front().isLetter() || (!nameLineFirst && !above.startsWith(row.name)))
        return std::nullopt;
    // The row prints a result after its name; a method's year closing its
    // bracket is none ("(Jaffe," / "2009)" is no row).
    static const QRegularExpression yearClosing = ecmaRegex(QStringLiteral(R"(^\s*\d{4}\))"));
    if (!nameLineFirst && ecmaTest(yearClosing, above.mid(row.name.size())))
        return std::nullopt;
    const bool bracketOpen = row.name.count(QLatin1Char('(')) > row.name.count(QLatin1Char(')'));
    const bool goesOn = row.name.endsWith(QLatin1Char(',')) || row.name.endsWith(QLatin1Char('-')) || bracketOpen;
    const bool smallLetter = ecmaTest(smallLetterFirst, rest);
    // Words that make the row another test the catalogue knows ("Plasma
    // Glucose  80" / "Fasting") are its name's rest whatever their form,
    // unless they head the next row's cells ("Chloride" / "101  mmol/L") or
    // band labels ("Total Cholesterol" / "Desirable: < 200").
    const QString next = at + 1 < lines.size() ? lines.at(at + 1) : QString();
    // "Serum Creatinine" / "Result : 1.1 mg/dL": a captioned value is cells too.
    // A method's year closing the bracket the rest left open ("Saturation
    // (ECLIA," / "2019)") is no cells.
    static const QRegularExpression yearAlone = ecmaRegex(QStringLiteral(R"(^\s*\d{4}\)\s*$)"));
    static const QRegularExpression cutMethod = ecmaRegex(QStringLiteral(R"(\([^()]*,\s*$)"));
    const bool nextIsCells = !(ecmaTest(yearAlone, next) && ecmaTest(cutMethod, rest))
        && (ecmaTest(cellsFirst, next) || withoutValueCaption(next) != next || _isCellsOfNameAbove(next));
    const auto makesAnotherTest = [&](const QString &name) {
        if (nextIsCells || startsWithBandLabel(next))
            return false;
        const std::optional<QString> own = resolveLabelCode(_catalog, name, QString());
        const std::optional<QString> withRest = resolveLabelCode(_catalog, name + QLatin1Char(' ') + rest, QString());
        return own && withRest && own != withRest && !containsAsciiDigit(rest);
    };
    bool makesAnother = makesAnotherTest(row.name);
    // A specimen's cell before the value ("Plasma Glucose  Serum  80") may
    // stand between the name and its rest.
    if (const qsizetype lastWord = row.name.lastIndexOf(u' '); !makesAnother && !nameLineFirst && lastWord > 0) {
        const std::optional<NamedColumnCell> cell = namedColumnCell(row.name.mid(lastWord + 1));
        const QString stem = trim(row.name.left(lastWord));
        if (cell && cell->specimen && makesAnotherTest(stem)) {
            row.name = stem;
            makesAnother = true;
        }
    }
    if (!goesOn && !smallLetter && !makesAnother && !ecmaTest(marked, rest))
        return std::nullopt;
    if (ecmaTest(marked, rest))
        return row;
    // Words over cells of their own are the next row's name ("Cholesterol"
    // / "Up to 200  mg/dL  118", "eGFR" / "98  mL/min"). After a small
    // letter, one word is a unit's rest ("m²"), a test's name or a unit
    // makes another row ("hs-CRP mg/L"), and a word no test's name holds
    // is a remark's ("with physician").
    if (nextIsCells && !isWrappedNameLine(replaceAllMatches(next, numberFirst, QString())))
        return std::nullopt;
    if (!goesOn && !makesAnother) {
        const QStringList words = splitWords(rest);
        const bool unit
            = std::any_of(words.cbegin(), words.cend(), [this](const QString &word) { return _isKnownUnit(word); });
        const bool namesWords = std::all_of(words.cbegin(), words.cend(), [this](const QString &word) {
            return containsAsciiDigit(word) || _catalog.anyNameWords.contains(compactAliasKey(word));
        });
        if (words.size() < 2 || unit || !namesWords || _exactCode(rest))
            return std::nullopt;
    }
    return row;
}

// A line of words only that may be one part of a wrapped name: no row of
// its own ("LDL Cholesterol < 100 mg/dL 86" is one, its limit first).
bool TextMatchRun::_isNamePart(const QString &line) const
{
    const bool words = std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLetter(); });
    return words && line.size() <= kLongestLabelLine && !ecmaTest(labpat::pageSeparatorLine(), line)
        && !ecmaTest(labpat::valueLineRe(), line) && !ecmaTest(valueWithRangeLine(), line)
        && !ecmaTest(rangeOnlyLine(), line) && !isCaptionOrRangeLine(line)
        && !(ecmaTest(unitWordLine(), line) && _isKnownUnit(line)) && !matchSameLineRangeUnitLabRow(line)
        && !matchSameLineLabRow(line) && !matchDottedLabRow(line) && !matchAgilusLayoutRow(line)
        && !matchLimitBeforeValueRow(line);
}

// A name wrapped round its value ("Mean Corpuscular" / "30.5 pg 27 - 32" /
// "Haemoglobin (MCH)", or the first part on the value's line) becomes one
// row when the whole name is a test's and its parts are not two names of
// their own: the part below may be the next test's name, its value lost.
void TextMatchRun::_joinWrappedNames()
{
    // A method in brackets or the specimen may end the name ("Prandial (PP)
    // (CLIA)", "Ratio (Jaffe, 2009)", "Ratio, Serum").
    static const QRegularExpression methodOrSpecimen
        = ecmaRegex(QStringLiteral(R"(\s*(?:\([^()]*\)|,\s*(?:serum|plasma))\s*$)"), Ci);
    const auto wraps = [&](const QString &first, const QString &rest) {
        // "Anti HCV Reactive", "Urine Trace" below a name: a row of its own,
        // its result in words. A section's heading ("URINALYSIS", "Stool
        // Analysis") is none of a name either, unlike a name's own specimen
        // ("Ratio, Serum").
        const bool upperCase = std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLower(); });
        if (matchTextResultRow(rest) || isSectionHeading(rest) || isHeadingWithoutSpecimen(rest)
            || (upperCase && _headingSpecimen(rest)) || isTableHeader(rest))
            return false;
        // "hs-CRP mg/L": a test's name and a unit that is no word ("Ratio"
        // may end a name), a row whose results are not printed.
        if (const std::optional<std::pair<QString, QString>> split = _unitEndingLabel(rest);
            split && !std::all_of(split->second.cbegin(), split->second.cend(), [](QChar c) { return c.isLetter(); })
            && _exactCode(split->first))
            return false;
        // A narrow column may cut a method's bracket before its year at the
        // rest's end ("Fasting (Jaffe," / "2009)").
        static const QRegularExpression cutMethod = ecmaRegex(QStringLiteral(R"(\s*\([^()]*,\s*$)"));
        const QString withoutCut = replaceAllMatches(rest, cutMethod, QString());
        // A test's whole name before the cut ("Troponin I (Jaffe,") is the
        // next row's.
        if (withoutCut != rest && _exactCode(withoutCut))
            return false;
        const QString withoutMethod = replaceAllMatches(withoutCut, methodOrSpecimen, QString());
        std::optional<QString> whole = _exactCode(first + QLatin1Char(' ') + rest);
        if (!whole)
            whole = _exactCode(first + QLatin1Char(' ') + withoutMethod);
        const std::optional<QString> own = _exactCode(first);
        if (!whole || (own && _exactCode(withoutMethod)))
            return false;
        // "Total Leucocyte" below a name that is whole already is the start
        // of the next test's name ("Count" below it), no rest of this one's.
        // A word alone ("Serum") is.
        if (own == whole && !rest.startsWith(u'(') && splitWords(rest).size() > 1
            && numberGoesOnIntoAName(_catalog, rest))
            return false;
        // The words below must make the name another test: a heading or the
        // next row's words after "Glucose, Fasting (Plasma)" leave only its
        // first piece to name random glucose.
        return !own || *own == *whole || !namedByAKeyOf(_catalog, first, *whole);
    };
    // "Ionised Calcium" / "Platelets": a test's name below one, the two no
    // test's name together. Copied from a narrow column, the line below may
    // be the name's rest, so the row prints another test's name and is named
    // whole; no test's row is read from it.
    // A name above a band's label ("Total Cholesterol" / "Desirable: < 200")
    // heads the bands, no row's.
    // "TC/HDL Cholesterol   < 5.0   1.4": the name before a range printed first.
    static const QRegularExpression nameBeforeNumber = ecmaRegex(QStringLiteral(R"(^([A-Za-z][^\d<>≤≥]*?)\s+[<>≤≥]?\s*\d)"));
    static const QRegularExpression wordResultFirst = ecmaRegex(QStringLiteral("^\\s*") + labpat::textResultSource(), Ci);
    const auto headsTheLineBelow = [this](qsizetype at) { return _headsTheLineBelow(_lines, at); };
    const auto twoNames = [&](const QString &first, const QString &rest, qsizetype restAt) {
        const bool upperCase = std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLower(); });
        if (matchTextResultRow(rest) || isSectionHeading(rest) || isHeadingWithoutSpecimen(rest)
            || headsTheLineBelow(restAt))
            return false;
        const QString withoutMethod = replaceAllMatches(rest, methodOrSpecimen, QString());
        std::optional<QString> firstCode = _exactCode(first);
        if (!firstCode)
            firstCode = _exactCode(replaceAllMatches(first, methodOrSpecimen, QString()));
        const std::optional<QString> restCode = _exactCode(withoutMethod);
        if (!firstCode || !restCode)
            return false;
        // A name in capitals ("TSH") may head its own row below; alone, with
        // none of it below, it is the rest of the row above.
        if (upperCase && restAt + 1 < _lines.size()
            && _resolveCode(nameBeforeNumber.match(_lines.at(restAt + 1)).captured(1)) == restCode)
            return false;
        // Known whole by its words ("LDL" / "Cholesterol"), it is one name.
        // "Gamma Glutamyl Transferase (GGT)" / "Total Protein" is known by the
        // abbreviation in its brackets alone: still two tests' names.
        static const QRegularExpression brackets = ecmaRegex(QStringLiteral(R"(\([^()]*\))"));
        if (_exactCode(replaceAllMatches(first + QLatin1Char(' ') + rest, brackets, QStringLiteral(" "))))
            return false;
        const std::optional<QString> whole = _exactCode(first + QLatin1Char(' ') + rest);
        return !whole || whole == firstCode;
    };
    // "fl 78 L (80 - 100)" is a value's line too: its unit printed first; so
    // is "(4.0 - 5.6) % 3.7 Low": its range printed first.
    // "5 H 11 10/10/2024 4 to 11": a value, its previous result and date, its range.
    static const QRegularExpression previousResult = ecmaRegex(
        QStringLiteral(R"(^(\s*[<>]?\s*\d+(?:\.\d+)?(?:\s*(?:High|Low|H|L)\b)?)\s+[<>]?\d+(?:\.\d+)?\s+)") + kDateMask + QStringLiteral("+"));
    const auto valueLine = [&](const QString &line) {
        if (ecmaTest(valueWithRangeLine(), line) || matchLimitBeforeValueRow(QStringLiteral("Name ") + line))
            return true;
        if (const QRegularExpressionMatch dated = previousResult.match(withDatesMasked(line));
            dated.hasMatch() && ecmaTest(valueWithRangeLine(), dated.captured(1) + line.mid(dated.capturedEnd())))
            return true;
        const QStringList words = splitWords(line);
        return words.size() > 1 && _isKnownUnit(words.first())
            && ecmaTest(valueWithRangeLine(), trim(line.mid(line.indexOf(words.first()) + words.first().size())));
    };
    // A word the catalogue knows as a unit may end a name too ("Albumin/Globulin" / "Ratio").
    static const QRegularExpression nameWord = ecmaRegex(QStringLiteral(R"(^[A-Za-z]{4,}$)"));
    // "Glucose, 2 Hours Post   81": hours or an order go on with the name.
    static const QRegularExpression numberedNameBeforeNumber = ecmaRegex(QStringLiteral(
        R"(^([A-Za-z][^\d<>≤≥]*?(?:\d{1,2}\s*(?:st|nd|rd|th|hrs?|hours?)\b[^\d<>≤≥]*?)+)\s+[<>≤≥]?\s*\d)"), Ci);
    static const QRegularExpression nameEndingInNumber = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z ,\-()]*\s\d{1,2}$)"));
    static const QRegularExpression startsWithNumber = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?\s*)?\d)"));
    // "Beta HCG (Jaffe,   4.2 ..." / "2009) Ferritin": a method's year closes
    // the bracket below the row, and another test's name follows it.
    static const QRegularExpression yearClosing = ecmaRegex(QStringLiteral(R"(^\s*\d{4}\)\s*(\S.*)$)"));
    // "(ECLIA, 2019) eGFR": a method cited with its year before the name's rest.
    static const QRegularExpression methodWithYear = ecmaRegex(QStringLiteral(R"(\s*\([^()]*\b\d{4}\)|^\s*\d{4}\))"));
    // A number no letter is glued to: "FT3", "SpO2", "HbA1c" print none.
    static const QRegularExpression numberOfItsOwn = ecmaRegex(QStringLiteral(R"((?<![A-Za-z\d.,])\d+(?![A-Za-z]))"));
    // A line that may be a name's rest below its row: words, with no number
    // of their own but a method's year, no row of its own, and no cells of
    // its own on the line after it.
    const auto nameRestAt = [&](qsizetype at) {
        const QString &after = _lines.at(at);
        // Judged without a method whose year alone holds its digits.
        const QString withoutYear = replaceAllMatches(after, methodOrSpecimen, QString());
        const QString afterName
            = containsAsciiDigit(withoutYear) ? replaceAllMatches(after, methodWithYear, QString()) : withoutYear;
        // "Protein Trace" below "Reaction (pH) 6.0": a row of its own, a test's result in words.
        const std::optional<SameLineLabMatch> wordRow = matchTextResultRow(after);
        return !((ecmaTest(numberOfItsOwn, afterName) && !ecmaTest(labpat::qualifierNumberWords(), afterName))
                 || !(_isNamePart(containsAsciiDigit(after) ? afterName : after) || ecmaTest(nameWord, afterName))
                 || (wordRow && _exactCode(wordRow->label))
                 || (at + 1 < _lines.size()
                     && (ecmaTest(valueWithRangeLine(), withoutValueCaption(_lines.at(at + 1)))
                         || _isCellsOfNameAbove(_lines.at(at + 1)))));
    };
    // "Total Proteins 8.2 g/dl" / "(Calculated) Folic" / "Acid": the lines
    // below a row that end its name with another test's whole name (after
    // the first line's methods or specimen) make the row no test's; how many
    // they are, else none.
    static const QRegularExpression firstLinesRest = ecmaRegex(QStringLiteral(R"(^\s*(?:\d{4}\)\s*)?(?:\([^()]*\)\s*)*)"));
    const auto restNamesAnother = [&](const QString &label, qsizetype from) -> qsizetype {
        const std::optional<QString> own = _resolveCode(label);
        if (!own)
            return 0;
        constexpr qsizetype kLongestRest = 3; // lines
        QString rest;
        for (qsizetype end = from; end < std::min(_lines.size(), from + kLongestRest) && (end == from || nameRestAt(end));
             ++end) {
            const QString &line = _lines.at(end);
            const bool upperCase = std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLower(); });
            if (isSectionHeading(line) || isHeadingWithoutSpecimen(line) || (upperCase && _headingSpecimen(line))
                || isTableHeader(line) || ecmaTest(labpat::reportClosingLine(), line) || line.contains(u':')
                || printsNoResult(line) || isInterpretationSentence(line))
                return 0;
            // A row of its own: a result in words ("Crystals  Uric acid ++"),
            // or a unit with no result ("hs-CRP  mg/L").
            if (headsTheLineBelow(end) || matchTextResultRow(line) || _unitEndingLabel(line))
                return 0;
            // "Absolute Lymphocyte" / "CH148  3.2  10^3/µL": a line of numbers
            // whose first words name no test may be the name's cells.
            if (end + 1 < _lines.size()) {
                const QString &below = _lines.at(end + 1);
                const QRegularExpressionMatch number = numberOfItsOwn.match(below);
                const QString words = number.hasMatch() ? trim(below.left(number.capturedStart())) : QString();
                if (number.hasMatch() && (words.isEmpty() || !_resolveCode(words)))
                    return 0;
            }
            rest = rest.isEmpty() ? line : rest + QLatin1Char(' ') + line;
            // Another test's name ends the rest, whole ("Count" / "FBS" below "Absolute Lymphocyte").
            const QStringList words = splitWords(withoutMethods(replaceAllMatches(rest, firstLinesRest, QString())));
            std::optional<QString> named;
            for (qsizetype first = 0; !named && first < words.size(); ++first)
                named = _exactCode(words.mid(first).join(QLatin1Char(' ')));
            if (!named)
                continue;
            // The row's own test again, or a name that heads its own row below ("TSH" / "TSH 2.1").
            if (*named == *own
                || (end + 1 < _lines.size() && _resolveCode(nameBeforeNumber.match(_lines.at(end + 1)).captured(1)) == named))
                return 0;
            const QString name = label + QLatin1Char(' ') + rest;
            return wordsLeftOver({ *own, {}, {}, name, name }, _catalog).isEmpty() ? 0 : end - from + 1;
        }
        return 0;
    };
    for (qsizetype k = 0; k + 1 < _lines.size(); ++k) {
        const QString &after = _lines.at(k + 1);
        if (const QRegularExpressionMatch year = yearClosing.match(after);
            year.hasMatch() && _lines.at(k).lastIndexOf(u'(') > _lines.at(k).lastIndexOf(u')')) {
            const QString stem = trim(_lines.at(k).left(_lines.at(k).lastIndexOf(u'(')));
            const QString rest = trim(year.captured(1));
            if (_exactCode(rest) && !_exactCode(stem + QLatin1Char(' ') + rest)) {
                _nameUnread(_lines.at(k) + QLatin1Char(' ') + after);
                _lines.remove(k, 2);
                --k;
                continue;
            }
        }
        // Most lines print a number: no part of a name that goes on.
        if (!nameRestAt(k + 1))
            continue;
        const QString &line = _lines.at(k);
        // "Glucose tolerance 2" / "4.39 < 7.77" / "hour": a name's first part
        // that ends in a number of its own reads as a row, but the values
        // below it have no name and the words under them end the name.
        // Its values may start with a code column, a range or a sign
        // ("03 9.17 mmol/L < 7.77", "< 7.77 2.08").
        const bool numberEndsFirstPart = k > 0 && ecmaTest(nameEndingInNumber, _lines.at(k - 1));
        // "25 Hydroxy" / "65 ng/mL 30 - 100" / "Vitamin D (25-OH Vit D)": a
        // name's first part that starts with a number reads as no name part.
        static const QRegularExpression numberFirstPart
            = ecmaRegex(QStringLiteral(R"(^\d{1,3}\s+[A-Z][a-z]{2,}(?:\s+[A-Za-z]+)*$)"));
        if (k > 0 && ecmaTest(numberFirstPart, _lines.at(k - 1)) && valueLine(line) && wraps(_lines.at(k - 1), after)) {
            _lines[k - 1] = _lines.at(k - 1) + QLatin1Char(' ') + after + QLatin1Char(' ') + line;
            _lines.remove(k, 2);
            --k;
            continue;
        }
        // "Dengue NS1 Antigen" / "Negative" / "LH": a result in words between them too.
        if (k > 0
            && (valueLine(line) || ecmaTest(wordResultFirst, line)
                || (numberEndsFirstPart && ecmaTest(startsWithNumber, line)))
            && (_isNamePart(_lines.at(k - 1)) || numberEndsFirstPart)) {
            const QString &before = _lines.at(k - 1);
            if (wraps(before, after)) {
                _lines[k - 1] = before + QLatin1Char(' ') + after + QLatin1Char(' ') + line;
                _lines.remove(k, 2);
                // The line after the joined row now stands at k: judge it too.
                --k;
            } else if (numberEndsFirstPart && !containsAsciiDigit(after)) {
                // Whether the number is the name's or the value's, no reading is certain.
                _nameUnread(before);
            } else if (twoNames(before, after, k + 1)) {
                _lines[k - 1] = before + QLatin1Char(' ') + after + QLatin1Char(' ') + line;
                _lines.remove(k, 2);
                _nameUnread(_lines.at(k - 1));
                --k;
            } else if (const qsizetype rest = restNamesAnother(before, k + 1); rest > 0) {
                _lines[k - 1] = before + QLatin1Char(' ') + _lines.mid(k + 1, rest).join(QLatin1Char(' '))
                    + QLatin1Char(' ') + line;
                _lines.remove(k, rest + 1);
                _nameUnread(_lines.at(k - 1));
                --k;
            }
            continue;
        }
        // The cells between a name's lines, a flag or an older result among
        // them ("4 Low µg/dL 5-12", "3.64 2.91 04/12/2024 (3.89 - 7.77)").
        if (k > 0 && ecmaTest(startsWithNumber, line) && _isNamePart(_lines.at(k - 1))
            && twoNames(_lines.at(k - 1), after, k + 1)) {
            _lines[k - 1] = _lines.at(k - 1) + QLatin1Char(' ') + after + QLatin1Char(' ') + line;
            _lines.remove(k, 2);
            _nameUnread(_lines.at(k - 1));
            --k;
            continue;
        }
        // A captioned value or range ("Result: 101 mg/dL", "Ref. Range: 70 -
        // 100") is no row with a name.
        if (withoutValueCaption(line) != line || _captionedRange(line))
            continue;
        // As the row passes read it: a range or limit before the value ends
        // the name, and so does a column's cell ("Total Cholesterol / Enzymatic 6.1").
        const QString cells = withoutColumnCells(line, _catalog.unitAliases, _catalog.anyNameWords).cells;
        std::optional<SameLineLabMatch> row = matchLimitBeforeValueRow(cells);
        if (!row)
            row = matchSameLineRangeUnitLabRow(cells);
        if (!row)
            row = matchSameLineLabRow(cells);
        // "Dengue NS1 Antigen   Negative" / "TSH": a result in words ends the name too.
        if (!row)
            row = matchTextResultRow(cells);
        const QString printedLabel = row ? row->label : nameBeforeNumber.match(line).captured(1);
        if (printedLabel.isEmpty() || !line.startsWith(printedLabel) || _isKnownUnit(printedLabel))
            continue;
        // "Glucose, 2 Hours Post   81" / "Prandial": the name goes on past the
        // label read; the words below end it, or the line is named.
        if (QString numbered = numberedNameBeforeNumber.match(line).captured(1);
            numbered.size() > printedLabel.size()) {
            // "Glucose, 2 Hours Post mg/dL 73" / "Prandial": a unit printed
            // before the value is no part of the name; the rest goes before it.
            const qsizetype numberedEnd = numbered.size();
            QString unitBefore;
            if (const std::optional<std::pair<QString, QString>> split = _unitEndingLabel(numbered)) {
                numbered = split->first;
                unitBefore = QLatin1Char(' ') + split->second;
            }
            // "Glucose, 2 Hours Post Prandial" names its test whole: the
            // line below is another's.
            const std::optional<QString> whole = _exactCode(numbered);
            if (wraps(numbered, after)) {
                _lines[k] = numbered + QLatin1Char(' ') + after + unitBefore + line.mid(numberedEnd);
                _lines.remove(k + 1);
            } else if (_resolveCode(numbered) && !(whole && !namedByAKeyOf(_catalog, printedLabel, *whole))) {
                _nameUnread(line);
            }
            continue;
        }
        // "Estimated Average mg/dL 91" / "Glucose (eAG)": the name's rest goes before the unit.
        QString label = printedLabel;
        QString unit;
        if (const std::optional<std::pair<QString, QString>> split = _unitEndingLabel(label)) {
            label = split->first;
            unit = QLatin1Char(' ') + split->second;
        }
        // "Glucose tolerance 2   < 7.77   2.08" / "hour": the number read as
        // the value is the name's, the words below end it.
        static const QRegularExpression numberOfName = ecmaRegex(QStringLiteral(R"(^\s+(\d{1,2})(?=\s))"));
        const QRegularExpressionMatch number = numberOfName.match(line.mid(printedLabel.size()));
        const QString numbered = number.hasMatch() ? label + QLatin1Char(' ') + number.captured(1) : QString();
        if (unit.isEmpty() && number.hasMatch() && numberGoesOnIntoAName(_catalog, numbered) && wraps(numbered, after)) {
            _lines[k] = numbered + QLatin1Char(' ') + after + line.mid(printedLabel.size() + number.capturedEnd(0));
            _lines.remove(k + 1);
        } else if (wraps(label, after)) {
            _lines[k] = label + QLatin1Char(' ') + after + unit + line.mid(printedLabel.size());
            _lines.remove(k + 1);
            // A name of three lines: the next may go on with it too.
            --k;
        } else if (twoNames(label, after, k + 1)) {
            _lines[k] = label + QLatin1Char(' ') + after + unit + line.mid(printedLabel.size());
            _lines.remove(k + 1);
            _nameUnread(_lines.at(k));
        } else if (const std::optional<QString> whole = _resolveCode(label + QLatin1Char(' ') + after);
                   whole && !_exactCode(label) && whole != _resolveCode(label)) {
            // "Glucose - Post" / "Prandial (PP) (CLIA)": the words below make
            // it another test, though not one the catalogue spells whole.
            _nameUnread(line);
        } else if (const qsizetype rest = restNamesAnother(label, k + 1); rest > 0) {
            _lines[k] = label + QLatin1Char(' ') + _lines.mid(k + 1, rest).join(QLatin1Char(' ')) + unit
                + line.mid(printedLabel.size());
            _lines.remove(k + 1, rest);
            _nameUnread(_lines.at(k));
        }
    }
}

// A name's last line left below its row by the join above, its words not
// the rest of the test's name ("Random Blood Sugar  130 mg/dL" / "%", or
// the cells between the name's lines and "(RBS), Urine" below them). With
// it the row is a test the catalogue knows by all its words, or it is
// named: the rest is never passed over. A rest of methods, their years or
// a specimen the test is done on leaves the row as it was.
void TextMatchRun::_joinNameRestsBelowRows()
{
    for (qsizetype k = 1; k < _lines.size(); ++k) {
        const std::optional<RowAbove> row = _rowWhoseNameGoesOn(_lines, k);
        if (!row)
            continue;
        const QString rest = trim(_lines.at(k));
        const QString whole = row->name + QLatin1Char(' ') + rest;
        const auto allWordsOf = [&](const std::optional<QString> &code) {
            return code && wordsLeftOver({ *code, {}, {}, whole, whole }, _catalog).isEmpty();
        };
        const std::optional<QString> own = _resolveCode(row->name);
        if (allWordsOf(own))
            continue;
        // Where the first line names no test, the row was no test's without
        // its rest either.
        const std::optional<QString> other = _resolveCode(whole);
        if (!own && (!other || allWordsOf(other)))
            continue;
        const QString &cellsLine = _lines.at(row->cellsAt);
        const QString cells = row->nameAt == row->cellsAt
            ? cellsLine.mid(cellsLine.indexOf(row->name) + row->name.size())
            : QLatin1Char(' ') + cellsLine;
        _lines[row->nameAt] = whole + cells;
        _lines.remove(row->nameAt + 1, k - row->nameAt);
        if (!allWordsOf(other))
            _nameUnread(_lines.at(row->nameAt));
        k = row->nameAt;
    }
}

// A test's name alone on its line and the row's cells on the next, printed
// from another column than the value's ("Alkaline Phosphatase" / "04  57
// U/L", "U/L  21  7 - 55", "213  H  240  16/03/2024  150 to 410"): one row,
// read or named as the row passes read it on one line. A value and its unit
// and range alone below the name are the label pass's.
// A line of a row's cells printed from another column than the value's,
// under a name alone on the line above: a code, a limit ("< 5", "Up to 5")
// or a range (in brackets too), a specimen or a unit first, a value an
// older result and its date follow, or a value the label pass cannot read
// alone (its unit of two words, "mL/min/1.73 m²").
bool TextMatchRun::_isCellsOfNameAbove(const QString &cells) const
{
    static const QRegularExpression cellsStart = ecmaRegex(
        QStringLiteral(R"(^(?:[<>≤≥]|up\s*to\s*\d|[(\[]?\s*\d+(?:[.,]\d+)?(?:\s*(?:-|–|to)\s*\d|(?=\s)))"
                       R"(|(?:serum|plasma|whole\s+blood|urine|stool)\s+[<>≤≥]?\s*\d))"),
        Ci);
    const auto valueOfDatedRow = [](const QString &cells) {
        return cells.front().isDigit() && withDatesMasked(cells).contains(kDateMask);
    };
    return containsAsciiDigit(cells) && !ecmaTest(labpat::pageSeparatorLine(), cells)
        && !ecmaTest(valueWithRangeLine(), withoutValueCaption(cells)) && !ecmaTest(rangeOnlyLine(), cells)
        && (ecmaTest(cellsStart, cells) || valueOfDatedRow(cells) || _isKnownUnit(splitWords(cells).value(0)));
}

void TextMatchRun::_joinNamesAboveTheirCells()
{
    for (qsizetype k = 0; k + 1 < _lines.size(); ++k) {
        const QString &name = _lines.at(k);
        // "Result 1.1 0.7 - 1.3 mg/dL": the caption is no part of the cells.
        const QString cells = withoutValueCaption(_lines.at(k + 1));
        if (!_isCellsOfNameAbove(cells))
            continue;
        static const QRegularExpression method = ecmaRegex(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
        // "Serum Bilirubin (Total)": a name the catalogue spells without the
        // part in its brackets, that part naming no other test.
        std::optional<QString> code = _exactCode(name);
        if (!code && name.endsWith(u')')) {
            const std::optional<QString> stem = _exactCode(trim(replaceAllMatches(name, method, QString())));
            if (stem && _resolveCode(name) == stem)
                code = stem;
        }
        if (!code)
            continue;
        // "Plasma Glucose" / "82  99  03/10/2024" / "Fasting": a name wrapped
        // round its cells, its rest making another test or none the
        // catalogue knows, is no name alone. A formula below ("Anion Gap =
        // Na - (Cl + HCO3)") is no rest of a name.
        if (k + 2 < _lines.size()) {
            const QString rest = trim(replaceAllMatches(_lines.at(k + 2), method, QString()));
            if (!rest.isEmpty() && !rest.contains(u'=') && _isNamePart(rest) && rest != rest.toUpper()
                && !_exactCode(rest) && _resolveCode(name + QLatin1Char(' ') + rest) != code)
                continue;
        }
        _lines[k] = name + QLatin1Char(' ') + cells;
        _lines.remove(k + 1);
    }
}

PageTracker TextMatchRun::_startPass()
{
    return PageTracker(_lines, _lineSpecimens, _specimen);
}

// The clean-up of the text drops its headings: the specimen of each line's
// section is read from the report as printed, where each line is found by
// its name, in order.
void TextMatchRun::_findSections(const QString &sourceText)
{
    static const QRegularExpression lineBreaks = ecmaRegex(QStringLiteral(R"([\r\n]+)"));
    static const QRegularExpression name = ecmaRegex(QStringLiteral(R"(^[^\d]*)"));
    constexpr qsizetype kNameKeyLength = 24;
    // A short name ("Cl") is found only as a whole name: as the start of a
    // line it may be a later line's ("Clarity").
    constexpr qsizetype kShortestStartKey = 4;
    const auto nameKey = [&](const QString &line) {
        return compactAliasKey(name.match(line).captured(0)).left(kNameKeyLength);
    };
    QStringList printed;
    QStringList printedNames;
    QList<qsizetype> passedAt; // of each printed line, the last line the walk passed; -1 before any
    // A name wrapped round its values heads nothing: "Urine PLT" over
    // "163 K/uL 150 - 410", nor "Urine" below "HDL Cholesterol," and its
    // values, where the comma says the name goes on.
    static const QRegularExpression valueFirst = ecmaRegex(QStringLiteral(R"(^[<>]?\s*\d+(?:[.,]\d+)?(?:\s|$))"));
    QStringList lines;
    for (const QString &raw : printedText(sourceText).split(lineBreaks)) {
        if (const QString line = trim(raw); !line.isEmpty())
            lines.append(line);
    }
    const auto ofValues = [this, &lines](qsizetype at) {
        const bool overValues = at + 1 < lines.size() && ecmaTest(valueFirst, lines.at(at + 1));
        const bool restBelowValues = at >= 2 && lines.at(at - 2).endsWith(QLatin1Char(','))
            && ecmaTest(valueFirst, lines.at(at - 1));
        return overValues || restBelowValues || _rowWhoseNameGoesOn(lines, at).has_value();
    };
    SectionWalk walk;
    qsizetype passes = 0;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString &line = lines.at(at);
        const bool marker = ecmaTest(labpat::pageSeparatorLine(), line);
        if (!marker) {
            const bool name = ofValues(at);
            walk.pass(line, name ? std::nullopt : _headingSpecimen(line), name || _printsTest(line));
            ++passes;
        }
        printed.append(compactAliasKey(line));
        printedNames.append(nameKey(line));
        passedAt.append(passes - 1);
        if (const std::optional<QString> heading = marker ? std::nullopt : _headingAfterName(line)) {
            walk.pass(*heading, _headingSpecimen(*heading), false);
            ++passes;
        }
    }
    const QList<std::optional<Specimen>> passedSpecimens = walk.specimens();
    QList<std::optional<Specimen>> printedSpecimens;
    for (const qsizetype at : std::as_const(passedAt))
        printedSpecimens.append(at < 0 ? std::nullopt : passedSpecimens.at(at));
    _lineSpecimens.clear();
    qsizetype from = 0;
    for (const QString &line : std::as_const(_lines)) {
        std::optional<Specimen> specimen = _lineSpecimens.isEmpty() ? std::nullopt : _lineSpecimens.last();
        const QString key = nameKey(line);
        for (qsizetype j = from; key.size() >= 2 && j < printed.size(); ++j) {
            if (printedNames.at(j) == key || (key.size() >= kShortestStartKey && printed.at(j).startsWith(key))) {
                specimen = printedSpecimens.at(j);
                from = j + 1;
                break;
            }
        }
        _lineSpecimens.append(specimen);
    }
}

// A heading that names a specimen, not a test's name or a result in words.
std::optional<Specimen> TextMatchRun::_headingSpecimen(const QString &line) const
{
    const std::optional<Specimen> specimen = specimenOfHeading(line);
    if (!specimen || (_printsTest(line) && !isSectionHeading(line)))
        return std::nullopt;
    return specimen;
}

// A heading a PDF's text sets on the line of the row above it, between the
// name and the cells set below it ("pH Renal Profile 6.2 4.6 - 8.0").
std::optional<QString> TextMatchRun::_headingAfterName(const QString &line) const
{
    static const QRegularExpression name = ecmaRegex(QStringLiteral(R"(^[^\d<>]*)"));
    const QStringList words = splitWords(name.match(line).captured(0));
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        const QString heading = words.mid(i).join(QLatin1Char(' '));
        if ((isSectionHeading(heading) || isHeadingWithoutSpecimen(heading))
            && _printsTest(words.mid(0, i).join(QLatin1Char(' '))))
            return heading;
    }
    return std::nullopt;
}

// A test's name, or a row of its result in words ("Colour Brown").
bool TextMatchRun::_printsTest(const QString &line) const
{
    return resolveLabelCode(_catalog, line) || matchTextResultRow(line);
}

// A result in words with the lab's index in brackets after it ("VDRL
// Reactive (3.10) < 1.00 Non Reactive"): not read, and named when its name
// is a test's. False for any other line.
bool TextMatchRun::_wordResultWithIndex(const QString &line)
{
    const QRegularExpressionMatch m = labpat::wordResultWithIndexRow().match(line);
    if (!m.hasMatch() || !_resolveCode(trim(m.captured(1))))
        return false;
    _nameUnread(line);
    return true;
}

void TextMatchRun::_sameLineRows()
{
    PageTracker pages = _startPass();
    for (const QString &line : std::as_const(_lines)) {
        if (pages.passMarker(line) || ecmaTest(rangeOnlyLine(), line) || _signedRow(line, pages.page())
            || _wordResultWithIndex(line))
            continue;
        if (hasUndecidedNumber(line, _decimalMark)) {
            _sameLineRowOfTwoReadings(line, pages.page());
            continue;
        }
        if (const std::optional<Hit> hit = _sameLineHit(line, pages.page()))
            _addHit(*hit);
    }
}

std::optional<TextMatchRun::Hit> TextMatchRun::_sameLineHit(const QString &printed, int page)
{
    // "Creatinine (Jaffe, 2009) 1.1": the year in the name's brackets is the
    // method's; the row is read without it, and named as printed. A range
    // in brackets ("(2000 - 7000)") names no method.
    static const QRegularExpression bracketedYear
        = ecmaRegex(QStringLiteral(R"(\s*\((?=[^()]*[A-Za-z])[^()]*\b(?:19|20)\d{2}\b[^()]*\))"));
    // A method, specimen, code or department column among the result's
    // cells is no part of them: the row's parts are read without it.
    const QString line
        = withoutColumnCells(replaceAllMatches(printed, bracketedYear, QString()), _catalog.unitAliases, _catalog.anyNameWords)
              .cells;
    // A result in words is read as printed before any number of the line
    // (its range) can pass for the value.
    std::optional<SameLineLabMatch> m = matchTextResultRow(line);
    // "ABO Group A Positive", "Blood Group O Rh Positive": the group's
    // letters are the result's first words, never the name's.
    static const QRegularExpression bloodGroup = ecmaRegex(QStringLiteral(R"(^(.+?)\s+((?:A|B|AB|O)(?:\s+Rh)?)$)"));
    if (const QRegularExpressionMatch group = m ? bloodGroup.match(m->label) : QRegularExpressionMatch();
        group.hasMatch() && _exactCode(group.captured(1))) {
        m->label = group.captured(1);
        m->value = group.captured(2) + QLatin1Char(' ') + m->value;
    }
    if (m && !_resolveCode(m->label, m->unit))
        m.reset();
    // "C-Reactive Protein < 5 mg/L 0 - 10", "cCa++ < 1.37 mmol/L": a value
    // printed with its sign apart, a unit after it; or last, after the range
    // printed first ("ESR 0 to 20 mm/hr < 9", "Potassium 3.5 to 5.1 < 4.7").
    // Last in the row, only a whole range before it tells it for the value
    // ("Hgb (12 - 17) g/dL < 14"): after a unit alone ("Fibrinogen mg/dL <
    // 286") it may be a limit. Right after the name with a range after it
    // ("INR < 1.1 (0.8 - 1.2)") it is the value: a limit has no range beside it.
    static const QRegularExpression signApart = ecmaRegex(QStringLiteral(
        R"(([<>])\s+(?=\d+(?:\.\d+)?(?:(\s+[A-Za-z/%µμ])|(\s+[(\[]?\d+(?:\.\d+)?\s*(?:-|–|to)\s*\d)|\s*$)))"));
    // A name's last word may end in digits ("Free T3").
    static const QRegularExpression nameBefore = ecmaRegex(QStringLiteral(R"((?:[A-Za-z)+\-]|(?<![\w.,])[A-Za-z]+\d{1,3})\s$)"));
    static const QRegularExpression rangeBefore = ecmaRegex(
        QStringLiteral(R"(\d\s*(?:-|–|to)\s*\d+(?:\.\d+)?[)\]]?(?:\s+[A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*)?\s$)"), Ci);
    const QRegularExpressionMatch sign = signApart.match(line);
    const QString signBefore = line.left(sign.capturedStart());
    // Before a range, only the name: after a unit ("/cumm < 6501 4000 to
    // 11,000") the name may have wrapped round the row, and no reading of
    // its sign is certain.
    const auto afterTheName = [&] {
        const QStringList words = splitWords(signBefore);
        return ecmaTest(nameBefore, signBefore) && !words.isEmpty() && !_isKnownUnit(words.last());
    };
    const bool signedValue = sign.hasMatch()
        && (hasCaptured(sign, 2)       ? ecmaTest(nameBefore, signBefore)
                : hasCaptured(sign, 3) ? afterTheName()
                                       : ecmaTest(rangeBefore, signBefore));
    const std::optional<QString> signJoined = signedValue
        ? std::optional(signBefore + sign.captured(1) + line.mid(sign.capturedEnd()))
        : std::nullopt;
    if (!m)
        m = matchLimitBeforeValueRow(line);
    if (!m && signJoined)
        m = matchLimitBeforeValueRow(*signJoined);
    if (!m)
        m = matchSameLineRangeUnitLabRow(line);
    if (!m)
        m = matchSameLineLabRow(line);
    if (!m && signJoined)
        m = matchSameLineLabRow(*signJoined);
    // "Platelet Count x10^3/uL 250 150 - 410": the unit before the value.
    if (!m)
        m = matchUnitBeforeValueRow(line);
    // A name with numbers of its own ("2 hrs after meal", "1st hour") is
    // read whole where it names a test; where it names none, a number of
    // the name is no value and the line is named.
    if (m && isNumberOfAName(line, *m)) {
        if (std::optional<SameLineLabMatch> whole = _rowOfNumberedName(line, *m)) {
            m = whole;
        } else {
            if (_resolveCode(m->label))
                _nameUnread(printed);
            return std::nullopt;
        }
    }
    // "Glucose 3 hrs after 75 g load 70 - 140 mg/dL 138": hours or an order
    // in a name the catalogue does not spell make it a test it may not have.
    static const QRegularExpression hoursOrOrder
        = ecmaRegex(QStringLiteral(R"(\b\d{1,2}\s*(?:st|nd|rd|th|hrs?|hours?)\b)"), Ci);
    if (m && ecmaTest(hoursOrOrder, m->label) && !_exactCode(m->label, m->unit)) {
        if (_resolveCode(m->label))
            _nameUnread(printed);
        return std::nullopt;
    }
    // "Vitamin D - 25 Hydroxy ng/mL 23.2": a number a word of the name
    // follows is the name's; the value comes after the unit. "ESR mm/hr 16":
    // a label that ends in a unit has the unit before the value.
    const auto endsInUnit = [this](const QString &label) {
        const qsizetype space = label.lastIndexOf(u' ');
        const QString last = label.mid(space + 1);
        return space > 0 && last.contains(u'/') && _isKnownUnit(last);
    };
    if (m && (_isFollowedByNameWord(line, *m) || endsInUnit(m->label))) {
        if (std::optional<SameLineLabMatch> unitFirst = matchUnitBeforeValueRow(line))
            m = unitFirst;
    }
    if (!m || isEducationalProse(m->label) || isEducationalProse(line) || isFormulaRow(line, *m))
        return std::nullopt;
    // "Pulse Rate bpm 107", "Total T3 ng/dl 141": a unit the name's cell ends in.
    if (m->unit.isEmpty()) {
        if (const std::optional<std::pair<QString, QString>> split = _unitEndingLabel(m->label)) {
            m->label = split->first;
            m->unit = split->second;
        }
    }
    if (std::optional<SameLineLabMatch> whole = _nameWithItsNumber(line, *m))
        m = whole;
    // "HbA1c 8.2 H 7.6 03/08/2024 4.0 - 5.6": the range ends a row whose
    // previous result and date stand between.
    if (!m->low && !m->high) {
        const qsizetype at = valueAt(line, *m);
        const QString rest = at < 0 ? QString() : line.mid(at + m->value.size());
        if (const std::optional<RangeOnLine> range = at < 0 ? std::nullopt : rangeOnLine(rest)) {
            m->low = range->low;
            m->high = range->high;
            if (m->unit.isEmpty())
                m->unit = sanitizeReportedLabUnit(range->unit);
        } else if (const std::optional<PrintedRange> dated = at < 0 ? std::nullopt : rangeAfterDate(rest, _catalog.unitAliases)) {
            m->low = dated->low;
            m->high = dated->high;
            if (m->unit.isEmpty())
                m->unit = sanitizeReportedLabUnit(dated->unit);
        } else if (const std::optional<PrintedRange> limit
                   = at < 0 ? std::nullopt : rangeAfterFlagAndUnit(rest, _catalog.unitAliases)) {
            m->low = limit->low;
            m->high = limit->high;
            if (m->unit.isEmpty())
                m->unit = sanitizeReportedLabUnit(limit->unit);
        }
    }
    if (isBandLimitAfterName(m->label, m->value))
        return std::nullopt;
    if (isFollowedByALoneNumber(line, m->value)) {
        if (_resolveCode(m->label, m->unit))
            _nameUnread(printed);
        return std::nullopt;
    }
    if (const qsizetype cut = unreadableNumberAt(m->label); cut >= 0) {
        if (_resolveCode(m->label.left(cut)))
            _nameUnread(printed);
        return std::nullopt;
    }
    const std::optional<QString> code = _resolveCode(m->label, m->unit);
    if (!code) {
        // Another specimen's test under this section's heading (a blood
        // gas's "pH"): no test here, but a result the review should see.
        // So is a name run into its result in words ("VDRL Reactive" of
        // "VDRL Reactive < 1.00 Non Reactive"): the number is the lab's cut-off.
        static const QRegularExpression wordResultAfterName
            = ecmaRegex(QStringLiteral(R"(^(.+?)\s+)") + labpat::textResultSource() + QStringLiteral("$"), Ci);
        const QRegularExpressionMatch named = wordResultAfterName.match(m->label);
        if (((_specimen && resolveLabelCode(_catalog, m->label, m->unit))
             || (named.hasMatch() && _resolveCode(trim(named.captured(1)))))
            && looksLikeResultRow(printed, _catalog))
            _nameUnread(printed);
        return std::nullopt;
    }
    const RowWithoutColumns apart = withoutColumnCells(printed, _catalog.unitAliases, _catalog.anyNameWords);
    return Hit { *code, m->value, printed, page, m->unit, m->low, m->high, m->label, {},
                 apart.cells == printed ? std::nullopt : std::optional(apart) };
}

// A number of one comma or point and three digits that neither the report
// nor its line decides ("1,015", "1.200"): of the two readings, the one whose
// value the test can physically take; with both or neither the line is
// named, not read.
void TextMatchRun::_sameLineRowOfTwoReadings(const QString &line, int page)
{
    std::optional<Hit> byComma = _sameLineHit(plainPrintedNumbers(line, DecimalMark::comma), page);
    std::optional<Hit> byPoint = _sameLineHit(plainPrintedNumbers(line, DecimalMark::point), page);
    if (!byComma && !byPoint)
        return;
    for (std::optional<Hit> *hit : { &byComma, &byPoint }) {
        if (*hit)
            (*hit)->sourceLine = line;
    }
    // The value is read alike both ways: only the limits are in doubt.
    if (byComma && byPoint && byComma->code == byPoint->code && byComma->value == byPoint->value) {
        Hit hit = *byComma;
        hit.low.reset();
        hit.high.reset();
        return _addHit(hit);
    }
    const bool byCommaFits = byComma && _isPhysicallyPossible(*byComma);
    const bool byPointFits = byPoint && _isPhysicallyPossible(*byPoint);
    if (byCommaFits != byPointFits)
        return _addHit(byCommaFits ? *byComma : *byPoint);
    _nameUnread(line);
}

// True unless the value, in its unit, lies outside what the test can take.
bool TextMatchRun::_isPhysicallyPossible(const Hit &hit) const
{
    const std::optional<double> value = parseReportedValue(hit.value).numeric;
    return !value || !brokenPhysicalLimit(_catalog, hit.code, *value, hit.unit);
}

// True when a word of letters follows the value read, one that is no unit,
// flag, result in words or band label ("25 Hydroxy").
bool TextMatchRun::_isFollowedByNameWord(const QString &line, const SameLineLabMatch &m) const
{
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(^\s+([A-Za-z][A-Za-z\-]{2,})\b(?![/%.^]))"));
    const qsizetype labelEnd = line.indexOf(m.label);
    const qsizetype at = line.indexOf(m.value, labelEnd < 0 ? 0 : labelEnd + m.label.size());
    if (at < 0)
        return false;
    const QRegularExpressionMatch next = word.match(line.mid(at + m.value.size()));
    if (!next.hasMatch())
        return false;
    const QString w = next.captured(1);
    return !_isKnownUnit(w) && !isBandLabel(w) && !ecmaTest(labpat::textResult(), w)
        && w.compare(QLatin1String("High"), Qt::CaseInsensitive) != 0
        && w.compare(QLatin1String("Low"), Qt::CaseInsensitive) != 0;
}

// The value, unit and range after a name, read as a row of their own.
std::optional<SameLineLabMatch> rowAfterName(const QString &name, const QString &cells)
{
    const QString row = QStringLiteral("Name ") + cells;
    std::optional<SameLineLabMatch> rest = matchSameLineRangeUnitLabRow(row);
    if (!rest)
        rest = matchSameLineLabRow(row);
    if (rest)
        rest->label = name;
    return rest;
}

// The row of a line whose name holds numbers of its own, and whose row as
// read otherwise took one of them for its value: the shortest start of the
// line before a plain number that holds a digit and names a test by one of
// its keys, then the value, unit and range after it. None when no start of
// the line is such a name.
std::optional<SameLineLabMatch> TextMatchRun::_rowOfNumberedName(const QString &line,
                                                                  const SameLineLabMatch &m) const
{
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(\S+)"));
    static const QRegularExpression plainNumber = ecmaRegex(QStringLiteral(R"(^[<>]?\d+(?:\.\d+)?$)"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch w = it.next();
        if (w.capturedStart() == 0 || !ecmaTest(plainNumber, w.captured(0)))
            continue;
        const QString name = trim(line.left(w.capturedStart()));
        if (name.size() <= m.label.size() || !containsAsciiDigit(name) || !_exactCode(name))
            continue;
        return rowAfterName(name, line.mid(w.capturedStart()));
    }
    return std::nullopt;
}

// "CA 125  21  U/mL", "CA 19-9  21  U/mL": the word right after the name
// read, holding a number, is the name's where the catalogue spells the
// name whole with it, as another test than the name without ("CA",
// calcium): the row read with that name, where the number was read as the
// value or the value read follows it.
std::optional<SameLineLabMatch> TextMatchRun::_nameWithItsNumber(const QString &line, const SameLineLabMatch &m) const
{
    static const QRegularExpression nextWord = ecmaRegex(QStringLiteral(R"(^\s+(\S*\d\S*))"));
    static const QRegularExpression brackets = ecmaRegex(QStringLiteral(R"(\s*\([^()]*\))"));
    const qsizetype labelAt = line.indexOf(m.label);
    if (labelAt < 0)
        return std::nullopt;
    const qsizetype labelEnd = labelAt + m.label.size();
    const QRegularExpressionMatch number = nextWord.match(line.mid(labelEnd));
    if (!number.hasMatch())
        return std::nullopt;
    const qsizetype nameEnd = labelEnd + number.capturedEnd(1);
    const QString name = trim(line.left(nameEnd));
    const std::optional<QString> numbered
        = resolveCode(_catalog, replaceAllMatches(name, brackets, QString()), QString(), KeyMatch::whole);
    if (!numbered || numbered == _exactCode(m.label))
        return std::nullopt;
    const std::optional<SameLineLabMatch> rest = rowAfterName(name, line.mid(nameEnd));
    const qsizetype at = valueAt(line, m);
    if (rest && at >= 0 && (at < nameEnd || rest->value == m.value))
        return rest;
    return std::nullopt;
}

void TextMatchRun::_nameUnread(const QString &line)
{
    if (!_unread.contains(line))
        _unread.append(line);
}

void TextMatchRun::_dottedRows()
{
    PageTracker pages = _startPass();
    for (const QString &line : std::as_const(_lines)) {
        if (pages.passMarker(line))
            continue;
        const std::optional<SameLineLabMatch> m = matchDottedLabRow(line);
        if (!m || isEducationalProse(line))
            continue;
        if (const std::optional<QString> code = _resolveCode(m->label, m->unit))
            _addHit({ *code, m->value, line, pages.page(), m->unit, {}, {}, m->label });
    }
}

void TextMatchRun::_labelThenValueRows()
{
    const qsizetype count = _lines.size();
    QSet<qsizetype> consumed;
    PageTracker pages = _startPass();
    for (qsizetype l = 0; l < count; ++l) {
        const QString &label = _lines.at(l);
        if (pages.passMarker(label))
            continue;
        // A name with numbers of its own ("ESR 1st hour") is no row.
        const bool numberedName = containsAsciiDigit(label) && _exactCode(label);
        if (ecmaTest(labpat::valueLineRe(), label) || ecmaTest(valueWithRangeLine(), label)
            || ecmaTest(rangeOnlyLine(), label)
            || (ecmaTest(unitWordLine(), label) && label.size() <= kLongestUnitLikeLabel && _isKnownUnit(label))
            || (!numberedName
                && (matchAgilusLayoutRow(label) || matchSameLineRangeUnitLabRow(label)
                    || matchSameLineLabRow(label) || matchDottedLabRow(label)))
            || isEducationalProse(label) || label.size() > kLongestLabelLine || isCaptionOrRangeLine(label))
            continue;
        const std::optional<QString> labelCode = _resolveCode(label);
        if (!labelCode)
            continue;

        // The value line: the first value within reach, unless another
        // label, a page break or prose comes first.
        std::optional<qsizetype> valueAt;
        QString value;
        QString unit;
        std::optional<double> low;
        std::optional<double> high;
        // A range printed between the label and its value ("Ref: 135 - 146 mmol/L").
        std::optional<RangeOnLine> captionRange;
        for (int step = 1; step <= kValueSearchLines; ++step) {
            const qsizetype k = l + step;
            if (k >= count || ecmaTest(labpat::pageSeparatorLine(), _lines.at(k))
                || isEducationalProse(_lines.at(k)))
                break;
            if (consumed.contains(k))
                continue;
            const QRegularExpressionMatch m = valueWithRangeLine().match(withoutValueCaption(_lines.at(k)));
            if (!m.hasMatch()) {
                if (!captionRange)
                    captionRange = rangeOnLine(_lines.at(k));
                if (!isCaptionOrRangeLine(_lines.at(k)) && _resolveCode(_lines.at(k)))
                    break;
                // A test's row with its own value between ("Hemoglobin" /
                // "Cortisol (Morning) 10.0 µg/dL" / "128"): the value further
                // down is no longer this name's.
                static const QRegularExpression nameThenNumber
                    = ecmaRegex(QStringLiteral(R"(^([A-Za-z][^\d]*?)\s+[<>]?\d)"));
                if (const QRegularExpressionMatch row = nameThenNumber.match(_lines.at(k));
                    row.hasMatch() && _resolveCode(trim(row.captured(1))))
                    break;
                continue;
            }
            value = m.captured(1);
            unit = hasCaptured(m, 2) ? trim(m.captured(2)) : QString();
            if (isAccessionLikeValue(value, unit))
                continue;
            low = capturedNumber(m, 3);
            high = capturedNumber(m, 4);
            if (!low && !high) {
                high = hasCaptured(m, 6) ? capturedNumber(m, 6) : capturedNumber(m, 5);
                low = capturedNumber(m, 7);
            }
            valueAt = k;
            break;
        }
        if (!valueAt)
            continue;

        // Unit and range may follow on lines of their own.
        const qsizetype v = *valueAt;
        qsizetype i = v + 1;
        const auto lineAt = [&](qsizetype index) { return index < count ? _lines.at(index) : QString(); };
        // The next test's name alone on its line ("PCV") is no unit.
        const auto unitLineAt = [&](qsizetype index) {
            const QString line = lineAt(index);
            return isUnitOnlyLine(line) && (_isKnownUnit(line) || !_resolveCode(line));
        };
        if (unit.isEmpty() && i < count && ecmaTest(labpat::loneDashLine(), lineAt(i)))
            i = v + 2;
        if (unit.isEmpty() && i < count && unitLineAt(i)) {
            if (!isAccessionLikeValue(value, lineAt(i))) {
                unit = lineAt(i);
                i += 1;
            } else if (i + 1 < count && unitLineAt(i + 1)) {
                unit = lineAt(i + 1);
                i += 2;
            } else {
                i += 1;
            }
        }
        if (!low && !high && i < count) {
            const QRegularExpressionMatch range = rangeOnlyLine().match(lineAt(i));
            if (range.hasMatch()) {
                low = capturedNumber(range, 1);
                high = capturedNumber(range, 2);
                i += 1;
            } else if (const std::optional<PrintedRange> captioned = _captionedRange(lineAt(i), &unit)) {
                // "Reference Range: 70 - 100 mg/dL" on the line below the value.
                low = captioned->low;
                high = captioned->high;
                i += 1;
            } else if (ecmaTest(labpat::pageSeparatorLine(), lineAt(i))) {
                // Its caption says whose it is: the range a page break cut
                // from the value is still the value's.
                if (const std::optional<PrintedRange> next = _captionedRange(lineAt(i + 1), &unit)) {
                    low = next->low;
                    high = next->high;
                    consumed.insert(i + 1);
                }
            }
        }
        if (unit.isEmpty() && i < count && unitLineAt(i) && !isAccessionLikeValue(value, lineAt(i))) {
            unit = lineAt(i);
            i += 1;
        }
        if (isAccessionLikeValue(value, unit))
            continue;
        if (!low && !high && captionRange) {
            low = captionRange->low;
            high = captionRange->high;
            if (unit.isEmpty())
                unit = captionRange->unit;
        }
        unit = sanitizeReportedLabUnit(unit);
        const QString code = _resolveCode(label, unit).value_or(*labelCode);
        for (qsizetype k = v; k < i; ++k)
            consumed.insert(k);
        // The caption before the value is no word of the row ("CRP" / "Your Result: 0.4 mg/L").
        _addHit({ code, value, label, pages.page(), unit, low, high, label,
                  label + QLatin1Char(' ') + withoutValueCaption(_lines.at(v)) });
    }
}

// A range on a line of its own after its caption ("Ref. Range: < 5.0
// mg/L"), a unit after it or none; where the value printed none, that unit
// is the value's. None for any other line.
std::optional<PrintedRange> TextMatchRun::_captionedRange(const QString &line, QString *unit) const
{
    static const QRegularExpression caption = ecmaRegex(
        QStringLiteral(R"(^(?:(?:biological\s+)?ref(?:erence)?\.?\s*(?:range|interval)|normal\s+(?:range|values?)|range(?=\s*:))\s*:?\s*)"),
        Ci);
    const QRegularExpressionMatch m = caption.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const QString rest = plainRangeText(line.mid(m.capturedEnd()));
    const std::optional<PrintedRange> range = readPrintedRange(rest, _catalog.unitAliases);
    if (!range || !trim(rest.mid(range->end)).isEmpty())
        return std::nullopt;
    if (unit && unit->isEmpty())
        *unit = range->unit;
    return range;
}

// Name–value pairs inside a sentence ("your results: FBS 161 mg/dl, PPBS 250
// mg/dl and HbA1c 8.0%", "your fasting glucose was 92 mg/dL"): a number is a
// test's value when the words just before it, or before the words that join
// it to them, are as a whole a catalogue name. Read only from a line of two
// or more such pairs, or of one joined by words, and only for tests no row of
// the page gave.
void TextMatchRun::_sentencePairs()
{
    // A hyphen glued between a name's last letter and a number joins them
    // in a message ("FBS-118 mg/dl"); one after a blank signs the number, one
    // after a digit spans a range or a date.
    static const QRegularExpression number = ecmaRegex(
        QStringLiteral(R"((?:(?<![A-Za-z0-9.,\-+−<>≤≥=/])|(?<=[A-Za-z]-))\d+(?:\.\d+)?(?!\d)(?![.,]\d))"));
    // What joins a name to its value: "HbA1c: 5.4", "glucose was 92", "HbA1c came back at 5.4", "FBS-118".
    static const QRegularExpression nameEnd = ecmaRegex(
        QStringLiteral(R"((?:(?<=[A-Za-z])-|\s*(?:[:=]|\b(?:was|were|is|are|of|at|came\s+back\s+(?:at|as)|measured|reads?)(?:\s*[:=])?)?\s*)$)"), Ci);
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(\S+)"));
    static const QRegularExpression clauseEnd = ecmaRegex(QStringLiteral(R"([,;:.!?<>≤≥=]$)"));
    static const QRegularExpression wordEndingClause
        = ecmaRegex(QStringLiteral(R"(^\s+(?!(?:and|or)\b)([^\s\d,;:.!?()\[\]]+)\s*[,;.!?])"), Ci);
    // "5.7 - 6.4" and "120/80" print no value of their own.
    static const QRegularExpression goesOn = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|to\b|/)\s*\d)"), Ci);
    static const QRegularExpression unitWord = ecmaRegex(QStringLiteral(R"(^\s*([A-Za-z%µμ/][A-Za-z0-9%µμ/^]*))"));
    static const QRegularExpression gluedWord = ecmaRegex(QStringLiteral(R"(^[A-Za-z]\S*)"));

    static const QRegularExpression sentenceEnd = ecmaRegex(QStringLiteral(R"([.!?;]\s*$)"));
    static const QRegularExpression lastLetters = ecmaRegex(QStringLiteral(R"((?:^|\s)([A-Za-z]+)\s*$)"));
    PageTracker pages = _startPass();
    // A sentence above this line that runs on into it: wrapped there.
    bool runsOn = false;
    for (qsizetype at = 0; at < _lines.size(); ++at) {
        const QString &line = _lines.at(at);
        const bool continuesAbove = std::exchange(runsOn, false);
        const QString above = at > 0 ? _lines.at(at - 1) : QString();
        if (pages.passMarker(line))
            continue;
        QList<Hit> pairs;
        QList<std::pair<qsizetype, qsizetype>> spans; // of each pair: where its name and its value start
        bool worded = false; // a pair joined by words ("glucose was 92") or a hyphen: a sentence, not a row
        bool unitNotKnown = false; // a pair's value followed by a word the catalogue knows as no unit
        QList<QRegularExpressionMatch> numbers;
        for (auto it = number.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch value = it.next();
            // "1st hour": letters run into the number make it a word, unless they are its unit ("92mg/dL").
            const QString glued = gluedWord.match(line.mid(value.capturedEnd(0))).captured(0);
            if (!ecmaTest(goesOn, line.mid(value.capturedEnd(0))) && (glued.isEmpty() || _isKnownUnit(glued)))
                numbers.append(value);
        }
        for (const QRegularExpressionMatch &value : std::as_const(numbers)) {
            const QString rest = line.mid(value.capturedEnd(0));
            // The words before the number, back to the end of a clause.
            const QString joint = nameEnd.match(line.left(value.capturedStart(0))).captured(0);
            const QString before = line.left(value.capturedStart(0) - joint.size());
            const qsizetype from = std::max<qsizetype>(0, before.size() - kLongestSentenceNameText);
            QList<QRegularExpressionMatch> words;
            auto it = word.globalMatch(before, from);
            while (it.hasNext())
                words.append(it.next());
            qsizetype first = words.size();
            while (first > 0 && words.size() - first < kLongestSentenceName
                   && !ecmaTest(clauseEnd, words.at(first - 1).captured(0)))
                --first;
            // A name ends in a word with a letter, never in a unit ("g/dL 13.0").
            if (first == words.size() || words.last().capturedEnd(0) != before.size()
                || !std::any_of(before.cbegin() + words.last().capturedStart(0), before.cend(),
                                [](QChar c) { return c.isLetter(); })
                || _isKnownUnit(words.last().captured(0)))
                continue;
            QString unit;
            qsizetype unitEnd = 0; // in `rest`
            const QRegularExpressionMatch u = unitWord.match(rest);
            if (u.hasMatch() && _isKnownUnit(u.captured(1))) {
                unit = u.captured(1);
                unitEnd = u.capturedEnd(1);
            } else {
                // "158 mL/min/1.73 m²": a unit of more than one word.
                qsizetype at = 0;
                while (at < rest.size() && rest.at(at).isSpace())
                    ++at;
                unit = unitAtStart(rest.mid(at), _catalog.unitAliases);
                unitEnd = unit.isEmpty() ? 0 : at + unit.size();
            }
            // "platelets 2.4 lakh.": a word that ends the clause right after
            // the value stands where its unit would; one the catalogue does not
            // know leaves the pair without the unit it printed.
            const bool unknownUnit = unit.isEmpty() && ecmaTest(wordEndingClause, rest)
                && !_isKnownUnit(wordEndingClause.match(rest).captured(1));
            // The whole name: the most words that name a test.
            for (qsizetype w = first; w < words.size(); ++w) {
                const qsizetype start = words.at(w).capturedStart(0);
                const QString name = before.mid(start);
                if (!_catalog.aliases.contains(compactAliasKey(name)))
                    continue;
                const std::optional<QString> code = _exactCode(name, unit);
                if (!code)
                    continue;
                if (unknownUnit) {
                    unitNotKnown = true;
                    break;
                }
                // "CA-125": a name whose number is its own, no pair.
                if (joint == QLatin1String("-")
                    && _catalog.aliases.contains(compactAliasKey(name + joint + value.captured(0))))
                    break;
                const qsizetype end = value.capturedEnd(0) + unitEnd;
                const bool repeated = std::any_of(pairs.cbegin(), pairs.cend(), [&](const Hit &h) { return h.code == *code; });
                if (!repeated) {
                    pairs.append({ *code, value.captured(0), line.mid(start, end - start), pages.page(), unit, {}, {}, name });
                    spans.append({ start, value.capturedStart(0) });
                    // "Urea-28 mg/dl": no row's cells join a name so.
                    worded = worded || joint == QLatin1String("-")
                        || std::any_of(joint.cbegin(), joint.cend(), [](QChar c) { return c.isLetter(); });
                }
                break;
            }
        }
        // "T4 (Thyroxine) 25 Hydroxy Vitamin D 20": a number another pair's
        // name starts with is no value.
        for (qsizetype i = pairs.size() - 1; i >= 0; --i) {
            const qsizetype valueAt = spans.at(i).second;
            if (std::any_of(spans.cbegin(), spans.cend(), [valueAt](const auto &other) {
                    return valueAt >= other.first && valueAt < other.second;
                })) {
                pairs.removeAt(i);
                spans.removeAt(i);
            }
        }
        // The last words above and the pair's name name a test together.
        const auto namedWithAbove = [&](const Hit &pair) {
            const QStringList words = splitWords(above);
            for (qsizetype n = 1; n <= 3 && n <= words.size(); ++n) {
                if (_exactCode(words.mid(words.size() - n).join(QLatin1Char(' ')) + QLatin1Char(' ') + pair.label))
                    return true;
            }
            return false;
        };
        // Cut off in a name: its last word of letters and no unit.
        const QString lastWord = lastLetters.match(line).captured(1);
        const bool cutInAName = !ecmaTest(sentenceEnd, line) && !lastWord.isEmpty() && !_isKnownUnit(lastWord);
        if (pairs.size() < 2 && !(pairs.size() == 1 && worded)) {
            // One pair joined on by "and" to a name the wrap cut ("... 31.0
            // g/dl and your Mean" / "Blood Glucose is 95 mg/dL."): a sentence too.
            static const QRegularExpression joinedOn = ecmaRegex(QStringLiteral(R"(^[\s.,;]*and\b)"), Ci);
            if (pairs.size() == 1) {
                const qsizetype pairEnd = line.indexOf(pairs.first().sourceLine) + pairs.first().sourceLine.size();
                runsOn = cutInAName && ecmaTest(joinedOn, line.mid(pairEnd));
            }
            // The end of a name the line above began ("... and your Total" /
            // "Proteins : 5.9 g/dl."): which test it is, no reading is certain.
            if ((continuesAbove && pairs.size() == 1 && line.startsWith(pairs.first().sourceLine)
                 && namedWithAbove(pairs.first()))
                || unitNotKnown)
                _nameUnread(line);
            continue;
        }
        runsOn = cutInAName;
        // A line a row pass named stays named, and gives no pair, unless every
        // number is a pair's: a number left over makes it a row whose cells
        // ran together ("Glucose 3 hrs after 75 g load Serum Cholesterol 143").
        if (pairs.size() != numbers.size() && _unread.contains(line))
            continue;
        // A line a row pass named for its many numbers is read here, whole;
        // where none of its pairs is stored after all (nor held already, as
        // a summary repeats a row), it is named.
        if (pairs.size() == numbers.size())
            _unread.removeAll(line);
        // Wrapped, a sentence's name may start on the line above ("... your
        // Post Prandial Blood" / "Sugar was 116 mg/dL.") and its unit stand on
        // the line below ("... Antibodies of 9" / "IU/mL."): such a pair is
        // not certain, and its line is named.
        const QString below = at + 1 < _lines.size() ? _lines.at(at + 1) : QString();
        // A unit of one word or of several ("mL/min/1.73 m².").
        const bool unitBelow = _isKnownUnit(unitWord.match(below).captured(1))
            || !unitAtStart(trim(below), _catalog.unitAliases).isEmpty();
        const auto cutByTheWrap = [&](const Hit &pair) {
            return (continuesAbove && line.startsWith(pair.sourceLine) && namedWithAbove(pair))
                || (!ecmaTest(sentenceEnd, line) && pair.unit.isEmpty() && line.endsWith(pair.sourceLine)
                    && unitBelow);
        };
        if (std::any_of(pairs.cbegin(), pairs.cend(), cutByTheWrap)) {
            pairs.removeIf(cutByTheWrap);
            _nameUnread(line);
        }
        // "Eosinophils-0.4": the share's name, no unit, and no range in a
        // message to tell that the value is the count's.
        const auto movedToTwin
            = [&](const Hit &pair) { return pair.unit.isEmpty() && _valueMovesToTwin(pair); };
        if (std::any_of(pairs.cbegin(), pairs.cend(), movedToTwin)) {
            pairs.removeIf(movedToTwin);
            _nameUnread(line);
        }
        for (const Hit &pair : std::as_const(pairs)) {
            if (!_scores.find(pageCodeKey(pair.page, pair.code)))
                _addHit(pair);
        }
        bool stored = false;
        for (const Hit &pair : std::as_const(pairs)) {
            if (std::any_of(_result.cbegin(), _result.cend(), [&](const ParsedLabLine &held) {
                    return held.sourceLine == pair.sourceLine || (held.code == pair.code && held.value == pair.value);
                })) {
                stored = true;
                _heldPairs.append(pair.sourceLine);
            }
        }
        if (!stored || unitNotKnown)
            _nameUnread(line);
    }
}

// Whichever pass left it, a line that still prints a test's row and a
// result beside what was stored from it is named, never lost without a
// word: "Corrected CA 19-9 < 46", "Fibrinogen mg/dL < 286" (a value, or a
// limit with none?), a sentence's pair of which another was stored.
void TextMatchRun::_nameRowsNotStored()
{
    QStringList held; // the rows stored or named, as their keys spell them
    for (const ParsedLabLine &stored : std::as_const(_result))
        held.append(printedRowKey(stored.sourceLine));
    for (const QString &line : std::as_const(_unread))
        held.append(printedRowKey(line));
    held.removeAll(QString());
    const auto isHeld = [&held](const QString &line) {
        const QString key = printedRowKey(line);
        return !key.isEmpty()
            && std::any_of(held.cbegin(), held.cend(), [&key](const QString &row) { return row.contains(key); });
    };
    for (qsizetype at = 0; at < _lines.size(); ++at) {
        const QString &line = _lines.at(at);
        if (_unread.contains(line) || _unstored.contains(line) || ecmaTest(labpat::pageSeparatorLine(), line))
            continue;
        QString rest = line;
        for (const ParsedLabLine &stored : std::as_const(_result)) {
            if (!stored.sourceLine.isEmpty())
                rest.replace(stored.sourceLine, QStringLiteral(" "));
        }
        for (const QString &pair : std::as_const(_heldPairs))
            rest.replace(pair, QStringLiteral(" "));
        if (looksLikeResultRow(rest, _catalog)) {
            _unstored.append(line);
            continue;
        }
        // "Capillary Blood" / "< 76 mg/dL 70 - 140" / "Glucose": cells set
        // between the two lines of a wrapped name, none of them held.
        static const QRegularExpression cellsOnly = ecmaRegex(QStringLiteral(R"(^[<>≤≥]?\s*\d)"));
        if (at == 0 || at + 1 >= _lines.size() || !ecmaTest(cellsOnly, line))
            continue;
        const QString &above = _lines.at(at - 1);
        const QString &below = _lines.at(at + 1);
        const auto isRowOrMarker = [this](const QString &other) {
            return ecmaTest(labpat::pageSeparatorLine(), other) || looksLikeResultRow(other, _catalog);
        };
        if (isHeld(line) || isHeld(above) || isHeld(below) || isRowOrMarker(line) || isRowOrMarker(above)
            || isRowOrMarker(below)
            || !looksLikeResultRow(above + QLatin1Char(' ') + below + QLatin1Char(' ') + line, _catalog))
            continue;
        const QString wrapped = above + QLatin1Char(' ') + line + QLatin1Char(' ') + below;
        if (!_unstored.contains(wrapped))
            _unstored.append(wrapped);
    }
}

void TextMatchRun::_attachBands(const QString &bandText)
{
    attachLabelledBands(_result, bandText, _catalog);
}

} // namespace

bool attachLabelledBands(QList<ParsedLabLine> &lines, const QString &bandText, const LabTextCatalog &catalog)
{
    QHash<QString, std::optional<QString>> resolved;
    const TestNameResolver resolveTest = [&catalog, &resolved](const QString &label) {
        const auto known = resolved.constFind(label);
        if (known != resolved.cend())
            return *known;
        const std::optional<QString> code = resolveLabelCode(catalog, label);
        resolved.insert(label, code);
        return code;
    };
    const QString printed = printedText(bandText);
    const LabelledBandMap bandMap = extractBiologicalRefBandsByLabel(
        prepTextForBiologicalBandExtract(plainPrintedNumbers(printed, decimalMarkOf(printed))), resolveTest);
    if (bandMap.isEmpty())
        return false;
    // A key another line has exactly is that line's, never found by its start.
    QSet<QString> claimed;
    for (const ParsedLabLine &line : std::as_const(lines)) {
        if (const std::optional<QString> key
            = exactBiologicalRefBandsKey(bandMap, line.code, line.name, line.sourceLine))
            claimed.insert(*key);
    }
    // Bands printed on or under a row with its own value are that row's
    // alone: never those of another line of the same name ("Neutrophils"
    // as a share and as a count), nor of one whose name starts the same.
    // Found by name, they are the line's only where its value is the row's.
    const auto anotherRows = [](const ParsedLabLine &line, const QString &row) {
        if (row.isEmpty())
            return false;
        const std::optional<double> rowValue = parseDouble(row.section(QLatin1Char(' '), -1));
        return !rowValue || parseReportedValue(line.value).numeric != rowValue;
    };
    for (ParsedLabLine &line : lines) {
        if (hasBands(line.bands))
            continue;
        std::optional<QList<RefBand>> bands;
        if (const QList<RefBand> *own = bandMap.findRow(line.sourceLine)) {
            bands = *own;
        } else if (const std::optional<QString> key
                   = biologicalRefBandsKey(bandMap, line.code, line.name, line.sourceLine, claimed)) {
            if (!anotherRows(line, bandMap.rowOf(*key)))
                bands = *bandMap.find(*key);
        }
        if (!bands || bands->size() < 2)
            continue;
        line.bands = bands;
        // A range read from a band the line prints ("Desirable : <200 / ..."
        // in the range column) is that band, not the test's range.
        const RefLimits printed { line.low, line.high };
        const bool printedIsBand = std::any_of(bands->cbegin(), bands->cend(), [&](const RefBand &band) {
            return band.label() && band.low() == printed.low && band.high() == printed.high
                && line.sourceLine.contains(*band.label(), Qt::CaseInsensitive);
        });
        const RefLimits own = printedIsBand ? RefLimits() : printed;
        const RefLimits limits = limitsWithBands(own, *bands);
        line.low = limits.low;
        line.high = limits.high;
    }
    return true;
}

namespace {

// The code a label names by one of its catalogue keys, never by a key its
// start or end merely holds.
std::optional<QString> TextMatchRun::_exactCode(const QString &label, const QString &unit) const
{
    return resolveCode(_catalog, label, unit, KeyMatch::exact);
}

// Asked again for the same label by pass after pass, and a section's choice
// costs a few catalogue lookups more: each answer is kept for the run.
std::optional<QString> TextMatchRun::_resolveCode(const QString &label, const QString &unit)
{
    const ResolveKey key { label, { unit, _specimen ? int(*_specimen) : -1 } };
    if (const auto known = _resolved.constFind(key); known != _resolved.cend())
        return *known;
    std::optional<QString> code = resolveLabelCode(_catalog, label, unit);
    // A specimen's word names its test only with the whole name: "Serum" before
    // "Glucose, Fasting (Plasma)" makes no random glucose of its first piece.
    // A method beside the name names no specimen's test ("Pus Cells CLIA").
    if (_specimen) {
        code = codeInSection(*_specimen, withoutMethods(label), code, [&](const QString &named) {
            return resolveCode(_catalog, named, unit, KeyMatch::whole);
        });
    }
    _resolved.insert(key, code);
    return code;
}

// The unit a hit is judged by: the printed one when it fits the test's
// canonical unit, else the catalogue unit it is a spelling of ("gm%" is
// g/dL) when that fits; none when neither does.
std::optional<QString> TextMatchRun::_fittingUnit(const QString &unit, const QString &canonical) const
{
    if (unit.isEmpty() || canonical.isEmpty() || labUnitsCompatible(unit, canonical))
        return unit;
    const QString known = _catalog.unitAliases.value(unitAliasKey(unit));
    if (!known.isEmpty() && labUnitsCompatible(known, canonical))
        return known;
    return std::nullopt;
}

// A unit the catalogue lists as another scale of the test's ("µmol/L" for
// creatinine), or a count in another scale ("mill/cmm"), with a value that is
// possible once converted to the canonical unit. The line keeps the value and
// unit as printed.
bool TextMatchRun::_isPlausibleInOtherUnit(const QString &code, const QString &value, const QString &unit) const
{
    const std::optional<double> factor = otherUnitFactor(_catalog, code, unit);
    if (!factor)
        return false;
    const std::optional<double> number = parseReportedValue(value).numeric;
    return !number || withinPhysicalLimit(_catalog.physicalLimits, code, *number * *factor);
}

// A short word is a unit, not a label, when it is a unit the report lines
// or the catalogue know; "Sodium" is a label.
bool TextMatchRun::_isKnownUnit(const QString &word) const
{
    const QRegularExpressionMatch token = labpat::labUnitToken().match(word);
    return ecmaTest(labpat::labUnitOnlyLine(), word) || (token.hasMatch() && token.capturedLength(0) == word.size())
        || _catalog.unitAliases.contains(unitAliasKey(word));
}

// The label without the unit it ends in, and the unit: one, two or three
// words the catalogue knows as a unit, with a unit's mark ("%", "ng/dl",
// "°C") or a short one of letters that names no test ("bpm", "fL").
std::optional<std::pair<QString, QString>> TextMatchRun::_unitEndingLabel(const QString &label) const
{
    constexpr qsizetype kLongestLetterUnit = 4;
    // ", Serum" after a whole name says where it was measured: the name
    // before it is still whole ("Total Cholesterol / HDL Ratio, Serum ratio").
    static const QRegularExpression specimenAfter = ecmaRegex(QStringLiteral(R"(\s*,\s*(?:serum|plasma)\s*$)"), Ci);
    const auto wholeName = [this](const QString &name) {
        return _exactCode(name) || _exactCode(replaceAllMatches(name, specimenAfter, QString()));
    };
    const QStringList words = splitWords(label);
    for (qsizetype n = std::min<qsizetype>(3, words.size() - 1); n >= 1; --n) {
        const QString unit = words.mid(words.size() - n).join(QLatin1Char(' '));
        const QString key = unitAliasKey(unit);
        if (!_catalog.unitAliases.contains(key))
            continue;
        const QString rest = words.mid(0, words.size() - n).join(QLatin1Char(' '));
        const bool letters = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isLetter(); });
        // A longer word ("ratio") is a unit only after a whole name that,
        // with the word, names no test ("HDL Ratio ratio", not "A/G Ratio").
        const bool wordAfterName = letters && key.size() > kLongestLetterUnit && !_exactCode(label) && wholeName(rest);
        if (letters && !wordAfterName
            && (key.size() > kLongestLetterUnit || _catalog.aliases.contains(compactAliasKey(unit))))
            continue;
        return std::pair { rest, unit };
    }
    return std::nullopt;
}

// Where a value read stands in its line, and how many characters it takes
// there: a sign may be printed apart from its number ("<99" as "< 99").
std::pair<qsizetype, qsizetype> printedValueAt(const QString &line, const QString &value, qsizetype from)
{
    const qsizetype at = valueCellAt(line, value, from);
    static const QString signs = QStringLiteral("<>≤≥");
    if (at >= 0 || value.size() < 2 || !signs.contains(value.front()))
        return { at, value.size() };
    const QString number = value.mid(1);
    for (qsizetype n = line.indexOf(number, from); n > 0; n = line.indexOf(number, n + 1)) {
        qsizetype s = n;
        while (s > from && line.at(s - 1).isSpace())
            --s;
        if (s < n && s > from && line.at(s - 1) == value.front())
            return { s - 1, n + number.size() - (s - 1) };
    }
    return { -1, value.size() };
}

// Where a hit's value stands as its own cell, and how many characters it
// takes: its first print after the name, since the name, a code column
// before it or a method's year may hold the same digits.
std::pair<qsizetype, qsizetype> ownValueAt(const QString &line, const QString &label, const QString &value)
{
    const qsizetype labelAt = label.isEmpty() ? -1 : line.indexOf(label);
    return printedValueAt(line, value, labelAt < 0 ? 0 : labelAt + label.size());
}

// The unit printed right after a hit's value, a flag between them or not,
// as the catalogue knows units, and where in the line it ends; empty when
// none.
QString TextMatchRun::_unitAfterValue(const Hit &hit, qsizetype *end) const
{
    const QRegularExpression &flag = flagBeforeUnit();
    const auto [at, printedSize] = ownValueAt(hit.sourceLine, hit.label, hit.value);
    if (at < 0)
        return QString();
    const qsizetype from = at + printedSize;
    const QString rest = hit.sourceLine.mid(from);
    qsizetype unitAt = flag.match(rest).capturedEnd(0);
    // "15 (Photometry) gm%": a wrapped name's method set after the value.
    static const QRegularExpression method = ecmaRegex(QStringLiteral(R"(^\([A-Za-z][A-Za-z ,\-]*\)\s*)"));
    if (const qsizetype methodLength = method.match(rest.mid(unitAt)).capturedLength(0); methodLength > 0) {
        unitAt += methodLength;
        unitAt += flag.match(rest.mid(unitAt)).capturedLength(0); // "35 (Photometry) H IU/mL"
    }
    const QString unit = unitAtStart(rest.mid(unitAt), _catalog.unitAliases);
    *end = from + unitAt + unit.size();
    return sanitizeReportedLabUnit(unit);
}

// A value printed without a unit or a range that only its size would make
// the twin's of the test its name gives (a share's name, a count's value).
bool TextMatchRun::_valueMovesToTwin(const Hit &hit) const
{
    const std::optional<double> number = parseReportedValue(hit.value).numeric;
    const QStringList tests = testsToldByUnit(_catalog, hit.code);
    if (!number || tests.size() < 2)
        return false;
    const std::optional<QString> chosen
        = testOfUnitlessValue(_catalog, tests, *number, std::nullopt, std::nullopt, PrintedFlag::none);
    return chosen && *chosen != hit.code;
}

// The tests a hit may be that only a printed unit would tell apart: none
// besides its own where its section's heading chose it ("RBC" under a urine
// heading), else its twin and the other tests its name gives, but another
// specimen's.
QStringList TextMatchRun::_testsToldByUnit(const Hit &hit) const
{
    if (hit.label.isEmpty())
        return { hit.code };
    const auto exact = [&](const QString &named) { return resolveCode(_catalog, named, QString(), KeyMatch::whole); };
    if (_specimen && codeInSection(*_specimen, hit.label, std::nullopt, exact) == hit.code)
        return { hit.code };
    // Outside a section, a name is a blood test's: "WBC 6.4" is no urine count.
    const Specimen specimen = _specimen.value_or(Specimen::blood);
    QStringList named = bestKeyCodes(_catalog, hit.label, KeyMatch::orLongestEnd);
    named.removeIf([&](const QString &code) { return isOtherSpecimensTest(specimen, hit.label, code, exact); });
    return testsToldByUnit(_catalog, hit.code, named);
}

// A total thyroid hormone printed with a free hormone's unit is the free one.
QString refineThyroidCode(const QString &code, const QString &unit)
{
    const QString u = compactAliasKey(unit);
    if (code == QLatin1String("t4") && u == QLatin1String("ngdl"))
        return QStringLiteral("ft4");
    if (code == QLatin1String("t3") && (u == QLatin1String("pgml") || u == QLatin1String("pgdl")))
        return QStringLiteral("ft3");
    return code;
}

// A value that with its unit is no result of the test: an accession number,
// or a urine blood hit that is more likely a protein test's or a count's.
bool TextMatchRun::_isRefusedWithItsUnit(const Hit &hit)
{
    return isAccessionLikeValue(hit.value, hit.unit) || isAmbiguousUrineBloodHit(hit.code, hit.sourceLine, hit.unit);
}

void TextMatchRun::_addHit(const Hit &hit)
{
    if (isEducationalProse(hit.sourceLine) || _isRefusedWithItsUnit(hit))
        return;
    // The one check every stored value passes, whichever pass read it. Once
    // per hit: a unit or range found later only makes more of the row's
    // numbers its limits, never fewer.
    const QString printed = hit.printed.isEmpty() ? hit.sourceLine : hit.printed;
    if (_unread.contains(hit.sourceLine) || _unread.contains(printed) || _leftOut.contains(hit.sourceLine))
        return;
    const QString checked = hit.apart ? hit.apart->cells : printed;
    switch (checkPrintedResult({ hit.value, checked, hit.label, hit.low, hit.high }, _catalog.unitAliases)) {
    case PrintedResultCheck::own:
        break;
    case PrintedResultCheck::another:
        return _nameUnread(printed);
    case PrintedResultCheck::none:
        _leftOut.insert(hit.sourceLine);
        return;
    }
    // "1" of "1,015" or "9" of "9 777" is no value the report printed.
    const auto mayBe = [&](double number) { return mayBeResultOf(_catalog, hit.code, number, hit.unit); };
    if (isPartOfPrintedNumber(hit.sourceLine, hit.value, mayBe))
        return _nameUnread(hit.sourceLine);
    _addCheckedHit(hit);
}

// A hit whose value passed the check, with the unit and range the line
// prints beside it filled in.
void TextMatchRun::_addCheckedHit(const Hit &hit)
{
    const auto withUnitFilled = [this](const Hit &filled) {
        if (!_isRefusedWithItsUnit(filled))
            _addCheckedHit(filled);
    };
    const QString printed = hit.printed.isEmpty() ? hit.sourceLine : hit.printed;
    // "Urea (mmol/L) 6.1": a unit in brackets after the name is the row's.
    if (hit.unit.isEmpty()) {
        if (const QString unit = unitInNameBrackets(hit.label, _catalog.unitAliases); !unit.isEmpty()) {
            Hit withUnit = hit;
            withUnit.unit = unit;
            return withUnitFilled(withUnit);
        }
    }
    // A unit the line prints after the value where no pattern took it is
    // still the line's unit: the catalogue's is filled in only when the line
    // prints none.
    std::pair<qsizetype, qsizetype> own = ownValueAt(hit.sourceLine, hit.label, hit.value);
    if (own.first < 0) // a joined line may set the name after its value
        own = printedValueAt(hit.sourceLine, hit.value, 0);
    const qsizetype valueAt = own.first;
    const qsizetype valueEnd = own.first + own.second;
    if (hit.unit.isEmpty()) {
        qsizetype unitEnd = 0;
        if (const QString unit = _unitAfterValue(hit, &unitEnd); !unit.isEmpty()) {
            Hit withUnit = hit;
            withUnit.unit = unit;
            // A range after it is the row's ("37.5 H °C (36.1 - 37.2)").
            const std::optional<PrintedRange> range = hit.low || hit.high
                ? std::nullopt
                : readPrintedRange(hit.sourceLine.mid(unitEnd), _catalog.unitAliases);
            if (range) {
                withUnit.low = range->low;
                withUnit.high = range->high;
            }
            return withUnitFilled(withUnit);
        }
    }
    if (hit.unit.isEmpty() && valueAt >= 0) {
        // After the value's own cell: the same digits in the name or a code
        // column stand before another cell's unit.
        const QRegularExpressionMatch unit = labpat::labUnitToken().match(hit.sourceLine, valueEnd);
        if (unit.hasMatch()) {
            Hit withUnit = hit;
            withUnit.unit = sanitizeReportedLabUnit(unit.captured(0));
            if (!withUnit.unit.isEmpty())
                return withUnitFilled(withUnit);
        }
    }
    // A unit of several words ("mm/1st hr", "mL/min/1.73 m2") is the line's
    // whole, and a limit may follow it.
    const qsizetype unitAt = valueAt < 0 || hit.unit.isEmpty() ? -1 : hit.sourceLine.indexOf(hit.unit, valueEnd);
    if (unitAt >= 0) {
        const QString whole = unitAtStart(hit.sourceLine.mid(unitAt), _catalog.unitAliases);
        if (whole.size() > hit.unit.size() && whole.startsWith(hit.unit)) {
            Hit withUnit = hit;
            withUnit.unit = whole;
            if (!hit.low && !hit.high) {
                // A lab's code or a method may stand between it and the range.
                const QString fromUnit
                    = withoutColumnCells(hit.sourceLine.mid(unitAt), _catalog.unitAliases, _catalog.anyNameWords).cells;
                if (const std::optional<PrintedRange> range
                    = readPrintedRange(fromUnit.mid(whole.size()), _catalog.unitAliases)) {
                    withUnit.low = range->low;
                    withUnit.high = range->high;
                }
            }
            return withUnitFilled(withUnit);
        }
    }
    // Printed without a unit, a name two tests share is the one the range
    // (or the value) tells; where neither does, the line is named.
    QString told = hit.code;
    if (hit.unit.isEmpty()) {
        const std::optional<double> number = parseReportedValue(hit.value).numeric;
        const QStringList tests = number ? _testsToldByUnit(hit) : QStringList();
        if (tests.size() > 1) {
            const PrintedFlag flag = valueAt < 0 ? PrintedFlag::none : flagAfterValue(hit.sourceLine, valueEnd);
            const std::optional<QString> chosen
                = testOfUnitlessValue(_catalog, tests, *number, hit.low, hit.high, flag);
            if (!chosen)
                return _nameUnread(printed);
            told = *chosen;
        }
    }
    // Refined first: a free hormone's unit never fits the total hormone.
    QString code = refineThyroidCode(told, hit.unit);
    // "mL/min/1.73" of "mL/min/1.73 m²" wrapped in its cell: a unit cut short.
    if (isUnitCutShort(_catalog, code, hit.unit))
        return _nameUnread(printed);
    const RowOfTest ofTest
        = checkRowOfTest({ code, hit.value, hit.unit, hit.apart ? hit.apart->checked : printed, hit.label }, _catalog);
    if (ofTest.check != PrintedResultCheck::own)
        return _nameUnread(printed);
    code = ofTest.code;
    const QString canonical = _catalog.canonicalUnits.value(code);
    std::optional<QString> fitting = _fittingUnit(hit.unit, canonical);
    if (!fitting) {
        // A unit the test is not known in, or a value it cannot take in it.
        if (!_isPlausibleInOtherUnit(code, hit.value, hit.unit))
            return _nameUnread(printed);
        fitting = canonical;
    }
    const int score = labHitScore(canonical, hit.high, hit.low, hit.sourceLine, *fitting, hit.value);
    if (score < kLowestHitScore)
        return;

    const QString key = pageCodeKey(hit.page, code);
    ParsedLabLine line;
    line.code = code;
    line.name = _catalog.names.value(code, code);
    line.value = reportedValueText(hit.value);
    // Only a unit the report printed: the catalogue's may be the wrong one
    // ("Total Cholesterol 5.8 3.0 - 5.2" is in mmol/L).
    line.unit = hit.unit;
    line.low = hit.low;
    line.high = hit.high;
    // A flag after a column's cell ("96 EDTA Blood Low") is the value's.
    const std::pair<qsizetype, qsizetype> inCells
        = hit.apart ? ownValueAt(hit.apart->cells, hit.label, hit.value) : std::pair<qsizetype, qsizetype> { -1, 0 };
    if (const std::optional<double> number = parseReportedValue(line.value).numeric; number && inCells.first >= 0)
        line.printedFlag = printedFlagOf(hit.apart->cells, inCells.first + inCells.second, hit.unit, number,
                                         { hit.low, hit.high });
    else if (number && valueAt >= 0)
        line.printedFlag = printedFlagOf(hit.sourceLine, valueEnd, hit.unit, number, { hit.low, hit.high });
    // The row's cells on the line below its name ("CPK" / "356 High U/L"),
    // where the name may hold the value's digits ("Vitamin D (25-OH)" / "25 L").
    if (const std::optional<double> number = parseReportedValue(line.value).numeric;
        number && !line.printedFlag && printed != hit.sourceLine) {
        if (const auto [at, size] = ownValueAt(printed, hit.label, hit.value); at >= 0)
            line.printedFlag = printedFlagOf(printed, at + size, hit.unit, number, { hit.low, hit.high });
    }
    line.sourceLine = hit.sourceLine;
    line.page = hit.page;

    if (const int *heldScore = _scores.find(key)) {
        const auto held = std::find_if(_result.begin(), _result.end(), [&](const ParsedLabLine &existing) {
            return existing.page == hit.page && existing.code == code;
        });
        if (held != _result.end()) {
            // An equal hit replaces the held one unless it would lose the
            // unit or limits the held one has.
            const bool newHas = !hit.unit.isEmpty() || hit.low || hit.high;
            const bool oldHas = !held->unit.isEmpty() || held->low || held->high || hasBands(held->bands);
            if (score > *heldScore || (score == *heldScore && !(oldHas && !newHas))) {
                *held = line;
                _scores.insert(key, score);
            }
            return;
        }
    }
    _scores.insert(key, score);
    _result.append(line);
}

// The first code whose canonical unit is the unit printed.
std::optional<QString> pickByUnit(const LabTextCatalog &catalog, const QStringList &codes, const QString &unit)
{
    if (trim(unit).isEmpty())
        return std::nullopt;
    const QString u = compactAliasKey(unit);
    for (const QString &code : codes) {
        const QString canonical = compactAliasKey(catalog.canonicalUnits.value(code));
        if (!canonical.isEmpty() && canonical == u)
            return code;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> exactLabelCode(const LabTextCatalog &catalog, const QString &label, const QString &unit)
{
    return resolveCode(catalog, label, unit, KeyMatch::exact);
}

std::optional<QString> resolveLabelCode(const LabTextCatalog &catalog, const QString &label, const QString &unit)
{
    // ", Serum" after a whole name says where it was measured, no more: its
    // word would make "Glucose, Fasting (Plasma)" the serum glucose.
    static const QRegularExpression specimenAfter
        = ecmaRegex(QStringLiteral(R"(\s*,\s*(?:serum|plasma)\s*$)"), EcmaFlag::CaseInsensitive);
    if (const QRegularExpressionMatch after = specimenAfter.match(label); after.hasMatch()) {
        if (const std::optional<QString> code
            = resolveCode(catalog, label.left(after.capturedStart()), unit, KeyMatch::orLongestEnd))
            return code;
    }
    return resolveCode(catalog, label, unit, KeyMatch::orLongestEnd);
}

namespace {

// The code among several a label's keys give that the unit picks.
QString pickAmong(const LabTextCatalog &catalog, const QStringList &codes, const QString &unit)
{
    if (codes.size() == 1)
        return codes.first();
    if (const std::optional<QString> byUnit = pickByUnit(catalog, codes, unit))
        return *byUnit;
    // "PCT" is both plateletcrit (%) and procalcitonin (ng/mL).
    if (codes.contains(QLatin1String("plateletcrit")) && codes.contains(QLatin1String("procalcitonin"))) {
        const QString u = compactAliasKey(unit);
        if (u.contains(QLatin1String("ng")) || u.contains(QLatin1String("ug")))
            return QStringLiteral("procalcitonin");
        if (trim(unit) == QLatin1String("%") || u == QLatin1String("percent"))
            return QStringLiteral("plateletcrit");
    }
    return codes.first();
}

// The test a name's rest beyond a shorter test's key tells: "Absolute" before
// "Lymphocyte" is the count, never the share; none where the rest tells a
// twin the catalogue lacks.
std::optional<QString> testToldByRest(const LabTextCatalog &catalog, const QString &code, const QString &rest)
{
    static const QString share = QStringLiteral("_pct");
    static const QString count = QStringLiteral("_abs");
    static const QRegularExpression countWords = ecmaRegex(QStringLiteral(R"(^(?:absolute|abs)|(?:absolute|count)$)"));
    static const QRegularExpression shareWords = ecmaRegex(QStringLiteral(R"(^(?:percent|percentage)$)"));
    QString told;
    if (code.endsWith(share) && ecmaTest(countWords, rest))
        told = code.chopped(share.size()) + count;
    else if (code.endsWith(count) && ecmaTest(shareWords, rest))
        told = code.chopped(count.size()) + share;
    else
        return code;
    return catalog.names.contains(told) ? std::optional(told) : std::nullopt;
}

// The codes of the longest key a label is known by, in key order; none for
// a label that names no test.
QStringList bestKeyCodes(const LabTextCatalog &catalog, const QString &printedLabel, KeyMatch match)
{
    const QString label = ionName(printedLabel);
    const QString n = compactAliasKey(label);
    if (n.isEmpty() || namesNoTest(label))
        return {};
    // A test whose code is one letter is known by it ("K 4.2"), though no
    // key is that short.
    if (n.size() == 1)
        return catalog.names.contains(n) ? QStringList { n } : QStringList();

    QStringList keys { n };
    const QStringList variants = match == KeyMatch::whole ? catalogueSpellings(label) : aliasKeysFromLabel(label);
    for (const QString &variant : variants) {
        const QString key = compactAliasKey(variant);
        if (!keys.contains(key))
            keys.append(key);
    }

    // (key length, code) of every exact key, in key order.
    QList<std::pair<qsizetype, QString>> entries;
    for (const QString &key : std::as_const(keys)) {
        if (key.size() < 2)
            continue;
        if (const QStringList *codes = catalog.aliases.find(key)) {
            for (const QString &code : *codes)
                entries.append({ key.size(), code });
        }
    }
    // Else the longest catalogue key the label starts or ends with.
    if (entries.isEmpty() && match == KeyMatch::orLongestEnd && n.size() >= kShortestFallbackKey) {
        // Where the label's words part, as positions in the compact key: a key
        // that starts or ends inside a word ("Whole Blood Bilirubin" ends with
        // "D Bilirubin") yields to a shorter one along the words. Words run
        // together ("SerumCreatinine") leave no part, and any key stands.
        QList<qsizetype> parts { 0 };
        for (const QString &word : spacedAliasKey(label).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            parts.append(parts.last() + word.size());
        const bool partsKnown = parts.last() == n.size();
        const auto alongWords = [&](qsizetype at) { return !partsKnown || parts.contains(at); };
        // Looked up by length, longest first, rather than by walking every
        // key: of a start and an end of one length, the key listed first.
        QString found;
        for (qsizetype length = n.size(); length >= kShortestFallbackKey && n.size() - length <= kFallbackSlack;
             --length) {
            // Entries lie in the catalogue's order: the one listed first lies first.
            const QStringList *start = catalog.aliases.find(n.left(length));
            const QStringList *end = catalog.aliases.find(n.right(length));
            const bool startAlong = start && alongWords(length);
            const bool endAlong = end && alongWords(n.size() - length);
            if (startAlong || endAlong) {
                found = startAlong && (!endAlong || std::less<>()(start, end)) ? n.left(length) : n.right(length);
                break;
            }
            if ((start || end) && found.isEmpty())
                found = !end || (start && std::less<>()(start, end)) ? n.left(length) : n.right(length);
        }
        if (!found.isEmpty()) {
            const QString rest = n.startsWith(found) ? n.mid(found.size()) : n.left(n.size() - found.size());
            for (const QString &code : *catalog.aliases.find(found)) {
                if (const std::optional<QString> told = testToldByRest(catalog, code, rest))
                    entries.append({ found.size(), *told });
            }
        }
    }
    if (match != KeyMatch::whole && namesRatioOfTwoTests(catalog, label))
        return {};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList codes;
    for (const auto &[length, code] : std::as_const(entries)) {
        if (length != entries.first().first)
            break;
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// The codes each label was found by, for one reading: its passes look up the
// same names many times over. matchLabText keeps one for its run, on its
// thread; outside a run every lookup is made afresh.
class KeyCodesMemo
{
public:
    explicit KeyCodesMemo(const LabTextCatalog &catalog)
        : _catalog(&catalog)
        , _outer(_current)
    {
        _current = this;
    }
    ~KeyCodesMemo() { _current = _outer; }
    KeyCodesMemo(const KeyCodesMemo &) = delete;
    KeyCodesMemo &operator=(const KeyCodesMemo &) = delete;

    static QStringList codes(const LabTextCatalog &catalog, const QString &label, KeyMatch match)
    {
        KeyCodesMemo *memo = _current;
        if (!memo || memo->_catalog != &catalog)
            return bestKeyCodes(catalog, label, match);
        const QString key = QString::number(int(match)) + u':' + label;
        if (const auto found = memo->_codes.constFind(key); found != memo->_codes.cend())
            return *found;
        const QStringList codes = bestKeyCodes(catalog, label, match);
        memo->_codes.insert(key, codes);
        return codes;
    }

private:
    static thread_local KeyCodesMemo *_current;
    const LabTextCatalog *_catalog;
    KeyCodesMemo *_outer;
    QHash<QString, QStringList> _codes;
};

thread_local KeyCodesMemo *KeyCodesMemo::_current = nullptr;

// "P-CRP", "U-Glucose": the name with the specimen's words where the
// catalogue spells it so, else the name's test, the specimen's own of the
// name where it has one. Whether the specimen agrees with that test is the
// row's word account's to tell.
std::optional<QString> codeOfPrefixedName(const LabTextCatalog &catalog, const SpecimenPrefix &prefix,
                                          const QString &unit, KeyMatch match)
{
    if (const std::optional<QString> spelled
        = resolveCode(catalog, prefix.words + QLatin1Char(' ') + prefix.name, unit, KeyMatch::whole))
        return spelled;
    // "U-TSH": the name's test all the same, which the letters then name.
    const std::optional<QString> code = resolveCode(catalog, prefix.name, unit, match);
    const std::optional<QString> own = codeInSection(prefix.specimen, prefix.name, code, [&](const QString &named) {
        return resolveCode(catalog, named, QString(), KeyMatch::whole);
    });
    return own ? own : code;
}

std::optional<QString> resolveCode(const LabTextCatalog &catalog, const QString &label, const QString &unit,
                                   KeyMatch match)
{
    const std::optional<SpecimenPrefix> prefix = specimenPrefix(label);
    // A name behind a specimen's letters is looked up as the name; the whole
    // label only where the catalogue knows it whole.
    const QStringList codes
        = KeyCodesMemo::codes(catalog, label, prefix && match == KeyMatch::orLongestEnd ? KeyMatch::exact : match);
    std::optional<QString> code;
    if (!codes.isEmpty()) {
        code = pickAmong(catalog, codes, unit);
        // "Lymphocytes 2.1 x10^9/L" is the count, not the share the name alone gives.
        code = twinByUnit(*code, unit, [&catalog](const QString &twin) { return catalog.names.contains(twin); })
                   .value_or(*code);
    }
    if (prefix) {
        // "B-Hb" is also the initials of another test ("BHB"): the unit
        // printed tells which, else the whole name's test stands.
        const std::optional<QString> prefixed = codeOfPrefixedName(catalog, *prefix, unit, match);
        if (!code
            || (prefixed && !unit.isEmpty() && isUnitOfTest(catalog, *prefixed, unit) && !isUnitOfTest(catalog, *code, unit)))
            return prefixed;
    }
    return code;
}

} // namespace

bool namesRatioOfTwoTests(const LabTextCatalog &catalog, const QString &label)
{
    const qsizetype slash = label.indexOf(QLatin1Char('/'));
    if (slash <= 0 || catalog.aliases.contains(compactAliasKey(label)))
        return false;
    const QString before = label.left(slash);
    const QStringList left = bestKeyCodes(catalog, before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1), KeyMatch::exact);
    const QStringList right = bestKeyCodes(catalog, label.mid(slash + 1), KeyMatch::exact);
    return !left.isEmpty() && !right.isEmpty() && left != right;
}

bool numberGoesOnIntoAName(const LabTextCatalog &catalog, const QString &nameWithNumber)
{
    const QString key = compactAliasKey(nameWithNumber);
    // Longest first: only the keys before the first no longer than this one.
    const QStringList &keys = catalog.keysLongestFirst;
    return std::any_of(keys.cbegin(),
                       std::partition_point(keys.cbegin(), keys.cend(),
                                            [&key](const QString &known) { return known.size() > key.size(); }),
                       [&key](const QString &known) { return known.size() > key.size() && known.startsWith(key); });
}

QString pageCodeKey(int page, const QString &code)
{
    return QString::number(page) + QStringLiteral("::") + code;
}

QList<ParsedLabLine> matchLabText(const LabTextCatalog &catalog, const QString &text, const QString &bandText,
                                  QStringList *unread, QStringList *unstored)
{
    const KeyCodesMemo memo(catalog);
    TextMatchRun run(catalog);
    QList<ParsedLabLine> lines = run.run(text, bandText);
    const auto add = [](const QStringList &named, QStringList *to) {
        for (const QString &line : named) {
            if (to && !to->contains(line))
                to->append(line);
        }
    };
    add(run.unread(), unread);
    add(run.unstored(), unstored ? unstored : unread);
    return lines;
}

namespace {

// A table's row whose cells could not be told (a method's words where an
// unknown unit may stand, "Blood Urea Nitrogen (BUN) 20 Chemiluminescent
// Microparticle Immunoassay") is a result's row where its words up to a
// number read as one.
bool uncertainRowLooksLikeResult(const QString &row, const LabTextCatalog &catalog)
{
    if (looksLikeResultRow(row, catalog))
        return true;
    // Its method's words may read as prose; the table told it is no sentence.
    if (printsNoResult(row) || isInterpretationSentence(row))
        return false;
    const QList<WordSpan> words = wordSpans(row);
    for (qsizetype last = 1; last + 1 < words.size(); ++last) {
        const QString word = row.mid(words.at(last).start, words.at(last).end - words.at(last).start);
        // No name prints a colon: "Note: Fasting glucose 100 - 125 ..." is a note.
        if (row.left(words.at(last).start).contains(u':'))
            return false;
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); })
            && looksLikeResultRow(row.left(words.at(last).end), catalog))
            return true;
    }
    return false;
}

} // namespace

QList<ParsedLabLine> matchPrintedLabText(const LabTextCatalog &catalog, const QString &text,
                                         const QString &bandText, QStringList *unread)
{
    const NamesTest namesTest
        = [&catalog](const QString &name) { return resolveLabelCode(catalog, name).has_value(); };
    QStringList uncertain;
    const QString printed = withoutNamedColumnCells(text, catalog.unitAliases, namesTest, &uncertain);
    QStringList named;
    const QList<ParsedLabLine> lines
        = matchLabText(catalog, normalizeOcrLabText(printed),
                       withoutNamedColumnCells(bandText, catalog.unitAliases, namesTest), &named);
    // A row whose cells the table could not tell, its words read as printed,
    // is named where no line was stored from it.
    QStringList held;
    for (const ParsedLabLine &line : lines)
        held.append(printedRowKey(line.sourceLine));
    for (const QString &line : std::as_const(named))
        held.append(printedRowKey(line));
    held.removeAll(QString());
    for (const QString &row : std::as_const(uncertain)) {
        const QString key = printedRowKey(row);
        const bool isHeld = std::any_of(held.cbegin(), held.cend(), [&key](const QString &other) {
            return key.contains(other) || other.contains(key);
        });
        if (!isHeld && uncertainRowLooksLikeResult(row, catalog))
            named.append(row);
    }
    if (unread) {
        for (const QString &line : std::as_const(named)) {
            if (!unread->contains(line))
                unread->append(line);
        }
    }
    return lines;
}

} // namespace corvane
