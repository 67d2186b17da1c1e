#include "column_cells.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "printed_range.h"
#include "text_util.h"

#include <QList>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

// A lab's own code: capitals and two digits or more ("CH118", "HM-45").
const QRegularExpression &labCodeRe()
{
    static const QRegularExpression code = ecmaRegex(QStringLiteral(R"(^[A-Z]{1,4}-?\d{2,5}$)"));
    return code;
}

// A word that is one of a result's cells, or starts one: a number, a
// comparison, a flag, a unit, a result in words.
bool startsAResultCell(const QString &row, const WordSpan &word, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression signOrFlag = ecmaRegex(
        QStringLiteral(R"(^(?:[<>≤≥]=?|\(?(?:HH|LL|H|L|High|Low|Critical|Abnormal)\)?\*?|[*↑↓])$)"), Ci);
    static const QRegularExpression wordResult
        = ecmaRegex(QStringLiteral("^(?:") + labpat::textResultSource() + QStringLiteral(")(?![A-Za-z])"), Ci);
    const QString text = row.mid(word.start, word.end - word.start);
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }) || ecmaTest(signOrFlag, text))
        return true;
    const QString rest = row.mid(word.start);
    return !unitAtStart(rest, unitAliases).isEmpty() || ecmaTest(wordResult, rest);
}

// "Free T4  01  1.7 ng/dL": a lab's code of two digits, zero first, right
// after the name with a value after it, and its unit, its range or nothing
// after that ("pH  02  9.1  4.6 - 8.0", "INR  01  < 0.7"). No value is
// printed with a zero before its tens, and the number after it is the value.
bool isPaddedCodeBeforeValue(const QString &row, const QList<WordSpan> &words, qsizetype i, const UnitAliasMap &unitAliases)
{
    static const QRegularExpression padded = ecmaRegex(QStringLiteral(R"(^0\d$)"));
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^(?:[<>≤≥]=?)?\d+(?:[.,]\d+)?$)"));
    static const QRegularExpression sign = ecmaRegex(QStringLiteral(R"(^[<>≤≥]=?$)"));
    static const QRegularExpression plainNumber = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?$)"));
    const auto text = [&](qsizetype w) { return row.mid(words.at(w).start, words.at(w).end - words.at(w).start); };
    if (i + 1 >= words.size() || !ecmaTest(padded, text(i)))
        return false;
    qsizetype value = i + 1;
    if (ecmaTest(sign, text(value)) && value + 1 < words.size())
        ++value;
    if (!ecmaTest(number, text(value)) || (value > i + 1 && !ecmaTest(plainNumber, text(value))))
        return false;
    // Only the name's words before it: a number a word of the name follows
    // ("25 Hydroxy") is the name's.
    for (qsizetype w = 0; w < i; ++w) {
        const bool beforeANameWord = w + 1 < i && text(w + 1).front().isLetter()
            && unitAtStart(row.mid(words.at(w + 1).start), unitAliases).isEmpty();
        if (startsAResultCell(row, words.at(w), unitAliases) && !text(w).front().isLetter() && !beforeANameWord)
            return false;
    }
    if (value + 1 >= words.size())
        return true;
    const QString rest = row.mid(words.at(value + 1).start);
    return !unitAtStart(rest, unitAliases).isEmpty() || readPrintedRange(rest, unitAliases).has_value();
}

// Whether word `last` ends a unit of several words that starts before it
// ("mm/1st hr", "mL/min/1.73 m²"), the name's first word aside.
bool endsAUnit(const QString &row, const QList<WordSpan> &words, qsizetype last,
               const UnitAliasMap &unitAliases)
{
    constexpr qsizetype kLongestUnitWords = 3;
    for (qsizetype first = std::max<qsizetype>(1, last - kLongestUnitWords + 1); first < last; ++first) {
        const QString unit = unitAtStart(row.mid(words.at(first).start), unitAliases);
        if (!unit.isEmpty() && wordSpans(unit).size() == last - first + 1)
            return true;
    }
    return false;
}

} // namespace

