/*
 * Turns lab text whose result cells stand on separate lines back into rows, by splitting it into
 * lines, regrouping them and joining them with newlines. One pass glues the pieces of ranges and
 * labels, one pairs a run of names with the value rows under it, and one hands a leftover value
 * line to a name above it. Both pairing passes go by position first and then refuse a pair whose
 * unit cannot belong to the named test. Lines that find no partner stay in the text in their
 * order. No pass calls another, so the caller decides which run and when.
 */
#include "lab_row_repair.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_row_match.h"
#include "lab_text_util.h"
#include "text_util.h"

#include <optional>
#include <vector>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

// ---- unit fit of a test name and a unit --------------------------------------

bool isEnzymeName(const QString &label)
{
    // The word boundaries keep short names such as "alt" or "ast" from matching inside longer
    // words like "salt" or "fasting".
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(\b(ggt|sgot|sgpt|ast|alt|alkaline\s*phosphatase|alp)\b)"), Ci);
    return ecmaTest(re, label);
}

bool isBilirubinName(const QString &label)
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("bilirubin"), Ci);
    return ecmaTest(re, label);
}

bool isProteinName(const QString &label)
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(\b(albumin|globulin|total\s*protein|protein)\b)"), Ci);
    return ecmaTest(re, label);
}

const QRegularExpression &unitsPerLitreRe()
{
    // Matches lower case only, so callers lower the text first; the slash may be absent ("u/l" or
    // "ul").
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\bu/?l\b)"));
    return re;
}

const QRegularExpression &mgPerDlRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\bmg/?dl\b)"));
    return re;
}

const QRegularExpression &gPerDlRe()
{
    // The leading boundary keeps "mg/dl" out: its g follows an m, so there is no word start before
    // it.
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\bg/?dl\b)"));
    return re;
}

bool orphanUnitsPlausible(const QString &label, const QString &unit)
{
    const QString u = unit.toLower();
    // The literals "uil", "mgidl" and "gidl" cover a slash misread as the letter I, which the
    // patterns do not accept.
    const bool perLitre = ecmaTest(unitsPerLitreRe(), u) || u == QLatin1StringView("uil");
    const bool massPerDl = ecmaTest(mgPerDlRe(), u) || u == QLatin1StringView("mgidl")
        || ecmaTest(gPerDlRe(), u) || u == QLatin1StringView("gidl");
    if (massPerDl && isEnzymeName(label))
        return false;
    if (perLitre && (isBilirubinName(label) || isProteinName(label)))
        return false;
    // A unit outside both groups, or a name of none of the three kinds, is no evidence against the
    // pair, so it passes.
    return true;
}

// What a stacked name may be zipped with: an enzyme not in mg/dL or g/dL,
// bilirubin not in U/L.
struct ZipFit
{
    bool enzyme = false;
    bool bilirubin = false;
};

bool zipPairPlausible(const ZipFit &name, const QString &row)
{
    // The row is value, unit and range in one text, so the unit is searched for anywhere in it.
    const QString r = row.toLower();
    if (name.enzyme && (ecmaTest(mgPerDlRe(), r) || ecmaTest(gPerDlRe(), r)))
        return false;
    return !(name.bilirubin && ecmaTest(unitsPerLitreRe(), r));
}

// ---- reflow ------------------------------------------------------------------

bool isPageSeparator(const QString &line)
{
    return ecmaTest(labpat::pageSeparatorLine(), line);
}

bool isValueish(const QString &line)
{
    static const QRegularExpression value
        = ecmaRegex(QStringLiteral(R"(^[<>]?\d+(?:\.\d+)?(?:\s*(?:[HL]\*?))?$)"), Ci);
    // The separator is a run from a character class, so "3.5 - 5.1", "3.5–5.1" and "3.5 to 5.1"
    // all match.
    static const QRegularExpression range
        = ecmaRegex(QStringLiteral(R"(^\d+(?:\.\d+)?\s*[-–to]+\s*\d+(?:\.\d+)?$)"), Ci);
    if (ecmaTest(value, line) || ecmaTest(range, line))
        return true;
    // The length and space limits leave a longer phrase that contains a unit free to count as a
    // label.
    if (ecmaTest(labpat::labUnitToken(), line) && line.size() <= 12)
        return !line.contains(QLatin1Char(' '));
    return false;
}

