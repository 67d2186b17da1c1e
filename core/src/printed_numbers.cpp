#include "printed_numbers.h"

#include "ecma_regex.h"
#include "count_units.h"
#include "number_text.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Digits apart by group marks, in twos and threes as Indian reports group
// them ("2 08 685") or in threes ("9 777", "12 345 678"). SEP is the mark.
#define CORVANE_GROUPED(SEP) R"((?:\d{1,2}(?:)" SEP R"(\d{2})*)" SEP R"(\d{3}|\d{1,3}(?:)" SEP R"(\d{3})+))"
#define CORVANE_WIDE_SPACE R"([\u2009\u202f\u00a0])"

// A number with commas or points between its digits, not inside a longer one.
const QRegularExpression &markedNumberRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"((?<![\d.,])\d+(?:[.,]\d+)+(?![\d]|[.,]\d))"));
    return re;
}

// What a number with commas or points can be.
enum class Kind {
    other, // a date, a version, digits apart by commas in no group ("1,2,3")
    pointDecimal, // "13.5"
    commaDecimal, // "2,45", "0,781", "1234,5", "1.234,5"
    thousands, // "2,51,000", "1,234,567", "1,234.5"
    pointThousands, // "4.520.000": points that can only group digits
    ambiguous, // "1,015": a decimal or a thousand
    ambiguousPoint, // "385.000", "1.015": a decimal or a thousand
};

bool isAmbiguous(Kind kind)
{
    return kind == Kind::ambiguous || kind == Kind::ambiguousPoint;
}

// Groups of a number in threes after the first, or in twos ending in three.
bool isDigitGroups(const QStringList &pieces)
{
    if (pieces.size() < 2 || pieces.first().isEmpty() || pieces.first().size() > 3
        || pieces.first().front() == QLatin1Char('0'))
        return false;
    bool threes = true;
    bool indian = pieces.first().size() <= 2 && pieces.last().size() == 3;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        threes = threes && pieces.at(i).size() == 3;
        if (i < pieces.size() - 1)
            indian = indian && pieces.at(i).size() == 2;
    }
    return threes || indian;
}

struct Pieces
{
    QStringList digits;
    QString marks; // the mark between each two runs of digits
};

Pieces piecesOf(const QString &number)
{
    Pieces pieces;
    QString run;
    for (const QChar c : number) {
        if (c.isDigit()) {
            run.append(c);
        } else {
            pieces.digits.append(run);
            pieces.marks.append(c);
            run.clear();
        }
    }
    pieces.digits.append(run);
    return pieces;
}

Kind kindOf(const QString &number)
{
    const Pieces p = piecesOf(number);
    const qsizetype commas = p.marks.count(QLatin1Char(','));
    const qsizetype points = p.marks.count(QLatin1Char('.'));
    if (commas == 0) {
        if (points >= 2)
            return isDigitGroups(p.digits) ? Kind::pointThousands : Kind::other;
        const QString &whole = p.digits.at(0);
        const QString &fraction = p.digits.at(1);
        if (fraction.size() == 3 && !whole.isEmpty() && whole.size() <= 3 && whole.front() != QLatin1Char('0'))
            return Kind::ambiguousPoint;
        return Kind::pointDecimal;
    }
    if (points == 0) {
        if (commas >= 2)
            return isDigitGroups(p.digits) ? Kind::thousands : Kind::other;
        const QString &whole = p.digits.at(0);
        const QString &fraction = p.digits.at(1);
        if (fraction.size() == 3 && whole.size() <= 3 && whole.front() != QLatin1Char('0'))
            return Kind::ambiguous;
        return Kind::commaDecimal;
    }
    const QStringList grouped = p.digits.mid(0, p.digits.size() - 1);
    const QString groupMarks = p.marks.left(p.marks.size() - 1);
    if (p.marks.back() == QLatin1Char('.') && points == 1 && isDigitGroups(grouped))
        return Kind::thousands;
    if (p.marks.back() == QLatin1Char(',') && commas == 1 && !groupMarks.contains(QLatin1Char(','))
        && isDigitGroups(grouped))
        return Kind::commaDecimal;
    return Kind::other;
}

