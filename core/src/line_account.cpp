#include "line_account.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "printed_numbers.h"
#include "printed_result.h"
#include "result_columns.h"
#include "text_util.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// A row's letters and digits, lower-cased as printedRowKey spells them,
// with the character of the row each stands for and where its words start:
// one row is found in another only whole words at a time ("Hb 13" is no
// part of "Hb 13.5"), however either spaces its cells or marks its numbers
// ("13,8" and "13.8", "136L" and "136 L").
class RowKey
{
public:
    explicit RowKey(const QString &row)
    {
        qsizetype last = -1; // the row's character of the last key character
        for (qsizetype i = 0; i < row.size(); ++i) {
            QChar c = row.at(i);
            if (c == QChar(0x00b5) || c == QChar(0x03bc))
                c = QLatin1Char('u');
            else if (c == QChar(0x00d7)) // "×10³" as the clean-up writes it, "x10^3"
                c = QLatin1Char('x');
            else if (c.isNumber() && c.digitValue() >= 0)
                c = QChar(u'0' + c.digitValue());
            if (!c.isLetterOrNumber())
                continue;
            bool starts = _key.isEmpty() || c.isDigit() != _key.back().isDigit();
            for (qsizetype k = last + 1; k < i && !starts; ++k) {
                // A decimal or thousands mark between digits parts no word.
                const bool mark = QStringView(u".,'\u2019").contains(row.at(k)) && c.isDigit();
                starts = !mark;
            }
            _key.append(c.toLower());
            _at.append(i);
            _starts.append(starts);
            last = i;
        }
    }

    bool isEmpty() const { return _key.isEmpty(); }

    // True when each of this row's words is one of `other`'s, each used
    // once: a line a stored row took whole with words of another line
    // ("Glucose tolerance 1 < 7.77 2.08" of "... 1 hour < 7.77 2.08").
    bool isWordsOf(const RowKey &other) const
    {
        QStringList theirs = other.words();
        const QStringList mine = words();
        return mine.size() > 1 && std::all_of(mine.cbegin(), mine.cend(), [&theirs](const QString &word) {
                   return theirs.removeOne(word);
               });
    }
    // The row's character the key starts at.
    qsizetype firstAt() const { return _at.isEmpty() ? 0 : _at.first(); }

    // The span of this row's characters that holds `other` whole, its first
    // word to its last, starting at `from` or after; none where it does not.
    std::optional<std::pair<qsizetype, qsizetype>> find(const RowKey &other, qsizetype from = 0) const
    {
        if (other._key.isEmpty())
            return std::nullopt;
        for (qsizetype at = _key.indexOf(other._key); at >= 0; at = _key.indexOf(other._key, at + 1)) {
            const qsizetype end = at + other._key.size();
            if (_at.at(at) >= from && _starts.at(at) && (end == _key.size() || _starts.at(end)))
                return std::pair { _at.at(at), _at.at(end - 1) + 1 };
        }
        return std::nullopt;
    }

    // Its words of digits.
    QStringList numbers() const
    {
        QStringList numbers = words();
        numbers.removeIf([](const QString &word) { return !word.front().isDigit(); });
        return numbers;
    }

    // Its words, as printed in order.
    QStringList words() const
    {
        QStringList words;
        for (qsizetype i = 0; i < _key.size(); ++i) {
            if (_starts.at(i) || words.isEmpty())
                words.append(QString());
            words.last().append(_key.at(i));
        }
        return words;
    }

private:
    QString _key;
    QList<qsizetype> _at;
    QList<bool> _starts;
};

// "Creatinine-1.1, Urea-32, Uric acid-7.4 (slightly high).": a message of
// two or more clauses, each a test's name joined to its value by a hyphen.
bool printsHyphenedPairs(const QString &line, const LabTextCatalog &catalog)
{
    static const QRegularExpression pair
        = ecmaRegex(QStringLiteral(R"(^\s*([A-Za-z][A-Za-z .]*?[A-Za-z.])-(\d+(?:\.\d+)?)(?![\d.]\d))"));
    static const QRegularExpression clauseEnd = ecmaRegex(QStringLiteral(R"([,;]\s)"));
    qsizetype pairs = 0;
    for (const QString &clause : line.split(clauseEnd)) {
        const QRegularExpressionMatch m = pair.match(clause);
        pairs += m.hasMatch()
            && looksLikeResultRow(m.captured(1) + QLatin1Char(' ') + m.captured(2), catalog,
                                  RowText::printed);
    }
    constexpr qsizetype kFewestPairs = 2;
    return pairs >= kFewestPairs;
}