bool isLabelFrag(const QString &line)
{
    static const QRegularExpression oneWord
        = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9,\-]{0,28},?$)"));
    static const QRegularExpression wordStart = ecmaRegex(QStringLiteral(R"(^[A-Za-z(])"));
    static const QRegularExpression digit = ecmaRegex(QStringLiteral(R"(\d)"));
    // These refusals must come before the shape tests, because a bare unit such as "mg" would also
    // pass as a single word.
    if (isPageSeparator(line) || isValueish(line) || ecmaTest(labpat::methodNoiseLine(), line)
        || isLabSectionOrPanelTitle(line) || ecmaTest(labpat::headerNoise(), line)
        || ecmaTest(labpat::refBandLabelLine(), line))
        return false;
    if (ecmaTest(oneWord, line))
        return true;
    if (line.size() >= 29)
        return false;
    // A fragment of several words may hold no digit and at most three pieces. Digits are allowed
    // only in the one-word form, so "B12" fits that pattern while "Vitamin B12" fits neither.
    return ecmaTest(wordStart, line) && !ecmaTest(digit, line) && whitespacePieceCount(line) < 4;
}

QStringList joinRangePieces(const QStringList &lines)
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(^\d+(?:\.\d+)?$)"));
    static const QRegularExpression dash = ecmaRegex(QStringLiteral(R"(^[-–—]$)"));
    QStringList out;
    for (qsizetype i = 0; i < lines.size();) {
        // "3.5", "-", "5.1" on three lines become "3.5 - 5.1". The bound check comes first, so the
        // last two lines of the text are copied singly.
        if (i + 2 < lines.size() && ecmaTest(number, lines.at(i)) && ecmaTest(dash, lines.at(i + 1))
            && ecmaTest(number, lines.at(i + 2))) {
            out.append(lines.at(i) + QStringLiteral(" - ") + lines.at(i + 2));
            i += 3;
        } else {
            out.append(lines.at(i));
            ++i;
        }
    }
    return out;
}

QStringList joinLabelFragments(const QStringList &lines)
{
    // A specimen word closes a label: "Glucose", "Fasting", "Serum" give "Glucose Fasting Serum",
    // and the next fragment starts a new label.
    static const QRegularExpression specimenEnd
        = ecmaRegex(QStringLiteral(R"(\b(serum|plasma|blood|urine|whole\s*blood)\s*$)"), Ci);
    QStringList out;
    QStringList pending;
    const auto flush = [&out, &pending] {
        if (!pending.isEmpty())
            out.append(pending.join(QLatin1Char(' ')));
        pending.clear();
    };
    for (const QString &line : lines) {
        if (isPageSeparator(line)) {
            flush();
            out.append(line);
        } else if (isLabelFrag(line)) {
            pending.append(line);
            // The cap of six pieces keeps a long run of one-word lines from collapsing into a
            // single label.
            if (pending.size() >= 6 || ecmaTest(specimenEnd, pending.join(QLatin1Char(' '))))
                flush();
        } else {
            flush();
            out.append(line);
        }
    }
    // Without this last flush a label at the very end of the text would be lost.
    flush();
    return out;
}

// ---- stitching ---------------------------------------------------------------

// "25 Hydroxy" over "65 ng/mL 30 - 100": a name that starts with a number,
// its cells on the line below, is no value and unit (`word` the one read as
// its unit).
bool startsNameAboveCells(const QStringList &lines, qsizetype at, const QString &word)
{
    const bool cellsBelow = at + 1 < lines.size()
        && (ecmaTest(labpat::valueUnitLineRe(), lines.at(at + 1)) || ecmaTest(labpat::valueLineRe(), lines.at(at + 1)));
    // "Hydroxy" passes as a capitalised word, while "mg/dL" fails at its first letter and "IU" on
    // length. The length test also guards front() against an empty word.
    return cellsBelow && word.size() > 3 && word.front().isUpper()
        && std::all_of(word.cbegin() + 1, word.cend(), [](QChar c) { return c.isLower(); });
}

bool isCompleteRow(const QString &line)
{
    return matchSameLineLabRow(line) || matchSameLineRangeUnitLabRow(line) || matchDottedLabRow(line);
}

// The value row that starts at a line: value, unit and range as one text,
// and the position after the lines it took.
struct ValueRow
{
    QString text;
    // Index of the first line not taken, which is where the next row is looked for.
    qsizetype next = 0;
};

class StackedRows
{
public:
    // The caches are sized from _lines, not from the moved-from parameter, so _lines must stay
    // declared before them.
    explicit StackedRows(QStringList lines)
        : _lines(std::move(lines))
        , _isName(_lines.size())
        , _rows(_lines.size())
    { }

    QStringList stitch();

private:
    bool isName(qsizetype i);
    const std::optional<ValueRow> &valueRowAt(qsizetype k);
    std::optional<ValueRow> readValueRow(qsizetype k);

