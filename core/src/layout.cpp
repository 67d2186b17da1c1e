#include "layout.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "match_text.h"
#include "report_sections.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace corvane {

namespace {

// Centre lines this close are one line of text for reading order.
constexpr double kSameLineSlack = 0.5;
// How far the next row may sit from a name-only row and still be its values.
constexpr double kMultilineReach = 1.2;
// How far apart, in a line's height, left edges stand and are still one column's.
constexpr double kColumnEdgeSlack = 0.05;
// Less than a blank's width, in a line's height: words of one run.
constexpr double kBlank = 0.4;
// A wrapped line's top stands at most this much of a line below the last
// line's bottom: lines of one cell are set at the type's own spacing.
constexpr double kNextLineGap = 0.5;
// Lines of one cell stand closer than this much of a line apart; rows of a
// table, further.
constexpr double kWrappedLineGap = 0.15;
// Cells whose bottom stands this much of a line below the name's are set
// lower than it, as a value centred beside a name of two lines is.
constexpr double kSetLower = 0.25;

// A strict weak order on doubles even with NaN in the data (NaN sorts last).
bool lessNanLast(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// A run of boxes in reading order whose centres lie within the slack of the
// run's first (and highest) centre.
struct LineWindow
{
    size_t begin = 0;
    double top = 0; // the smallest centre of the window and of all later boxes
};

// Reading order: top to bottom, and left to right among boxes whose centre
// lines lie within the slack. Pairwise that rule is not transitive (a chain
// of boxes each a little below the last), so sort by centre first and then
// order each window of boxes within the slack of the window's first by x.
std::vector<LineWindow> sortIntoReadingOrder(std::vector<WordBox> &boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(), [](const WordBox &a, const WordBox &b) {
        return lessNanLast(a.centerY(), b.centerY());
    });
    std::vector<LineWindow> windows;
    size_t start = 0;
    while (start < boxes.size()) {
        const double first = boxes[start].centerY();
        size_t end = start + 1;
        while (end < boxes.size() && boxes[end].centerY() - first <= kSameLineSlack)
            ++end;
        std::stable_sort(boxes.begin() + qsizetype(start), boxes.begin() + qsizetype(end),
                         [](const WordBox &a, const WordBox &b) { return lessNanLast(a.x, b.x); });
        windows.push_back({start, first});
        start = end;
    }
    return windows;
}

QList<LayoutCell> splitCells(const std::vector<WordBox> &boxes, const LayoutRebuildOptions &options,
                             double rowHeight)
{
    QList<LayoutCell> cells;
    if (boxes.empty())
        return cells;
    const double gapLimit = options.fixedCellGap.value_or(options.cellGapFactor * rowHeight);
    auto close = [&cells](QList<WordBox> &words) {
        LayoutCell cell;
        cell.x = words.first().x;
        cell.width = words.last().right() - cell.x;
        cell.words = std::move(words);
        cells.append(std::move(cell));
        words = {};
    };
    QList<WordBox> words{boxes.front()};
    for (size_t i = 1; i < boxes.size(); ++i) {
        if (boxes[i].x - boxes[i - 1].right() > gapLimit)
            close(words);
        words.append(boxes[i]);
    }
    close(words);
    return cells;
}

bool looksNameOnly(const LayoutRow &row)
{
    static const QRegularExpression standaloneNumber = ecmaRegex(QStringLiteral(R"(\b\d{1,4}(?:\.\d+)?\b)"));
    static const QRegularExpression letterRun = ecmaRegex(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression leadingDigit = ecmaRegex(QStringLiteral(R"(^\d)"));
    static const QRegularExpression bareNumber = ecmaRegex(QStringLiteral(R"(^\d{1,4}(?:\.\d+)?$)"));

    const QString text = row.text();
    if (text.isEmpty())
        return false;
    if (containsAsciiDigit(text) && ecmaTest(standaloneNumber, text) && !ecmaTest(letterRun, text))
        return false;
    if (row.cells.size() == 1 && !ecmaTest(leadingDigit, row.cells.first().text()))
        return true;
    return std::none_of(row.cells.cbegin(), row.cells.cend(), [](const LayoutCell &cell) {
        return ecmaTest(bareNumber, trim(cell.text()));
    });
}

// A result in words ("Positive", "Non Reactive"), with its index or titre
// where it has one ("Reactive (3.10)", "Positive 1:200").
bool isWordResultCell(const LayoutCell &cell)
{
    static const QRegularExpression wordResult = ecmaRegex(
        QStringLiteral("^") + labpat::textResultSource() + QStringLiteral(R"((?:\s*\([^()]*\)|\s+\d+\s*:\s*\d+)?$)"),
        EcmaFlag::CaseInsensitive);
    return ecmaTest(wordResult, trim(cell.text()));
}

// A row that starts with a number, or with a unit and then a number, or a
// result in words alone; not one
// whose first cell is a name that starts with one ("25 Hydroxy Vitamin D"),
// as `namesTest` tells.
bool looksValueOnly(const LayoutRow &row, const NamesTest &namesTest, const UnitsTest &unitsTest)
{
    // A value, or a range printed first ("Up to 100" | "mg/dL" | "37").
    static const QRegularExpression valueStart
        = ecmaRegex(QStringLiteral(R"(^(?:[<>(\[]|up\s+to\s)?\s*\d)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression numberedName = ecmaRegex(QStringLiteral(R"(^\d{1,3}[\s\-]?[A-Za-z]{2})"));
    // A unit in a cell before the value ("mg/dL" | "87").
    static const QRegularExpression unitCell
        = ecmaRegex(QStringLiteral(R"(^(?=[^\s]*[/%^])(?:[A-Za-zµμ%/]|x10)[A-Za-z0-9µμ/%^.]*$)"));
    // "fl", "sec": a short word in small letters that names no test.
    static const QRegularExpression shortUnit = ecmaRegex(QStringLiteral(R"(^[a-z]{1,3}$)"));
    const QString firstCell = row.cells.isEmpty() ? QString() : trim(row.cells.first().text());
    // "Albumin/Globulin": each part a test's name, the start of a ratio's name.
    const QStringList parts = firstCell.split(QLatin1Char('/'));
    const bool namesOnEachSide = namesTest && parts.size() > 1
        && std::all_of(parts.cbegin(), parts.cend(), [&](const QString &part) { return part.size() >= 3 && namesTest(part); });
    // "seconds": a word the catalogue knows as a unit.
    const bool unitWord = unitsTest && unitsTest(firstCell);
    const bool unitFirst = row.cells.size() >= 2
        && (ecmaTest(unitCell, firstCell) || (ecmaTest(shortUnit, firstCell) && namesTest) || unitWord)
        && !(namesTest && namesTest(firstCell)) && !namesOnEachSide // "SGOT/AST" is a name
        && ecmaTest(valueStart, trim(row.cells.at(1).text()));
    const QString text = trim(row.text());
    // A result in words alone, or first in its row.
    if (unitFirst || ecmaTest(labpat::textResult(), text) || isWordResultCell(row.cells.first()))
        return true;
    if (text.isEmpty() || !ecmaTest(valueStart, text))
        return false;
    // "25 Hydroxy Vitamin" | "86": a number and words alone in the first
    // cell start a name wrapped below, never a value; after a number, words
    // run on into an address ("12 Lab Lane, Unit 4").
    static const QRegularExpression numberAndWords = ecmaRegex(
        QStringLiteral(R"(^\d{1,3}[\s\-]?[A-Za-z]{2,}(?:(?:\s+[A-Za-z][A-Za-z\-]*)+$|\s+[A-Za-z]{2,},\s))"));
    const QString first = row.cells.first().text();
    return !namesTest || !ecmaTest(numberedName, first) || (!namesTest(first) && !ecmaTest(numberAndWords, first));
}

// A row with no cell in the name's column, set under a row of only a name
// ("Potassium" over "Serum | 4.2 | mmol/L"): the name's cells, whatever
// column comes first, when one of them prints a value and the first names
// no test of its own.
bool holdsCellsOfName(const LayoutRow &name, const LayoutRow &row, const NamesTest &namesTest)
{
    static const QRegularExpression valueStart = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?\s*\d)"));
    if (name.cells.isEmpty() || row.cells.isEmpty() || row.cells.first().x <= name.cells.first().x + name.height)
        return false;
    if (namesTest && namesTest(trim(row.cells.first().text())))
        return false;
    return std::any_of(row.cells.cbegin(), row.cells.cend(), [](const LayoutCell &cell) {
        const QString text = trim(cell.text());
        return ecmaTest(valueStart, text) || isWordResultCell(cell) || ecmaTest(labpat::wordResultCell(), text);
    });
}

// The lowest edge of a cell's words.
double bottomOf(const LayoutCell &cell)
{
    double bottom = -std::numeric_limits<double>::infinity();
    for (const WordBox &word : cell.words)
        bottom = std::max(bottom, word.y + word.h);
    return bottom;
}

// The highest edge of a cell's words.
double topOf(const LayoutCell &cell)
{
    double top = std::numeric_limits<double>::infinity();
    for (const WordBox &word : cell.words)
        top = std::min(top, word.y);
    return top;
}

bool closeEnoughToMerge(const LayoutRow &r, const LayoutRow &s)
{
    const double reach = kMultilineReach * r.height;
    return std::abs(s.top - (r.top + r.height)) <= reach
           || std::abs((s.top + s.height / 2) - (r.top + r.height / 2)) <= reach;
}

// A name wrapped under its own value row ("Mean Cell Haemoglobin 33.1 g/dL"
// above "Concentration (MCHC)"): one cell of words just below the row's
// name cell, left of its value, in a row that has a value.
bool isLoneUnit(const LayoutRow &row, const NamesTest &namesTest);

// Where the name's words end in a row's first cell: after all of them
// where other cells follow, else before a result in words set too close to
// the name to stand apart ("Dengue NS1 Antigen Negative").
qsizetype nameWordsEnd(const LayoutRow &row)
{
    const QList<WordBox> &words = row.cells.first().words;
    if (row.cells.size() > 1)
        return words.size();
    // The whole result: "Not Detected", never its last word.
    qsizetype end = words.size();
    QString rest;
    for (qsizetype j = words.size() - 1; j >= 1; --j) {
        rest = rest.isEmpty() ? words.at(j).text : words.at(j).text + QLatin1Char(' ') + rest;
        if (ecmaTest(labpat::textResult(), rest))
            end = j;
    }
    return end;
}

bool continuesName(const LayoutRow &above, const LayoutRow &row, const NamesTest &namesTest)
{
    if (above.cells.isEmpty())
        return false;
    const qsizetype nameEnd = nameWordsEnd(above);
    const bool resultRunIn = nameEnd < above.cells.first().words.size();
    // The row above holds a result: a number after its name ("<76", "1.0 to 2.1 1.6" count too), or a
    // result in words ("Negative").
    const bool aboveHasResult = resultRunIn
        || std::any_of(above.cells.cbegin() + 1, above.cells.cend(), [](const LayoutCell &cell) {
               return containsAsciiDigit(cell.text()) || isWordResultCell(cell);
           });
    if (above.page != row.page || (above.cells.size() < 2 && !resultRunIn) || row.cells.size() != 1
        || !aboveHasResult || !closeEnoughToMerge(above, row))
        return false;
    const LayoutCell &name = above.cells.first();
    // Set at the type's own spacing under the name, the line is the cell's
    // next, in capitals or with a number too ("Transferase (GGT)" / "SpO2",
    // "(Jaffe," / "2009) FT3"): a heading stands further off.
    const bool nextLineOfCell = row.top - bottomOf(name) <= kWrappedLineGap * row.height;
    // A unit alone is the row's, wrapped in its column; a share's mark on
    // the name's next line is no unit of a test that is no share either way.
    const QString mark = trim(row.text());
    const bool shareMark = nextLineOfCell && (mark == QLatin1String("%") || mark == QLatin1String("(%)"));
    if (isLoneUnit(row, namesTest) && !shareMark)
        return false;
    // "2009) FT3", "2009) (%)": a method's year closes the bracket the name opened.
    static const QRegularExpression yearClosing = ecmaRegex(QStringLiteral(R"(^\d{4}\)\s*[A-Za-z(%])"));
    const bool closesBracket = nextLineOfCell && name.text().lastIndexOf(QLatin1Char('(')) > name.text().lastIndexOf(QLatin1Char(')'))
        && ecmaTest(yearClosing, trim(row.text()));
    if (!looksNameOnly(row) && !closesBracket)
        return false;
    // Words only: a heading in capitals ("LIPID PROFILE"), a labelled line
    // ("Method : ...", "Desirable : < 200"), the report's closing line ("End
    // of Report") or a number starts something else; hours or an order ("2
    // hrs after meal") go on with the name.
    const QString text = trim(row.text());
    if (ecmaTest(labpat::reportClosingLine(), text))
        return false;
    // A method's year in brackets is no number of a result ("Ratio (Jaffe, 2009)").
    static const QRegularExpression method = ecmaRegex(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
    const QString words = replaceAllMatches(text, method, QString());
    const LayoutCell &part = row.cells.first();
    const double cellsStart = resultRunIn ? name.words.at(nameEnd).x : above.cells.at(1).x;
    if (std::abs(part.x - name.x) > above.height || part.x + part.width >= cellsStart)
        return false;
    // An abbreviation in brackets ("(MCHC)") ends a name; capitals alone head a section.
    const bool bracketed = text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'));
    if ((!nextLineOfCell
         && ((text == text.toUpper() && !bracketed)
             || (containsAsciiDigit(words) && !ecmaTest(labpat::qualifierNumberWords(), words))))
        || text.contains(QLatin1Char(':')) || isSectionHeading(text))
        return false;
    // Where the row's cells stand lower than its name, a name's next line
    // still follows the name's own last line: "Monocytes" over "7 | 2 to 10"
    // and the next row's name below those cells are two rows.
    double cellsBottom = bottomOf(name);
    for (qsizetype c = 1; c < above.cells.size(); ++c)
        cellsBottom = std::max(cellsBottom, bottomOf(above.cells.at(c)));
    const bool cellsSetLower = cellsBottom - bottomOf(name) > kSetLower * row.height;
    if (cellsSetLower && row.top - bottomOf(name) > kNextLineGap * row.height)
        return false;
    // The name's own words: a result run into its cell ("Dengue NS1 Antigen
    // Negative") is none of them.
    QStringList nameWords;
    for (qsizetype w = 0; w < nameEnd; ++w)
        nameWords.append(name.words.at(w).text);
    const QString nameText = nameWords.join(QLatin1Char(' '));
    const QString whole = nameText + QLatin1Char(' ') + text;
    // "Chemical Examination", "Additional Tests" head the rows below; so
    // does "Electrolytes" set a row's space below, not at the name's own
    // spacing. A heading is words alone: a bracket or a comma goes on with
    // a name ("Thyroid Stimulating" / "Hormone (TSH)", "25 Hydroxy Vitamin" /
    // "D, Serum").
    static const QRegularExpression wordsAlone = ecmaRegex(QStringLiteral(R"(^[A-Za-z]+(?:\s+[A-Za-z&]+)*$)"));
    if (isHeadingWithoutSpecimen(text)
        || (!nextLineOfCell && ecmaTest(wordsAlone, text) && specimenOfHeading(text)))
        return namesTest && namesTest(whole);
    // Set at the type's own spacing under the name, it is the cell's next
    // line, whatever its words name ("Ionised Calcium" / "Platelets" is one
    // name, and no test's): the row is read with all of it.
    if (nextLineOfCell)
        return true;
    return !namesTest || !namesTest(text) || !namesTest(nameText) || namesTest(whole);
}

// A cell whose range goes on below ("11.0 to", "4000 -", "Up to", a band's
// "High: >").
const QRegularExpression &openRangeCell()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"((?:\d\s*(?:-|–|to)|(?:^|\s)up\s+to|(?:^|\s)[<>≤≥]=?)$)"),
                    EcmaFlag::CaseInsensitive);
    return re;
}

// A cell set in the same column as one above it: its left or right edge
// within a line's height of that one's.
bool isBelowCell(const LayoutCell &above, const LayoutCell &cell, double lineHeight)
{
    return std::abs(cell.x - above.x) <= lineHeight
        || std::abs(cell.x + cell.width - (above.x + above.width)) <= lineHeight;
}

// A cell whose range goes on below, with `lone` set in its column: below the
// cell, or below the range's first limit where the cell holds more before it
// ("26/02/2024 31.5 to" / "34.5", an older result set close to the range).
bool endsOpenRange(const LayoutCell &cell, const LayoutCell &lone, double lineHeight)
{
    if (!ecmaTest(openRangeCell(), trim(cell.text())))
        return false;
    if (isBelowCell(cell, lone, lineHeight))
        return true;
    // A list of bands wraps at its column's edge, which the cell may have
    // run past on its left ("15/04/2024Low: < 2.0, High: >" / "7.0").
    static const QRegularExpression sign = ecmaRegex(QStringLiteral(R"([<>≤≥]=?$)"));
    if (ecmaTest(sign, trim(cell.text())) && lone.x > cell.x && lone.x < cell.x + cell.width)
        return true;
    // The range's first word: its first limit, or "Up" of "Up to". An older
    // result's date may run into that limit ("19/10/2024135 to" / "145"):
    // the limit then starts inside the word.
    static const QRegularExpression dateRunIn
        = ecmaRegex(QStringLiteral(R"(^\d{1,2}([/.\-])\d{1,2}\1(?:19|20)\d{2}\d)"));
    for (auto word = cell.words.crbegin(); word != cell.words.crend(); ++word) {
        if (ecmaTest(dateRunIn, word->text))
            return lone.x > word->x && lone.x <= word->x + word->w;
        if (containsAsciiDigit(word->text) || word->text.compare(QLatin1String("up"), Qt::CaseInsensitive) == 0)
            return std::abs(lone.x - word->x) <= lineHeight;
    }
    return false;
}

// A lone number just below a cell of the row above that ends its range
// ("11.0 to" / "13.5", "[135 -" / "145]", a range wrapped in a narrow
// column): the range's end, never a value of its own.
bool endsRangeAbove(const LayoutRow &above, const LayoutRow &row)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?[)\]]?$)"));
    if (above.page != row.page || row.cells.size() != 1 || !ecmaTest(number, trim(row.text()))
        || !closeEnoughToMerge(above, row))
        return false;
    const LayoutCell &lone = row.cells.first();
    return std::any_of(above.cells.cbegin() + 1, above.cells.cend(),
                       [&](const LayoutCell &cell) { return endsOpenRange(cell, lone, above.height); });
}