// The line's numbers read by the report's decimal mark ("0,9" is no code
// with a zero before it in a report of decimal commas).
bool isRowOfAnyTest(const QString &line, DecimalMark mark, const LabTextCatalog &catalog)
{
    const QString plain = plainPrintedNumbers(line, mark);
    return looksLikeResultRow(plain, catalog, RowText::printed) || looksLikeRowOfAnyName(plain, catalog)
        || printsHyphenedPairs(plain, catalog);
}

// The numbers that stand as words of their own, their digits alone as
// RowKey spells them: the "1" of "HbA1c" is the name's.
QStringList standaloneNumbers(const QString &line)
{
    static const QRegularExpression number
        = ecmaRegex(QStringLiteral(R"((?<![A-Za-z\d.,])\d+(?:[.,'’]\d+)*(?![A-Za-z\d]))"));
    QStringList numbers;
    for (auto it = number.globalMatch(line); it.hasNext();) {
        QString digits;
        for (const QChar c : it.next().captured(0)) {
            if (c.isDigit())
                digits.append(c);
        }
        numbers.append(digits);
    }
    return numbers;
}

// A line that may be the end of a name wrapped round its cells
// ("Cholesterol"): a few words and no caption, never a note ("Comment: eGFR
// 60 - 89 with ...").
bool isNameWrap(const QString &line)
{
    constexpr qsizetype kLongestWrap = 8; // words
    return !line.contains(u':') && line.split(u' ', Qt::SkipEmptyParts).size() <= kLongestWrap;
}

// "Sugar is still on the higher side. Continue Metformin 500 mg ...": prose
// of more than one sentence that gives no test's result in the sentence of
// its name.
bool isProseOfNoResult(const QString &line, const LabTextCatalog &catalog)
{
    static const QRegularExpression sentenceEnd = ecmaRegex(QStringLiteral(R"([.!?](?!\d)\s+\S)"));
    return ecmaTest(sentenceEnd, line) && isEducationalProse(line)
        && !looksLikeResultRow(line, catalog, RowText::printed);
}

// A report's line as a named row is placed on it: its words, and the
// numbers that stand as words of their own.
struct LineWords
{
    QStringList words;
    QStringList numbers;
};

// Where a named row stands among the report's lines: the fewest lines in a
// row (at most three) that hold all its words, each line giving some. The
// lines that print no number are a heading or a name drawn in ("Albumin
// CALCIUM, PHOSPHATE 40 g/L" of "Albumin 40 g/L" over the heading
// "CALCIUM, PHOSPHATE").
struct NamedPlace
{
    qsizetype first = 0; // its first line
    qsizetype last = 0; // its last line
    QList<qsizetype> otherLines; // its lines that print no number
    qsizetype valueLine = -1; // the line that gives its value
    qsizetype valueWords = 0; // its words the lines that print numbers give
    qsizetype otherWords = 0; // its words the other lines give
    QString firstWord;
    QString value; // its first number, as RowKey spells it
};

std::optional<NamedPlace> placeAmong(const QString &text, const QList<LineWords> &lines)
{
    constexpr qsizetype kMostLines = 3;
    const QStringList words = RowKey(text).words();
    const QStringList numbers = standaloneNumbers(text);
    if (words.isEmpty() || numbers.isEmpty())
        return std::nullopt;
    for (qsizetype span = 1; span <= kMostLines; ++span) {
        for (qsizetype first = 0; first + span <= lines.size(); ++first) {
            QStringList left = words;
            NamedPlace place { first, first + span - 1, {}, -1, 0, 0, words.first(), numbers.first() };
            bool eachGives = true;
            for (qsizetype l = first; l < first + span && eachGives; ++l) {
                const LineWords &line = lines.at(l);
                const bool printsNumber = !line.numbers.isEmpty();
                qsizetype given = 0;
                for (const QString &word : line.words)
                    given += left.removeOne(word);
                eachGives = given > 0;
                (printsNumber ? place.valueWords : place.otherWords) += given;
                if (!printsNumber)
                    place.otherLines.append(l);
                if (place.valueLine < 0 && line.numbers.contains(place.value))
                    place.valueLine = l;
            }
            // A letter the clean-up put before a unit ("x10^3/uL") is no word of another line.
            left.removeIf([](const QString &word) { return word.size() == 1 && word.front().isLetter(); });
            if (eachGives && left.isEmpty() && place.valueLine >= 0)
                return place;
        }
    }
    return std::nullopt;
}