std::optional<NamedColumnCell> namedColumnCell(const QString &cell)
{
    static const QRegularExpression urine
        = ecmaRegex(QStringLiteral(R"(^(?:(?:spot|random|24\s*-?\s*h(?:ou)?rs?)\s+)?urine$)"), Ci);
    static const QRegularExpression stool = ecmaRegex(QStringLiteral(R"(^(?:stool|faeces|feces)$)"), Ci);
    static const QRegularExpression blood = ecmaRegex(
        QStringLiteral(R"(^(?:serum|plasma|(?:serum\s*/\s*plasma|plasma\s*/\s*serum)|(?:edta|fluoride|citrated?|heparin(?:ised|ized)?)\s+(?:plasma|(?:whole\s+)?blood))"
                       R"(|(?:whole|venous|capillary|arterial|edta)\s+blood|edta|sr\.?)$)"),
        Ci);
    static const QRegularExpression method = ecmaRegex(
        QStringLiteral(R"(^(?:(?:clia|eclia|cmia|hplc|calculated|enzymatic|ise(?:\s+(?:in)?direct)?|elisa|photometry|urease)"
                       R"(|hexokinase|jaffe|kinetic|colorimetric|spectrophotometry|(?:immuno)?turbidimetry|immunoassay)"
                       R"(|impedance|flow\s+cytometry|microscopy|dipstick)[\s,]*){1,3}$)"),
        Ci);
    static const QRegularExpression department = ecmaRegex(
        QStringLiteral(R"(^(?:(?:clinical\s+)?(?:bio)?chemistry|ha?ematology|serology|immunology|endocrinology)"
                       R"(|microbiology|clinical\s+pathology|routine|special|general)$)"),
        Ci);
    // Most cells are none of the forms: one pass over the text tells so for
    // those read without regard to case, instead of one pass each. A form
    // added above goes into this list too.
    static const QRegularExpression anyOfThem = [&] {
        QString either;
        for (const QRegularExpression *form : { &urine, &stool, &blood, &method, &department })
            either += (either.isEmpty() ? QString() : QStringLiteral("|")) + QStringLiteral("(?:") + form->pattern()
                + QStringLiteral(")");
        return QRegularExpression(either, urine.patternOptions());
    }();
    const QString text = trim(cell);
    // A lab's code starts with a capital and is ten characters at most.
    constexpr qsizetype kLongestLabCode = 10;
    const auto mayBeLabCode = [&text] {
        return !text.isEmpty() && text.size() <= kLongestLabCode && text.front() >= u'A' && text.front() <= u'Z';
    };
    if (!ecmaTest(anyOfThem, text))
        return mayBeLabCode() && ecmaTest(labCodeRe(), text) ? std::optional(NamedColumnCell {}) : std::nullopt;
    if (ecmaTest(urine, text))
        return NamedColumnCell { Specimen::urine };
    if (ecmaTest(stool, text))
        return NamedColumnCell { Specimen::stool };
    if (ecmaTest(blood, text))
        return NamedColumnCell { Specimen::blood };
    if (ecmaTest(method, text) || ecmaTest(labCodeRe(), text) || ecmaTest(department, text))
        return NamedColumnCell {};
    return std::nullopt;
}