// The cell of `above` whose range `end` ends. A cell set apart from the
// rest of its line ("Insufficiency: 8 -" | "11, Optimal: 12 -", a list of
// bands wrapped in its column) goes on in the next cell: the range left
// open is the last one of the line.
std::optional<qsizetype> cellOfRangeEnd(const LayoutRow &above, const LayoutCell &end)
{
    static const QRegularExpression numberFirst = ecmaRegex(QStringLiteral(R"(^[<>≤≥]?=?\s*\d)"));
    for (qsizetype c = 0; c < above.cells.size(); ++c) {
        if (!endsOpenRange(above.cells.at(c), end, above.height))
            continue;
        if (c + 1 < above.cells.size() && ecmaTest(numberFirst, trim(above.cells.at(c + 1).text()))) {
            for (qsizetype last = above.cells.size() - 1; last > c; --last) {
                if (ecmaTest(openRangeCell(), trim(above.cells.at(last).text())))
                    return last;
            }
        }
        return c;
    }
    // A list of bands wrapped to its column's left edge, its last range left
    // open at the line's end ("Low: < 31.5 Normal:" | "31.5 -" over "34.5
    // High: > 34.5").
    const qsizetype last = above.cells.size() - 1;
    if (last >= 2 && ecmaTest(openRangeCell(), trim(above.cells.at(last).text()))) {
        for (qsizetype b = 1; b < last; ++b) {
            const LayoutCell &cell = above.cells.at(b);
            if (isBelowCell(cell, end, above.height) && cell.text().contains(QLatin1Char(':')))
                return last;
        }
    }
    return std::nullopt;
}

// The cells of a row after its first, as one.
LayoutCell restOfRow(const LayoutRow &row)
{
    LayoutCell rest = row.cells.at(1);
    for (qsizetype c = 2; c < row.cells.size(); ++c) {
        rest.words += row.cells.at(c).words;
        rest.width = row.cells.at(c).x + row.cells.at(c).width - rest.x;
    }
    return rest;
}

// A wrapped name's second part beside its range's end ("Count (TLC)" |
// "11000" under "Total Leukocyte" | "4000 -"), or beside the rest of a list
// of bands ("(MCHC)" | "34.5 ; High: > 34.5" under "... Normal: 31.5 -"):
// both the row's above.
bool endsNameAndRangeAbove(const LayoutRow &above, const LayoutRow &row)
{
    static const QRegularExpression number
        = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?[)\]]?(?:$|\s*[;,]?\s+[A-Za-z][A-Za-z ]*:))"));
    if (above.page != row.page || row.cells.size() < 2 || above.cells.size() < 2 || !closeEnoughToMerge(above, row)
        || containsAsciiDigit(row.cells.first().text()) || !ecmaTest(number, trim(restOfRow(row).text()))
        || std::abs(row.cells.first().x - above.cells.first().x) > above.height)
        return false;
    return cellOfRangeEnd(above, row.cells.at(1)).value_or(0) > 0; // never the name's cell
}

// Starts with a letter or a unit's sign: words, not a value.
const QRegularExpression &wordsStart()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^[A-Za-zµμ°%/])"));
    return re;
}

// A row of one cell of a word or two just below `above`: what may be the
// rest of one of its cells, wrapped.
bool isShortRestBelow(const LayoutRow &above, const LayoutRow &row)
{
    if (above.page != row.page || row.cells.size() != 1 || !closeEnoughToMerge(above, row))
        return false;
    const QString rest = trim(row.text());
    return ecmaTest(wordsStart(), rest) && splitWords(rest).size() <= 2;
}

// A middle cell wrapped onto the line below in its column ("mL/min/1.73" /
// "m²"): one cell of a word or two, set at the left edge of a cell of words
// in the row above that another cell follows. The cell's rest, never a row.
std::optional<qsizetype> cellEndedBelow(const LayoutRow &above, const LayoutRow &row)
{
    if (!isShortRestBelow(above, row))
        return std::nullopt;
    // A cell whose words go on a blank after it ran on over a column's
    // edge, where it was split: it ended further right, not here. A value
    // after it is the next column's ("mL/min/1.73" | "133").
    const double x = row.cells.first().x;
    for (qsizetype c = 1; c + 1 < above.cells.size(); ++c) {
        const LayoutCell &cell = above.cells.at(c);
        // Set right of the cell before it: a report of one cell a line
        // stacks its cells in one column instead.
        const LayoutCell &before = above.cells.at(c - 1);
        const LayoutCell &next = above.cells.at(c + 1);
        const bool runsOn = next.x - (cell.x + cell.width) < kBlank * above.height
            && ecmaTest(wordsStart(), trim(next.text()));
        if (std::abs(cell.x - x) <= kColumnEdgeSlack * above.height && cell.x >= before.x + before.width
            && !runsOn && ecmaTest(wordsStart(), trim(cell.text())))
            return c;
    }
    return std::nullopt;
}

// A flag printed as a word or a letter, with or without a star.
QString flagWord()
{
    return QStringLiteral(R"((?:High|HIGH|Low|LOW|[HL])\*?)");
}

// A value's flag wrapped onto the line below in a narrow column ("11,414" /
// "H"): the flag alone, set at the left edge of a cell of the row above
// whose first word ends in a number. The cell's rest: a row of its own, it
// is lost.
std::optional<qsizetype> flagEndedBelow(const LayoutRow &above, const LayoutRow &row)
{
    static const QRegularExpression flag = ecmaRegex(QStringLiteral("^%1$").arg(flagWord()));
    static const QRegularExpression endsInNumber = ecmaRegex(QStringLiteral(R"(\d$)"));
    if (above.page != row.page || row.cells.size() != 1 || !closeEnoughToMerge(above, row)
        || !ecmaTest(flag, trim(row.text())))
        return std::nullopt;
    const double x = row.cells.first().x;
    for (qsizetype c = 1; c < above.cells.size(); ++c) {
        const LayoutCell &cell = above.cells.at(c);
        if (std::abs(cell.x - x) <= kColumnEdgeSlack * above.height && ecmaTest(endsInNumber, cell.words.first().text))
            return c;
    }
    return std::nullopt;
}

// A unit wrapped onto the line below, one word or two set at the left edge
// of a word of the row above that is no cell's first ("mL/min/1.73" run into
// the name's cell, "m²" below it): the word's rest, where a word with a
// rate's slash starts there and the rest ends before the word after it.
std::optional<std::pair<qsizetype, qsizetype>> wordEndedBelow(const LayoutRow &above, const LayoutRow &row)
{
    if (!isShortRestBelow(above, row))
        return std::nullopt;
    const LayoutCell &lone = row.cells.first();
    QList<WordBox> all;
    for (const LayoutCell &cell : above.cells)
        all += cell.words;
    qsizetype index = 0;
    for (qsizetype c = 0; c < above.cells.size(); ++c) {
        const QList<WordBox> &cellWords = above.cells.at(c).words;
        for (qsizetype w = 0; w < cellWords.size(); ++w, ++index) {
            const WordBox &word = cellWords.at(w);
            if (w == 0 || index + 1 >= all.size() || !word.text.contains(QLatin1Char('/'))
                || std::abs(word.x - lone.x) > kColumnEdgeSlack * above.height)
                continue;
            if (lone.x + lone.width < all.at(index + 1).x)
                return std::pair { c, w };
        }
    }
    return std::nullopt;
}

// A wrapped name's second part beside its cell's rest ("(ECLIA, 2019)" | "m²"
// under "Estimated GFR" | "mL/min/1.73"): both the row's above.
std::optional<qsizetype> endsNameAndCellAbove(const LayoutRow &above, const LayoutRow &row, const NamesTest &namesTest)
{
    // A name of its own with its result ("Ova and Cysts" | "Not Seen") is a row.
    if (row.cells.size() == 2
        && (isWordResultCell(row.cells.last()) || (namesTest && namesTest(trim(row.cells.first().text())))))
        return std::nullopt;
    if (above.page != row.page || row.cells.size() != 2 || above.cells.size() < 3
        || std::abs(row.cells.first().x - above.cells.first().x) > above.height
        || row.cells.first().x + row.cells.first().width >= above.cells.at(1).x)
        return std::nullopt;
    static const QRegularExpression nameStart = ecmaRegex(QStringLiteral(R"(^[A-Za-z(])"));
    if (!ecmaTest(nameStart, trim(row.cells.first().text())))
        return std::nullopt;
    LayoutRow rest = row;
    rest.cells.removeFirst();
    // Only a unit's rest: the cell above it holds a rate's slash.
    const std::optional<qsizetype> cell = cellEndedBelow(above, rest);
    if (!cell || !above.cells.at(*cell).text().contains(QLatin1Char('/')))
        return std::nullopt;
    return cell;
}

// Adds a cell's rest wrapped below it. Set under the cell's first word and
// ending before its next ("mL/min/1.73 199" over "m²"), it is that word's rest.
void takeCellRest(LayoutCell &wrapped, const LayoutCell &rest)
{
    // Words of one cell wrapped ("EDTA Whole" over "Blood") go on at its
    // end, however narrow the rest: only a word that ends in a number ("1.73",
    // "11,414") has another column's word run in after it.
    static const QRegularExpression endsInNumber = ecmaRegex(QStringLiteral(R"(\d$)"));
    const auto wordsGoOn = [&] {
        return wrapped.words.at(1).text.front().isLetter()
            && !ecmaTest(endsInNumber, wrapped.words.first().text);
    };
    if (wrapped.words.size() > 1 && rest.x + rest.width < wrapped.words.at(1).x && !wordsGoOn()) {
        for (qsizetype k = 0; k < rest.words.size(); ++k)
            wrapped.words.insert(1 + k, rest.words.at(k));
    } else {
        wrapped.words += rest.words;
    }
    wrapped.width = std::max(wrapped.width, rest.x + rest.width - wrapped.x);
}