QString asDecimal(const QString &number)
{
    // "1.234,5": the points group the digits, the comma is the decimal mark.
    QString plain = number;
    if (plain.contains(QLatin1Char(',')))
        plain.remove(QLatin1Char('.'));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    return plain;
}

// The number with its group marks gone: commas, or points where it holds
// no comma ("385.000", "4.520.000").
QString asThousands(const QString &number)
{
    QString plain = number;
    plain.remove(number.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.'));
    return plain;
}

struct Evidence
{
    bool comma = false; // a comma that can only be a decimal mark, or points that can only group digits
    bool point = false; // a decimal point, or commas that can only group digits
    bool ambiguous = false;
};

Evidence evidenceOf(const QString &text)
{
    Evidence evidence;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('.')))
        return evidence;
    for (auto it = markedNumberRe().globalMatch(text); it.hasNext();) {
        switch (kindOf(it.next().captured(0))) {
        case Kind::commaDecimal:
        case Kind::pointThousands:
            evidence.comma = true;
            break;
        case Kind::pointDecimal:
        case Kind::thousands:
            evidence.point = true;
            break;
        case Kind::ambiguous:
        case Kind::ambiguousPoint:
            evidence.ambiguous = true;
            break;
        case Kind::other:
            break;
        }
    }
    return evidence;
}

DecimalMark markOf(const Evidence &evidence)
{
    if (evidence.comma && !evidence.point)
        return DecimalMark::comma;
    if (evidence.point && !evidence.comma)
        return DecimalMark::point;
    return DecimalMark::unknown;
}

// A count per microlitre without a scale ("/mm3", "/cumm", "cells/µL"):
// such a count is whole, so a mark before three digits groups them.
bool printsWholeCounts(const QString &line)
{
    static const QRegularExpression countUnit
        = ecmaRegex(QStringLiteral(R"((?:^|\s)(\S*(?:/|per)\s*(?:cumm|cmm|cu\.?\s?mm|mm3|mm³|[uµμ]l))\.?(?=\s|$))"),
                    EcmaFlag::CaseInsensitive);
    for (auto it = countUnit.globalMatch(line); it.hasNext();) {
        if (countPerMicrolitre(it.next().captured(1)) == 1.0)
            return true;
    }
    return false;
}

QString plainNumber(const QString &number, DecimalMark mark, bool wholeCounts)
{
    const Kind kind = kindOf(number);
    switch (kind) {
    case Kind::commaDecimal:
        return asDecimal(number);
    case Kind::thousands:
    case Kind::pointThousands:
        return asThousands(number);
    case Kind::ambiguous:
    case Kind::ambiguousPoint: {
        const bool decimal = kind == Kind::ambiguous ? mark == DecimalMark::comma : mark == DecimalMark::point;
        if (wholeCounts || (!decimal && mark != DecimalMark::unknown))
            return asThousands(number);
        return decimal ? asDecimal(number) : number;
    }
    case Kind::pointDecimal:
    case Kind::other:
        break;
    }
    return number;
}

// A range whose ends run backwards when a comma or point and three digits
// in it is read as a decimal ("4000 to 11,000" is no range of 4000 to 11):
// the line groups digits so.
bool rangeGroupsDigits(const QString &line)
{
    static const QRegularExpression range = ecmaRegex(
        QStringLiteral(R"((?<![\d.,])(\d+(?:[.,]\d+)*)\s*(?:-|–|—|to)\s*(\d+(?:[.,]\d+)*)(?![\d]|[.,]\d))"),
        EcmaFlag::CaseInsensitive);
    const auto reading = [](const QString &number, bool decimal) -> std::optional<double> {
        if (!number.contains(QLatin1Char(',')) && !number.contains(QLatin1Char('.')))
            return parseDouble(number);
        const Kind kind = kindOf(number);
        if (kind == Kind::other)
            return std::nullopt;
        if (isAmbiguous(kind))
            return parseDouble(decimal ? asDecimal(number) : asThousands(number));
        return parseDouble(plainNumber(number, DecimalMark::unknown, false));
    };
    for (auto it = range.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString low = m.captured(1);
        const QString high = m.captured(2);
        const auto ambiguous = [](const QString &number) {
            return (number.contains(QLatin1Char(',')) || number.contains(QLatin1Char('.'))) && isAmbiguous(kindOf(number));
        };
        if (!ambiguous(low) && !ambiguous(high))
            continue;
        const std::optional<double> lowDecimal = reading(low, true);
        const std::optional<double> highDecimal = reading(high, true);
        const std::optional<double> lowGrouped = reading(low, false);
        const std::optional<double> highGrouped = reading(high, false);
        if (lowDecimal && highDecimal && lowGrouped && highGrouped && *lowDecimal > *highDecimal
            && *lowGrouped < *highGrouped)
            return true;
    }
    return false;
}