// A printed row is one entry whichever pass named it and however: of rows
// named at the same value line, starting with the same word and giving the
// same value, the one that holds more of the lines that print numbers
// stays, and of two alike the one with less drawn in from the lines around;
// none stays where a row stored from that line gave that value. Rows of one
// line that give other values (two panels side by side) are apart. A line
// drawn in that is no heading is another row's name over its cells
// ("Hemoglobin A1c" over "HM-692 4.8 %"): where those cells are named alone,
// the name goes with them; else the row that drew it in stays named.
// Gives the rows kept, each with the text it is named by.
QList<std::pair<qsizetype, QString>> oncePerLine(const QList<qsizetype> &rows, const QStringList &named,
                                                 const QStringList &lines, const QList<RowKey> &lineKeys,
                                                 const QStringList &stored,
                                                 const QList<std::pair<QString, QString>> &storedHeads,
                                                 const std::function<bool(qsizetype)> &isHeading)
{
    if (rows.isEmpty())
        return {};
    QList<LineWords> lineWords;
    for (qsizetype l = 0; l < lines.size(); ++l)
        lineWords.append({ lineKeys.at(l).words(), standaloneNumbers(lines.at(l)) });
    QList<std::optional<NamedPlace>> places;
    for (const qsizetype i : rows)
        places.append(placeAmong(named.at(i), lineWords));
    const auto sameRow = [](const NamedPlace &a, const NamedPlace &b) {
        return a.valueLine == b.valueLine && a.firstWord == b.firstWord && a.value == b.value;
    };
    // The entry that names a line's cells alone: placed on that line, or
    // its words those of the line ("Yellowish Brown" under "Colour").
    const auto namedAlone = [&](qsizetype line) -> qsizetype {
        for (qsizetype m = 0; line < lines.size() && m < rows.size(); ++m) {
            const std::optional<NamedPlace> &place = places.at(m);
            if ((place && place->first == line && place->valueLine == line)
                || RowKey(named.at(rows.at(m))).words() == lineWords.at(line).words)
                return m;
        }
        return -1;
    };
    // Each of the row's lines but its value's is held by the row kept
    // instead, or is a name that goes with its cells named alone below it
    // (an entry and the name's line), or a heading; false where one is
    // none of these: a line with numbers of its own is another row's.
    using Move = std::pair<qsizetype, qsizetype>;
    const auto namesGoBelow
        = [&](const NamedPlace &mine, const std::function<bool(qsizetype)> &held, QList<Move> &moves) {
              moves.clear();
              for (qsizetype l = mine.first; l <= mine.last; ++l) {
                  if (l == mine.valueLine || held(l))
                      continue;
                  if (!mine.otherLines.contains(l))
                      return false;
                  if (const qsizetype cells = namedAlone(l + 1); cells >= 0)
                      moves.append({ cells, l });
                  else if (!isHeading(l))
                      return false;
              }
              return true;
          };
    QList<std::pair<QString, QString>> heads; // a stored row's first word and value, as RowKey spells them
    for (const auto &[name, value] : storedHeads) {
        const QStringList words = RowKey(name).words();
        const QStringList numbers = standaloneNumbers(value);
        heads.append(
            { words.isEmpty() ? QString() : words.first(), numbers.isEmpty() ? QString() : numbers.first() });
    }
    QList<RowKey> storedKeys;
    for (const QString &row : stored)
        storedKeys.append(RowKey(row));
    const auto storedThere = [&](const NamedPlace &place, QList<Move> &moves) {
        for (qsizetype h = 0; h < heads.size(); ++h) {
            if (heads.at(h).first != place.firstWord || heads.at(h).second != place.value)
                continue;
            for (qsizetype r = 0; r < stored.size(); ++r) {
                const RowKey &key = storedKeys.at(r);
                if (stored.at(r).startsWith(storedHeads.at(h).first) && key.find(lineKeys.at(place.valueLine))
                    && namesGoBelow(
                        place, [&](qsizetype l) { return key.find(lineKeys.at(l)).has_value(); }, moves))
                    return true;
            }
        }
        return false;
    };
    QList<bool> dropped(rows.size(), false);
    QList<QList<Move>> movesOf(rows.size());
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const std::optional<NamedPlace> &mine = places.at(k);
        if (!mine)
            continue;
        QList<Move> moves;
        if (storedThere(*mine, moves)) {
            dropped[k] = true;
            movesOf[k] = moves;
            continue;
        }
        for (qsizetype j = 0; j < rows.size() && !dropped.at(k); ++j) {
            const std::optional<NamedPlace> &theirs = places.at(j);
            if (j == k || !theirs || !sameRow(*mine, *theirs))
                continue;
            const bool better = theirs->valueWords > mine->valueWords
                || (theirs->valueWords == mine->valueWords
                    && (theirs->otherWords < mine->otherWords
                        || (theirs->otherWords == mine->otherWords && j < k)));
            const auto held = [&theirs](qsizetype l) { return l >= theirs->first && l <= theirs->last; };
            if (better && namesGoBelow(*mine, held, moves)) {
                dropped[k] = true;
                movesOf[k] = moves;
            }
        }
    }
    // A name goes only to cells that stay named; else its row stays.
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (dropped.at(k)
            && std::any_of(movesOf.at(k).cbegin(), movesOf.at(k).cend(),
                           [&dropped](const Move &move) { return dropped.at(move.first); }))
            dropped[k] = false;
    }
    QHash<qsizetype, QString> nameAbove;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (!dropped.at(k))
            continue;
        for (const auto &[cells, line] : std::as_const(movesOf.at(k)))
            nameAbove.insert(cells, lines.at(line));
    }
    QList<std::pair<qsizetype, QString>> once;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (dropped.at(k))
            continue;
        const QString &text = named.at(rows.at(k));
        once.append(
            { rows.at(k), nameAbove.contains(k) ? nameAbove.value(k) + QLatin1Char(' ') + text : text });
    }
    return once;
}

} // namespace