// Cells wrapped together onto the line below their row: every cell of the
// line set at the type's own spacing under a cell of the row, the first
// under the name ("HIV I & II Antibody" | "Reactive" over "eGFR" | "(3.10)").
// Each is the rest of the cell above it; where each goes, by index.
// With `underName` false, the cells of a line wrapped under the row's
// result cells alone ("(3.10)" under "Reactive").
std::optional<QList<qsizetype>> restsOfCellsAbove(const LayoutRow &above, const LayoutRow &row, bool underName = true)
{
    // A name's rest may open a bracket ("(Photometry)").
    static const QRegularExpression nameRestStart = ecmaRegex(QStringLiteral(R"(^\(?[A-Za-zµμ°%/])"));
    if (above.page != row.page || row.cells.size() < (underName ? 2 : 1) || above.cells.size() < row.cells.size()
        || (underName
            && (!ecmaTest(nameRestStart, trim(row.cells.first().text()))
                || isSectionHeading(trim(row.cells.first().text())))))
        return std::nullopt;
    // The line's last cell may go on from a last cell above that ran past
    // its column's edge on the left ("27/08/2024Deficiency: ... ;" over
    // "Optimal: 3.89 - 5.55", a list of bands wrapped in its column).
    const auto startsWithin = [&](const LayoutCell &cell, qsizetype c) {
        const LayoutCell &over = above.cells.at(c);
        return &cell == &row.cells.last() && c == above.cells.size() - 1 && cell.x > over.x
            && cell.x < over.x + over.width;
    };
    QList<qsizetype> under;
    for (const LayoutCell &cell : row.cells) {
        qsizetype at = -1;
        for (qsizetype c = under.isEmpty() ? 0 : under.last() + 1; c < above.cells.size(); ++c) {
            const LayoutCell &over = above.cells.at(c);
            if ((std::abs(cell.x - over.x) <= kColumnEdgeSlack * above.height || startsWithin(cell, c))
                && std::abs(topOf(cell) - bottomOf(over)) <= kWrappedLineGap * row.height) {
                at = c;
                break;
            }
        }
        if (at < 0 || (under.isEmpty() && (at == 0) != underName))
            return std::nullopt;
        under.append(at);
    }
    return under;
}

// A value's flag and its range's end wrapped together onto the line below
// in narrow columns ("H" | "11,000" under "13,230" | "4000 -"): each cell set
// under a result cell, a flag under a value, a number under a range left
// open ("11,000)" closing a bracketed range). The rests of the cells above, by
// index; a row of its own, they are lost.
std::optional<QList<qsizetype>> flagAndRangeEndBelow(const LayoutRow &above, const LayoutRow &row)
{
    static const QRegularExpression flag = ecmaRegex(QStringLiteral("^%1$").arg(flagWord()));
    static const QRegularExpression endsInNumber = ecmaRegex(QStringLiteral(R"(\d$)"));
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)*[)\]]?$)"));
    static const QRegularExpression rangeOpen = ecmaRegex(QStringLiteral(R"((?:-|–|\bto)$)"));
    const std::optional<QList<qsizetype>> under = restsOfCellsAbove(above, row, false);
    if (!under || under->size() < 2)
        return std::nullopt;
    for (qsizetype k = 0; k < under->size(); ++k) {
        const QString rest = trim(row.cells.at(k).text());
        const QString over = trim(above.cells.at(under->at(k)).text());
        const bool flagOfValue = ecmaTest(flag, rest) && ecmaTest(endsInNumber, splitWords(over).value(0));
        if (!flagOfValue && !(ecmaTest(number, rest) && ecmaTest(rangeOpen, over)))
            return std::nullopt;
    }
    return under;
}

// Two cells or more of words wrapped together onto the line below their
// row, each under a cell of the row right of its name ("EDTA Whole" over
// "Blood", "< 1.00 Non" over "Reactive"): the rests of those cells, never a
// row of their own.
std::optional<QList<qsizetype>> wordRestsOfCellsAbove(const LayoutRow &above, const LayoutRow &row)
{
    if (row.cells.size() < 2
        || !std::all_of(row.cells.cbegin(), row.cells.cend(),
                        [](const LayoutCell &cell) { return ecmaTest(wordsStart(), trim(cell.text())); }))
        return std::nullopt;
    return restsOfCellsAbove(above, row, false);
}

// A value run into the name's last word ("(Calculated) 4.3") with the cells
// after it set lower, as a value centred beside a name is: a flag or a unit
// that starts within the row above, right of all its cells, goes on with
// that row ("High" | "ng/ml" | "< 4.0").
bool continuesRowToTheRight(const LayoutRow &above, const LayoutRow &row)
{
    static const QRegularExpression endsInValue = ecmaRegex(QStringLiteral(R"(\s[<>]?\d+(?:[.,]\d+)?$)"));
    static const QRegularExpression flagOrUnit = ecmaRegex(
        QStringLiteral(R"(^(?:%1|[↑↓]|(?=[^\s]*[/%^])[A-Za-zµμ%/][A-Za-z0-9µμ/%^.]*)$)").arg(flagWord()));
    if (above.page != row.page || above.cells.isEmpty() || row.cells.isEmpty() || row.top <= above.top
        || row.top >= above.top + above.height)
        return false;
    const LayoutCell &last = above.cells.last();
    return row.cells.first().x > last.x + last.width && ecmaTest(endsInValue, above.text())
        && ecmaTest(flagOrUnit, trim(row.cells.first().text()));
}

// One cell holding only a number, with or without a sign before it.
bool isLoneValue(const LayoutRow &row)
{
    static const QRegularExpression value = ecmaRegex(QStringLiteral(R"(^[<>]?=?\s*\d+(?:[.,]\d+)?$)"));
    return row.cells.size() == 1 && ecmaTest(value, trim(row.text()));
}

// One word that spells a unit, and no test's name ("A/G"): a power of ten
// ("x10^3/uL", "10³/µL"), or a word with a rate's or share's mark
// ("lakhs/cumm", "/hpf", "%").
bool isLoneUnit(const LayoutRow &row, const NamesTest &namesTest)
{
    static const QRegularExpression powerOfTen = ecmaRegex(QStringLiteral(R"(^(?:[x×*]\s?)?10(?:\^\d|[²³⁶⁹])\S*$)"));
    static const QRegularExpression markedWord = ecmaRegex(QStringLiteral(R"(^[A-Za-zµμ/%][^\s]*$)"));
    static const QRegularExpression mark = ecmaRegex(QStringLiteral("[/%^]"));
    const QString text = trim(row.text());
    if (row.cells.size() != 1
        || !(ecmaTest(powerOfTen, text) || (ecmaTest(markedWord, text) && ecmaTest(mark, text))))
        return false;
    return !namesTest || !namesTest(text);
}

// A line holding only a range: two limits, or after a unit line a single
// limit with its sign (alone, "< 100" may be the next test's value).
bool isLoneRange(const LayoutRow &row, bool afterUnit)
{
    static const QRegularExpression twoLimits
        = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?\s*(?:-|–|to)\s*\d+(?:[.,]\d+)?$)"));
    static const QRegularExpression oneLimit = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)\s*\d+(?:[.,]\d+)?$)"));
    const QString text = trim(row.text());
    return ecmaTest(twoLimits, text) || (afterUnit && ecmaTest(oneLimit, text));
}