// One line with its commas and points read by `mark`, or by the line's own
// numbers when the mark is unknown; a line whose mark and three digits stay
// undecided is left whole, so that reading it again decides the same.
QString plainMarkedLine(const QString &line, DecimalMark mark)
{
    if (!line.contains(QLatin1Char(',')) && !line.contains(QLatin1Char('.')))
        return line;
    const Evidence evidence = evidenceOf(line);
    const bool wholeCounts = evidence.ambiguous && (printsWholeCounts(line) || rangeGroupsDigits(line));
    if (mark == DecimalMark::unknown)
        mark = markOf(evidence);
    if (evidence.ambiguous && mark == DecimalMark::unknown && !wholeCounts)
        return line;
    return replaceAllMatches(line, markedNumberRe(), [mark, wholeCounts](const QRegularExpressionMatch &m) -> QString {
        return plainNumber(m.captured(0), mark, wholeCounts);
    });
}

QString withoutMarks(const QRegularExpressionMatch &m)
{
    QString digits = m.captured(0);
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    return digits;
}

// After a number: a dash and a plain number, which make it a value and a
// range ("182 200 - 239"), not a number in groups.
const QRegularExpression &plainRangeAfterRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|—|to)\s*\d+(?:[.,]\d+)?(?![\d.,]|[ \u2009\u202f\u00a0]\d))"));
    return re;
}

const QRegularExpression &blankGroupsRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"((?<![\d.,A-Za-z])(?:)" CORVANE_GROUPED(" ") R"()(?![\d]|[.,]\d| \d))"));
    return re;
}

// Blanks group the digits of a line only where its range is grouped alike.
QString joinedBlankGroups(const QString &line)
{
    return printsBlankGroupedRange(line) ? withBlankGroupsJoined(line) : line;
}

} // namespace

bool printsBlankGroupedRange(const QString &line)
{
    static const QRegularExpression groupedRange = ecmaRegex(QStringLiteral(
        R"((?<![\d.,A-Za-z])(?:)" CORVANE_GROUPED(" ") R"()\s*(?:-|–|—|to)\s*(?:)" CORVANE_GROUPED(" ") R"()(?![\d]|[.,]\d| \d))"));
    return line.contains(QLatin1Char(' ')) && ecmaTest(groupedRange, line);
}

QString withBlankGroupsJoined(const QString &text)
{
    QString out;
    qsizetype from = 0;
    for (auto it = blankGroupsRe().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (ecmaTest(plainRangeAfterRe(), text.mid(m.capturedEnd())))
            continue;
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += withoutMarks(m);
        from = m.capturedEnd();
    }
    return from == 0 ? text : out + QStringView(text).mid(from);
}

DecimalMark decimalMarkOf(const QString &text)
{
    return markOf(evidenceOf(text));
}

QString plainSpacedNumbers(const QString &text)
{
    static const QRegularExpression gluedValue = ecmaRegex(QStringLiteral(R"(\)(?=[<>]?\d))"));
    static const QRegularExpression wideSpaceGroups = ecmaRegex(QStringLiteral(
        R"((?<![\d.,A-Za-z])(?:)" CORVANE_GROUPED(CORVANE_WIDE_SPACE) R"()(?![\d]|)" CORVANE_WIDE_SPACE R"(\d))"));
    static const QRegularExpression blankGroup = ecmaRegex(QStringLiteral(R"(\d \d{2})"));
    // "6'149", "11'000": an apostrophe groups thousands, in threes only.
    static const QRegularExpression apostropheGroups
        = ecmaRegex(QStringLiteral(R"((?<![\d.,A-Za-z'\u2019])\d{1,3}(?:['\u2019]\d{3})+(?![\d'\u2019]|[.,]\d))"));

    QString out = text;
    if (out.contains(QLatin1Char(')')))
        out = replaceAllMatches(out, gluedValue, QStringLiteral(") "));
    if (out.contains(QChar(0x2009)) || out.contains(QChar(0x202f)) || out.contains(QChar(0x00a0)))
        out = replaceAllMatches(out, wideSpaceGroups, withoutMarks);
    if (out.contains(QLatin1Char('\'')) || out.contains(QChar(0x2019)))
        out = replaceAllMatches(out, apostropheGroups, withoutMarks);
    if (!ecmaTest(blankGroup, out))
        return out;
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = joinedBlankGroups(line);
    return lines.join(QLatin1Char('\n'));
}

