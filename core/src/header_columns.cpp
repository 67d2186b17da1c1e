#include "header_columns.h"

#include "column_cells.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "match_text.h"
#include "printed_range.h"
#include "printed_result.h"
#include "text_util.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

// A header's word as its title is matched: lower case, letters and digits
// only ("Ref." is "ref", "Unit(s)" is "units"); empty for a mark ("|").
QString titleKey(const QString &piece)
{
    QString key;
    for (const QChar c : piece) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

// Each column role and the titles that name it, the test's name first.
const QList<std::pair<ColumnRole, QRegularExpression>> &titlePatterns()
{
    struct Title
    {
        ColumnRole role;
        const char *pattern;
    };
    static const Title titles[] = {
        { ColumnRole::name,
          R"(tests?|test\s+(?:name|description|parameters?)|name\s+of\s+(?:the\s+)?test|description|investigations?)"
          R"(|parameters?|analytes?|examinations?)" },
        { ColumnRole::result,
          R"(results?|values?|observed\s+values?|results?\s+values?|your\s+(?:results?|values?)|findings?)"
          R"(|current(?:\s+(?:results?|values?|report))?|this\s+report|(?:results?|values?)\s+\d)" },
        { ColumnRole::flag, R"(flags?|status|abnormal(?:\s+flags?)?|hl|alert|interpretation)" },
        { ColumnRole::unit, R"(units?|uom|units?\s+of\s+measure(?:ment)?)" },
        { ColumnRole::range,
          R"((?:(?:biological|bio)\s+)?(?:(?:ref|reference|normal|expected)(?:\s+(?:ranges?|intervals?|values?|limits?))?)"
          R"(|ranges?|intervals?|limits?))" },
        { ColumnRole::previous,
          R"((?:previous|prior|prev|last|earlier)(?:\s+(?:results?|values?|reports?))?)" },
        { ColumnRole::specimen,
          R"(specimens?|samples?|(?:sample|specimen)\s+types?|type\s+of\s+(?:sample|specimen))" },
        { ColumnRole::other,
          R"(methods?|methodology|technology|technique|principle|instruments?|analy[sz]ers?|platform)"
          R"(|(?:lab|loinc)?\s*codes?|loinc|labs?|laboratory|(?:lab|performing|testing)\s+(?:site|lab|laboratory))"
          R"(|sites?|performed\s+at|processed\s+at|location|comments?|lab\s+comments?|remarks?|notes?)"
          R"(|dept|department|section|category|dates?|(?:previous|prev|last)\s+dates?|date\s+of\s+(?:previous|last))" },
    };
    static const QList<std::pair<ColumnRole, QRegularExpression>> patterns = [] {
        QList<std::pair<ColumnRole, QRegularExpression>> all;
        for (const Title &title : titles)
            all.append(
                { title.role,
                  ecmaRegex(QStringLiteral("^(?:") + QString::fromUtf8(title.pattern) + u')' + u'$', Ci) });
        return all;
    }();
    return patterns;
}

std::optional<ColumnRole> roleOfTitle(const QString &keys)
{
    for (const auto &[role, pattern] : titlePatterns()) {
        if (ecmaTest(pattern, keys))
            return role;
    }
    return std::nullopt;
}

// Asked of every row's first words, so only the name's titles are tried.
bool titlesName(const QString &keys)
{
    return ecmaTest(titlePatterns().first().second, keys);
}

// A table row's words and the cells they stand in: cells parted by tabs,
// else by runs of two or more blanks.
struct RowPieces
{
    QList<WordSpan> words;
    QList<qsizetype> cellOf;
    qsizetype cells = 0;

    QString word(const QString &line, qsizetype i) const
    {
        return line.mid(words.at(i).start, words.at(i).end - words.at(i).start);
    }
    bool startsCell(qsizetype i) const { return i == 0 || cellOf.at(i) != cellOf.at(i - 1); }
    bool endsCell(qsizetype i) const { return i + 1 == words.size() || cellOf.at(i) != cellOf.at(i + 1); }
};

RowPieces piecesOf(const QString &line)
{
    RowPieces pieces;
    pieces.words = wordSpans(line);
    const bool tabbed = line.contains(u'\t');
    qsizetype cell = 0;
    for (qsizetype i = 0; i < pieces.words.size(); ++i) {
        if (i > 0) {
            const QStringView gap = QStringView(line).mid(
                pieces.words.at(i - 1).end, pieces.words.at(i).start - pieces.words.at(i - 1).end);
            if (tabbed ? gap.contains(u'\t') : gap.size() >= 2)
                ++cell;
        }
        pieces.cellOf.append(cell);
    }
    pieces.cells = pieces.words.isEmpty() ? 0 : cell + 1;
    return pieces;
}

// The line without the words whose index is in `dropped`, each word kept
// with the blanks printed before it.
QString withoutWords(const QString &line, const QList<WordSpan> &words, const QList<bool> &dropped,
                     qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        if (dropped.at(i))
            continue;
        if (!out.isEmpty()) {
            qsizetype gapStart = words.at(i).start;
            while (gapStart > 0 && isTrimSpace(line.at(gapStart - 1)))
                --gapStart;
            out += line.mid(gapStart, words.at(i).start - gapStart);
        }
        out += line.mid(words.at(i).start, words.at(i).end - words.at(i).start);
    }
    return out;
}