LineAccount::LineAccount(const LabTextCatalog &catalog)
    : _catalog(catalog)
{ }

void LineAccount::setLines(const QStringList &lines)
{
    _lines.clear();
    for (const QString &line : lines) {
        const QString printed = trim(line);
        if (!printed.isEmpty() && !ecmaTest(labpat::pageSeparatorLine(), printed))
            _lines.append(printed);
    }
    _mark = decimalMarkOf(_lines.join(QLatin1Char('\n')));
}

void LineAccount::stored(const QString &row, const QString &value)
{
    if (trim(row).isEmpty())
        return;
    _stored.append(row);
    // The row as stored may have left out a column its line prints (a
    // previous result, a date): its name and, after it, its value still
    // hold the line.
    const qsizetype at = value.isEmpty() ? -1 : row.indexOf(value);
    if (at > 0)
        _storedHeads.append({ row.left(at), value });
    else if (at < 0 && !value.isEmpty())
        _storedApart.append({ row, value });
}

void LineAccount::named(const QString &row)
{
    // "... 73 mL/min/1.73m2 Comment: eGFR 60 - 89 with ...": a note drawn
    // onto the row's end is no part of it.
    static const QRegularExpression note
        = ecmaRegex(QStringLiteral(R"(\s(?:comments?|notes?|remarks?|interpretation)\s*:\s*[A-Za-z])"),
                    EcmaFlag::CaseInsensitive);
    const QRegularExpressionMatch noteAt = note.match(row);
    const QString printed = trim(noteAt.hasMatch() ? row.left(noteAt.capturedStart()) : row);
    // Whichever pass gave up on it, a line that prints no result (a detail
    // of the report, a legend's sentence) is no row left unread.
    if (printed.isEmpty() || printsNoResult(printed) || printsAReportDetail(printed)
        || isInterpretationSentence(printed) || _named.contains(printed)
        || isProseOfNoResult(printed, _catalog))
        return;
    _named.append(printed);
}

void LineAccount::close()
{
    QList<RowKey> held;
    for (const QString &row : std::as_const(_stored))
        held.append(RowKey(row));
    // A row's cells named alone ("mg/dL < 35 < 100") hold no line of the
    // name wrapped round them: the name's lines and the cells are named
    // together below, the cells alone then a part of that row.
    for (const QString &row : std::as_const(_named)) {
        if (!printsCellsWithoutName(row, _catalog.unitAliases))
            held.append(RowKey(row));
    }
    const qsizetype storedCount = _stored.size();
    QList<std::pair<RowKey, RowKey>> heads; // name, value
    QSet<QString> values; // stored, as their keys spell them
    for (const auto &[name, value] : std::as_const(_storedHeads)) {
        heads.append({ RowKey(name), RowKey(value) });
        for (const QString &number : RowKey(value).numbers())
            values.insert(number);
    }
    // The line less the rows held inside it; none where a row held holds it.
    const auto rest = [&held, &heads, &values, storedCount](const QString &line) -> std::optional<QString> {
        const RowKey key(line);
        // "Your fasting glucose was 92 mg/dL and your HbA1c 5.4 %": a
        // sentence that gives again results stored from their rows.
        const QStringList numbers = standaloneNumbers(line);
        if (numbers.size() > 1 && std::all_of(numbers.cbegin(), numbers.cend(), [&values](const QString &number) {
                return values.contains(number);
            }))
            return std::nullopt;
        QString left = line;
        const auto blank = [&left](std::pair<qsizetype, qsizetype> span) {
            left.replace(span.first, span.second - span.first, QString(span.second - span.first, u' '));
        };
        for (qsizetype i = 0; i < held.size(); ++i) {
            const RowKey &row = held.at(i);
            if (row.find(key) || (i < storedCount && key.isWordsOf(row)))
                return std::nullopt;
            if (const auto span = key.find(row))
                blank(*span);
        }
        for (const auto &[name, value] : std::as_const(heads)) {
            const auto span = key.find(name);
            if (span && key.find(value, span->second))
                blank({ span->first, line.size() });
        }
        return left;
    };
    // A line no row held nor touched.
    const auto untouched = [&rest, this](qsizetype at) {
        const std::optional<QString> left = at < _lines.size() ? rest(_lines.at(at)) : std::nullopt;
        return left && *left == _lines.at(at);
    };
    const auto cellsAt = [&untouched, this](qsizetype at) {
        return untouched(at) && printsCellsWithoutName(_lines.at(at), _catalog.unitAliases);
    };
    // "Glucose, fasting" / "Result: 5.4 mmol/L": the cells under a name
    // stored alone, that print its value.
    const auto cellsOfStoredName = [this](qsizetype at) {
        if (at == 0)
            return false;
        const RowKey above(_lines.at(at - 1));
        const QStringList numbers = standaloneNumbers(_lines.at(at));
        const auto under = [&](const std::pair<QString, QString> &nameValue, bool alone) {
            const RowKey name(nameValue.first);
            const QStringList value = RowKey(nameValue.second).numbers();
            return above.find(name) && (!alone || above.words() == name.words()) && value.size() == 1
                && numbers.contains(value.first());
        };
        return std::any_of(_storedApart.cbegin(), _storedApart.cend(),
                           [&](const auto &row) { return under(row, false); })
            || std::any_of(_storedHeads.cbegin(), _storedHeads.cend(),
                           [&](const auto &row) { return under(row, true); });
    };
    QStringList found;
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        const QString &line = _lines.at(i);
        if (cellsOfStoredName(i))
            continue;
        const std::optional<QString> left = rest(line);
        if (!left)
            continue;
        if (isRowOfAnyTest(*left, _mark, _catalog)) {
            found.append(line);
            continue;
        }
        if (*left != line || !cellsAt(i + 1))
            continue;
        // "Whole Blood LDL" / "mg/dL < 35 < 100" / "Cholesterol": a name
        // wrapped round its cells, unless the line after its rest is the
        // next row's cells (names above their cells).
        const QString &cells = _lines.at(i + 1);
        if (untouched(i + 2) && isNameWrap(_lines.at(i + 2)) && !cellsAt(i + 2) && !cellsAt(i + 3)
            && !isRowOfAnyTest(_lines.at(i + 2), _mark, _catalog)
            && isRowOfAnyTest(line + QLatin1Char(' ') + _lines.at(i + 2) + QLatin1Char(' ') + cells, _mark, _catalog)) {
            found.append(line + QLatin1Char(' ') + cells + QLatin1Char(' ') + _lines.at(i + 2));
            i += 2;
            continue;
        }
        // "Haemoglobin" / "13.5 g/dL 13.0 - 17.0": a name alone above its cells.
        const QString joined = line + QLatin1Char(' ') + cells;
        if (isRowOfAnyTest(joined, _mark, _catalog)) {
            found.append(joined);
            ++i;
        }
    }
    for (const QString &row : std::as_const(found))
        named(row);
}

QStringList LineAccount::namedRows() const
{
    QList<RowKey> keys;
    for (const QString &row : _named)
        keys.append(RowKey(row));
    // A row named whole inside another named one is that line again.
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < _named.size(); ++i) {
        bool inOther = false;
        for (qsizetype j = 0; j < _named.size() && !inOther; ++j) {
            const bool longer = _named.at(j).size() > _named.at(i).size() || (_named.at(j).size() == _named.at(i).size() && j < i);
            inOther = j != i && longer && keys.at(j).find(keys.at(i));
        }
        if (!inOther)
            kept.append(i);
    }
    // In the report's order: by the line that holds it, else by the line it
    // starts with (a row joined from several); one of neither stays after
    // the row named before it.
    QList<RowKey> lineKeys;
    for (const QString &line : _lines)
        lineKeys.append(RowKey(line));
    // A heading: a line in capitals ("CALCIUM, PHOSPHATE", "HEMOGLOBIN
    // A1c") of no number (none run into a word's end either:
    // "TRANSAMINASE40") over a table's header or over a row with a name of
    // its own; not over cells that start with a code ("HM-692 4.8 %"),
    // which are its own. A name's wrap ("Cholesterol Ratio") is no heading.
    static const QRegularExpression wordFirst = ecmaRegex(QStringLiteral(R"(^[^\s\d]+(?:\s|$))"));
    static const QRegularExpression numberEnd = ecmaRegex(QStringLiteral(R"(\d(?:[\s,;:)\]]|$))"));
    static const QRegularExpression capitalsFirst
        = ecmaRegex(QStringLiteral(R"(^[A-Z]{2,}(?:[\s,;:/&-]|$))"));
    const auto isHeading = [this](qsizetype l) {
        if (l + 1 >= _lines.size() || !ecmaTest(capitalsFirst, _lines.at(l))
            || ecmaTest(numberEnd, _lines.at(l)) || isRowOfAnyTest(_lines.at(l), _mark, _catalog))
            return false;
        const QString &below = _lines.at(l + 1);
        return isTableHeader(below) || (ecmaTest(wordFirst, below) && isRowOfAnyTest(below, _mark, _catalog));
    };
    const QList<std::pair<qsizetype, QString>> once
        = oncePerLine(kept, _named, _lines, lineKeys, _stored, _storedHeads, isHeading);
    const auto lineOf = [&](const RowKey &row) -> std::optional<qsizetype> {
        for (qsizetype l = 0; l < lineKeys.size(); ++l) {
            if (lineKeys.at(l).find(row))
                return l;
        }
        for (qsizetype l = 0; l < lineKeys.size(); ++l) {
            if (const auto span = row.find(lineKeys.at(l)); span && span->first == row.firstAt())
                return l;
        }
        return std::nullopt;
    };
    QList<std::pair<qsizetype, QString>> order; // line, row
    qsizetype previous = -1;
    for (const auto &[i, text] : once) {
        previous = lineOf(keys.at(i)).value_or(previous);
        order.append({ previous, text });
    }
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList rows;
    for (const auto &[line, row] : std::as_const(order))
        rows.append(row);
    return rows;
}

} // namespace corvane