QString plainPrintedNumbers(const QString &text, DecimalMark mark)
{
    QString out = plainSpacedNumbers(text);
    if (!out.contains(QLatin1Char(',')) && !out.contains(QLatin1Char('.')))
        return out;
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = plainMarkedLine(line, mark);
    return lines.join(QLatin1Char('\n'));
}

QString plainPrintedWord(const QString &word, const QString &line, DecimalMark mark)
{
    if (!word.contains(QLatin1Char(',')) && !word.contains(QLatin1Char('.')))
        return plainSpacedNumbers(word);
    const Evidence evidence = evidenceOf(line);
    const bool wholeCounts = evidence.ambiguous && (printsWholeCounts(line) || rangeGroupsDigits(line));
    if (mark == DecimalMark::unknown)
        mark = markOf(evidence);
    if (evidenceOf(word).ambiguous && mark == DecimalMark::unknown && !wholeCounts)
        return plainSpacedNumbers(word);
    return replaceAllMatches(plainSpacedNumbers(word), markedNumberRe(),
                             [mark, wholeCounts](const QRegularExpressionMatch &m) -> QString {
                                 return plainNumber(m.captured(0), mark, wholeCounts);
                             });
}

std::optional<CommaReadings> commaReadings(const QString &number)
{
    const QRegularExpressionMatch m = markedNumberRe().match(number);
    if (!m.hasMatch() || m.capturedLength(0) != number.size() || !isAmbiguous(kindOf(number)))
        return std::nullopt;
    const std::optional<double> decimal = parseDouble(asDecimal(number));
    const std::optional<double> thousands = parseDouble(asThousands(number));
    if (!decimal || !thousands)
        return std::nullopt;
    return CommaReadings { *decimal, *thousands };
}

bool hasUndecidedNumber(const QString &line, DecimalMark mark)
{
    if (!line.contains(QLatin1Char(',')) && !line.contains(QLatin1Char('.')))
        return false;
    bool comma = false;
    bool point = false;
    for (auto it = markedNumberRe().globalMatch(line); it.hasNext();) {
        const Kind kind = kindOf(it.next().captured(0));
        comma = comma || kind == Kind::ambiguous;
        point = point || kind == Kind::ambiguousPoint;
    }
    if ((comma || point) && rangeGroupsDigits(line))
        return false;
    // A known mark has read every comma; a point it leaves is a decimal one.
    if (comma)
        return true;
    if (!point || mark != DecimalMark::unknown)
        return false;
    return markOf(evidenceOf(line)) == DecimalMark::unknown && !printsWholeCounts(line);
}

bool isPartOfPrintedNumber(const QString &line, const QString &value, const std::function<bool(double)> &mayBe)
{
    static const QRegularExpression plainValue = ecmaRegex(QStringLiteral(R"(^[<>≤≥]?\s*(\d+(?:\.\d+)?)$)"));
    // A number after a comparison is a limit: "< 150 210" is a limit and a
    // value; after a range's dash, its end: "70-140 162" is a range and a value.
    // A nought starts no number: "09 156" is a lab's code and a value.
    static const QRegularExpression grouped = ecmaRegex(QStringLiteral(
        R"((?<![\d.,A-Za-z])(?<![<>≤≥=\-–]|[<>≤≥=\-–]\s|to\s)(?!0)(?:)" CORVANE_GROUPED(R"([ \u2009\u202f\u00a0])") R"()(?![\d]|[.,]\d))"));
    const QRegularExpressionMatch v = plainValue.match(value);
    if (!v.hasMatch())
        return false;
    const QString digits = v.captured(1);
    // "105 100 26/01/2024": a value and a previous result its date follows,
    // where no range of the line is grouped by blanks. A PDF may run the
    // date's year into the next cell ("26/01/202498 - 107").
    static const QRegularExpression dateAfter
        = ecmaRegex(QStringLiteral(R"(^\s+\d{1,4}([/.\-])\d{1,2}\1(?:\d{4}|\d{2}(?!\d)))"));
    const bool blankGroupedRange = printsBlankGroupedRange(line);
    const auto valueAndPrevious = [&](const QRegularExpressionMatch &m) {
        const QString number = m.captured(0);
        const qsizetype blanks = std::count_if(number.cbegin(), number.cend(), [](QChar c) { return !c.isDigit(); });
        return blanks == 1 && !blankGroupedRange && ecmaTest(dateAfter, line.mid(m.capturedEnd()));
    };

    QList<std::pair<qsizetype, qsizetype>> groups;
    for (auto it = grouped.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (ecmaTest(plainRangeAfterRe(), line.mid(m.capturedEnd())))
            continue;
        // Groups that make a number the test cannot take are two numbers
        // ("137 135 02/04/2024": a sodium and its previous result); where the
        // test is not known yet, a date after them tells the same.
        if (!mayBe && valueAndPrevious(m))
            continue;
        if (mayBe) {
            const std::optional<double> whole = parseDouble(withoutMarks(m));
            if (whole && !mayBe(*whole))
                continue;
        }
        groups.append({ m.capturedStart(), m.capturedEnd() });
    }
    const auto isDigitAt = [&line](qsizetype i) { return i >= 0 && i < line.size() && line.at(i).isDigit(); };
    const auto isMarkAt
        = [&line](qsizetype i) { return i >= 0 && i < line.size() && (line.at(i) == u'.' || line.at(i) == u','); };

    bool found = false;
    for (qsizetype at = line.indexOf(digits); at >= 0; at = line.indexOf(digits, at + 1)) {
        const qsizetype end = at + digits.size();
        if (isDigitAt(at - 1) || isDigitAt(end))
            continue;
        found = true;
        const bool headOfMarked = isMarkAt(end) && isDigitAt(end + 1);
        const bool tailOfMarked = isMarkAt(at - 1) && isDigitAt(at - 2);
        const bool inGroups = std::any_of(groups.cbegin(), groups.cend(), [&](const auto &group) {
            return group.first <= at && end <= group.second && group.second - group.first > end - at;
        });
        if (!headOfMarked && !tailOfMarked && !inGroups)
            return false;
    }
    return found;
}

#undef CORVANE_GROUPED
#undef CORVANE_WIDE_SPACE

bool isFollowedByALoneNumber(const QString &line, const QString &value)
{
    // A number a slash follows is a date's day ("14  14  22/03/2024"), no lone number.
    static const QRegularExpression loneNumber = ecmaRegex(
        QStringLiteral(R"(^\s+\d+(?:[.,]\d+)?(?![\d.,])(?!/\d)(?!\s*(?:-|–|to)\s*\d)(?!\s+[<>]?\d))"), EcmaFlag::CaseInsensitive);
    if (value.isEmpty() || !value.front().isDigit())
        return false;
    const auto partOfNumber = [&line](qsizetype i) {
        return i >= 0 && i < line.size()
            && (line.at(i).isDigit() || line.at(i) == QLatin1Char('.') || line.at(i) == QLatin1Char(','));
    };
    // A range's end is no value: "13 - 60 60" prints a range and its value.
    static const QRegularExpression rangeBefore = ecmaRegex(QStringLiteral(R"(\d\s*(?:-|–|to)\s*$)"), EcmaFlag::CaseInsensitive);
    for (qsizetype at = line.indexOf(value); at >= 0; at = line.indexOf(value, at + 1)) {
        const qsizetype end = at + value.size();
        const bool ownNumber = !partOfNumber(at - 1) && !partOfNumber(end) && !ecmaTest(rangeBefore, line.left(at));
        if (ownNumber && ecmaTest(loneNumber, line.mid(end)))
            return true;
    }
    return false;
}

} // namespace corvane