// ---- the cells of a row copied one blank apart, read in the header's order ----

// What reads a row's words against its table's titles.
class RowWalk
{
public:
    RowWalk(const QString &line, const RowPieces &pieces, const QList<ColumnRole> &roles,
            const UnitAliasMap &unitAliases, const NamesTest &namesTest)
        : _pieces(pieces)
        , _roles(roles)
        , _unitAliases(unitAliases)
        , _namesTest(namesTest)
    {
        for (qsizetype i = 0; i < pieces.words.size(); ++i)
            _words.append(pieces.word(line, i));
    }

    // True when every word of the row has its titled cell. Then `dropped`
    // marks the words of the `other` columns and `tableStarts` the word each
    // table's row starts at.
    bool read()
    {
        _dropped = QList<bool>(_words.size(), false);
        _tableStarts.clear();
        _unitPassedAt.clear();
        _rangePassed = 0;
        _firstWithoutName = false;
        return walk(0, 0);
    }

    const QList<bool> &dropped() const { return _dropped; }
    const QList<qsizetype> &tableStarts() const { return _tableStarts; }
    // The first table's row printed its cells with no name: the name wraps
    // round them, its first line above.
    bool firstWithoutName() const { return _firstWithoutName; }

private:
    bool walk(qsizetype role, qsizetype at)
    {
        if (role == _roles.size())
            return at == _words.size() && safe();
        switch (_roles.at(role)) {
        case ColumnRole::name:
            return name(role, at);
        case ColumnRole::result:
        case ColumnRole::previous: {
            const qsizetype end = resultEnd(at);
            if (end < 0)
                return false;
            _numberRead = startsNumber(at);
            // A flag printed after the value belongs to it, titled or not.
            const bool flagTitled = role + 1 < _roles.size() && _roles.at(role + 1) == ColumnRole::flag;
            return walk(role + 1, flagTitled ? end : flagsEnd(end));
        }
        case ColumnRole::flag:
            return walk(role + 1, flagsEnd(at));
        case ColumnRole::unit:
            return optional(role, at, unitEnd(at));
        case ColumnRole::range:
            return optional(role, at, rangeEnd(at));
        case ColumnRole::specimen:
            return optional(role, at, specimenEnd(at));
        case ColumnRole::other:
            return other(role, at);
        }
        return false;
    }

    // A cell that may be left empty: read where it prints, else passed
    // over. A cell that reads is never passed over: its words are no other
    // column's.
    bool optional(qsizetype role, qsizetype at, qsizetype end)
    {
        if (end > at)
            return walk(role + 1, end);
        const ColumnRole printed = _roles.at(role);
        // A number's unit may be a word the unit aliases do not know.
        const bool unit = printed == ColumnRole::unit && _numberRead;
        const bool range = printed == ColumnRole::range;
        if (unit)
            _unitPassedAt.append(at);
        _rangePassed += range;
        const bool read = walk(role + 1, at);
        if (unit && !read)
            _unitPassedAt.removeLast();
        _rangePassed -= range && !read;
        return read;
    }