QStringList withColumnCellsApart(const QString &cell)
{
    const QString text = trim(cell);
    if (namedColumnCell(text))
        return { text };
    // Where a column's cell may end: after a word, or after the letters a
    // mark, a number or a capital is run into ("Photometry%",
    // "Photometry225", "PhotometryNon Reactive", "Pale YellowBiochemistry").
    QList<qsizetype> ends;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const bool blank = isTrimSpace(text.at(i)) && !isTrimSpace(text.at(i - 1));
        const bool capital = text.at(i - 1).isLower() && text.at(i).isUpper();
        const bool runIn = capital
            || (text.at(i - 1).isLetter() && !text.at(i).isLetter() && !isTrimSpace(text.at(i)) && text.at(i) != u'-'
                && text.at(i) != u'.');
        if (blank || runIn)
            ends.append(i);
    }
    for (const qsizetype end : std::as_const(ends)) {
        const QString head = trim(text.left(end));
        const QString rest = trim(text.mid(end));
        if (!rest.isEmpty() && namedColumnCell(head) && !namedColumnCell(rest))
            return { head, rest };
    }
    for (qsizetype k = ends.size() - 1; k >= 0; --k) {
        const QString rest = trim(text.left(ends.at(k)));
        const QString tail = trim(text.mid(ends.at(k)));
        if (!rest.isEmpty() && namedColumnCell(tail) && !namedColumnCell(rest))
            return { rest, tail };
    }
    return { text };
}

RowWithoutColumns withoutColumnCells(const QString &row, const UnitAliasMap &unitAliases,
                                     const QSet<QString> &nameWords)
{
    const QList<WordSpan> words = wordSpans(row);
    // The runs of words that read as a column's cell, the longest at each
    // place; never the first word, which starts the name.
    struct Run
    {
        qsizetype first = 0;
        qsizetype last = 0;
        bool specimen = false;
    };
    constexpr qsizetype kLongestCell = 3;
    QList<Run> runs;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (isPaddedCodeBeforeValue(row, words, i, unitAliases)) {
            runs.append({ i, i, false });
            continue;
        }
        for (qsizetype n = std::min(kLongestCell, words.size() - i); n >= 1; --n) {
            const QString text = row.mid(words.at(i).start, words.at(i + n - 1).end - words.at(i).start);
            const std::optional<NamedColumnCell> cell = namedColumnCell(text);
            if (!cell || (ecmaTest(labCodeRe(), text) && nameWords.contains(compactAliasKey(text))))
                continue;
            runs.append({ i, i + n - 1, cell->specimen.has_value() });
            i += n - 1;
            break;
        }
    }
    // A run is a column's cell where a result's cell stands beside it (other
    // such runs between them passed over).
    const auto isRunWord = [&runs](qsizetype w) {
        return std::any_of(runs.cbegin(), runs.cend(), [w](const Run &run) { return w >= run.first && w <= run.last; });
    };
    // A specimen before the result's first cell may be the name's own
    // ("Glucose tolerance 1 hour Serum 12.37", "Protein Urine 20"): the
    // check weighs it there as a word of the name.
    const auto besideACell = [&](const Run &run) {
        qsizetype before = run.first - 1;
        while (before > 0 && isRunWord(before))
            --before;
        qsizetype after = run.last + 1;
        while (after < words.size() && isRunWord(after))
            ++after;
        const bool afterACell = before > 0
            && (startsAResultCell(row, words.at(before), unitAliases)
                || endsAUnit(row, words, before, unitAliases));
        return afterACell
            || (!run.specimen && after < words.size() && startsAResultCell(row, words.at(after), unitAliases));
    };
    // ", Serum" after a name is the name's own: where it was measured.
    const auto endsAName = [&](const Run &run) {
        const WordSpan &before = words.at(run.first - 1);
        return row.at(before.end - 1) == u',';
    };
    QList<Run> columns;
    for (const Run &run : std::as_const(runs)) {
        if (besideACell(run) && !endsAName(run))
            columns.append(run);
    }
    if (columns.isEmpty())
        return { row, row };
    const auto without = [&](bool keepSpecimens) {
        QString out;
        qsizetype from = 0;
        for (const Run &run : std::as_const(columns)) {
            if (keepSpecimens && run.specimen)
                continue;
            out += row.mid(from, words.at(run.first).start - from);
            from = run.last + 1 < words.size() ? words.at(run.last + 1).start : row.size();
        }
        out += row.mid(from);
        return trim(out);
    };
    return { without(false), without(true) };
}

} // namespace corvane