    QStringList _lines;
    std::vector<std::optional<bool>> _isName;
    // The outer optional is empty until the line has been read; an empty inner one means it was
    // read and no value row starts there. The vector keeps its size, so references from valueRowAt
    // stay valid.
    std::vector<std::optional<std::optional<ValueRow>>> _rows;
};

bool StackedRows::isName(qsizetype i)
{
    std::optional<bool> &cached = _isName[size_t(i)];
    if (!cached)
        cached = looksLikeAnalyteLabelLine(_lines.at(i));
    return *cached;
}

const std::optional<ValueRow> &StackedRows::valueRowAt(qsizetype k)
{
    auto &cached = _rows[size_t(k)];
    if (!cached)
        cached = readValueRow(k);
    return *cached;
}

std::optional<ValueRow> StackedRows::readValueRow(qsizetype k)
{
    const qsizetype n = _lines.size();
    if (isName(k))
        return std::nullopt;
    QString value;
    QString unit;
    QString range;
    qsizetype next = k + 1;
    if (const auto m = labpat::valueUnitLineRe().match(_lines.at(k)); m.hasMatch()) {
        if (startsNameAboveCells(_lines, k, m.captured(2)))
            return std::nullopt;
        value = m.captured(1);
        // A flag between the value and its unit is the value's ("78 H U/L").
        if (const QString flag = trim(_lines.at(k).mid(m.capturedEnd(1), m.capturedStart(2) - m.capturedEnd(1)));
            !flag.isEmpty())
            value += QLatin1Char(' ') + flag;
        unit = m.captured(2);
        // The limits are rewritten in one of three forms, "30-100", "up to 40" or "<40", whatever
        // spacing the line had.
        if (hasCaptured(m, 3) && hasCaptured(m, 4))
            range = m.captured(3) + QLatin1Char('-') + m.captured(4);
        else if (hasCaptured(m, 5))
            range = QStringLiteral("up to ") + m.captured(5);
        else if (hasCaptured(m, 6))
            range = QLatin1Char('<') + m.captured(6);
    } else if (const auto v = labpat::valueLineRe().match(_lines.at(k)); v.hasMatch()) {
        value = v.captured(1);
        // The next line is taken as the unit only if it cannot also be a value or a test name;
        // otherwise the row would swallow the start of another one.
        if (k + 1 < n && ecmaTest(labpat::unitLineRe(), _lines.at(k + 1))
            && !ecmaTest(labpat::valueLineRe(), _lines.at(k + 1)) && !isName(k + 1)) {
            unit = _lines.at(k + 1);
            next = k + 2;
        }
    } else {
        return std::nullopt;
    }
    // A dash alone on its line is consumed but adds nothing to the text, so a range after it is
    // still found.
    if (next < n && ecmaTest(labpat::loneDashLine(), _lines.at(next)))
        ++next;
    // A range line is taken only when the value line carried no range of its own.
    if (range.isEmpty() && next < n && ecmaTest(labpat::rangeLineRe(), _lines.at(next))) {
        range = _lines.at(next);
        ++next;
    }
    QString text = value;
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    if (!range.isEmpty())
        text += QLatin1Char(' ') + range;
    return ValueRow { text, next };
}

QStringList StackedRows::stitch()
{
    const qsizetype n = _lines.size();
    QStringList out;
    qsizetype runEnd = -1; // the position after the run of names that holds j
    for (qsizetype j = 0; j < n;) {
        if (!isName(j)) {
            out.append(_lines.at(j));
            ++j;
            continue;
        }
        // The end of the run is kept while j moves through it, so a retry after a failed zip uses
        // the same run with one name fewer.
        if (j >= runEnd) {
            runEnd = j + 1;
            while (runEnd < n && isName(runEnd))
                ++runEnd;
        }
        const qsizetype names = runEnd - j;
        QStringList rows;
        qsizetype k = runEnd;
        while (k < n && rows.size() < names) {
            const std::optional<ValueRow> &row = valueRowAt(k);
            if (!row)
                break;
            rows.append(row->text);
            k = row->next;
        }
        // The counts must agree before the pairs are checked, since rows.at(i) would otherwise run
        // past the end.
        bool plausible = rows.size() == names;
        for (qsizetype i = 0; plausible && i < names; ++i) {
            const QString &name = _lines.at(j + i);
            plausible = zipPairPlausible(ZipFit { isEnzymeName(name), isBilirubinName(name) }, rows.at(i));
        }
        if (!plausible) {
            // Only the top name is given up, then the rest are tried again. With names A, B, C
            // over two value rows, A is emitted alone and B and C get the rows, so a heading above
            // the names does no harm.
            out.append(_lines.at(j));
            ++j;
            continue;
        }
        for (qsizetype i = 0; i < names; ++i)
            out.append(_lines.at(j + i) + QLatin1Char(' ') + rows.at(i));
        // Continues after the last line the rows took; value rows beyond the number of names are
        // then copied as they are.
        j = k;
    }
    return out;
}