    // A test's name, up to a word a result's cell may start with (each in
    // turn, as a name may print numbers of its own: "CA 19-9"); its own cell
    // where the row's cells are apart; none where the row starts with its
    // result. One blank apart, a name a column other than the result's
    // follows cannot be told from that column. A second table's name must
    // be a test's.
    bool name(qsizetype role, qsizetype at)
    {
        // A row of the first table only: the second's cells left empty.
        if (at >= _words.size())
            return !_tableStarts.isEmpty() && safe();
        const bool apart = _pieces.cells > 1;
        if (!apart && role + 1 < _roles.size() && _roles.at(role + 1) != ColumnRole::result)
            return false;
        _tableStarts.append(at);
        // A row's cells on a line of their own, its name wrapped round them;
        // a word there may be the name's ("Red Blood Cell"). A first cell
        // that names a test ("25-OH Vitamin D") is that row's name.
        if (_tableStarts.size() == 1 && startsResult(at) && textResultEnd(at) < 0 && !namesTestInCell(at)
            && walk(role + 1, at)) {
            _firstWithoutName = true;
            return true;
        }
        for (qsizetype end = at + 1; end < _words.size(); ++end) {
            const bool ends = apart ? _pieces.startsCell(end) : startsResult(end);
            if (!ends)
                continue;
            if (!isName(at, end))
                break;
            if (_tableStarts.size() > 1 && _namesTest && !_namesTest(_words.mid(at, end - at).join(u' ')))
                continue;
            if (walk(role + 1, end))
                return true;
            if (apart)
                break;
        }
        _tableStarts.removeLast();
        return false;
    }

    // The row's cells are apart and the one at `at` is a test's name.
    bool namesTestInCell(qsizetype at) const
    {
        if (_pieces.cells < 2 || !_namesTest || !_pieces.startsCell(at))
            return false;
        qsizetype end = at + 1;
        while (end < _words.size() && !_pieces.startsCell(end))
            ++end;
        return isName(at, end) && _namesTest(_words.mid(at, end - at).join(u' '));
    }

    // A test's name starts with a letter, or a number and a word of
    // capitals ("25 Hydroxy Vitamin D", "17-OH Progesterone"), and closes
    // the brackets it opens; no name prints an equals sign, a colon inside
    // it, a comparison's sign, a unit first (unless the words are a test's
    // name: "Microalbumin/Creatinine Ratio" reads like a unit), or the words
    // a sentence joins a name to a number by ("Note: ALT above 55 U/L").
    bool isName(qsizetype from, qsizetype to) const
    {
        static const QRegularExpression sentence = ecmaRegex(
            QStringLiteral(
                R"(^(?:above|below|over|under|than|is|are|was|were|the|your|if|when|values?|levels?|to)$)"),
            Ci);
        static const QRegularExpression numberFirst
            = ecmaRegex(QStringLiteral(R"(^\d[\d,.]*(?:-[A-Za-z]+)?\s+[A-Z])"));
        static const QRegularExpression sign = ecmaRegex(QStringLiteral(R"(^[<>≤≥=]+$)"));
        const QString name = _words.mid(from, to - from).join(u' ');
        if (name.isEmpty() || !(name.front().isLetter() || ecmaTest(numberFirst, name)) || name.contains(u'=')
            || name.count(u'(') != name.count(u')')
            || (!unitAtStart(name, _unitAliases).isEmpty() && !(_namesTest && _namesTest(name))))
            return false;
        for (qsizetype i = from; i < to; ++i) {
            const QString &word = _words.at(i);
            if (ecmaTest(sentence, word) || ecmaTest(sign, word) || (word.contains(u':') && i + 1 < to))
                return false;
        }
        return true;
    }

    // A column of no part of the result: the fewest words after which the
    // rest of the row reads; whole cells where the row's cells are apart.
    bool other(qsizetype role, qsizetype at)
    {
        const bool apart = _pieces.cells > 1;
        for (qsizetype end = at; end <= _words.size(); ++end) {
            if (apart && end > at && (!_pieces.startsCell(at) || !_pieces.endsCell(end - 1)))
                continue;
            for (qsizetype i = at; i < end; ++i)
                _dropped[i] = true;
            if (walk(role + 1, end))
                return true;
            for (qsizetype i = at; i < end; ++i)
                _dropped[i] = false;
        }
        return false;
    }

    // The words taken out must be none of the row's unit or range: a cell
    // of them starts with no unit, nor where a number's unit was passed over
    // (a unit the aliases do not know), and holds no range where the row's
    // range was passed over or has no title.
    bool safe() const
    {
        const bool rangeUnread = _rangePassed > 0 || !_roles.contains(ColumnRole::range);
        for (qsizetype i = 0; i < _words.size(); ++i) {
            if (!_dropped.at(i))
                continue;
            const bool startsCell = i == 0 || !_dropped.at(i - 1);
            if (startsCell && (_unitPassedAt.contains(i) || unitEnd(i) > i))
                return false;
            if (rangeUnread && rangeEnd(i) > i)
                return false;
        }
        return true;
    }

    bool startsNumber(qsizetype at) const
    {
        static const QRegularExpression start = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?[-+−]?\d)"));
        return at < _words.size() && ecmaTest(start, _words.at(at));
    }

    // A word a result's cell may start with: a number, a comparison's sign
    // printed apart from its number ("< 35"), a result in words.
    bool startsResult(qsizetype at) const
    {
        static const QRegularExpression sign = ecmaRegex(QStringLiteral(R"(^[<>≤≥]=?$)"));
        const bool signApart
            = at + 1 < _words.size() && ecmaTest(sign, _words.at(at)) && startsNumber(at + 1);
        return startsNumber(at) || signApart || textResultEnd(at) > at;
    }

    // The end of a result's cell at `at`: a number with its sign or
    // comparison (never a range's low limit), a count per field, a titre,
    // or a result in words; -1 for none.
    qsizetype resultEnd(qsizetype at) const
    {
        static const QRegularExpression comparison = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?|=[<>])$)"));
        static const QRegularExpression number
            = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?[-+−]?\d+(?:[.,]\d+)*(?:[HL]\*?|[*↑↓])?$)"));
        static const QRegularExpression plainNumber = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)*$)"));
        static const QRegularExpression countPerField = ecmaRegex(QStringLiteral(R"(^\d+\s*-\s*\d+$)"));
        static const QRegularExpression perField = ecmaRegex(QStringLiteral(R"(^/\s*[hl]pf$)"), Ci);
        static const QRegularExpression titre = ecmaRegex(QStringLiteral(R"(^\d+\s*:\s*\d+$)"));
        static const QRegularExpression rangeJoin = ecmaRegex(QStringLiteral(R"(^(?:-|–|—|to)$)"), Ci);
        if (at >= _words.size())
            return -1;
        const QString &word = _words.at(at);
        qsizetype end = -1;
        if (ecmaTest(comparison, word) && at + 1 < _words.size() && ecmaTest(plainNumber, _words.at(at + 1)))
            end = at + 2;
        else if (ecmaTest(number, word) || ecmaTest(titre, word))
            end = at + 1;
        else if (ecmaTest(countPerField, word) && at + 1 < _words.size()
                 && ecmaTest(perField, _words.at(at + 1)))
            return at + 1;
        if (end > 0) {
            // "3.5 - 5.1": a range's low limit is no result.
            const bool rangeGoesOn = end < _words.size() && ecmaTest(rangeJoin, _words.at(end));
            return rangeGoesOn ? -1 : end;
        }
        return textResultEnd(at);
    }

    qsizetype textResultEnd(qsizetype at) const
    {
        for (qsizetype n = std::min<qsizetype>(4, _words.size() - at); n >= 1; --n) {
            if (ecmaTest(labpat::textResult(), _words.mid(at, n).join(u' ')))
                return at + n;
        }
        return -1;
    }

    qsizetype flagsEnd(qsizetype at) const
    {
        static const QRegularExpression flag = ecmaRegex(
            QStringLiteral(R"(^(?:\(?(?:HH|LL|H|L|High|Low|Critical|Abnormal)\)?\*?|[*↑↓]+)$)"), Ci);
        while (at < _words.size() && ecmaTest(flag, _words.at(at)))
            ++at;
        return at;
    }

    qsizetype unitEnd(qsizetype at) const
    {
        if (at >= _words.size())
            return at;
        const QString rest = _words.mid(at).join(u' ');
        const QString unit = unitAtStart(rest, _unitAliases);
        if (unit.isEmpty() || !rest.startsWith(unit)
            || (rest.size() > unit.size() && rest.at(unit.size()) != u' '))
            return at;
        return at + splitWords(unit).size();
    }

    qsizetype rangeEnd(qsizetype at) const
    {
        constexpr qsizetype kLongestRange = 8; // words: "Up to 40 mg/dL", "< or = 5.4"
        for (qsizetype n = std::min(kLongestRange, _words.size() - at); n >= 1; --n) {
            const QString cell = _words.mid(at, n).join(u' ');
            const std::optional<PrintedRange> range = readPrintedRange(cell, _unitAliases);
            if (range && range->end == plainRangeText(cell).size())
                return at + n;
        }
        return at;
    }

    qsizetype specimenEnd(qsizetype at) const
    {
        for (qsizetype n = std::min<qsizetype>(3, _words.size() - at); n >= 1; --n) {
            const std::optional<NamedColumnCell> cell = namedColumnCell(_words.mid(at, n).join(u' '));
            if (cell && cell->specimen)
                return at + n;
        }
        return at;
    }

    const RowPieces &_pieces;
    const QList<ColumnRole> &_roles;
    const UnitAliasMap &_unitAliases;
    const NamesTest &_namesTest;
    QStringList _words;
    QList<bool> _dropped;
    QList<qsizetype> _tableStarts;
    bool _numberRead = false; // the last result read is a number
    QList<qsizetype> _unitPassedAt; // where a number's unit's cell was passed over
    int _rangePassed = 0; // range cells passed over
    bool _firstWithoutName = false;
};

// A header of pasted text that titles a column of no part of a result, or
// two tables side by side.
struct TextTable
{
    QList<ColumnRole> roles;
};

std::optional<TextTable> textTableOf(const QList<HeaderTitle> &titles)
{
    TextTable table;
    bool other = false;
    int names = 0;
    for (const HeaderTitle &title : titles) {
        table.roles.append(title.role);
        other = other || title.role == ColumnRole::other;
        names += title.role == ColumnRole::name;
    }
    if (!other && names < 2)
        return std::nullopt;
    return table;
}

// A line of prose by its words: an interpretation, a phrase that explains
// a test. (Its length alone tells nothing here: two tables' rows side by
// side make a long line.)
bool isProse(const QString &line)
{
    return isInterpretationSentence(line) || ecmaTest(labpat::interpretationHeader(), line)
        || ecmaTest(labpat::prosePhrases(), line) || looseLooksEducational(ocrLooseFold(line));
}

// ---- laid-out rows ----

struct PlacedColumn
{
    double start = 0; // where the column starts: halfway between its title and the one before
    double title = 0; // where its title starts
    ColumnRole role = ColumnRole::other;
};

const PlacedColumn &columnAt(const QList<PlacedColumn> &columns, double x)
{
    const PlacedColumn *at = &columns.first();
    for (const PlacedColumn &column : columns) {
        if (x >= column.start)
            at = &column;
    }
    return *at;
}

ColumnRole roleAt(const QList<PlacedColumn> &columns, double x)
{
    return columnAt(columns, x).role;
}

// The words of a cell that starts under a column of no part of the result,
// without that column's. A word run across the next column's edge
// ("ImmunoassayYellowish") is parted where a capital starts a word nearest
// the edge, and its end kept; where no capital parts it, it is kept whole,
// unless the next column's words are printed over it.
QList<WordBox> withoutColumnsWords(const QList<WordBox> &words, const LayoutRow &row,
                                   const QList<PlacedColumn> &columns)
{
    QList<WordBox> kept;
    for (const WordBox &word : words) {
        const PlacedColumn &column = columnAt(columns, word.x);
        if (column.role != ColumnRole::other) {
            kept.append(word);
            continue;
        }
        const auto next = std::find_if(columns.cbegin(), columns.cend(),
                                       [&column](const PlacedColumn &c) { return c.start > column.start; });
        if (next == columns.cend() || word.right() <= next->title || next->role == ColumnRole::other)
            continue;
        // A long word set over the next column's start, its words printed
        // over it: wholly this column's.
        const bool overprinted
            = std::any_of(row.cells.cbegin(), row.cells.cend(), [&](const LayoutCell &cell) {
                  return std::any_of(cell.words.cbegin(), cell.words.cend(), [&](const WordBox &other) {
                      return other.x > word.x && other.x >= next->title - 1 && other.x < word.right();
                  });
              });
        if (overprinted)
            continue;
        std::optional<qsizetype> at;
        double nearest = std::numeric_limits<double>::infinity();
        for (qsizetype i = 1; i < word.text.size(); ++i) {
            if (!word.text.at(i - 1).isLower() || !word.text.at(i).isUpper())
                continue;
            const double x = word.x + word.w * double(i) / double(word.text.size());
            if (std::abs(x - next->title) < nearest) {
                nearest = std::abs(x - next->title);
                at = i;
            }
        }
        if (!at || nearest > word.w / 4) {
            kept.append(word);
            continue;
        }
        WordBox tail = word;
        tail.text = word.text.mid(*at);
        tail.x = word.x + word.w * double(*at) / double(word.text.size());
        tail.w = word.right() - tail.x;
        kept.append(tail);
    }
    return kept;
}

// Whether the row's result stands under a result's title: a row set
// otherwise (its value under another column's title) is no row of these
// columns, and is read as printed.
bool resultUnderItsTitle(const LayoutRow &row, const QList<PlacedColumn> &columns)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?\s*[-+−]?\d)"));
    const auto onlyOther = std::all_of(row.cells.cbegin(), row.cells.cend(), [&](const LayoutCell &cell) {
        return std::all_of(cell.words.cbegin(), cell.words.cend(),
                           [&](const WordBox &word) { return roleAt(columns, word.x) == ColumnRole::other; });
    });
    // A line of a column's cell wrapped onto a line of its own is that column's.
    if (onlyOther || std::none_of(columns.cbegin(), columns.cend(), [](const PlacedColumn &column) {
            return column.role == ColumnRole::result;
        }))
        return true;
    for (const LayoutCell &cell : row.cells) {
        QStringList words;
        for (const WordBox &word : cell.words) {
            if (roleAt(columns, word.x) == ColumnRole::result)
                words.append(word.text);
            else if (!words.isEmpty())
                break;
        }
        if (words.isEmpty())
            continue;
        if (ecmaTest(number, words.first()))
            return true;
        for (qsizetype n = std::min<qsizetype>(4, words.size()); n >= 1; --n) {
            if (ecmaTest(labpat::textResult(), words.mid(0, n).join(u' ')))
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<QList<HeaderTitle>> headerTitlesOf(const QStringList &pieces,
                                                 const QList<qsizetype> &cellOfPiece)
{
    const qsizetype n = pieces.size();
    const auto cellOf = [&](qsizetype i) { return cellOfPiece.size() == n ? cellOfPiece.at(i) : 0; };
    constexpr qsizetype kLongestTitle = 4; // words
    // Most rows are no header: unless the first words may title a test's
    // name, none is, and the rest need not be read.
    const qsizetype first
        = std::distance(pieces.cbegin(), std::find_if(pieces.cbegin(), pieces.cend(), [](const QString &p) {
                            return !titleKey(p).isEmpty();
                        }));
    QString firstWords;
    bool mayTitleName = false;
    for (qsizetype k = first; k < std::min(n, first + kLongestTitle) && !mayTitleName; ++k) {
        const QString key = titleKey(pieces.at(k));
        if (key.isEmpty() || cellOf(k) != cellOf(first))
            break;
        firstWords += (firstWords.isEmpty() ? QString() : QStringLiteral(" ")) + key;
        mayTitleName = titlesName(firstWords);
    }
    if (!mayTitleName)
        return std::nullopt;
    // Dates title the columns of a cumulative report: a date's pieces, the
    // blanks between them masked too, are one title.
    QString joined;
    QList<qsizetype> starts;
    for (const QString &piece : pieces) {
        if (!joined.isEmpty())
            joined.append(u' ');
        starts.append(joined.size());
        joined.append(piece);
    }
    const QString masked = withDatesMasked(joined);
    const auto isDate = [&](qsizetype i) {
        return !pieces.at(i).isEmpty()
            && std::all_of(masked.cbegin() + starts.at(i),
                           masked.cbegin() + starts.at(i) + pieces.at(i).size(),
                           [](QChar c) { return c == kDateMask; });
    };
    QStringList keys;
    for (const QString &piece : pieces)
        keys.append(titleKey(piece));
    QList<HeaderTitle> titles;
    for (qsizetype i = 0; i < n;) {
        if (keys.at(i).isEmpty()) {
            ++i;
            continue;
        }
        if (isDate(i)) {
            qsizetype last = i;
            while (last + 1 < n && isDate(last + 1) && cellOf(last + 1) == cellOf(i)
                   && masked.at(starts.at(last + 1) - 1) == kDateMask)
                ++last;
            titles.append({ ColumnRole::result, i, last });
            i = last + 1;
            continue;
        }
        bool found = false;
        for (qsizetype len = std::min(kLongestTitle, n - i); len >= 1 && !found; --len) {
            QStringList words;
            for (qsizetype k = i; k < i + len; ++k) {
                if (keys.at(k).isEmpty() || cellOf(k) != cellOf(i) || isDate(k))
                    break;
                words.append(keys.at(k));
            }
            if (words.size() != len)
                continue;
            if (const std::optional<ColumnRole> role = roleOfTitle(words.join(u' '))) {
                titles.append({ *role, i, i + len - 1 });
                i += len;
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    if (titles.size() < 2 || titles.first().role != ColumnRole::name)
        return std::nullopt;
    return titles;
}

QList<LayoutRow> withoutNamedColumnCells(const QList<LayoutRow> &rows)
{
    QList<LayoutRow> out;
    out.reserve(rows.size());
    std::optional<QList<PlacedColumn>> columns;
    const auto keptCell = [](const QList<WordBox> &words) {
        LayoutCell cell;
        cell.words = words;
        cell.x = words.first().x;
        cell.width = words.last().right() - cell.x;
        return cell;
    };
    for (const LayoutRow &row : rows) {
        QStringList pieces;
        QList<qsizetype> cellOf;
        QList<const WordBox *> words;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            for (const WordBox &word : row.cells.at(c).words) {
                pieces.append(word.text);
                cellOf.append(c);
                words.append(&word);
            }
        }
        if (const std::optional<QList<HeaderTitle>> titles = headerTitlesOf(pieces, cellOf)) {
            columns.emplace();
            QSet<const WordBox *> named;
            for (qsizetype t = 0; t < titles->size(); ++t) {
                const HeaderTitle &title = titles->at(t);
                const double start = t == 0
                    ? -std::numeric_limits<double>::infinity()
                    : (words.at(titles->at(t - 1).last)->right() + words.at(title.first)->x) / 2;
                columns->append({ start, words.at(title.first)->x, title.role });
                for (qsizetype w = title.first; title.role == ColumnRole::other && w <= title.last; ++w)
                    named.insert(words.at(w));
            }
            if (named.isEmpty()) {
                columns.reset();
                out.append(row);
                continue;
            }
            LayoutRow header = row;
            header.cells.clear();
            for (const LayoutCell &cell : row.cells) {
                QList<WordBox> kept;
                for (const WordBox &word : cell.words) {
                    if (!named.contains(&word))
                        kept.append(word);
                }
                if (!kept.isEmpty())
                    header.cells.append(keptCell(kept));
            }
            out.append(header);
            continue;
        }
        if (!columns || !resultUnderItsTitle(row, *columns)) {
            out.append(row);
            continue;
        }
        LayoutRow kept = row;
        kept.cells.clear();
        bool dropped = false;
        for (const LayoutCell &cell : row.cells) {
            // A cell that starts in the name's column is the name's, or a line
            // across the table (a note): none of its words is a column's.
            const ColumnRole startsIn = roleAt(*columns, cell.x);
            if (cell.x < columns->at(1).start || startsIn != ColumnRole::other) {
                kept.cells.append(cell);
                continue;
            }
            const QList<WordBox> words = withoutColumnsWords(cell.words, row, *columns);
            dropped = dropped || words.size() < cell.words.size()
                || (!words.isEmpty() && words.first().text != cell.words.first().text);
            if (!words.isEmpty())
                kept.cells.append(keptCell(words));
        }
        if (kept.cells.isEmpty())
            continue;
        // Cells set a little below their name, a column's cell first: the
        // rebuild left them a row of their own, as it leaves a row that
        // starts with no value. Without that cell they are the name's.
        const auto inNameColumn = [&](const LayoutCell &cell) { return cell.x < columns->at(1).start; };
        if (dropped && !out.isEmpty() && std::none_of(kept.cells.cbegin(), kept.cells.cend(), inNameColumn)) {
            LayoutRow &name = out.last();
            const bool nameOnly = name.page == kept.page && !name.cells.isEmpty()
                && std::all_of(name.cells.cbegin(), name.cells.cend(), inNameColumn);
            if (nameOnly && kept.top - (name.top + name.height) <= 1.2 * name.height) {
                name.cells += kept.cells;
                name.height = kept.top + kept.height - name.top;
                continue;
            }
        }
        out.append(kept);
    }
    return out;
}

QString withoutNamedColumnCells(const QString &text, const UnitAliasMap &unitAliases,
                                const NamesTest &namesTest, QStringList *uncertain)
{
    const QStringList lines = text.split(u'\n');
    QStringList out;
    out.reserve(lines.size());
    std::optional<TextTable> table;
    bool headerLast = false;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString &line = lines.at(l);
        const bool afterHeader = std::exchange(headerLast, false);
        const RowPieces pieces = piecesOf(line);
        QStringList words;
        for (qsizetype i = 0; i < pieces.words.size(); ++i)
            words.append(pieces.word(line, i));
        if (const std::optional<QList<HeaderTitle>> titles = headerTitlesOf(words, pieces.cellOf)) {
            table = textTableOf(*titles);
            QList<bool> dropped(words.size(), false);
            for (const HeaderTitle &title : *titles) {
                for (qsizetype w = title.first; title.role == ColumnRole::other && w <= title.last; ++w)
                    dropped[w] = true;
            }
            out.append(table ? withoutWords(line, pieces.words, dropped, 0, words.size()) : line);
            headerLast = true;
            continue;
        }
        // A sentence, a note or a line of no result (a formula, an address)
        // reads no row, whatever its last words.
        if (!table || words.isEmpty() || isProse(trim(line)) || printsNoResult(line)) {
            out.append(line);
            continue;
        }
        RowWalk walk(line, pieces, table->roles, unitAliases, namesTest);
        if (!walk.read()) {
            if (uncertain)
                uncertain->append(trim(line));
            out.append(line);
            continue;
        }
        const QList<qsizetype> &starts = walk.tableStarts();
        QStringList parts;
        for (qsizetype t = 0; t < starts.size(); ++t) {
            const qsizetype to = t + 1 < starts.size() ? starts.at(t + 1) : words.size();
            const QString part = withoutWords(line, pieces.words, walk.dropped(), starts.at(t), to);
            if (!part.isEmpty())
                parts.append(part);
        }
        // The first table's name wrapped round its cells ("Mean Corpuscular"
        // above, "Volume (MCV)" below): the other tables' rows go before its
        // first line, so that the name's lines and its cells stay together.
        if (walk.firstWithoutName() && parts.size() > 1 && !out.isEmpty() && !afterHeader
            && !trim(out.last()).isEmpty()) {
            const QString nameLine = out.takeLast();
            out += parts.mid(1);
            out << nameLine << parts.first();
            continue;
        }
        // A line under the row that starts at the margin goes on with the
        // first table's name, wrapped in its column: that row comes last, so
        // the line stands under it.
        const QString next = l + 1 < lines.size() ? lines.at(l + 1) : QString();
        if (next.isEmpty() || !isTrimSpace(next.front()))
            std::reverse(parts.begin(), parts.end());
        out += parts;
    }
    return out.join(u'\n');
}

} // namespace corvane
