#include "token_parse.h"

#include "alias_keys.h"
#include "column_cells.h"
#include "ecma_regex.h"
#include "lab_alias_keys.h"
#include "lab_line_patterns.h"
#include "lab_ref_bands.h"
#include "lab_row_match.h"
#include "lab_text_util.h"
#include "match_text.h"
#include "printed_numbers.h"
#include "printed_range.h"
#include "printed_result.h"
#include "printed_text.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

const QRegularExpression &rangeRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"((?:(?<low>\d+(?:[.,]\d+)?)\s*[-–—to]+\s*(?<high>\d+(?:[.,]\d+)?)|(?:upto|up\s*to|<=?|≤)\s*(?<max>\d+(?:[.,]\d+)?)|(?:>=?|≥)\s*(?<min>\d+(?:[.,]\d+)?)))"),
        EcmaFlag::CaseInsensitive);
    return re;
}

// A unit stands as a word of its own: "ul" inside "adults" or "Insulin" is no
// unit. A digit may precede it ("250ng/mL").
const QRegularExpression &knownUnitInlineRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"((?<![A-Za-zµμ])(mg/?dL|g/?dL|µg/?dL|ug/?dL|ng/?(?:dL|mL)|pg/?mL|µIU/?mL|uIU/?mL|mIU/?mL|IU/?(?:L|mL)|U/?L|mmol/?L|%|fL|pg)"
                       R"(|mg/L|µmol/L|umol/L|g/L|mEq/L)(?![A-Za-zµμ]))"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &flagRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\b(H|L|High|Low|\*|↑|↓|HH|LL)\b)"));
    return re;
}

const QRegularExpression &valueTokenRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(
        R"(^(?<comp>[<>≤≥])?\s*(?<num>\d{1,3}(?:(?:,\d{2})+,\d{3}|(?:,\d{3})+)(?:\.\d+)?|\d+(?:[.,]\d+)?)(?:\s*/\s*[Hh][Pp][Ff])?$)"));
    return re;
}

// A result in words ("Negative", "Occasional", "Pale Yellow", "++").
bool isTextResult(const QString &text)
{
    return ecmaTest(labpat::textResult(), trim(text));
}

const QRegularExpression &specimenWordsRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(\b(serum|sr\.?|plasma|whole\s+blood|edta|fluoride|heparin)\b)"), EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &methodWordsRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(\b(clia|eclia|cmia|hplc|calculated|enzymatic|ise|elisa|photometry|immuno(?:assay|turbidimetry)?|cibc|ultrasensitive)\b)"),
        EcmaFlag::CaseInsensitive);
    return re;
}

// A number printed with a sign ("-2", "+ 13.2", "−3.1"): the value of a
// test that can be negative, and unreadable for any other.
const QRegularExpression &signedNumberRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^([-+−])\s?(\d+(?:[.,]\d+)?)$)"));
    return re;
}

// A count per field of the microscope ("3-4" before "/hpf"), kept as printed.
bool isCountPerField(const QString &count, const QString &unit)
{
    static const QRegularExpression countRange = ecmaRegex(QStringLiteral(R"(^\d+\s*-\s*\d+$)"));
    static const QRegularExpression perField = ecmaRegex(QStringLiteral(R"(^/\s*[hl]pf$)"), EcmaFlag::CaseInsensitive);
    return ecmaTest(countRange, trim(count)) && ecmaTest(perField, trim(unit));
}

bool isValueLike(const QString &text)
{
    static const QRegularExpression bareNumber = ecmaRegex(QStringLiteral(R"(^[<>≤≥]?\s*\d+(?:[.,]\d+)?$)"));
    const QString trimmed = trim(text);
    return isTextResult(trimmed) || ecmaTest(valueTokenRe(), trimmed) || ecmaTest(bareNumber, trimmed);
}

constexpr qsizetype kMaxUnitLength = 24;

struct QuantityWithUnit
{
    QString quantity;
    QString unit;
};

// A range or value printed with its unit in one cell or token ("20 - 250 ng/mL",
// "13.5 g/dL", "4.85 Million/uL", "<200mg/dL"): the two parts, so that neither
// is lost in the other. The unit is a whole word, or runs on from the number.
std::optional<QuantityWithUnit> splitQuantityAndUnit(const QString &text,
                                                     const UnitAliasMap &unitAliases = {})
{
    const QString trimmed = trim(text);
    const QStringList words = splitWords(trimmed);
    for (qsizetype k = 1; k < words.size(); ++k) {
        const QString quantity = words.mid(0, k).join(QLatin1Char(' '));
        if (!isValueLike(quantity) && !readPrintedRange(quantity, unitAliases))
            continue;
        const QString unit = unitAtStart(words.mid(k).join(QLatin1Char(' ')), unitAliases);
        if (!unit.isEmpty())
            return QuantityWithUnit { quantity, unit };
    }
    const QRegularExpressionMatch unit = knownUnitInlineRe().match(trimmed);
    if (!unit.hasMatch())
        return std::nullopt;
    QuantityWithUnit split{trim(trimmed.left(unit.capturedStart())), trimmed.mid(unit.capturedStart())};
    if (split.quantity.isEmpty() || split.unit.size() > kMaxUnitLength
        || !(isValueLike(split.quantity) || ecmaTest(rangeRe(), split.quantity)))
        return std::nullopt;
    return split;
}

// A unit and then a whole range in one cell ("mmol/mol 20 - 38").
std::optional<QuantityWithUnit> unitThenRange(const QString &cell, const UnitAliasMap &unitAliases)
{
    const QString trimmed = trim(cell);
    const QString unit = unitAtStart(trimmed, unitAliases);
    if (unit.isEmpty() || !trimmed.startsWith(unit))
        return std::nullopt;
    const QString range = trim(trimmed.mid(unit.size()));
    const std::optional<PrintedRange> printed = readPrintedRange(range, unitAliases);
    if (!printed || printed->end != plainRangeText(range).size())
        return std::nullopt;
    return QuantityWithUnit { range, unit };
}

// A unit and then the value in one cell ("µg/mL FEU 0.4").
std::optional<QuantityWithUnit> unitThenValue(const QString &cell, const UnitAliasMap &unitAliases)
{
    const QString trimmed = trim(cell);
    const QString unit = unitAtStart(trimmed, unitAliases);
    if (unit.isEmpty() || !trimmed.startsWith(unit))
        return std::nullopt;
    const QString value = trim(trimmed.mid(unit.size()));
    if (!ecmaTest(valueTokenRe(), value))
        return std::nullopt;
    return QuantityWithUnit { value, unit };
}

bool isUnit(const QString &text, const UnitAliasMap &unitAliases)
{
    const QString trimmed = trim(text);
    if (trimmed.isEmpty() || trimmed.size() > kMaxUnitLength)
        return false;
    if (unitAliases.contains(unitAliasKey(trimmed)))
        return true;
    return ecmaTest(knownUnitInlineRe(), trimmed) && !splitQuantityAndUnit(trimmed, unitAliases);
}

// A flag may be printed in brackets or with a star ("(H)", "H*"), but the "L"
// that ends "U/L" or "mg/L" belongs to a unit: a mark holds no letter or digit
// besides its flags.
bool isFlagMark(const QString &text, qsizetype maxLength)
{
    if (text.size() > maxLength || !ecmaTest(flagRe(), text))
        return false;
    const QString rest = replaceAllMatches(text, flagRe(), QString());
    return std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// "High mg/dL": a flag's cell set so close to the unit's that the two read
// as one cell. The unit is the cell's rest; the flag stays where the value's
// flag is read, after the value.
QString unitAfterFlag(const QString &cell, const UnitAliasMap &unitAliases)
{
    const QStringList words = splitWords(cell);
    if (words.size() < 2 || !isFlagMark(words.first(), 5))
        return {};
    const QString rest = trim(cell.mid(cell.indexOf(words.first()) + words.first().size()));
    if (!isUnit(rest, unitAliases))
        return {};
    const QString unit = unitAtStart(rest, unitAliases);
    return unit.isEmpty() ? rest : unit;
}

bool isComparator(const QString &token)
{
    return token.size() == 1 && QStringLiteral("<>≤≥").contains(token.front());
}

void appendRange(std::optional<QString> &range, const QString &text)
{
    range = range ? *range + QLatin1Char(' ') + text : text;
}


std::optional<double> capturedNumber(const QRegularExpressionMatch &match, const QString &name,
                                     const QString &fallbackName)
{
    if (match.hasCaptured(name))
        return printedNumber(match.captured(name));
    if (match.hasCaptured(fallbackName))
        return printedNumber(match.captured(fallbackName));
    return std::nullopt;
}

// The name for matching: no numbering, method or specimen words, spacedAliasKey form.
QString cleanName(const QString &name)
{
    static const QRegularExpression leadingBullets = ecmaRegex(QStringLiteral(R"(^[\u2022\-\*\d.)\s]+)"));
    static const QRegularExpression trailingColon = ecmaRegex(QStringLiteral(R"(:\s*$)"));
    static const QRegularExpression parenthesised = ecmaRegex(QStringLiteral(R"(\(([^)]+)\))"));

    // "H.D.L. Cholesterol" is HDL cholesterol; its initials are one word.
    static const QRegularExpression dottedInitials
        = ecmaRegex(QStringLiteral(R"((?<![A-Za-z])(?:[A-Za-z]\.){2,}(?:[A-Za-z](?![A-Za-z]))?)"));
    const QString joined = replaceAllMatches(ionName(trim(name)), dottedInitials, [](const QRegularExpressionMatch &m) -> QString {
        QString letters = m.captured(0);
        letters.remove(QLatin1Char('.'));
        return letters + QLatin1Char(' ');
    });
    QString text = replaceFirstMatch(trim(joined), leadingBullets, [](const auto &) { return QString(); });
    text = replaceFirstMatch(text, trailingColon, [](const auto &) { return QString(); });

    QStringList methodParts;
    for (auto it = parenthesised.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (ecmaTest(methodWordsRe(), match.captured(1)))
            methodParts.append(match.captured(0));
    }
    for (const QString &part : std::as_const(methodParts))
        text.replace(part, QStringLiteral(" "));

    if (ecmaTest(specimenWordsRe(), text))
        text = replaceAllMatches(text, specimenWordsRe(), QStringLiteral(" "));
    if (ecmaTest(methodWordsRe(), text))
        text = replaceAllMatches(text, methodWordsRe(), QStringLiteral(" "));
    return spacedAliasKey(text);
}

struct RowPieces
{
    QString name;
    QString beforeValue; // printed before the value, the name included
    QString value;
    std::optional<QString> unit;
    std::optional<QString> range;
};

bool startsWithComparator(const QString &text)
{
    const QString t = trim(text);
    return !t.isEmpty() && QStringLiteral("<>≤≥").contains(t.front());
}

// A number alone, without a comparison sign.
bool isPlainNumber(const QString &token)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?$)"));
    return ecmaTest(number, trim(token));
}

// A word of a test's name after a number ("25 Hydroxy"): letters, and no
// unit, flag or result in words.
bool isNameWord(const QString &token, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z\-]+$)"));
    return ecmaTest(word, token) && !isUnit(token, unitAliases) && !isFlagMark(token, 4) && !isTextResult(token);
}

// Where a row of words prints its value: the first value-like word, except
// a number the name's next word follows ("Vitamin D 25 Hydroxy ng/mL 23.2")
// and a result in words a number follows ("Total Red Cell 4.5"), where the
// row prints a number of its own later, outside a range; a count per field
// ("3-4 /hpf") is a value. -1 when none.
qsizetype valueTokenAt(const QStringList &tokens, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression rangeJoin = ecmaRegex(QStringLiteral(R"(^(?:-|–|—|to)$)"), EcmaFlag::CaseInsensitive);
    const qsizetype n = tokens.size();
    const auto inRange = [&](qsizetype i) {
        return (i + 1 < n && ecmaTest(rangeJoin, tokens.at(i + 1))) || (i > 0 && ecmaTest(rangeJoin, tokens.at(i - 1)));
    };
    const auto ownNumberAfter = [&](qsizetype i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (isValueLike(tokens.at(j)) && !isTextResult(tokens.at(j)) && !inRange(j))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QString &token = tokens.at(i);
        if (i > 0 && i + 1 < n && isCountPerField(token, tokens.at(i + 1)))
            return i;
        if (!isValueLike(token) && !(i > 0 && ecmaTest(signedNumberRe(), token)))
            continue;
        if (isTextResult(token) ? ownNumberAfter(i)
                                : i + 1 < n && isNameWord(tokens.at(i + 1), unitAliases) && ownNumberAfter(i))
            continue;
        return i;
    }
    return -1;
}

std::optional<RowPieces> splitSingleCell(const QString &cell, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression unitStart = ecmaRegex(QStringLiteral("^[A-Za-zµ/%]"));
    // "Up to 40": the limit's words, never the unit.
    static const QRegularExpression upTo = ecmaRegex(QStringLiteral(R"(^(?:up|upto|to)$)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression nameValueUnit = ecmaRegex(
        QStringLiteral(R"(^(.+?)\s+([<>≤≥]?\s*\d+(?:[.,]\d+)?)\s*([A-Za-zµ/%μ][A-Za-z0-9µ/%μ.^]*)?)"));

    const QStringList tokens = splitWords(cell);
    const qsizetype valueAt = valueTokenAt(tokens, unitAliases);

    // "CRP < 5": a comparator printed apart from its number belongs to the value.
    qsizetype valueStart = valueAt;
    if (valueAt > 0 && isComparator(tokens.at(valueAt - 1))
        && valueTokenRe().match(tokens.at(valueAt - 1) + tokens.at(valueAt)).hasMatch())
        valueStart = valueAt - 1;

    RowPieces pieces;
    qsizetype last = valueAt;
    // "HDL Cholesterol > 50 61 mg/dL": a limit printed before the value.
    if (valueStart > 0 && startsWithComparator(tokens.mid(valueStart, valueAt - valueStart + 1).join(QString()))
        && valueAt + 1 < tokens.size() && isPlainNumber(tokens.at(valueAt + 1))) {
        pieces.range = tokens.mid(valueStart, valueAt - valueStart + 1).join(QLatin1Char(' '));
        last = valueAt + 1;
    }
    if (valueStart > 0) {
        // "Glucose mg/dL 92": the unit printed before the value.
        qsizetype nameEnd = valueStart;
        if (nameEnd >= 2 && isUnit(tokens.at(nameEnd - 1), unitAliases)) {
            pieces.unit = tokens.at(nameEnd - 1);
            nameEnd -= 1;
        }
        pieces.name = tokens.mid(0, nameEnd).join(QLatin1Char(' '));
        pieces.beforeValue = pieces.name;
        pieces.value = pieces.range ? tokens.at(last) : tokens.mid(valueStart, valueAt - valueStart + 1).join(QLatin1Char(' '));
        for (qsizetype i = last + 1; i < tokens.size(); ++i) {
            const QString &token = tokens.at(i);
            if (isFlagMark(token, 4))
                continue;
            if (isUnit(token, unitAliases)) {
                if (!pieces.unit)
                    pieces.unit = token;
                continue;
            }
            if (ecmaTest(rangeRe(), token) || token.contains(QLatin1Char('-'))
                || token.contains(QChar(0x2013)) || pieces.unit || !ecmaTest(unitStart, token)
                || ecmaTest(upTo, token))
                appendRange(pieces.range, token);
            else
                pieces.unit = token;
        }
        return pieces;
    }

    // "Na 140mmol/L": the value and its unit run together.
    const QRegularExpressionMatch match = nameValueUnit.match(cell);
    if (!match.hasMatch())
        return std::nullopt;
    pieces.name = match.captured(1);
    pieces.beforeValue = pieces.name;
    pieces.value = match.captured(2);
    pieces.value.removeIf([](QChar c) { return isTrimSpace(c); });
    if (match.hasCaptured(3))
        pieces.unit = match.captured(3);
    return pieces;
}

// "13.5 g/dL" in one cell gives the value, and the unit when none is set yet.
bool takeValueWithUnit(const QString &cell, RowPieces &pieces, const UnitAliasMap &unitAliases)
{
    const std::optional<QuantityWithUnit> split = splitQuantityAndUnit(cell, unitAliases);
    if (!split || !isValueLike(split->quantity))
        return false;
    pieces.value = split->quantity;
    if (!pieces.unit)
        pieces.unit = split->unit;
    return true;
}

// A number cell with its flag printed after it ("212 H", "238 mg/dL High",
// "5.1↑"): the flag goes, so the number and its unit can be read.
QString withoutTrailingFlags(const QString &cell)
{
    static const QRegularExpression trailingFlag = ecmaRegex(
        QStringLiteral(R"(^([<>≤≥]?\s*\d.*?)(?:(?<=\d)|\s+)(?:\(?(?:HH|LL|High|Low|H|L)\)?\*?|[*↑↓])$)"),
        EcmaFlag::CaseInsensitive);
    QString text = trim(cell);
    for (QRegularExpressionMatch m = trailingFlag.match(text); m.hasMatch(); m = trailingFlag.match(text))
        text = trim(m.captured(1));
    return text;
}

// A word cell after the value is its unit only when it looks like one: a
// lab's own code column ("ZX") is not.
bool looksLikeUnit(const QString &cell, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression unitMark = ecmaRegex(QStringLiteral(R"([/%^µμ])"));
    static const QRegularExpression unitWord = ecmaRegex(
        QStringLiteral(R"(^(?:ratio|index|fl|pg|mm|cells|iu|u|g|mg|ng|mmhg|sec(?:onds)?|mins?|min)$)"),
        EcmaFlag::CaseInsensitive);
    return isUnit(cell, unitAliases) || ecmaTest(unitMark, cell) || ecmaTest(unitWord, trim(cell));
}

bool startsWithNumber(const QString &cell)
{
    const QString t = trim(cell);
    return !t.isEmpty() && t.front().isDigit();
}

// "> 50" | "61" or "3.5 - 5.1" | "mmol/L" | "5.9" or "(27 - 32)" | "27": the
// cell of a limit or range printed before the value's cell; -1 when the row
// prints none.
qsizetype limitCellBeforeValue(const QStringList &cells, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression wholeRange = ecmaRegex(
        QStringLiteral(R"(^(?:\d+(?:\.\d+)?\s*(?:-|–|to)\s*\d+(?:\.\d+)?|[(\[]\s*\d+(?:\.\d+)?\s*(?:-|–|to)\s*\d+(?:\.\d+)?\s*[)\]])$)"),
        EcmaFlag::CaseInsensitive);
    for (qsizetype i = 1; i < cells.size(); ++i) {
        // "1-2 | /hpf": a count per field is the value.
        if (i + 1 < cells.size() && isCountPerField(cells.at(i), cells.at(i + 1)))
            return -1;
        if (ecmaTest(wholeRange, trim(cells.at(i)))) {
            // A unit cell may stand between the range and the value.
            qsizetype next = i + 1;
            if (next < cells.size() && isUnit(cells.at(next), unitAliases))
                ++next;
            const QStringList words = next < cells.size() ? splitWords(cells.at(next)) : QStringList();
            // After a whole range, a number with its sign is the value too ("(12 - 17) | g/dL | < 14").
            const QString value = !words.isEmpty() && isComparator(words.first()) && words.size() > 1
                ? words.at(1)
                : !words.isEmpty() && startsWithComparator(words.first()) ? words.first().mid(1) : words.value(0);
            return isPlainNumber(value) ? i : -1;
        }
        if (!isValueLike(cells.at(i)))
            continue;
        if (!startsWithComparator(cells.at(i)) || i + 1 >= cells.size())
            return -1;
        // The next cell is a number, or a number and its unit ("61 mg/dL");
        // a unit cell may stand between ("< 200" | "mg/dL" | "182").
        const qsizetype after = i + 2 < cells.size() && isUnit(cells.at(i + 1), unitAliases) ? i + 2 : i + 1;
        const QStringList next = splitWords(cells.at(after));
        const bool number = !next.isEmpty() && isPlainNumber(next.first())
            && (next.size() == 1 || unitAtStart(next.mid(1).join(QLatin1Char(' ')), unitAliases).size() > 0);
        return number ? i : -1;
    }
    return -1;
}

RowPieces splitCells(const QStringList &printed, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression dashedRange = ecmaRegex(QStringLiteral(R"(\d\s*[-–]\s*\d)"));
    static const QRegularExpression unitStart = ecmaRegex(QStringLiteral("^[A-Za-zµμ/%]"));
    static const QRegularExpression comparatorStart = ecmaRegex(QStringLiteral(R"(^\s*[<>≤≥])"));
    static const QRegularExpression datePrefix
        = ecmaRegex(QStringLiteral(R"(^\s*\d{1,2}([/.\-])\d{1,2}\1\d{2,4}(?:\s+|$))"));

    QStringList cells { printed.first() };
    for (qsizetype i = 1; i < printed.size(); ++i)
        cells.append(withoutTrailingFlags(printed.at(i)));

    RowPieces pieces;
    pieces.name = cells.first();
    // "Total T3 (Hexokinase) ng/dl | 97": the unit set close enough to run into the name's cell.
    // The name's bracketed rest, wrapped below, may follow that unit
    // ("25 Hydroxy Vitamin D ng/mL (25-OH Vit D)").
    static const QRegularExpression wrappedBrackets = ecmaRegex(QStringLiteral(R"((?:\s*\([^()]*\))+\s*$)"));
    const QString wrappedRest = trim(wrappedBrackets.match(pieces.name).captured(0));
    const QString nameAndUnit = trim(pieces.name.left(pieces.name.size() - wrappedBrackets.match(pieces.name).capturedLength(0)));
    if (const QStringList words = splitWords(nameAndUnit); words.size() >= 2) {
        static const QRegularExpression unitMark = ecmaRegex(QStringLiteral("[/%^]"));
        const QString last = words.last();
        // "Vitamin Dng/ml": the name's cell filled to the unit's, no space
        // between; or the whole last word ("Lymphocytes (ECLIA, %").
        for (qsizetype at = 0; at < last.size() && (at == 0 || at + 1 < last.size()); ++at) {
            const QString unit = last.mid(at);
            if (ecmaTest(unitMark, unit) && unitAliases.contains(unitAliasKey(unit))) {
                pieces.unit = unit;
                pieces.name = trim(trim(nameAndUnit.left(nameAndUnit.size() - unit.size())) + QLatin1Char(' ') + wrappedRest);
                break;
            }
        }
    }
    bool haveValue = false;
    bool numberBefore = false;
    const qsizetype limitBefore = limitCellBeforeValue(cells, unitAliases);
    // The cells before the value's, without a limit or range printed there.
    const auto beforeValue = [&](qsizetype value) {
        QStringList before = cells.mid(0, value);
        if (limitBefore > 0 && limitBefore < value)
            before.remove(limitBefore);
        return before.join(QLatin1Char(' '));
    };
    for (qsizetype i = 1; i < cells.size(); ++i) {
        QString cell = cells.at(i);
        // A date after the value is a previous result's ("03/08/2024 4.0 - 5.6"
        // when the date's cell runs into the range's).
        if (haveValue) {
            const QRegularExpressionMatch date = datePrefix.match(cell);
            if (date.hasMatch())
                cell = cell.mid(date.capturedEnd());
            if (trim(cell).isEmpty())
                continue;
        }
        if (i == limitBefore) {
            appendRange(pieces.range, cell);
            continue;
        }
        // "< 150" after a number cell is that number's limit, not the value.
        const bool mayBeValue = !haveValue && !(numberBefore && ecmaTest(comparatorStart, cell));
        numberBefore = numberBefore || startsWithNumber(cell);
        if (mayBeValue && i + 1 < cells.size() && isCountPerField(cell, cells.at(i + 1))) {
            pieces.value = cell;
            pieces.beforeValue = beforeValue(i);
            haveValue = true;
        } else if (mayBeValue
                   && (isValueLike(cell) || ecmaTest(signedNumberRe(), trim(cell))
                       || ecmaTest(labpat::wordResultCell(), trim(cell)))) {
            pieces.value = cell;
            pieces.beforeValue = beforeValue(i);
            haveValue = true;
        } else if (mayBeValue && takeValueWithUnit(cell, pieces, unitAliases)) {
            pieces.beforeValue = beforeValue(i);
            haveValue = true;
        } else if (const std::optional<QuantityWithUnit> unitFirst
                   = mayBeValue && !pieces.unit ? unitThenValue(cell, unitAliases) : std::nullopt) {
            // "µg/mL FEU 0.4": a unit cell run into the value's.
            pieces.unit = unitFirst->unit;
            pieces.value = unitFirst->quantity;
            pieces.beforeValue = beforeValue(i);
            haveValue = true;
        } else if (isFlagMark(cell, 5) && !isUnit(cell, unitAliases)) { // "L/L" is a unit, no two flags
            continue;
        } else if (const QString unit = pieces.unit ? QString() : unitAfterFlag(cell, unitAliases);
                   !unit.isEmpty()) {
            pieces.unit = unit;
        } else if (haveValue && i + 1 < cells.size() && ecmaTest(datePrefix, cells.at(i + 1))) {
            // A previous result before its date: no part of the range.
            continue;
        } else if (const std::optional<QuantityWithUnit> unitFirst
                   = pieces.unit || pieces.range ? std::nullopt : unitThenRange(cell, unitAliases)) {
            // "mmol/mol 20 - 38": a unit cell run into the range's.
            pieces.unit = unitFirst->unit;
            pieces.range = unitFirst->quantity;
        } else if (!pieces.unit && isUnit(cell, unitAliases)) {
            // "mg/dL (calc)": the unit is the first words of the cell.
            const QString unit = unitAtStart(cell, unitAliases);
            pieces.unit = unit.isEmpty() ? cell : unit;
        } else if (!pieces.range
                   && (ecmaTest(rangeRe(), cell) || ecmaTest(dashedRange, cell)
                       || cell.toLower().startsWith(QStringLiteral("up")))) {
            // "3.5 - 7.2 mg/dL", "4.20-5.80 Million/uL LC": the unit printed
            // after the range is the row's, whole, without the lab's code.
            const std::optional<PrintedRange> printed = readPrintedRange(cell, unitAliases);
            const std::optional<QuantityWithUnit> split
                = printed && !printed->unit.isEmpty() ? std::nullopt : splitQuantityAndUnit(cell, unitAliases);
            pieces.range = split ? split->quantity : cell;
            if (!pieces.unit)
                pieces.unit = printed && !printed->unit.isEmpty() ? std::optional(printed->unit)
                    : split                                   ? std::optional(split->unit)
                                                              : std::nullopt;
        } else if (!pieces.unit && ecmaTest(unitStart, cell) && !isValueLike(cell)
                   && looksLikeUnit(cell, unitAliases)) {
            pieces.unit = cell;
        } else {
            appendRange(pieces.range, cell);
        }
    }
    // "Mean Corpuscular Hb Concentration (MCHC) 33.3" | "g/dL": the value
    // printed in the name's cell.
    if (!haveValue) {
        const QStringList words = splitWords(pieces.name);
        if (words.size() >= 2 && isValueLike(words.last()) && !isTextResult(words.last())) {
            pieces.value = words.last();
            pieces.name = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
            pieces.beforeValue = pieces.name;
        }
    }
    return pieces;
}

void readValue(const QString &valueText, ParsedExtractionRow &parsed)
{
    if (const QRegularExpressionMatch sign = signedNumberRe().match(valueText); sign.hasMatch()) {
        const bool minus = sign.captured(1) != QLatin1String("+");
        parsed.valueText = (minus ? QStringLiteral("-") : QString()) + sign.captured(2);
        parsed.valueUnreadable = true;
        if (const std::optional<double> number = printedNumber(sign.captured(2)))
            parsed.signedValue = minus ? -*number : *number;
        return;
    }
    auto fromToken = [&parsed](const QRegularExpressionMatch &match) {
        parsed.value = printedNumber(match.captured(QStringLiteral("num")));
        parsed.valueText = match.captured(QStringLiteral("comp")) + match.captured(QStringLiteral("num"));
    };
    parsed.valueText = valueText;
    if (const auto match = valueTokenRe().match(valueText); match.hasMatch())
        return fromToken(match);
    if (isTextResult(valueText))
        return;
    const QString withoutFlags = trim(replaceAllMatches(valueText, flagRe(), QString()));
    if (const auto match = valueTokenRe().match(withoutFlags); match.hasMatch())
        fromToken(match);
}

// The texts of a row's cells, a date run into the next column's word
// ("01/10/2024Urine", an older result's date set close to a specimen's
// cell) split in two, and so is a column's cell run into another's, or a
// date whose year of four digits runs into the next column's range or band
// ("01/05/20244 - 11", "15/04/2024Low:").
QStringList printedCellsOf(const LayoutRow &row)
{
    static const QRegularExpression yearRunIn
        = ecmaRegex(QStringLiteral(R"((?<![\d.])\d{1,2}([/.\-])\d{1,2}\1(?:19|20)\d{2}(?=[^\s/.\-]))"));
    QStringList texts;
    for (const LayoutCell &cell : row.cells) {
        const QString text = cell.text();
        const qsizetype dateEnd = withDatesMasked(text).lastIndexOf(kDateMask) + 1;
        const QRegularExpressionMatch runIn = yearRunIn.match(text);
        if (dateEnd > 0 && dateEnd + 1 < text.size() && text.at(dateEnd).isLetter() && text.at(dateEnd + 1).isLetter())
            texts << text.left(dateEnd) << text.mid(dateEnd);
        else if (runIn.hasMatch())
            texts << text.left(runIn.capturedEnd()) << text.mid(runIn.capturedEnd());
        else if (!text.isEmpty())
            texts << (texts.isEmpty() ? QStringList { text } : withColumnCellsApart(text));
    }
    return texts;
}

std::optional<ParsedExtractionRow> parseOne(const ClassifiedRow &classified, const UnitAliasMap &unitAliases)
{
    // Digits grouped by blanks read whole where the row's range is grouped alike.
    const bool blankGroups = printsBlankGroupedRange(classified.row.text());
    QStringList cells;
    // The row as printed without the cells of columns the layout names.
    QStringList checked;
    std::optional<Specimen> specimen = classified.specimen;
    bool specimenCell = false;
    // "04" just before the value's cell: a lab's code, printed with its
    // zero. Not where the next number has a zero of its own, or a date
    // follows ("05 | 04 | 12/06/2024": a count, an older one and its date).
    static const QRegularExpression zeroCode = ecmaRegex(QStringLiteral(R"(^0\d{1,3}$)"));
    static const QRegularExpression value = ecmaRegex(QStringLiteral(R"(^[<>≤≥]?\s*[1-9]\d*(?:[.,]\d+)?$|^[<>≤≥]?\s*0[.,]\d+$)"));
    const QStringList printedCells = printedCellsOf(classified.row);
    for (qsizetype c = 0; c < printedCells.size(); ++c) {
        const QString &printed = printedCells.at(c);
        const bool codeBeforeValue = !cells.isEmpty() && c + 1 < printedCells.size() && ecmaTest(zeroCode, printed)
            && ecmaTest(value, trim(printedCells.at(c + 1)))
            && std::none_of(printedCells.cbegin() + c + 1, printedCells.cend(),
                            [](const QString &cell) { return withDatesMasked(cell).contains(kDateMask); });
        if (codeBeforeValue)
            continue;
        if (const std::optional<NamedColumnCell> named = cells.isEmpty() ? std::nullopt : namedColumnCell(printed)) {
            if (named->specimen) {
                specimen = named->specimen;
                specimenCell = true;
            }
            continue;
        }
        checked.append(printed);
        cells.append(withSignComparisons(blankGroups ? withBlankGroupsJoined(printed) : printed));
    }
    if (cells.isEmpty())
        return std::nullopt;

    std::optional<RowPieces> pieces;
    if (cells.size() == 1)
        pieces = splitSingleCell(cells.first(), unitAliases);
    else
        pieces = splitCells(cells, unitAliases);
    if (!pieces || trim(pieces->name).isEmpty() || trim(pieces->value).isEmpty())
        return std::nullopt;
    // "/ High : 160 - 189 / Very High : >=190": a list of bands wrapped onto
    // a row of its own names no test.
    static const QRegularExpression listSeparators = ecmaRegex(QStringLiteral(R"(^[\s/,;:]+|[\s/,;:]+$)"));
    if (isBandLabel(replaceAllMatches(pieces->name, listSeparators, QString())))
        return std::nullopt;

    ParsedExtractionRow parsed;
    readValue(trim(pieces->value), parsed);
    parsed.valueText = trim(parsed.valueText);
    if (const qsizetype cut = unreadableNumberAt(pieces->beforeValue); cut >= 0) {
        // The number read is a limit: the test is named, its value is not read.
        parsed.valueUnreadable = true;
        parsed.value.reset();
        parsed.signedValue.reset();
        if (cut < pieces->name.size())
            pieces->name = pieces->name.left(cut);
    }

    if (pieces->range) {
        // A range the cell starts with may have a signed low limit ("-2 - 2").
        const std::optional<PrintedRange> printed = readPrintedRange(*pieces->range, unitAliases);
        const QRegularExpressionMatch range = rangeRe().match(joinDigitGroups(*pieces->range));
        if (printed) {
            parsed.low = printed->low;
            parsed.high = printed->high;
        } else if (range.hasMatch()) {
            parsed.low = capturedNumber(range, QStringLiteral("low"), QStringLiteral("min"));
            parsed.high = capturedNumber(range, QStringLiteral("high"), QStringLiteral("max"));
        }
        if (!pieces->unit) {
            const QRegularExpressionMatch unit = knownUnitInlineRe().match(*pieces->range);
            if (unit.hasMatch())
                pieces->unit = unit.captured(0);
        }
    }
    // "Urea (mmol/L)": a unit in brackets after the name is the row's.
    if (!pieces->unit) {
        if (const QString unit = unitInNameBrackets(pieces->name, unitAliases); !unit.isEmpty()) {
            pieces->unit = unit;
            pieces->name = withoutUnitInBrackets(pieces->name, unitAliases);
        }
    }
    if (pieces->unit) {
        const QString unit = withoutTrailingPunctuation(*pieces->unit);
        parsed.unitRaw = unit;
        parsed.unitCode = unitAliases.value(unitAliasKey(unit), unit);
    }

    parsed.rawName = trim(pieces->name);
    parsed.cleanName = cleanName(pieces->name);
    parsed.sourceLine = classified.row.text();
    parsed.checkedLine = checked.join(QLatin1Char(' '));
    parsed.page = classified.row.page;
    parsed.section = classified.section;
    parsed.specimen = specimen;
    parsed.specimenCell = specimenCell;
    return parsed;
}


// "Normal range: 12.0 - 15.5 g/dL" printed under a result belongs to it:
// the range, and the unit when the result printed none.
void takeRangeRow(const ClassifiedRow &classified, ParsedExtractionRow &result, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression rangeRow = ecmaRegex(
        QStringLiteral(R"(^(?:normal|reference|ref\.?|biological\s+ref(?:erence|\.)?)\s*(?:range|interval|value)s?\s*[:\-]?\s*(.+)$)"),
        EcmaFlag::CaseInsensitive);
    if (result.low || result.high || classified.row.page != result.page)
        return;
    const QRegularExpressionMatch m = rangeRow.match(trim(classified.row.text()));
    if (!m.hasMatch())
        return;
    const std::optional<QuantityWithUnit> split = splitQuantityAndUnit(m.captured(1), unitAliases);
    const QString rangeText = split ? split->quantity : m.captured(1);
    const QRegularExpressionMatch range = rangeRe().match(rangeText);
    if (!range.hasMatch())
        return;
    result.low = capturedNumber(range, QStringLiteral("low"), QStringLiteral("min"));
    result.high = capturedNumber(range, QStringLiteral("high"), QStringLiteral("max"));
    if (split && !result.unitRaw) {
        result.unitRaw = split->unit;
        result.unitCode = unitAliases.value(unitAliasKey(split->unit), split->unit);
    }
}

// The left edge of the cell a row's value is printed in: the first after the
// name's that holds its digits, else the name's own (a value run into it).
double valueCellX(const LayoutRow &row, const QString &valueText)
{
    const auto digits = [](const QString &text) {
        QString kept = text;
        kept.removeIf([](QChar c) { return !c.isDigit(); });
        return kept;
    };
    const QString value = digits(valueText);
    for (qsizetype i = 1; !value.isEmpty() && i < row.cells.size(); ++i) {
        if (digits(row.cells.at(i).text()).contains(value))
            return row.cells.at(i).x;
    }
    return row.cells.isEmpty() ? 0 : row.cells.first().x;
}

// A result printed one cell a line ("Platelet Count 2.85" / "lakhs/cumm" /
// "1.50 - 4.10"): a row of only a unit, or of only a range, under a result
// that has none is that result's. It stands under the value or after it; a
// cell alone under a table row's name ("mg/L" of a note) is a line of its
// own. True when the row was taken.
bool takeCellRow(const ClassifiedRow &classified, const LayoutRow &resultRow, ParsedExtractionRow &result,
                 const UnitAliasMap &unitAliases)
{
    const QString text = trim(classified.row.text());
    if (classified.row.page != result.page || classified.row.cells.size() != 1 || text.isEmpty())
        return false;
    if (classified.row.cells.first().x < valueCellX(resultRow, result.valueText) - resultRow.height)
        return false;
    // A result in words has no unit: a unit alone below it is another line's.
    const bool numeric = result.value || result.signedValue;
    if (numeric && !result.unitRaw && !result.low && !result.high && splitWords(text).size() == 1 && !isValueLike(text)
        && (isUnit(text, unitAliases) || looksLikeUnit(text, unitAliases))) {
        const QString unit = withoutTrailingPunctuation(text);
        result.unitRaw = unit;
        result.unitCode = unitAliases.value(unitAliasKey(unit), unit);
        return true;
    }
    if (result.low || result.high)
        return false;
    const std::optional<PrintedRange> range = readPrintedRange(text, unitAliases);
    if (!range || range->end != plainRangeText(text).size())
        return false;
    result.low = range->low;
    result.high = range->high;
    if (!result.unitRaw && !range->unit.isEmpty()) {
        result.unitRaw = range->unit;
        result.unitCode = unitAliases.value(unitAliasKey(range->unit), range->unit);
    }
    return true;
}

} // namespace

QList<ParsedExtractionRow> parseResultTokens(const QList<ClassifiedRow> &rows, const UnitAliasMap &unitAliases)
{
    QList<ParsedExtractionRow> parsed;
    bool afterResult = false;
    const LayoutRow *resultRow = nullptr; // the row `parsed.last()` was read from
    for (const ClassifiedRow &row : rows) {
        if (row.type != RowType::result) {
            if (afterResult && takeCellRow(row, *resultRow, parsed.last(), unitAliases))
                continue;
            if (afterResult)
                takeRangeRow(row, parsed.last(), unitAliases);
            afterResult = false;
            continue;
        }
        // A summary of several results ("Na 139 mmol/L (135 - 145); K 4.1
        // mmol/L", after a caption's cell) is no row of one test: the
        // report's text reads it, a result a piece.
        std::optional<ParsedExtractionRow> one
            = resultListPieces(trim(row.row.text())).size() > 1 ? std::nullopt : parseOne(row, unitAliases);
        afterResult = one.has_value();
        if (one) {
            parsed.append(std::move(*one));
            resultRow = &row.row;
        }
    }
    return parsed;
}

} // namespace corvane