// ---- orphan values -----------------------------------------------------------

const QRegularExpression &orphanValueUnitRe()
{
    // Groups 1 and 2 are value and unit, 3 to 6 the limits; "65 ng/mL 30 - 100" gives 65 and
    // ng/mL. The unit cannot start with a digit, so "7.2 10^3/uL" does not match.
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^([<>]?\d+(?:\.\d+)?)\s*(?:[HL]\*?)?\s+([A-Za-z/%µμ][A-Za-z0-9/%µμ^.\-]*))"
                       R"((?:\s+(?:(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)|up\s*to\s*(\d+(?:\.\d+)?))"
                       R"(|<\s*(\d+(?:\.\d+)?)))?\s*$)"),
        Ci);
    return re;
}

// The line a value-and-unit line at j belongs to, or none.
std::optional<qsizetype> orphanTarget(const QStringList &lines, const std::vector<bool> &used, qsizetype j,
                                      const QString &unit)
{
    for (qsizetype d = 1; d <= 6; ++d) {
        const qsizetype c = j - d;
        if (c < 0)
            return std::nullopt;
        const QString &candidate = lines.at(c);
        // A row whole between them: the name above is another row's.
        if (isCompleteRow(candidate))
            return std::nullopt;
        // Names already served and lines that are no name are passed over, yet still count towards
        // the six lines.
        if (used[size_t(c)] || !looksLikeAnalyteLabelLine(candidate))
            continue;
        if (d >= 2) {
            // A name whose next line is a value has its value already; a long
            // line that is neither a name nor a method note separates them.
            const QString &below = lines.at(c + 1);
            if (ecmaTest(orphanValueUnitRe(), below) || ecmaTest(labpat::valueLineRe(), below)
                || ecmaTest(labpat::valueUnitLineRe(), below))
                return std::nullopt;
            if (!looksLikeAnalyteLabelLine(below) && !ecmaTest(labpat::methodNoiseLine(), below)
                && below.size() > 40)
                return std::nullopt;
        }
        // A unit that does not fit leaves the search running: "40 U/L" under "Bilirubin" under
        // "SGPT" can go past the first name to the second.
        if (orphanUnitsPlausible(candidate, unit))
            return c;
    }
    return std::nullopt;
}

} // namespace

QString reflowBrokenPdfLabText(const QString &text)
{
    const QStringList lines = nonBlankLines(text);
    if (lines.size() < 4)
        return text;
    const QStringList emitted = joinRangePieces(lines);
    qsizetype tokens = 0;
    for (const QString &line : emitted) {
        // Counted after the ranges are joined, so "3.5 - 5.1" has spaces and is no token.
        if (!line.contains(QLatin1Char(' ')) && line.size() <= 20)
            ++tokens;
    }
    // Nine tokens in 20 lines is exactly 0.45 and still gets its labels joined; below that share,
    // neighbouring labels are left apart. At least four input lines leave at least two here, so
    // the divisor is not zero.
    if (double(tokens) / double(emitted.size()) < 0.45)
        return emitted.join(QLatin1Char('\n'));
    return joinLabelFragments(emitted).join(QLatin1Char('\n'));
}

QString stitchStackedLabRows(const QString &text)
{
    QStringList lines;
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (const QString &piece : pieces) {
        const QString line = trim(piece);
        if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.isEmpty())
        return text;
    return StackedRows(lines).stitch().join(QLatin1Char('\n'));
}

QString attachOrphanLabValueLines(const QString &text)
{
    QStringList lines = nonBlankLines(text);
    if (lines.size() < 2)
        return text;
    std::vector<bool> used(size_t(lines.size()), false);
    // Runs from the top down, so an upper value line chooses its name first and marks it as used
    // for those below.
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QRegularExpressionMatch m = orphanValueUnitRe().match(lines.at(j));
        if (!m.hasMatch())
            continue;
        const QString unit = trim(m.captured(2));
        if (unit.isEmpty() || isAccessionLikeValue(trim(m.captured(1)), unit) || startsNameAboveCells(lines, j, unit))
            continue;
        if (const std::optional<qsizetype> target = orphanTarget(lines, used, j, unit)) {
            used[size_t(*target)] = true;
            lines[*target] = lines.at(*target) + QLatin1Char(' ') + lines.at(j);
            // The line is emptied rather than removed, because removal would shift the positions
            // that j and used rely on; the empty ones go after the loop.
            lines[j].clear();
        }
    }
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvane
