#include "result_columns.h"

#include "ecma_regex.h"
#include "lab_report_date.h"
#include "ocr_normalize.h"
#include "printed_result.h"
#include "text_util.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

enum class TitleKind { date, current, previous, numbered, plain };

struct FoundTitle
{
    qsizetype start = 0;
    qsizetype end = 0;
    TitleKind kind = TitleKind::plain;
};

QList<FoundTitle> titlesOf(const QString &header)
{
    static const QRegularExpression title = ecmaRegex(
        QString(kDateMask)
            + QStringLiteral(R"(+|\b(?:current|this\s+report)(?:\s+(?:results?|values?|report))?\b)"
                             R"(|\b(?:previous|prior)(?:\s+(?:results?|values?|report))?\b)"
                             R"(|\b(?:results?|values?)\s*\d\b|\b(?:results?|values?)\b)"),
        Ci);
    static const QRegularExpression currentWord = ecmaRegex(QStringLiteral(R"(^(?:current|this))"), Ci);
    static const QRegularExpression previousWord = ecmaRegex(QStringLiteral(R"(^(?:previous|prior))"), Ci);
    QList<FoundTitle> titles;
    const QString masked = withDatesMasked(header);
    for (auto it = title.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString text = m.captured(0);
        FoundTitle found { m.capturedStart(), m.capturedEnd() };
        if (text.front() == kDateMask)
            found.kind = TitleKind::date;
        else if (ecmaTest(currentWord, text))
            found.kind = TitleKind::current;
        else if (ecmaTest(previousWord, text))
            found.kind = TitleKind::previous;
        else if (text.back().isDigit())
            found.kind = TitleKind::numbered;
        titles.append(found);
    }
    return titles;
}

// Which title is this report's, where the header leaves no doubt.
std::optional<qsizetype> currentTitle(const QList<FoundTitle> &titles, const QString &header)
{
    const auto indexesOf = [&titles](TitleKind kind) {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (titles.at(i).kind == kind)
                at.append(i);
        }
        return at;
    };
    const QList<qsizetype> current = indexesOf(TitleKind::current);
    if (!current.isEmpty())
        return current.size() == 1 ? std::optional(current.first()) : std::nullopt;
    const QList<qsizetype> plain = indexesOf(TitleKind::plain);
    if (!indexesOf(TitleKind::numbered).isEmpty() || plain.size() > 1)
        return std::nullopt;
    if (plain.size() == 1)
        return plain.first();
    if (!indexesOf(TitleKind::previous).isEmpty())
        return std::nullopt;
    // Dates only: the newest is this report's, wherever it stands.
    std::optional<qsizetype> newest;
    std::optional<QDate> newestDate;
    bool tie = false;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const FoundTitle &t = titles.at(i);
        const std::optional<QDate> date = printedDate(header.mid(t.start, t.end - t.start));
        if (!date)
            return std::nullopt;
        if (newestDate && *date == *newestDate)
            tie = true;
        if (!newestDate || *date > *newestDate) {
            newestDate = date;
            newest = i;
            tie = false;
        }
    }
    return tie ? std::nullopt : newest;
}

// A pasted row's cells: by its tabs, an empty field an empty cell; else by
// runs of two or more blanks.
QStringList cellsOf(const QString &line)
{
    static const QRegularExpression wide = ecmaRegex(QStringLiteral(R"(\s{2,})"));
    QString row = line;
    while (!row.isEmpty() && (row.back() == u' ' || row.back() == u'\r'))
        row.chop(1);
    QStringList cells;
    if (row.contains(u'\t')) {
        for (const QString &cell : row.split(u'\t'))
            cells.append(trim(cell));
        return cells;
    }
    return trim(row).split(wide, Qt::SkipEmptyParts);
}

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression blanks = ecmaRegex(QStringLiteral(R"(\s+)"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// A word a result cell may print: a number with its sign or comparison, or a flag.
bool isResultWord(const QString &word)
{
    static const QRegularExpression result = ecmaRegex(
        QStringLiteral(R"(^(?:(?:[<>≤≥]=?)?[-+−]?\d+(?:[.,]\d+)*[HL*]?|[<>≤≥]=?|high|low|[HL]\*?|\*+|[↑↓])$)"), Ci);
    return ecmaTest(result, word);
}

// A flag printed after a result ("H", "Low", "↑").
bool isFlagMark(const QString &word)
{
    static const QRegularExpression flag
        = ecmaRegex(QStringLiteral(R"(^(?:high|low|[HL]\*?|\*+|[↑↓])$)"), Ci);
    return ecmaTest(flag, word);
}

bool isNumberWord(const QString &word)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?[-+−]?\d)"));
    return ecmaTest(number, word);
}

// Cells one blank apart, as text copied from a report prints them: each
// result cell of a row is a number, and the flags after it ("5.9 H").
struct WordCells
{
    qsizetype results = 0; // the header's result columns, side by side
    qsizetype current = 0;
};

// A header's title of a column of flags beside a result ("Flag", "H/L").
bool isFlagTitle(const QString &title)
{
    static const QRegularExpression flag = ecmaRegex(QStringLiteral(R"(^(?:flags?|h\s*/\s*l|status)$)"), Ci);
    return ecmaTest(flag, trim(title));
}

// The header's result titles, where they stand side by side (a flag's
// column between them aside: a flag is read with the result before it),
// each of whole words, and one is certainly current.
std::optional<WordCells> wordCellsOf(const QStringList &words)
{
    std::optional<ResultColumns> columns = resultColumnsOf(words);
    if (!columns || !columns->current) {
        // "Previous Previous Result": a result's title may follow a previous
        // one's, which the words alone do not part from it.
        static const QRegularExpression previous = ecmaRegex(QStringLiteral(R"(^(?:previous|prior)$)"), Ci);
        static const QRegularExpression result = ecmaRegex(QStringLiteral(R"(^(?:results?|values?)$)"), Ci);
        QList<qsizetype> cells { 0 };
        for (qsizetype i = 1; i < words.size(); ++i)
            cells.append(cells.last()
                         + (ecmaTest(previous, words.at(i - 1)) && ecmaTest(result, words.at(i))));
        if (cells.last() > 0)
            columns = resultColumnsOf(words, cells);
    }
    if (!columns || !columns->current)
        return std::nullopt;
    for (qsizetype t = 0; t < columns->titles.size(); ++t) {
        const ResultColumns::Title &title = columns->titles.at(t);
        if (!title.whole)
            return std::nullopt;
        for (qsizetype w = t > 0 ? columns->titles.at(t - 1).last + 1 : title.first; w < title.first; ++w) {
            if (!isFlagTitle(words.at(w)))
                return std::nullopt;
        }
    }
    return WordCells { columns->titles.size(), *columns->current };
}

// The words of a row's result cells, one span each, read after its name:
// numbers, each with the flags after it, up to the first word that is
// neither (the unit) or a number that starts a range ("3.5 - 5.1").
QList<std::pair<qsizetype, qsizetype>> resultCellsOf(const QStringList &words)
{
    static const QRegularExpression number
        = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?[-+−]?\d+(?:[.,]\d+)?[HL*]?$)"));
    static const QRegularExpression rangeJoin = ecmaRegex(QStringLiteral(R"(^(?:-|–|to)$)"), Ci);
    qsizetype at = 1; // a name has a word at least
    while (at < words.size() && !ecmaTest(number, words.at(at)))
        ++at;
    QList<std::pair<qsizetype, qsizetype>> cells;
    while (at < words.size() && ecmaTest(number, words.at(at))
           && !(at + 1 < words.size() && ecmaTest(rangeJoin, words.at(at + 1)))) {
        qsizetype end = at + 1;
        while (end < words.size() && isFlagMark(words.at(end)))
            ++end;
        cells.append({ at, end });
        at = end;
    }
    return cells;
}

// A column of a laid-out header: where its title stands, and which result
// column it is (-1 for the name, unit or range).
struct PlacedColumn
{
    double left = 0;
    double right = 0;
    qsizetype title = -1;
};

struct PlacedHeader
{
    QList<PlacedColumn> columns;
    std::optional<qsizetype> current;
};

std::optional<PlacedHeader> placedHeaderOf(const LayoutRow &row)
{
    QList<const WordBox *> words;
    QList<qsizetype> cellOf;
    QStringList pieces;
    for (qsizetype c = 0; c < row.cells.size(); ++c) {
        for (const WordBox &word : row.cells.at(c).words) {
            words.append(&word);
            cellOf.append(c);
            pieces.append(word.text);
        }
    }
    const std::optional<ResultColumns> columns = resultColumnsOf(pieces, cellOf);
    if (!columns)
        return std::nullopt;
    PlacedHeader header { {}, columns->current };
    QList<qsizetype> titleOfWord(words.size(), -1);
    for (qsizetype t = 0; t < columns->titles.size(); ++t) {
        const ResultColumns::Title &title = columns->titles.at(t);
        for (qsizetype w = title.first; w <= title.last; ++w)
            titleOfWord[w] = t;
        header.columns.append({ words.at(title.first)->x, words.at(title.last)->right(), t });
    }
    // The other words of a cell, between titles, title one column each.
    for (qsizetype w = 0; w < words.size(); ++w) {
        if (titleOfWord.at(w) >= 0)
            continue;
        const bool goesOn = w > 0 && titleOfWord.at(w - 1) < 0 && cellOf.at(w - 1) == cellOf.at(w);
        if (goesOn)
            header.columns.last().right = words.at(w)->right();
        else
            header.columns.append({ words.at(w)->x, words.at(w)->right(), -1 });
    }
    return header;
}

// The column a word stands in: the one it overlaps most, else the nearest.
// A word that ends left of the first result title is the name's, however
// far it reaches past the name's own title ("Test").
const PlacedColumn &columnOf(const WordBox &word, const QList<PlacedColumn> &columns)
{
    const auto firstResult = std::find_if(columns.cbegin(), columns.cend(), [](const PlacedColumn &c) { return c.title >= 0; });
    const auto name = std::find_if(columns.cbegin(), columns.cend(), [](const PlacedColumn &c) { return c.title < 0; });
    if (firstResult != columns.cend() && name != columns.cend() && name->left < firstResult->left
        && word.right() < firstResult->left)
        return *name;
    const auto overlap = [&word](const PlacedColumn &c) {
        return std::min(word.right(), c.right) - std::max(word.x, c.left);
    };
    return *std::max_element(columns.cbegin(), columns.cend(), [&](const PlacedColumn &a, const PlacedColumn &b) {
        return overlap(a) < overlap(b);
    });
}

bool isMonthName(const QString &word)
{
    static const QRegularExpression month = ecmaRegex(
        QStringLiteral(R"(^(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?,?$)"), Ci);
    return ecmaTest(month, word);
}

// Where a word of a header parts into titles: after each date whose year
// runs into what follows. A year alone is a date's after a month's name
// ("18 Dec 202420 Feb 2025").
QList<qsizetype> datesEndIn(const QString &word, const QString &wordBefore)
{
    static const QRegularExpression numeric = ecmaRegex(QStringLiteral(R"(^\d{1,2}([/.\-])\d{1,2}\1\d{4}$)"));
    static const QRegularExpression named = ecmaRegex(
        QStringLiteral(
            R"(^\d{1,2}[\-/]?(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?[\-/]?\d{4}$)"),
        Ci);
    QList<qsizetype> ends;
    qsizetype start = 0;
    for (qsizetype p = 4; p < word.size(); ++p) {
        const bool year
            = std::all_of(word.cbegin() + p - 4, word.cbegin() + p, [](QChar c) { return c.isDigit(); })
            && (p == 4 || !word.at(p - 5).isDigit());
        if (!year)
            continue;
        const QString piece = word.mid(start, p - start);
        const bool date = ecmaTest(numeric, piece) || ecmaTest(named, piece)
            || (start == 0 && p == 4 && isMonthName(wordBefore));
        if (date) {
            ends.append(p);
            start = p;
        }
    }
    return ends;
}

// Where a date starts that the title before it runs into ("Flag04 May
// 2024", "Flag12/01/2025"): a day after letters, its month after it.
std::optional<qsizetype> dateStartIn(const QString &word, const QString &wordAfter)
{
    static const QRegularExpression dayLast = ecmaRegex(QStringLiteral(R"((?<=[a-z])\d{1,2}$)"), Ci);
    static const QRegularExpression dated = ecmaRegex(
        QStringLiteral(
            R"((?<=[a-z])\d{1,2}(?:([/.\-])\d{1,2}\1|[\-/](?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?[\-/])\d{4})"),
        Ci);
    if (const QRegularExpressionMatch m = dated.match(word); m.hasMatch())
        return m.capturedStart();
    if (const QRegularExpressionMatch m = dayLast.match(word); m.hasMatch() && isMonthName(wordAfter))
        return m.capturedStart();
    return std::nullopt;
}

// A date title wrapped in its column ("30 May" above "2024"): the rebuild
// sets the year at the end of the header's row; it goes back after the
// words it stands under.
void withWrappedYearsUnderTheirDates(LayoutRow &row)
{
    static const QRegularExpression year = ecmaRegex(QStringLiteral(R"(^(?:19|20)\d{2}$)"));
    double top = std::numeric_limits<double>::infinity();
    for (const LayoutCell &cell : std::as_const(row.cells)) {
        for (const WordBox &word : cell.words)
            top = std::min(top, word.centerY());
    }
    const auto lower = [top](const WordBox &word) { return word.centerY() - top > word.h / 2; };
    QList<WordBox> wrapped;
    for (LayoutCell &cell : row.cells) {
        cell.words.removeIf([&](const WordBox &word) {
            if (!lower(word) || !ecmaTest(year, word.text))
                return false;
            wrapped.append(word);
            return true;
        });
    }
    for (const WordBox &word : std::as_const(wrapped)) {
        // The upper word it stands under, the last of its cell's that starts left of its end.
        std::optional<std::pair<qsizetype, qsizetype>> at;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            const QList<WordBox> &words = row.cells.at(c).words;
            for (qsizetype w = 0; w < words.size(); ++w) {
                if (!lower(words.at(w)) && words.at(w).x < word.right() && words.at(w).right() > word.x)
                    at = std::pair(c, w);
            }
        }
        if (!at) {
            row.cells.append(LayoutCell { { word }, word.x, word.w });
            continue;
        }
        QList<WordBox> &words = row.cells[at->first].words;
        qsizetype insert = at->second + 1;
        while (insert < words.size() && !lower(words.at(insert)) && !ecmaTest(year, words.at(insert).text)
               && words.at(insert).x - words.at(insert - 1).right() < word.h)
            ++insert;
        words.insert(insert, word);
    }
    row.cells.removeIf([](const LayoutCell &cell) { return cell.words.isEmpty(); });
}

} // namespace

QList<LayoutRow> withHeaderDatesApart(const QList<LayoutRow> &rows)
{
    QList<LayoutRow> out = rows;
    for (LayoutRow &row : out) {
        if (!isTableHeader(row.text()))
            continue;
        withWrappedYearsUnderTheirDates(row);
        QString before;
        for (LayoutCell &cell : row.cells) {
            QList<WordBox> words;
            for (qsizetype w = 0; w < cell.words.size(); ++w) {
                const WordBox &word = cell.words.at(w);
                const QString after = w + 1 < cell.words.size() ? cell.words.at(w + 1).text : QString();
                QList<qsizetype> ends;
                if (const std::optional<qsizetype> start = dateStartIn(word.text, after))
                    ends.append(*start);
                const qsizetype from = ends.isEmpty() ? 0 : ends.first();
                for (const qsizetype end : datesEndIn(word.text.mid(from), from > 0 ? QString() : before))
                    ends.append(from + end);
                before = word.text;
                qsizetype start = 0;
                // The pieces share the word's width as they share its letters.
                const double perLetter = word.w / std::max<qsizetype>(1, word.text.size());
                for (const qsizetype end : ends + QList<qsizetype> { word.text.size() }) {
                    WordBox piece = word;
                    piece.text = word.text.mid(start, end - start);
                    piece.x = word.x + perLetter * start;
                    piece.w = perLetter * (end - start);
                    words.append(piece);
                    start = end;
                }
            }
            cell.words = words;
        }
    }
    return out;
}

bool isTableHeader(const QString &line)
{
    static const QRegularExpression header = ecmaRegex(
        QStringLiteral(R"(^\s*(?:tests?|test\s+name|parameters?|investigations?|analytes?)\b)"), Ci);
    return ecmaTest(header, line);
}

std::optional<ResultColumns> resultColumnsOf(const QStringList &pieces, const QList<qsizetype> &cellOfPiece)
{
    QString header;
    QList<qsizetype> starts;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        if (!header.isEmpty()) {
            const bool apart = cellOfPiece.size() == pieces.size() && cellOfPiece.at(p) != cellOfPiece.at(p - 1);
            header.append(apart ? QStringLiteral(" | ") : QStringLiteral(" "));
        }
        starts.append(header.size());
        header.append(pieces.at(p));
    }
    const QList<FoundTitle> titles = titlesOf(header);
    const bool dated = std::any_of(titles.cbegin(), titles.cend(),
                                   [](const FoundTitle &t) { return t.kind != TitleKind::plain; });
    if (titles.size() < 2 || !dated)
        return std::nullopt;
    const auto pieceAt = [&starts](qsizetype at) {
        return qsizetype(std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin()) - 1;
    };
    ResultColumns columns;
    for (const FoundTitle &t : titles) {
        const qsizetype first = pieceAt(t.start);
        const qsizetype last = pieceAt(t.end - 1);
        const bool whole = t.start == starts.at(first) && t.end == starts.at(last) + pieces.at(last).size();
        columns.titles.append({ first, last, whole });
    }
    columns.current = currentTitle(titles, header);
    return columns;
}

CumulativeTextRows cumulativeTextRows(const QStringList &lines)
{
    CumulativeTextRows rows;
    struct Block
    {
        qsizetype cells = 0;
        std::optional<qsizetype> current; // the current title's cell, where it and every title stand in cells of their own
        QSet<qsizetype> older; // the other titles' cells
        std::optional<WordCells> byWords; // where the header's cells stand one blank apart
        std::optional<qsizetype> flag; // the cell of a flag's column
    };
    std::optional<Block> block;
    for (const QString &line : lines) {
        if (isTableHeader(line)) {
            block.reset();
            const QStringList cells = cellsOf(line);
            QList<qsizetype> apartCells(cells.size());
            std::iota(apartCells.begin(), apartCells.end(), 0);
            const std::optional<ResultColumns> columns = resultColumnsOf(cells, apartCells);
            // "Previous Result" one blank apart titles one column as read
            // whole, and two as words.
            const std::optional<WordCells> byWords
                = cells.size() == 1 ? wordCellsOf(wordsOf(line)) : std::nullopt;
            if (!columns && !byWords)
                continue;
            block = Block { cells.size() };
            if (cells.size() == 1) {
                block->byWords = byWords;
                continue;
            }
            QSet<qsizetype> titled;
            bool apart = true;
            for (const ResultColumns::Title &title : columns->titles) {
                apart = apart && title.first == title.last && title.whole && !titled.contains(title.first);
                titled.insert(title.first);
            }
            if (!apart || !columns->current)
                continue;
            block->current = columns->titles.at(*columns->current).first;
            block->older = titled;
            block->older.remove(*block->current);
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (isFlagTitle(cells.at(i)))
                    block->flag = i;
            }
            continue;
        }
        if (!block)
            continue;
        // As the reader keys the cleaned-up line ("10^3/µL" is "x10^3/uL" there).
        const QString key = printedRowKey(normalizeOcrLabText(line));
        if (key.isEmpty())
            continue;
        if (block->byWords) {
            // A row short of a cell cannot tell which one it lacks.
            const QStringList words = wordsOf(line);
            const QList<std::pair<qsizetype, qsizetype>> spans = resultCellsOf(words);
            if (spans.size() != block->byWords->results) {
                rows.unsure.insert(key);
                continue;
            }
            QList<bool> kept(words.size(), true);
            for (qsizetype c = 0; c < spans.size(); ++c) {
                for (qsizetype w = spans.at(c).first; c != block->byWords->current && w < spans.at(c).second; ++w)
                    kept[w] = false;
            }
            rows.keptWords.insert(key, kept);
            continue;
        }
        QStringList cells = cellsOf(line);
        // A flag's cell left empty leaves no gap of its own: the cells after
        // it stand one place to the left.
        if (block->flag && cells.size() < block->cells && *block->flag < cells.size()) {
            const QStringList words = wordsOf(cells.at(*block->flag));
            if (words.isEmpty() || !std::all_of(words.cbegin(), words.cend(), isFlagMark))
                cells.insert(*block->flag, QString());
        }
        const auto results = [&cells](qsizetype cell) {
            const QStringList words = wordsOf(cells.at(cell));
            return std::all_of(words.cbegin(), words.cend(), isResultWord);
        };
        const auto printsNumber = [&cells](qsizetype cell) {
            const QStringList words = wordsOf(cells.at(cell));
            return std::any_of(words.cbegin(), words.cend(), isNumberWord);
        };
        // Cells left out at the end (no range printed, its blanks gone) shift
        // nothing: the cell after the last title's is then no result, or
        // there is none.
        const qsizetype lastTitle = block->current
            ? std::max(*block->current, *std::max_element(block->older.cbegin(), block->older.cend()))
            : 0;
        const bool whole = cells.size() == block->cells
            || (cells.size() > lastTitle && cells.size() < block->cells
                && (cells.size() == lastTitle + 1 || !results(lastTitle + 1)));
        const bool placed = block->current && whole && printsNumber(*block->current) && results(*block->current)
            && std::all_of(block->older.cbegin(), block->older.cend(), results);
        if (!placed) {
            rows.unsure.insert(key);
            continue;
        }
        QList<bool> kept;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            for (qsizetype w = wordsOf(cells.at(i)).size(); w > 0; --w)
                kept.append(!block->older.contains(i));
        }
        rows.keptWords.insert(key, kept);
    }
    return rows;
}