// Joins a row holding only a test name with the row of its values just below.
QList<LayoutRow> mergeMultiline(const QList<LayoutRow> &rows, const NamesTest &namesTest, const UnitsTest &unitsTest)
{
    if (rows.size() < 2)
        return rows;
    QList<LayoutRow> merged;
    merged.reserve(rows.size());
    qsizetype i = 0;
    while (i < rows.size()) {
        const LayoutRow &r = rows.at(i);
        const bool nameAndRange = !merged.isEmpty() && endsNameAndRangeAbove(merged.last(), r);
        if (!merged.isEmpty() && (endsRangeAbove(merged.last(), r) || nameAndRange)) {
            LayoutRow &above = merged.last();
            if (nameAndRange)
                above.cells.first().words += r.cells.first().words;
            const LayoutCell end = nameAndRange ? restOfRow(r) : r.cells.last();
            if (const std::optional<qsizetype> c = cellOfRangeEnd(above, end))
                above.cells[*c].words += end.words;
            above.height = r.top + r.height - above.top;
            ++i;
            continue;
        }
        if (const auto at = merged.isEmpty() ? std::nullopt : wordEndedBelow(merged.last(), r)) {
            LayoutRow &above = merged.last();
            LayoutCell &wrapped = above.cells[at->first];
            const QList<WordBox> &rest = r.cells.first().words;
            for (qsizetype k = 0; k < rest.size(); ++k)
                wrapped.words.insert(at->second + 1 + k, rest.at(k));
            above.height = r.top + r.height - above.top;
            ++i;
            continue;
        }
        if (const auto cell = merged.isEmpty() ? std::nullopt : endsNameAndCellAbove(merged.last(), r, namesTest)) {
            LayoutRow &above = merged.last();
            above.cells.first().words += r.cells.first().words;
            takeCellRest(above.cells[*cell], r.cells.last());
            above.height = r.top + r.height - above.top;
            ++i;
            continue;
        }
        const auto endedBelow = [&]() -> std::optional<qsizetype> {
            if (merged.isEmpty())
                return std::nullopt;
            const std::optional<qsizetype> flag = flagEndedBelow(merged.last(), r);
            return flag ? flag : cellEndedBelow(merged.last(), r);
        };
        if (const std::optional<qsizetype> cell = endedBelow()) {
            LayoutRow &above = merged.last();
            takeCellRest(above.cells[*cell], r.cells.first());
            above.height = r.top + r.height - above.top;
            ++i;
            continue;
        }
        // Each cell of r joins the end of the cell above it that `under` names.
        const auto takeRestsBelow = [&](const QList<qsizetype> &under) {
            LayoutRow &above = merged.last();
            for (qsizetype k = 0; k < under.size(); ++k)
                takeCellRest(above.cells[under.at(k)], r.cells.at(k));
            above.height = r.top + r.height - above.top;
        };
        if (const auto under = merged.isEmpty() ? std::nullopt : wordRestsOfCellsAbove(merged.last(), r)) {
            takeRestsBelow(*under);
            ++i;
            continue;
        }
        if (const auto under = merged.isEmpty() ? std::nullopt : restsOfCellsAbove(merged.last(), r)) {
            LayoutRow &above = merged.last();
            for (qsizetype k = 0; k < under->size(); ++k) {
                if (under->at(k) == 0)
                    above.cells.first().words += r.cells.at(k).words;
                else
                    takeCellRest(above.cells[under->at(k)], r.cells.at(k));
            }
            above.height = r.top + r.height - above.top;
            ++i;
            continue;
        }
        if (const auto under = merged.isEmpty() ? std::nullopt : flagAndRangeEndBelow(merged.last(), r)) {
            takeRestsBelow(*under);
            ++i;
            continue;
        }
        if (!merged.isEmpty() && continuesRowToTheRight(merged.last(), r)) {
            LayoutRow &above = merged.last();
            above.cells += r.cells;
            above.height = std::max(above.height, r.top + r.height - above.top);
            ++i;
            continue;
        }
        if (!merged.isEmpty() && continuesName(merged.last(), r, namesTest)) {
            const bool namesNextRow = i + 1 < rows.size() && rows.at(i + 1).page == r.page
                && closeEnoughToMerge(r, rows.at(i + 1))
                && (looksValueOnly(rows.at(i + 1), namesTest, unitsTest) || holdsCellsOfName(r, rows.at(i + 1), namesTest))
                // "(3.10)" set under the result's cell is that cell's rest, no value of this part's.
                && !restsOfCellsAbove(merged.last(), rows.at(i + 1), false)
                // A number set below "4000 -" ends that range, never a value of this part's.
                && !endsRangeAbove(merged.last(), rows.at(i + 1));
            if (!namesNextRow) {
                LayoutRow &above = merged.last();
                QList<WordBox> &nameWords = above.cells.first().words;
                const qsizetype at = nameWordsEnd(above);
                for (qsizetype k = 0; k < r.cells.first().words.size(); ++k)
                    nameWords.insert(at + k, r.cells.first().words.at(k));
                above.cells.first().width
                    = std::max(above.cells.first().width, r.cells.first().x + r.cells.first().width - above.cells.first().x);
                above.height = r.top + r.height - above.top;
                ++i;
                continue;
            }
        }
        if (i + 1 < rows.size()) {
            const LayoutRow &s = rows.at(i + 1);
            // A row with a result in words or a titre ("VDRL | Non Reactive",
            // "ASO Titre | Positive 1:200", "Widal - S. Typhi O | 1:80") is
            // whole already.
            static const QRegularExpression titre = ecmaRegex(QStringLiteral(R"(^\d+\s*:\s*\d+$)"));
            const bool wordResult = std::any_of(r.cells.cbegin() + 1, r.cells.cend(), [](const LayoutCell &cell) {
                return ecmaTest(labpat::wordResultCell(), trim(cell.text())) || isWordResultCell(cell)
                    || ecmaTest(titre, trim(cell.text()));
            });
            // "CA 19-9": a name with numbers of its own, alone on its line.
            const bool numberedName = r.cells.size() == 1 && namesTest && namesTest(trim(r.text()));
            // A number set below "31,5 -" ends that range, never this name's
            // value; so does one below a range of this row's ("2000 to").
            const bool endsRange = (!merged.isEmpty() && endsRangeAbove(merged.last(), s)) || endsRangeAbove(r, s);
            if (r.page == s.page && closeEnoughToMerge(r, s) && (looksNameOnly(r) || numberedName) && !wordResult
                && !endsRange && (looksValueOnly(s, namesTest, unitsTest) || holdsCellsOfName(r, s, namesTest))) {
                LayoutRow joined;
                joined.cells = r.cells + s.cells;
                joined.top = r.top;
                joined.height = s.top + s.height - r.top;
                joined.page = r.page;
                i += 2;
                // A report of one cell a line prints the value's unit and
                // range on the lines after it.
                const auto takeNextIf = [&](const std::function<bool(const LayoutRow &)> &fits) {
                    if (i >= rows.size() || rows.at(i).page != r.page
                        || !closeEnoughToMerge(rows.at(i - 1), rows.at(i)) || !fits(rows.at(i)))
                        return false;
                    joined.cells += rows.at(i).cells;
                    joined.height = rows.at(i).top + rows.at(i).height - r.top;
                    ++i;
                    return true;
                };
                if (isLoneValue(s)) {
                    // Stacked in the value's column: a unit or range at the
                    // name's edge below a value set right of it is a line of its own.
                    const auto inValueColumn = [&](const LayoutRow &t) {
                        return isBelowCell(s.cells.first(), t.cells.first(), s.height);
                    };
                    const bool unitTaken = takeNextIf(
                        [&](const LayoutRow &t) { return isLoneUnit(t, namesTest) && inValueColumn(t); });
                    takeNextIf([&](const LayoutRow &t) { return isLoneRange(t, unitTaken) && inValueColumn(t); });
                }
                merged.append(std::move(joined));
                continue;
            }
        }
        merged.append(r);
        ++i;
    }
    return merged;
}

struct ColumnEdge
{
    double from = 0;
    double to = 0;
};

// The left edges at which two rows or more of a page start a cell: a
// table's columns. A name wraps inside its column, so no word of it starts
// at the next one's.
std::vector<ColumnEdge> columnEdges(const QList<LayoutRow> &rows)
{
    struct Start
    {
        double x;
        qsizetype row;
    };
    std::vector<Start> starts;
    double slack = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (const LayoutCell &cell : rows.at(r).cells)
            starts.push_back({ cell.x, r });
        slack = std::max(slack, kColumnEdgeSlack * rows.at(r).height);
    }
    std::sort(starts.begin(), starts.end(), [](const Start &a, const Start &b) { return a.x < b.x; });
    std::vector<ColumnEdge> edges;
    for (size_t i = 0; i < starts.size();) {
        size_t end = i + 1;
        bool twoRows = false;
        while (end < starts.size() && starts[end].x - starts[end - 1].x <= slack) {
            twoRows = twoRows || starts[end].row != starts[i].row;
            ++end;
        }
        if (twoRows)
            edges.push_back({ starts[i].x - slack, starts[end - 1].x + slack });
        i = end;
    }
    return edges;
}

// A word run across a column's edge, as the two words either side of it.
std::pair<WordBox, WordBox> splitAtEdge(const WordBox &word, const ColumnEdge &edge, const QString &headText,
                                        const QString &tailText)
{
    const double x = (edge.from + edge.to) / 2;
    WordBox head = word;
    head.text = headText;
    head.w = std::max(1.0, x - word.x);
    WordBox tail = word;
    tail.text = tailText;
    tail.x = x;
    tail.w = std::max(1.0, word.right() - x);
    return { head, tail };
}

// "TransaminaseIU/L" across a column's edge: the word's start ends the name
// the cell's words before it begin, its end is the unit set at the edge.
// Split where the start then names a test and the end is a unit ("g/dL"
// after "Haemoglobin", never "ng/dL"); none where no start does, as the
// letters alone cannot tell a unit from a longer one ("µg/dL").
std::optional<std::pair<WordBox, WordBox>> splitAcrossEdge(const WordBox &word, const ColumnEdge &edge,
                                                           const QString &nameBefore, const NamesTest &namesTest,
                                                           const UnitsTest &unitsTest)
{
    std::optional<qsizetype> at;
    for (qsizetype i = 1; !at && i < word.text.size(); ++i) {
        const QString name = nameBefore.isEmpty() ? word.text.left(i) : nameBefore + QLatin1Char(' ') + word.text.left(i);
        if (unitsTest(word.text.mid(i)) && namesTest(name))
            at = i;
    }
    if (!at)
        return std::nullopt;
    return splitAtEdge(word, edge, word.text.left(*at), word.text.mid(*at));
}

// "cells/cumm11137" across a column's edge: a unit run into the value set
// at the edge. Split where the word's end is a number and its start a unit,
// or its start a number or a word and its end a unit ("1.32mmol/L": a
// range's end run into the unit set at the edge; "Occasional/hpf"), in the
// name's cell too where the cells stand on a line of their own.
std::optional<std::pair<WordBox, WordBox>> splitUnitFromValue(const WordBox &word, const ColumnEdge &edge,
                                                              const UnitsTest &unitsTest, bool nameCell)
{
    static const QRegularExpression unitThenNumber = ecmaRegex(QStringLiteral(R"(^(.*[^\d.,])(\d+(?:[.,]\d+)?)$)"));
    // A number, or a result in words ("Occasional/hpf"), and then its unit.
    static const QRegularExpression numberThenUnit = ecmaRegex(
        QStringLiteral(R"(^(\d+(?:[.,]\d+)?\]?|[A-Za-z][A-Za-z\-]*(?=/))([^\d.,\]].*)$)"));
    QRegularExpressionMatch m = nameCell ? QRegularExpressionMatch() : unitThenNumber.match(word.text);
    if (!m.hasMatch() || !unitsTest(m.captured(1))) {
        m = numberThenUnit.match(word.text);
        if (!m.hasMatch() || !unitsTest(m.captured(2)) || unitsTest(word.text))
            return std::nullopt;
    }
    return splitAtEdge(word, edge, m.captured(1), m.captured(2));
}

// "7.143.79" across a column's edge: a range's end run into the value set
// at the edge, no blank between. Split where the two pieces are numbers and
// their boundary stands at the edge (a point set half a digit wide); none
// where no boundary is that close, as the digits alone cannot tell.
std::optional<std::pair<WordBox, WordBox>> splitNumbersAtEdge(const WordBox &word, const ColumnEdge &edge)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?$)"));
    static const QRegularExpression twoNumbers = ecmaRegex(QStringLiteral(R"(^\d+[.,]\d+[.,]\d+$)"));
    if (!ecmaTest(twoNumbers, word.text))
        return std::nullopt;
    const auto widthOf = [](QStringView text) {
        double units = 0;
        for (const QChar c : text)
            units += c.isDigit() ? 1.0 : 0.5;
        return units;
    };
    const double unit = word.w / widthOf(word.text);
    const double x = (edge.from + edge.to) / 2;
    std::optional<qsizetype> at;
    for (qsizetype i = 1; i < word.text.size(); ++i) {
        if (!ecmaTest(number, word.text.left(i)) || !ecmaTest(number, word.text.mid(i)))
            continue;
        if (std::abs(word.x + unit * widthOf(QStringView(word.text).left(i)) - x) < unit / 2) {
            if (at)
                return std::nullopt;
            at = i;
        }
    }
    if (!at)
        return std::nullopt;
    return splitAtEdge(word, edge, word.text.left(*at), word.text.mid(*at));
}

LayoutCell cellOf(QList<WordBox> words)
{
    LayoutCell cell;
    cell.x = words.first().x;
    cell.width = words.last().right() - cell.x;
    cell.words = std::move(words);
    return cell;
}

// A word of letters alone, no unit and no flag: a part of a phrase.
bool isPlainWord(const WordBox &word, const UnitsTest &unitsTest)
{
    static const QRegularExpression letters = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z()\-]*$)"));
    static const QRegularExpression flag = ecmaRegex(QStringLiteral(R"(^(?:H|L|HH|LL|High|Low)$)"), EcmaFlag::CaseInsensitive);
    return ecmaTest(letters, word.text) && !ecmaTest(flag, word.text) && !(unitsTest && unitsTest(word.text));
}

// A table row's cells, a word at a column's edge starting a cell of its own:
// a unit or value set close after a name that fills its column runs into
// the name's cell ("Transferrin Saturation %"), and the name's wrapped rest
// would join it after the unit. Words of a phrase after the name stay one
// cell ("Non" | "Reactive" where "Non" falls between two columns): a result
// in words is whole.
QList<LayoutRow> withCellsSplitAtColumnEdges(QList<LayoutRow> rows, const NamesTest &namesTest,
                                             const UnitsTest &unitsTest)
{
    const std::vector<ColumnEdge> edges = columnEdges(rows);
    if (edges.empty())
        return rows;
    const auto edgeAt = [&edges](double x) {
        return std::any_of(edges.cbegin(), edges.cend(), [x](const ColumnEdge &e) { return x >= e.from && x <= e.to; });
    };
    for (LayoutRow &row : rows) {
        // A line of one cell may be a sentence, whose words stand anywhere;
        // a word run across an edge into a unit is split there all the same
        // (a name over its cells set lower), as is a line of one word (the
        // cells set lower).
        const bool table = row.cells.size() >= 2 || (row.cells.size() == 1 && row.cells.first().words.size() == 1);
        QList<LayoutCell> cells;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            QList<WordBox> words;
            for (const WordBox &word : std::as_const(row.cells.at(c).words)) {
                const bool phrase = c > 0 && isPlainWord(word, unitsTest)
                    && std::all_of(words.cbegin(), words.cend(), [&](const WordBox &w) { return isPlainWord(w, unitsTest); });
                if (table && !words.isEmpty() && edgeAt(word.x) && !phrase) {
                    cells.append(cellOf(std::move(words)));
                    words = {};
                }
                std::optional<std::pair<WordBox, WordBox>> split;
                const auto across = std::find_if(edges.cbegin(), edges.cend(), [&word](const ColumnEdge &e) {
                    return word.x < e.from && word.right() > e.to;
                });
                if (c == 0 && namesTest && unitsTest && across != edges.cend()) {
                    QStringList before;
                    for (const WordBox &w : std::as_const(words))
                        before.append(w.text);
                    split = splitAcrossEdge(word, *across, before.join(QLatin1Char(' ')), namesTest, unitsTest);
                }
                if (!split && table && unitsTest && across != edges.cend())
                    split = splitUnitFromValue(word, *across, unitsTest, c == 0);
                if (!split && across != edges.cend())
                    split = splitNumbersAtEdge(word, *across);
                if (split) {
                    words.append(split->first);
                    cells.append(cellOf(std::move(words)));
                    words = { split->second };
                } else {
                    words.append(word);
                }
            }
            cells.append(cellOf(std::move(words)));
        }
        row.cells = std::move(cells);
    }
    return rows;
}

struct RowInProgress
{
    std::vector<WordBox> boxes;
    double centre = 0;
    double height = 1;
};

QList<LayoutRow> rebuildPage(std::vector<WordBox> boxes, int page, const LayoutRebuildOptions &options,
                             const NamesTest &namesTest, const UnitsTest &unitsTest)
{
    const std::vector<LineWindow> windows = sortIntoReadingOrder(boxes);

    // Greedy: each box joins the first opened row whose centre is within the
    // tolerance. Rows that no later box can reach are retired from the walk,
    // which keeps a tall page of many rows from going quadratic.
    std::vector<RowInProgress> open;
    std::vector<size_t> active; // indices into `open`, in opening order
    auto retireBelow = [&](double top) {
        std::erase_if(active, [&](size_t index) {
            const RowInProgress &row = open[index];
            const double reach =
                options.fixedRowTolerance.value_or(options.rowToleranceFactor * row.height);
            return !(row.centre + reach >= top);
        });
    };
    size_t nextWindow = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (nextWindow < windows.size() && windows[nextWindow].begin == i)
            retireBelow(windows[nextWindow++].top);
        const WordBox &box = boxes[i];
        const double c = box.centerY();
        const double h = std::max(box.h, 1.0);
        bool placed = false;
        for (size_t index : active) {
            RowInProgress &row = open[index];
            const double tolerance = options.fixedRowTolerance.value_or(
                options.rowToleranceFactor * std::min(row.height, h));
            if (std::abs(c - row.centre) <= tolerance) {
                row.boxes.push_back(box);
                const double n = double(row.boxes.size());
                row.centre = (row.centre * (n - 1) + c) / n;
                row.height = std::max(row.height, h);
                placed = true;
                break;
            }
        }
        if (!placed) {
            active.push_back(open.size());
            open.push_back(RowInProgress{{box}, c, h});
        }
    }

    std::stable_sort(open.begin(), open.end(), [](const RowInProgress &a, const RowInProgress &b) {
        return lessNanLast(a.centre, b.centre);
    });

    QList<LayoutRow> rows;
    rows.reserve(qsizetype(open.size()));
    for (RowInProgress &built : open) {
        std::stable_sort(built.boxes.begin(), built.boxes.end(),
                         [](const WordBox &a, const WordBox &b) { return lessNanLast(a.x, b.x); });
        LayoutRow row;
        row.cells = splitCells(built.boxes, options, built.height);
        row.top = built.boxes.front().y;
        for (const WordBox &box : built.boxes)
            row.top = std::min(row.top, box.y);
        row.height = built.height;
        row.page = page;
        rows.append(std::move(row));
    }
    return mergeMultiline(withCellsSplitAtColumnEdges(std::move(rows), namesTest, unitsTest), namesTest, unitsTest);
}

// A word as the layout uses it: trimmed text, sizes of at least one point.
// Boxes without a usable position cannot be placed and are left out.
std::optional<WordBox> cleanBox(const WordBox &box)
{
    const QString text = trim(box.text);
    if (text.isEmpty() || !std::isfinite(box.x) || !std::isfinite(box.y))
        return std::nullopt;
    WordBox clean;
    clean.text = text;
    clean.x = box.x;
    clean.y = box.y;
    clean.w = std::isfinite(box.w) && box.w >= 1 ? box.w : 1;
    clean.h = std::isfinite(box.h) && box.h >= 1 ? box.h : 1;
    clean.conf = 100;
    clean.page = box.page;
    clean.source = WordBoxSource::textLayer;
    clean.font = box.font;
    return clean;
}

} // namespace

QString LayoutCell::text() const
{
    if (words.size() == 1)
        return trim(words.first().text);
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            text.append(QLatin1Char(' '));
        text.append(words.at(i).text);
    }
    return trim(text);
}

QString LayoutRow::text() const
{
    QString text;
    for (const LayoutCell &cell : cells) {
        const QString cellText = cell.text();
        if (cellText.isEmpty())
            continue;
        if (!text.isEmpty())
            text.append(QLatin1Char(' '));
        text.append(cellText);
    }
    return trim(text);
}

LayoutRebuildOptions LayoutRebuildOptions::textLayer()
{
    return {0.6, 2.0, 3.0, 12.0};
}

LayoutRebuildOptions LayoutRebuildOptions::relative()
{
    return {0.6, 2.0, std::nullopt, std::nullopt};
}

QList<LayoutRow> rebuildLayout(const QList<WordBox> &boxes, const NamesTest &namesTest, const UnitsTest &unitsTest)
{
    std::map<int, std::vector<WordBox>> pages; // ascending page number, input order within
    for (const WordBox &box : boxes) {
        if (std::optional<WordBox> clean = cleanBox(box))
            pages[clean->page].push_back(std::move(*clean));
    }
    QList<LayoutRow> rows;
    for (auto &[page, pageBoxes] : pages) {
        const bool allTextLayer = std::all_of(pageBoxes.cbegin(), pageBoxes.cend(), [](const WordBox &b) {
            return b.source == WordBoxSource::textLayer;
        });
        const LayoutRebuildOptions options =
            allTextLayer ? LayoutRebuildOptions::textLayer() : LayoutRebuildOptions::relative();
        rows += rebuildPage(std::move(pageBoxes), page, options, namesTest, unitsTest);
    }
    return rows;
}

QString layoutRowsToText(const QList<LayoutRow> &rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const LayoutRow &row : rows) {
        QString text = row.text();
        if (!text.isEmpty())
            texts.append(std::move(text));
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace corvane