QString CumulativeTextRows::currentOnly(const QString &line)
{
    const QString key = printedRowKey(line);
    const auto kept = keptWords.constFind(key);
    if (kept == keptWords.cend())
        return line;
    const QStringList words = wordsOf(line);
    if (words.size() != kept->size()) {
        unsure.insert(key);
        return line;
    }
    QStringList current;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (kept->at(i))
            current.append(words.at(i));
    }
    return current.join(u' ');
}

QList<LayoutRow> withCurrentResultColumnOnly(const QList<LayoutRow> &rows, QStringList *unsure)
{
    QList<LayoutRow> out;
    out.reserve(rows.size());
    std::optional<PlacedHeader> header;
    for (const LayoutRow &row : rows) {
        const QString text = row.text();
        if (isTableHeader(text)) {
            header = placedHeaderOf(row);
            out.append(row);
            continue;
        }
        if (!header) {
            out.append(row);
            continue;
        }
        bool titled = false; // some word stands under a result title
        bool results = true; // and each such word prints a result
        bool currentNumber = false;
        LayoutRow current = row;
        current.cells.clear();
        for (const LayoutCell &cell : row.cells) {
            LayoutCell kept;
            for (const WordBox &word : cell.words) {
                const qsizetype title = columnOf(word, header->columns).title;
                if (title >= 0) {
                    titled = true;
                    results = results && isResultWord(word.text);
                }
                if (title >= 0 && title != header->current)
                    continue;
                currentNumber = currentNumber || (title >= 0 && isNumberWord(word.text));
                kept.words.append(word);
            }
            if (kept.words.isEmpty())
                continue;
            kept.x = kept.words.first().x;
            kept.width = kept.words.last().right() - kept.x;
            current.cells.append(kept);
        }
        // A heading or a note between the rows stands under no result title.
        if (!titled) {
            out.append(row);
            continue;
        }
        if (!header->current || !results || !currentNumber) {
            if (unsure)
                unsure->append(text);
            out.append(row);
            continue;
        }
        out.append(current);
    }
    return out;
}

} // namespace corvane
