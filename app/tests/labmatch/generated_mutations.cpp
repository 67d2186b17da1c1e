// The generator's mutation pass: see generated_mutations.h.

#include "generated_mutations.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_text_catalog.h"
#include "support/pdf_file.h"

#include <QDate>
#include <QLocale>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace corvane::generated {

// mutate() draws from these names and apply() compares against the same text. A name added here
// without a branch in apply() just uses up a try.
const QStringList &Mutator::rowKinds()
{
    static const QStringList names { "word in name", "another test's name", "specimen word", "method in brackets",
                                     "word result",  "extra column",        "number marks",  "bands" };
    return names;
}

namespace {

// The tests the catalogue knows under a name, as its keys fold it.
QStringList knownCodes(const LabTextCatalog &catalog, const QString &name)
{
    // Looks the name up under both foldings and merges the codes without repeats. Callers compare
    // the list with a single code, so a duplicate would make a clear name look ambiguous. An empty
    // list means that the catalogue does not know the name.
    QStringList codes = catalog.aliases.value(compactAliasKey(name));
    for (const QString &code : catalog.aliases.value(spacedAliasKey(name))) {
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

} // namespace

// The marks that mutate() can leave on a line. Those of tables() are listed apart in tableKinds().
const QStringList &Mutator::kinds()
{
    static const QStringList names = rowKinds() + QStringList { "inserted line" } + unreadKinds();
    return names;
}

// namedColumn(), flagColumn() and twoPanels() write these same words as literals, so a change here
// has to be made there too.
const QStringList &Mutator::tableKinds()
{
    static const QStringList names { "named column", "flag column", "two panels" };
    return names;
}

// Three engines are seeded apart, so an extra draw in one pass does not shift the draws of the
// other two. The products wrap around as unsigned numbers, which gives a fixed start for each
// seed.
Mutator::Mutator(unsigned seed, const QList<NumericTest> &names, const LabTextCatalog &catalog)
    : _random(seed * 2246822519u + 3u)
    , _unread(seed * 3266489917u + 7u)
    , _tables(seed * 2654435769u + 7u)
    , _names(names)
    , _catalog(catalog)
{ }

// Changes about a quarter of the plain rows, then inserts lines, then makes some of the remaining
// rows unreadable. Along with the printed cells it updates the expected Result, so that the report
// still states what a correct reading gives.
void Mutator::mutate(Report &report)
{
    // Set before anything else, because readNumber() and printed() depend on it.
    _comma = report.comma;
    const bool cumulative = report.columns == kCumulativeColumns;
    for (Line &line : report.lines) {
        // A row qualifies with exactly one coded result, no family and no earlier mutation, so a
        // row is not changed twice and its count goes to one kind.
        if (!line.row || line.results.size() != 1 || line.results.first().code.isEmpty()
            || !line.results.first().family.isEmpty() || !line.mutation.isEmpty() || !chance(0.25))
            continue;
        // A mutation that returns false has left the row as it was, so another kind can be drawn
        // for it. After six refusals the row stays plain.
        for (int tries = 0; tries < 6; ++tries) {
            const QString kind = one(rowKinds());
            // A cumulative row, or one that already fills the report's columns, has no place for
            // another cell.
            if (kind == QLatin1String("extra column")
                && (cumulative || line.cells.size() >= report.columns.size()))
                continue;
            if (apply(kind, line)) {
                line.mutation = kind;
                line.results.first().mutation = kind;
                break;
            }
        }
    }
    // The order matters: lines inserted here carry a mutation, and so does a row whose flag a
    // remark may spoil, so the next pass leaves both alone.
    insertLines(report);
    unreadNamesAndUnits(report);
}

bool Mutator::chance(double p)
{
    return std::uniform_real_distribution<double>(0, 1)(_random) < p;
}

// Both ends are included, and least must not exceed most.
int Mutator::pick(int least, int most)
{
    return std::uniform_int_distribution<int>(least, most)(_random);
}

// The list must not be empty, since pick() would then get the range 0 to -1.
QString Mutator::one(const QStringList &list)
{
    return list.at(pick(0, int(list.size()) - 1));
}

QStringList Mutator::known(const QString &name) const
{
    return knownCodes(_catalog, name);
}

// Tells whether a blood specimen fits the test, so that words such as "Serum" or "Urine" beside
// its name have a known effect. Body measurements, the stool test in the list and tests with
// "urine" among their name words do not qualify.
bool Mutator::ofBlood(const Result &result) const
{
    static const QStringList others { "calprotectin", "height", "weight", "bmi",      "temp", "spo2",
                                      "resp_rate",    "pef",    "waist",  "body_fat", "steps" };
    // "Urine albumin creatinine ratio": a urine test the code does not mark.
    return !isSpecimensOwn(result.code) && !others.contains(result.code)
        && !_catalog.nameWords.value(result.code).contains(QStringLiteral("urine"));
}

// Records that the row no longer stands for its test. The code is cleared, knownAs holds the codes
// that are still right, and an empty list means that none is. Read result.code before the call if
// it is still needed.
void Mutator::renamedAway(Result &result, const QStringList &knownAs)
{
    result.code.clear();
    result.alsoAs = knownAs;
    result.mustBeNamed = true;
}

// Changes the printed cell and the expected name together. The name is taken to stand in the first
// cell.
void Mutator::rename(Line &line, Result &result, const QString &name)
{
    line.cells.first() = name;
    result.name = name;
}

// Returns true when the line was changed, and the caller then writes the mark. An unknown kind
// gives false.
bool Mutator::apply(const QString &kind, Line &line)
{
    Result &result = line.results.first();
    if (kind == QLatin1String("word in name"))
        return wordInName(line, result);
    if (kind == QLatin1String("another test's name"))
        return anotherTestsName(line, result);
    if (kind == QLatin1String("specimen word"))
        return specimenWord(line, result);
    if (kind == QLatin1String("method in brackets"))
        return methodInBrackets(line, result);
    if (kind == QLatin1String("word result"))
        return wordResult(line, result);
    if (kind == QLatin1String("extra column"))
        return extraColumn(line, result);
    if (kind == QLatin1String("number marks"))
        return numberMarks(line, result);
    if (kind == QLatin1String("bands"))
        return bands(line, result);
    return false;
}

// Adds a word, a percent sign or a leading "c" to the name of a blood test with a numeric result.
// Depending on what the catalogue says of the new name, the row keeps its test or is renamed away.
bool Mutator::wordInName(Line &line, Result &result)
{
    const QString name = line.cells.first();
    const bool number = result.kind == Kind::number;
    if (!number || !ofBlood(result))
        return false;
    // Tests that keep their code under a leading "c", as in "cNa". For other tests the new name
    // must be unknown to the catalogue.
    static const QStringList gasAnalytes { "na", "k", "cl", "ca_ion", "hb", "lactate", "glu_r", "bicarb" };
    // One word of at most five characters, so "Hb" qualifies and "Haemoglobin" does not.
    const bool shortName = !name.contains(QLatin1Char(' ')) && name.size() <= 5;
    switch (pick(0, 2)) {
    case 0: {
        // "Corrected Calcium": another quantity than the one measured.
        const QString renamed = one({ "Corrected ", "Adjusted " }) + name;
        // If the catalogue still takes the changed name for the same test, the row keeps its code.
        // Otherwise the codes found under the new name are the ones allowed.
        const QStringList codes = known(renamed);
        rename(line, result, renamed);
        if (!codes.contains(result.code))
            renamedAway(result, codes);
        return true;
    }
    case 1: {
        // "CD4 %": a share where the test is not one.
        if (result.unit == QLatin1String("%"))
            return false;
        const QString renamed = name + one({ " %", " (%)", "%" });
        // A known test under the new name that is itself measured in percent would make the name a
        // proper one, so the row is refused.
        for (const QString &code : known(renamed)) {
            if (_catalog.canonicalUnits.value(code) == QLatin1String("%"))
                return false;
        }
        rename(line, result, renamed);
        // A share's own test ("Polymorphs %") prints its unit there.
        if (_catalog.canonicalUnits.value(result.code) == QLatin1String("%") && result.unit.isEmpty())
            result.unit = QStringLiteral("%");
        else
            renamedAway(result, {});
        return true;
    }
    default: {
        // An analyser's "c" before a short name: only the blood gas's own stay their test.
        if (!shortName)
            return false;
        const QString renamed = QLatin1Char('c') + name;
        if (!gasAnalytes.contains(result.code) && !known(renamed).isEmpty())
            return false;
        rename(line, result, renamed);
        if (!gasAnalytes.contains(result.code))
            renamedAway(result, {});
        return true;
    }
    }
}

// Joins the names of two tests, in either order, into one that belongs to neither. The row must
// then be reported as unread under any code.
bool Mutator::anotherTestsName(Line &line, Result &result)
{
    const QString name = line.cells.first();
    if (!ofBlood(result))
        return false;
    const NumericTest &other = _names.at(pick(0, int(_names.size()) - 1));
    // The same test twice would still be that test. A partner's name may have at most 14
    // characters.
    if (other.code == result.code || other.name.size() > 14)
        return false;
    const QString renamed
        = chance(0.5) ? other.name + QLatin1Char(' ') + name : name + QLatin1Char(' ') + other.name;
    // A joined name that the catalogue knows is a real test, which would make the expectation
    // wrong.
    if (!known(renamed).isEmpty())
        return false;
    rename(line, result, renamed);
    renamedAway(result, {});
    return true;
}

// Writes a specimen beside the name. Urine, in about a third of the cases, turns a blood test into
// another test, while serum, plasma or whole blood leaves it what it was.
bool Mutator::specimenWord(Line &line, Result &result)
{
    const QString name = line.cells.first();
    if (!ofBlood(result))
        return false;
    if (chance(0.35)) {
        // Urine's: the urine test of that name, or named. A test the
        // catalogue names as the urine's ("Urine albumin creatinine ratio")
        // stays itself; a method in brackets names no other test.
        const QString renamed
            = chance(0.5) ? QStringLiteral("Urine ") + name : name + QStringLiteral(", Urine");
        rename(line, result, renamed);
        if (_catalog.names.value(result.code).contains(QLatin1String("urine"), Qt::CaseInsensitive))
            return true;
        static const QRegularExpression brackets = ecmaRegex(QStringLiteral(R"(\s*\([^()]*\))"));
        // Collects the codes under the full name and under the name without its brackets: for
        // "Glucose (Hexokinase)" both "Urine Glucose (Hexokinase)" and "Urine Glucose" are looked
        // up.
        QStringList codes = known(QStringLiteral("Urine ") + name);
        for (const QString &code : known(QStringLiteral("Urine ") + QString(name).remove(brackets))) {
            if (!codes.contains(code))
                codes.append(code);
        }
        renamedAway(result, codes);
        return true;
    }
    const QString specimen = one({ "Serum", "Plasma", "Whole Blood" });
    QString renamed;
    switch (pick(0, 2)) {
    case 0:
        renamed = specimen + QLatin1Char(' ') + name;
        break;
    case 1:
        renamed = name + QStringLiteral(", ") + specimen;
        break;
    default:
        renamed = name + QStringLiteral(" (") + specimen + QLatin1Char(')');
        break;
    }
    // Refused when the new name belongs to other tests alone. A name the catalogue does not list
    // passes, and the row is still expected to read as its own test.
    const QStringList codes = known(renamed);
    if (!codes.isEmpty() && !codes.contains(result.code))
        return false;
    rename(line, result, renamed);
    return true;
}

// Applies to any row it is given and keeps the code: a method after the name must not change which
// test is read, not even "(IFCC 2002)" with its number.
bool Mutator::methodInBrackets(Line &line, Result &result)
{
    const QString name = line.cells.first();
    rename(line, result,
           name
               + one({ " (Enzymatic)", " (ISE Direct)", " (Spectrophotometry)", " (Immunoturbidimetry)",
                       " (Kinetic, IFCC)", " (IFCC 2002)" }));
    return true;
}

// Replaces a result in words by a negative one in varied spelling. The cell and the expected words
// change together, so a "Reactive" row is now expected to read as non-reactive.
bool Mutator::wordResult(Line &line, Result &result)
{
    if (result.kind != Kind::words || line.cells.size() < 2)
        return false;
    // The words must stand in a cell after the name. Position 0 is the name itself and -1 means
    // not found.
    const qsizetype at = line.cells.indexOf(result.words);
    if (at < 1)
        return false;
    const bool reactive = result.words.contains(QLatin1String("Reactive"), Qt::CaseInsensitive);
    const QString words = reactive ? one({ "Non-Reactive", "NON REACTIVE", "Not Reactive", "Non Reactive" })
                                   : one({ "Not Detected", "Not Seen", "None Seen" });
    line.cells[at] = words;
    result.words = words;
    return true;
}

// Puts one more cell somewhere after the name: a specimen, a method, a code or a department. Apart
// from the urine case, the row is still expected to give the same test and value.
bool Mutator::extraColumn(Line &line, Result &result)
{
    const QString name = line.cells.first();
    QString cell;
    switch (pick(0, 3)) {
    case 0:
        if (!ofBlood(result))
            return false;
        if (chance(0.3)) {
            // "Glucose  Urine  Nil": the urine's test of that name, or named.
            cell = QStringLiteral("Urine");
            // No refusal follows this point, so the result can be changed before the cell is in
            // place.
            renamedAway(result, known(QStringLiteral("Urine ") + name));
        } else {
            cell = one({ "Serum", "Plasma", "Whole Blood", "EDTA Blood" });
        }
        break;
    case 1:
        cell = one({ "Enzymatic", "ISE", "Photometry", "CLIA", "Calculated" });
        break;
    case 2:
        cell = QStringLiteral("%1%2").arg(one({ "CH", "HM-", "B0", "IM" })).arg(pick(10, 499));
        break;
    default:
        cell = one({ "Biochemistry", "Routine", "Haematology", "Special" });
        break;
    }
    // Position 1 stands right after the name, and a position equal to the size appends the cell.
    // The name stays first.
    const qsizetype at = pick(1, int(line.cells.size()));
    line.cells.insert(at, cell);
    // Keeps the indexes on their cells. With the value at 1, the range at 3 and an insertion at 2,
    // the value stays at 1 and the range moves to 4. An index of -1 is below any insertion point
    // and stays -1.
    if (line.valueCell >= at)
        ++line.valueCell;
    if (line.rangeCell >= at)
        ++line.rangeCell;
    return true;
}

// Reads a number by the report's own convention and also gives its count of decimals. In a comma
// report "13,5" gives 13.5 and 1; in a point report "1,250.5" gives 1250.5 and 1. Text such as
// "1.234,5" in a comma report has two points after the replacement and gives nothing.
std::optional<std::pair<double, int>> Mutator::readNumber(const QString &text) const
{
    QString digits = text;
    if (_comma) {
        digits.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        digits.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    return std::pair { value, point < 0 ? 0 : int(digits.size() - point - 1) };
}

// Rewrites the numbers in a cell with other marks and leaves the text around them, such as "<" or
// a dash, as it is. With a dot for thousands, "4000 - 11000" becomes "4.000 - 11.000".
QString Mutator::remarked(const QString &cell, const QString &thousands, const QString &decimal) const
{
    return replaceAllMatches(cell, numberPattern(), [&](const QRegularExpressionMatch &match) {
        // A number that the report's convention cannot read is put back unchanged.
        const auto read = readNumber(match.captured(0));
        if (!read)
            return match.captured(0);
        const QString text = QString::number(read->first, 'f', read->second);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        QString whole = point < 0 ? text : text.left(point);
        if (!thousands.isEmpty()) {
            // Works from the right, so an inserted mark does not shift the places still to come:
            // 1234567 gets its marks at 4 and then at 1. A whole part of three digits or fewer
            // gets none.
            for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
                whole.insert(at, thousands);
        }
        return point < 0 ? whole : whole + decimal + text.mid(point + 1);
    });
}

// Takes digits together with inner points and commas as one number, so "1,234.5" is a single
// match. A full stop after the last digit is left out.
const QRegularExpression &Mutator::numberPattern()
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(\d+(?:[.,]\d+)*)"));
    return number;
}

// Prints the same number with other marks, so the expected result stays as it is. Values from 1000
// get a thousands mark, and smaller ones with decimals in a point report get a decimal comma.
// Other rows are refused.
bool Mutator::numberMarks(Line &line, const Result &result)
{
    if (result.kind != Kind::number || line.valueCell < 0)
        return false;
    QString value = line.cells.at(line.valueCell);
    // Strips the comparison from a copy so that "<0.5" can be read. The cell keeps its sign.
    while (value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    const auto read = readNumber(value);
    if (!read)
        return false;
    QString thousands;
    QString decimal = _comma ? QStringLiteral(",") : QStringLiteral(".");
    if (read->first >= 1000) {
        // In a report of decimal points a dot groups thousands only where
        // the row's range shows it ("4.000 - 11.000"): "1.249" alone is a
        // decimal by the report's own convention.
        bool rangeGrouped = _comma;
        if (line.rangeCell >= 0) {
            for (auto it = numberPattern().globalMatch(line.cells.at(line.rangeCell)); it.hasNext();) {
                const auto limit = readNumber(it.next().captured(0));
                rangeGrouped = rangeGrouped || (limit && limit->first >= 1000);
            }
        }
        // The dot stands twice in the list and so is drawn in two of six cases, where it is
        // allowed at all.
        thousands = rangeGrouped ? one({ ".", ".", " ", "\u2009", "\u202f", "'" })
                                 : one({ " ", "\u2009", "\u202f", "'" });
        // With a dot between thousands the decimals need a comma, or one number would hold the
        // same mark in two roles.
        if (thousands == QLatin1String("."))
            decimal = QStringLiteral(",");
    } else if (read->second > 0 && !_comma) {
        decimal = QStringLiteral(",");
    } else {
        return false;
    }
    // The value and its range get the same marks, so that the row follows one convention. The
    // range may be missing, hence the check for a negative index.
    for (const qsizetype at : { line.valueCell, line.rangeCell }) {
        if (at >= 0)
            line.cells[at] = remarked(line.cells.at(at), thousands, decimal);
    }
    return true;
}

// The counterpart of readNumber(): a fixed count of decimals, with a comma where the report uses
// one.
QString Mutator::printed(double value, int decimals) const
{
    QString text = QString::number(value, 'f', decimals);
    return _comma ? text.replace(QLatin1Char('.'), QLatin1Char(',')) : text;
}

// Replaces the range by labelled bands and works out which flag follows from them. It needs a
// plain number and a range with readable limits. The cell and the flag are written at the end, so
// a refusal on the way leaves the row untouched.
bool Mutator::bands(Line &line, Result &result)
{
    if (result.kind != Kind::number || line.rangeCell < 0 || !result.comparison.isEmpty())
        return false;
    const auto range = rangeLimits(line.cells.at(line.rangeCell));
    if (!range)
        return false;
    const auto &[low, high, decimals] = *range;
    const double v = result.number;
    // One unit of the last printed decimal: 0.1 for one decimal, 1 for none.
    const double step = std::pow(10.0, -decimals);
    const auto n = [&](double x) { return printed(x, decimals); };
    // Compares with a small tolerance, because limits and values have passed through decimal text
    // and rounding.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-9 * std::max(1.0, std::abs(a)); };
    const QString gap = one({ "  ", " ; ", ", " });
    const QString normal
        = one({ "Normal", "Desirable", "Optimal", "Reference", "Sufficient", "Sufficiency" });
    QString text;
    std::optional<ObservationFlag> flag;
    bool knownFlag = true;
    if (low && high) {
        // The end of the deficiency band lies near two thirds of the lower limit, rounded to the
        // printed decimals. A limit of 30 without decimals gives 19.8 and so 20.
        const double below = std::round(*low * 0.66 / step) * step;
        switch (pick(0, 2)) {
        case 0:
            // For 13.0 to 17.0 with " ; " and "Normal" this prints "Low: < 13.0 ; Normal: 13.0 -
            // 17.0 ; High: > 17.0".
            text = QStringLiteral("Low: < %1%3%4: %1 - %2%3High: > %2").arg(n(*low), n(*high), gap, normal);
            break;
        case 1:
            // Only the ends labelled: between them lies the normal.
            text = QStringLiteral("Low: < %1%3High: > %2").arg(n(*low), n(*high), gap);
            break;
        default:
            // The deficiency limit must lie above zero, and the band after it must span more than
            // one point. With 30 and 20 the bands are under 20, 20 - 29, and from 30.
            if (below <= 0 || *low - step <= below)
                return false;
            text = QStringLiteral("Deficiency: < %1%5Insufficiency: %1 - %2%5%6: %3 - %4")
                       .arg(n(below), n(*low - step), n(*low), n(*high), gap, normal);
            if (v > *high && !near(v, *high))
                knownFlag = false; // above every band
            break;
        }
        // A value on a limit could be counted to either side, so no definite flag is expected.
        if (near(v, *low) || near(v, *high))
            knownFlag = false;
        flag = v < *low ? ObservationFlag::low : v > *high ? ObservationFlag::high : ObservationFlag::normal;
    } else if (high) {
        // The borderline band ends a quarter above the limit: 200 gives 250. A limit of 5 without
        // decimals gives 6, less than two steps away, and is refused as too narrow.
        const double top = std::round(*high * 1.25 / step) * step;
        if (top - *high < 2 * step)
            return false;
        text = QStringLiteral("%4: < %1%3Borderline: %1 - %2%3High: > %2").arg(n(*high), n(top), gap, normal);
        knownFlag = !near(v, *high) && !near(v, top);
        // A value in the borderline band already counts as high.
        flag = v < *high ? ObservationFlag::normal : ObservationFlag::high;
    } else if (low) {
        text = QStringLiteral("Non-immune: < %1%2Immune: >= %1").arg(n(*low), gap);
        knownFlag = !near(v, *low);
        flag = v < *low ? ObservationFlag::low : ObservationFlag::normal;
    } else {
        return false;
    }
    line.cells[line.rangeCell] = text;
    // A flag printed beside the value stays the flag.
    if (!result.flagPrinted) {
        // The bands decide the flag from here on, and flagKnown is false where they leave it open.
        result.flagKnown = knownFlag;
        result.flag = flag;
    }
    return true;
}

// Gives the lower limit, the upper limit and the larger count of decimals: "13.0 - 17.0" gives 13,
// 17 and 1. A single number is a lower limit if the cell has ">" and otherwise an upper one, so "<
// 200" gives an upper limit of 200. No number, more than two, or one that cannot be read gives
// nothing.
std::optional<std::tuple<std::optional<double>, std::optional<double>, int>>
Mutator::rangeLimits(const QString &cell) const
{
    QList<std::pair<double, int>> numbers;
    for (QRegularExpressionMatchIterator it = numberPattern().globalMatch(cell); it.hasNext();) {
        const auto read = readNumber(it.next().captured(0));
        if (!read)
            return std::nullopt;
        numbers.append(*read);
    }
    const int decimals = numbers.isEmpty() ? 0 : std::max(numbers.first().second, numbers.last().second);
    if (numbers.size() == 2)
        return std::tuple { std::optional(numbers.at(0).first), std::optional(numbers.at(1).first),
                            decimals };
    if (numbers.size() != 1)
        return std::nullopt;
    if (cell.contains(QLatin1Char('>')))
        return std::tuple { std::optional(numbers.first().first), std::optional<double>(), decimals };
    return std::tuple { std::optional<double>(), std::optional(numbers.first().first), decimals };
}

// Adds lines that hold numbers but no result, such as addresses, phone numbers and remarks, and
// sometimes a blood group row that does hold one.
void Mutator::insertLines(Report &report)
{
    QList<Line> &lines = report.lines;
    const auto rowAt = [&lines](qsizetype at) {
        for (qsizetype i = at; i < lines.size(); ++i) {
            if (lines.at(i).row)
                return i;
        }
        return qsizetype(-1);
    };
    // New lines go in from the first row onwards, which keeps the report's head as it is. A report
    // without rows is left alone.
    const qsizetype firstRow = rowAt(0);
    if (firstRow < 0)
        return;
    // Marks the line and its results and inserts it anywhere from the first row to the end. Taken
    // by value, since the mark is written into the copy.
    const auto put = [&](Line line) {
        line.mutation = QStringLiteral("inserted line");
        for (Result &result : line.results)
            result.mutation = line.mutation;
        lines.insert(pick(int(firstRow), int(lines.size())), line);
    };
    // About six reports in ten get one to three such lines.
    for (int count = chance(0.6) ? pick(1, 3) : 0; count > 0; --count) {
        switch (pick(0, 2)) {
        case 0:
            // Some addresses hold letters or words that also name tests, such as "HB", "K.K." or
            // "Iron", next to a number. The line has no results, so anything read from it is
            // wrong.
            put(Line {
                { one({ "Plot 7, MG Road, Fort Kochi", "Door No. 14/2, Temple Street, Ernakulam 682011",
                        "B-12, Sector 62, Noida 201301", "Flat 3, 45 Hospital Road, Chennai 600006",
                        "12 Lab Lane, Unit 4, Leeds LS2 9JT", "12, HB Colony, 2nd Cross, Mysuru 570017",
                        "45, K.K. Nagar, Chennai 600078", "No. 4, Iron Bridge Road, Chennai 600028" }) } });
            break;
        case 1:
            put(Line { { one({ "Ph: 0484 2345 678", "Tel: +91 98470 12345", "Phone: (044) 2811 4455",
                               "Helpline 1800-425-1234", "Mob: 98470 12345, 0484 2301122",
                               "Call 1800 102 4567 (Toll Free)" }) } });
            break;
        default:
            interpretation(lines);
            break;
        }
    }
    // A second blood group would make it unclear which one a reading should match, so the row is
    // added only where none exists.
    bool grouped = false;
    for (const Line &line : std::as_const(lines)) {
        for (const Result &result : line.results)
            grouped = grouped || result.code == QLatin1String("blood_group");
    }
    if (!grouped && chance(0.2)) {
        const QString group
            = one({ "B Rh Negative", "O Rh Positive", "AB Rh Negative", "A Positive", "O Negative" });
        const QString name = one({ "Blood Group", "ABO Group", "Blood Group Rh" });
        Result result { QStringLiteral("blood_group"), Kind::words, 0, {}, group };
        result.name = name;
        Line line { { name, group }, { result }, true };
        // Counted with the results in words, not with the inserted lines, since this row has a
        // result to be read.
        line.mutation = QStringLiteral("word result");
        line.results.first().mutation = line.mutation;
        lines.insert(pick(int(firstRow), int(lines.size())), line);
    }
}

// Writes a remark under a row that names its test and a span above its range. It is no result, and
// it must not change the flag of the row above it.
void Mutator::interpretation(QList<Line> &lines)
{
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        // Rows that are already changed may serve too. Needed are a value, a range and one coded
        // result without a family.
        if (line.row && line.valueCell >= 0 && line.rangeCell >= 0 && line.results.size() == 1
            && !line.results.first().code.isEmpty() && line.results.first().family.isEmpty())
            rows.append(i);
    }
    if (rows.isEmpty())
        return;
    const qsizetype at = rows.at(pick(0, int(rows.size()) - 1));
    const Line &row = lines.at(at);
    const auto range = rangeLimits(row.cells.at(row.rangeCell));
    // The span starts above the upper limit, so a range without one cannot be used.
    if (!range || !std::get<1>(*range))
        return;
    const int decimals = std::get<2>(*range);
    const double step = std::pow(10.0, -decimals);
    // The span runs from one step above the limit to about a fifth above it, and at least one step
    // long. A limit of 100 without decimals gives 101-120.
    const double from = *std::get<1>(*range) + step;
    const double to = std::max(from + step, std::round(*std::get<1>(*range) * 1.2 / step) * step);
    Result &result = lines[at].results.first();
    // Drops a bracket after the name, so "Glucose (Enzymatic)" is quoted as "Glucose".
    const QString name = result.name.section(QLatin1String(" ("), 0, 0);
    Line line { { QStringLiteral("%1%2 %3-%4 %5 %6")
                      .arg(one({ "", "* ", "Note: " }), name, printed(from, decimals), printed(to, decimals),
                           result.unit,
                           one({ "suggests prediabetes", "indicates borderline risk",
                                 "is consistent with insufficiency" }))
                      .simplified() } };
    line.mutation = QStringLiteral("inserted line");
    // The row's flag is what the line may spoil: its counts go to this kind.
    if (result.mutation.isEmpty()) {
        result.mutation = line.mutation;
        lines[at].mutation = line.mutation;
    }
    // Inserted last, because row and result refer to elements of this list and an insertion may
    // move them.
    lines.insert(at + 1, line);
}

// ---- rows read by what stands around them ----

const QStringList &SurroundingsMutator::kinds()
{
    // The order is fixed: the methods below mark their lines through kinds().at(0) to
    // kinds().at(4).
    static const QStringList names { "specimen prefix", "result on its own line", "message pairs",
                                     "doubtful row in a block", "range first, rows below" };
    return names;
}

SurroundingsMutator::SurroundingsMutator(unsigned seed, const LabTextCatalog &catalog)
    : _random(seed * 2654435769u + 7u)
    , _catalog(catalog)
{ }

bool SurroundingsMutator::chance(double p)
{
    return std::uniform_real_distribution<double>(0, 1)(_random) < p;
}

int SurroundingsMutator::pick(int least, int most)
{
    return std::uniform_int_distribution<int>(least, most)(_random);
}

QString SurroundingsMutator::one(const QStringList &list)
{
    return list.at(pick(0, int(list.size()) - 1));
}

void SurroundingsMutator::mutate(Report &report)
{
    // A cumulative report's columns are its own family.
    if (report.columns == kCumulativeColumns)
        return;
    // Set before the rows are walked, since limitsOf() and the printing of numbers depend on it.
    _comma = report.comma;
    QList<Line> &lines = report.lines;
    // The list grows and shrinks during the walk, so its size is read again on each turn. Lines
    // put in on the way carry a mutation and are passed over by isComposedRow().
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (!isComposedRow(lines.at(at)) || !chance(0.08))
            continue;
        switch (pick(0, 2)) {
        case 0:
            // specimenPrefix() leaves the marking to its caller, while the two other kinds mark
            // their own lines.
            if (specimenPrefix(lines[at], lines[at].results.first())) {
                lines[at].mutation = kinds().at(0);
                lines[at].results.first().mutation = kinds().at(0);
            }
            break;
        case 1:
            resultBelowName(lines, at);
            break;
        default:
            rangeFirstRowsBelow(lines, at);
            break;
        }
    }
    // Pairs are joined by ", ", which a decimal comma would blur, so comma reports are left out.
    if (!_comma && chance(0.25))
        messagePairs(lines);
    if (chance(0.25))
        blockWithADoubtfulRow(lines);
}

// A row still as it was composed: one coded result without a family, and no mutation on the line
// or on the result.
bool SurroundingsMutator::isComposedRow(const Line &line)
{
    return line.row && line.mutation.isEmpty() && line.results.size() == 1 && !line.results.first().code.isEmpty()
        && line.results.first().family.isEmpty() && line.results.first().mutation.isEmpty();
}

// Accepts name and value followed by nothing but flag, unit and range, with any range in the last
// cell. Callers rebuild the row from these parts, so another cell would be lost. It reads the
// first result, so the line must have one.
bool SurroundingsMutator::isPlainNumberRow(const Line &line)
{
    static const QStringList flags { "H", "L", "High", "Low" };
    if (line.results.first().kind != Kind::number || line.valueCell != 1 || line.cells.first().isEmpty())
        return false;
    for (qsizetype i = 2; i < line.cells.size(); ++i) {
        const QString &cell = line.cells.at(i);
        if (i != line.rangeCell && !flags.contains(cell) && cell != line.results.first().unit)
            return false;
    }
    return line.rangeCell < 0 || line.rangeCell == line.cells.size() - 1;
}

// Gives the first flag found after the name and value, or an empty string.
QString SurroundingsMutator::flagCell(const Line &line)
{
    static const QStringList flags { "H", "L", "High", "Low" };
    for (const QString &cell : line.cells.mid(2)) {
        if (flags.contains(cell))
            return cell;
    }
    return {};
}

// Puts a specimen's letter before the name, as in "S-Sodium". Refusals come before the first
// change.
bool SurroundingsMutator::specimenPrefix(Line &line, Result &result)
{
    // Names with brackets, points or other signs are left out, and the next pattern leaves out
    // names that already mention a specimen.
    static const QRegularExpression plainName = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9 ]*$)"));
    static const QRegularExpression specimen
        = ecmaRegex(QStringLiteral(R"(\b(?:serum|plasma|blood|urine|stool)\b)"), EcmaFlag::CaseInsensitive);
    const QString name = line.cells.first();
    const bool blood = !isSpecimensOwn(result.code)
        && !_catalog.nameWords.value(result.code).contains(QStringLiteral("urine"));
    if (!blood || !ecmaTest(plainName, name) || ecmaTest(specimen, name))
        return false;
    // Letters of the urine before a blood test's name: the urine's test of
    // the name, or named.
    const bool urine = chance(0.2);
    // "U-" is used in about a fifth of the cases and makes it another test. The other letters
    // stand for blood specimens and keep the code.
    const QString prefixed = (urine ? QStringLiteral("U-") : one({ "S-", "P-", "B-", "S_", "B_", "P-" })) + name;
    // "B-Hb" folds to another test's initials ("BHB"): left alone.
    const QStringList whole = knownCodes(_catalog, prefixed);
    if (!whole.isEmpty() && !whole.contains(result.code))
        return false;
    line.cells.first() = prefixed;
    result.name = prefixed;
    if (urine) {
        result.code.clear();
        result.alsoAs = knownCodes(_catalog, QStringLiteral("Urine ") + name);
        result.mustBeNamed = true;
    }
    return true;
}

// Splits a row into a line with the name alone and a line with the result, which now carries the
// expected Result. The range follows on the same line, on a third line, or is left out.
void SurroundingsMutator::resultBelowName(QList<Line> &lines, qsizetype at)
{
    // A copy, because the row is removed from the list before the new lines go in.
    Line row = lines.at(at);
    if (!isPlainNumberRow(row))
        return;
    Result result = row.results.first();
    const QString kind = kinds().at(1);
    result.mutation = kind;
    QString text = one({ "Result: ", "Result : ", "Result ", "Observed Value: ", "Value: " })
        + row.cells.at(row.valueCell);
    if (const QString flag = flagCell(row); !flag.isEmpty())
        text += QLatin1Char(' ') + flag;
    if (!result.unit.isEmpty())
        text += QLatin1Char(' ') + result.unit;
    QList<Line> below;
    const QString range = row.rangeCell >= 0 ? row.cells.at(row.rangeCell) : QString();
    // 0 leaves the range out, 1 puts it on the result's line and 2 on a line of its own. A row
    // without a range always takes 0 and keeps its expected flag.
    const int rangeAt = range.isEmpty() ? 0 : pick(0, 2);
    if (rangeAt == 1)
        text += one({ "   Reference Range: ", "   Ref. Range: ", "   Normal Range: " }) + range;
    Line name { { row.cells.first() } };
    Line value { { text }, { result } };
    below << name << value;
    if (rangeAt == 2)
        below << Line { { one({ "Reference Range: ", "Ref. Range: ", "Biological Reference Interval: " }) + range } };
    if (rangeAt == 0 && !range.isEmpty()) {
        // No range printed: only a printed flag tells the flag.
        Result &unranged = below[1].results.first();
        const QString flag = flagCell(row);
        unranged.flagKnown = true;
        unranged.flagPrintedOnly = !flag.isEmpty();
        // Without a flag cell no flag is expected, since the range that would have told it is
        // gone. "H" and "High" give high, and the two other marks give low.
        unranged.flag = flag.isEmpty() ? std::nullopt
            : flag.startsWith(QLatin1Char('H')) ? std::optional(ObservationFlag::high)
                                                : std::optional(ObservationFlag::low);
    }
    for (Line &line : below)
        line.mutation = kind;
    // Removing first and then inserting from the same index keeps the new lines in order and in
    // the old row's place.
    lines.removeAt(at);
    for (qsizetype i = 0; i < below.size(); ++i)
        lines.insert(at + i, below.at(i));
}

// Takes two to four short rows out of the table and writes them as one sentence, such as
// "Sodium-140 mmol/L, Potassium-4.1". The message carries the results of all the rows it replaces.
void SurroundingsMutator::messagePairs(QList<Line> &lines)
{
    static const QRegularExpression shortName = ecmaRegex(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9]*(?: [A-Za-z0-9]*[A-Za-z])?$)"));
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (!isComposedRow(line) || !isPlainNumberRow(line))
            continue;
        const Result &result = line.results.first();
        // The name must lead to this one test and no other, as nothing else in the message tells
        // which is meant.
        const QStringList codes = knownCodes(_catalog, line.cells.first());
        if (ecmaTest(shortName, line.cells.first()) && codes == QStringList { result.code } && result.comparison.isEmpty()
            && result.number < 1000)
            rows.append(i);
    }
    if (rows.size() < 2)
        return;
    // Shuffles to choose the rows and then sorts them back into report order. The steps below need
    // that order, as they take the last index as the lowest row and delete from the end.
    std::shuffle(rows.begin(), rows.end(), _random);
    rows = rows.mid(0, pick(2, int(std::min<qsizetype>(4, rows.size()))));
    std::sort(rows.begin(), rows.end());
    QStringList pairs;
    QList<Result> results;
    for (const qsizetype i : std::as_const(rows)) {
        const Line &line = lines.at(i);
        Result result = line.results.first();
        result.mutation = kinds().at(2);
        // No range in a message: no flag.
        result.flagKnown = true;
        result.flagPrinted = false;
        result.flagPrintedOnly = false;
        result.flag = std::nullopt;
        QString pair = line.cells.first() + QLatin1Char('-') + line.cells.at(line.valueCell);
        // When the unit is not printed, the expected unit is cleared as well. A percent sign
        // follows the number without a space.
        if (!result.unit.isEmpty() && chance(0.7))
            pair += (result.unit == QLatin1String("%") ? QString() : QStringLiteral(" ")) + result.unit;
        else
            result.unit.clear();
        pairs.append(pair);
        results.append(result);
    }
    Line message { { one({ "", "", "Impression: ", "Remarks: " }) + pairs.join(QStringLiteral(", "))
                     + one({ ".", ".", "" }) },
                   results };
    message.mutation = kinds().at(2);
    // The message goes below the last chosen row, and the rows are then removed from the back, so
    // the smaller indexes stay valid. For rows 3, 5 and 9 it is inserted at 10, and 9, 5 and 3 are
    // removed.
    const qsizetype last = rows.last();
    lines.insert(last + 1, message);
    for (qsizetype k = rows.size() - 1; k >= 0; --k)
        lines.removeAt(rows.at(k));
}

// Adds a urine or stool examination below the last row, with a row named just "Occult Blood". Both
// specimens have a test printed under that name, so the rows and headings around it have to decide
// which one is meant.
void SurroundingsMutator::blockWithADoubtfulRow(QList<Line> &lines)
{
    qsizetype lastRow = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const Result &result : lines.at(i).results) {
            // A report of one specimen's section already: its block is its own.
            if (isSpecimensOwn(result.code) || std::any_of(result.alsoAs.cbegin(), result.alsoAs.cend(), isSpecimensOwn))
                return;
        }
        if (lines.at(i).row)
            lastRow = i;
    }
    if (lastRow < 0)
        return;
    // One printed row of the block. With number set, result is parsed as a number; otherwise it is
    // kept as words, as for a count like "2-3".
    struct Row
    {
        QString code;
        QString name;
        QString result;
        QString unit {};
        QString range {};
        bool number = false;
    };
    const bool urine = chance(0.6);
    const Row doubtful { urine ? "u_blood" : "stool_occult_blood", "Occult Blood",
                         one(urine ? QStringList { "Negative", "Nil", "Trace" } : QStringList { "Negative", "Not Detected" }) };
    QList<std::pair<QString, QList<Row>>> parts;
    if (urine) {
        parts = { { "Physical Examination",
                    { { "u_colour", one({ "Colour", "Color" }), one({ "Pale Yellow", "Straw", "Yellow" }) },
                      { "u_appearance", "Appearance", one({ "Clear", "Slightly Turbid" }) },
                      { "u_sg", "Specific Gravity", one({ "1.015", "1.020", "1.025" }), {}, {}, true } } },
                  { "Chemical Examination",
                    { { "u_protein", one({ "Protein", "Albumin" }), one({ "Nil", "Trace" }) },
                      { "u_glucose", "Sugar", one({ "Nil", "Absent" }) },
                      { "u_ketones", "Ketones", "Absent" },
                      { "u_nitrite", "Nitrite", "Negative" } } },
                  { "Microscopic Examination",
                    { { "u_pus_cells", "Pus Cells", one({ "2-3", "0-1" }), "/hpf", "0 - 5" },
                      { "u_epithelial", "Epithelial Cells", one({ "1-2", "Occasional" }), "/hpf" },
                      { "u_casts", "Casts", one({ "Nil", "Absent" }) } } } };
    } else {
        parts = { { "Macroscopic Examination",
                    { { "stool_colour", "Colour", one({ "Brown", "Yellowish Brown" }) },
                      { "stool_consistency", "Consistency", one({ "Semi Solid", "Formed" }) } } },
                  { "Microscopic Examination",
                    { { "stool_pus_cells", "Pus Cells", one({ "1-2", "Nil" }), "/hpf", "0 - 5" },
                      { "stool_ova_cysts", "Ova and Cysts", one({ "Not Seen", "Absent" }) } } } };
    }
    // Any part may take the doubtful row, at any place from its first to its last.
    QList<Row> &withIt = parts[pick(0, int(parts.size()) - 1)].second;
    withIt.insert(pick(0, int(withIt.size())), doubtful);
    const bool upper = chance(0.5);
    const QString kind = kinds().at(3);
    QList<Line> block;
    for (const auto &[heading, rows] : std::as_const(parts)) {
        block.append(Line { { upper ? heading.toUpper() : heading } });
        for (const Row &row : rows) {
            // Now and then a row leaves the block.
            if (row.code != doubtful.code && !chance(0.8))
                continue;
            // The expected number is parsed from the text with a point, and a comma is put only
            // into the printed cell below. A gravity of "1.015" stays 1.015 even when the report
            // prints "1,015".
            Result result { row.code, row.number ? Kind::number : Kind::words, row.number ? row.result.toDouble() : 0.0,
                            {}, row.number ? QString() : row.result };
            result.name = row.name;
            result.unit = row.unit;
            // A report of decimal commas prints the gravity so too.
            QStringList cells { row.name, row.number && _comma ? QString(row.result).replace(u'.', u',') : row.result };
            if (!row.unit.isEmpty())
                cells << row.unit;
            if (!row.range.isEmpty())
                cells << row.range;
            // Its reference printed beside a result in words.
            if (row.code == doubtful.code && chance(0.4))
                cells << QStringLiteral("Negative");
            Line line { cells, { result }, true };
            if (row.number)
                line.valueCell = 1;
            block.append(line);
        }
    }
    for (Line &line : block) {
        line.mutation = kind;
        for (Result &result : line.results)
            result.mutation = kind;
    }
    // Goes in directly after the last row, in the order in which the block was built.
    for (qsizetype i = 0; i < block.size(); ++i)
        lines.insert(lastRow + 1 + i, block.at(i));
}

// Reorders a plain row to name, range, unit, value and flag. "Hb, 13.5, L, g/dL, 13.0 - 17.0"
// becomes "Hb, 13.0 - 17.0, g/dL, 13.5, L". The row must have a range.
void SurroundingsMutator::rangeFirst(Line &line)
{
    const QString range = line.cells.at(line.rangeCell);
    const QString flag = flagCell(line);
    const QString unit = line.results.first().unit;
    QStringList cells { line.cells.first(), range };
    if (!unit.isEmpty())
        cells << unit;
    // valueCell still holds the old place here, and it is moved on the next line. The new place is
    // 3 with a unit and 2 without.
    cells << line.cells.at(line.valueCell);
    line.valueCell = cells.size() - 1;
    line.rangeCell = 1;
    if (!flag.isEmpty())
        cells << flag;
    line.cells = cells;
}

// Reads the limits of a range by the report's convention: "4,000 - 11,000" gives 4000 and 11000 in
// a point report, and "0,7 - 1,3" gives 0.7 and 1.3 in a comma report. A single number is a lower
// limit with ">" and otherwise an upper one. Other counts give nothing.
std::optional<std::pair<std::optional<double>, std::optional<double>>>
SurroundingsMutator::limitsOf(const QString &range) const
{
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(\d+(?:[.,]\d+)?)"));
    QList<double> limits;
    for (auto it = number.globalMatch(range); it.hasNext();) {
        QString digits = it.next().captured(0);
        if (_comma)
            digits.replace(QLatin1Char(','), QLatin1Char('.'));
        else
            digits.remove(QLatin1Char(','));
        limits.append(digits.toDouble());
    }
    if (limits.size() == 2)
        return std::pair { std::optional(limits.at(0)), std::optional(limits.at(1)) };
    if (limits.size() != 1)
        return std::nullopt;
    if (range.contains(QLatin1Char('>')))
        return std::pair { std::optional(limits.first()), std::optional<double>() };
    return std::pair { std::optional<double>(), std::optional(limits.first()) };
}

// Moves a row's range before its result, then adds a panel heading and one or two rows of the same
// layout below it. A number standing between the name and the result must be read as a range
// throughout.
void SurroundingsMutator::rangeFirstRowsBelow(QList<Line> &lines, qsizetype at)
{
    if (!isPlainNumberRow(lines.at(at)) || lines.at(at).rangeCell < 0)
        return;
    const QString kind = kinds().at(4);
    // Reads the limits before it reorders the row, so a range without readable limits gives false
    // and an unchanged line. The limits also become part of the expected result.
    const auto mark = [&](Line &line) {
        const auto limits = limitsOf(line.cells.at(line.rangeCell));
        if (!limits)
            return false;
        rangeFirst(line);
        line.mutation = kind;
        Result &result = line.results.first();
        result.mutation = kind;
        result.rangeKnown = true;
        std::tie(result.low, result.high) = *limits;
        return true;
    };
    if (!mark(lines[at]))
        return;
    QList<Line> below { Line { { one({ "Electrolytes", "Kidney Function", "Elektrolyte", "Nierenwerte",
                                       "Lipid Status", "Blutbild" }) } } };
    below.first().mutation = kind;
    // Rows the catalogue does not know by their names, in its language's range.
    static const QList<std::tuple<const char *, double, double, const char *, int>> others {
        { "Natrium", 136, 145, "mmol/l", 0 }, { "Kalium", 3.5, 5.1, "mmol/l", 1 },
        { "Harnsaeure", 2.4, 5.7, "mg/dl", 1 }, { "Harnstoff", 17, 43, "mg/dl", 0 },
        { "Leukozyten", 3.9, 10.2, "/nl", 1 } };
    const auto printed = [this](double value, int decimals) {
        QString text = QString::number(value, 'f', decimals);
        return _comma ? text.replace(QLatin1Char('.'), QLatin1Char(',')) : text;
    };
    // Stays the same during the loop: when a row is taken out, the one after it moves to this
    // index.
    qsizetype next = at + 1;
    for (int count = pick(1, 2); count > 0; --count) {
        if (next < lines.size() && isComposedRow(lines.at(next)) && isPlainNumberRow(lines.at(next))
            && lines.at(next).rangeCell >= 0 && chance(0.6)) {
            // Takes the next row along in the new layout. If its limits cannot be read it goes
            // back to its place, and the turn is used up all the same.
            Line row = lines.takeAt(next);
            if (mark(row))
                below.append(row);
            else
                lines.insert(next, row);
            continue;
        }
        const auto &[name, low, high, unit, decimals] = others.at(pick(0, int(others.size()) - 1));
        // Picks a value from the lower limit up to a fifth of the range above the upper one, so
        // some are high and none is low. Natrium at the top gives 136 + 9 * 1.2 = 146.8 and so
        // 147. Rounding makes the expected number equal to the printed one.
        const double value = std::round((low + (high - low) * pick(0, 12) / 10.0) * std::pow(10.0, decimals))
            / std::pow(10.0, decimals);
        Result result { QString(), Kind::number, value };
        result.name = QString::fromLatin1(name);
        result.unit = QString::fromLatin1(unit);
        // The row has no code, and unlike after renamedAway() it is not required to be named as
        // unread.
        result.mustBeNamed = false;
        result.mutation = kind;
        Line row { { result.name, printed(low, decimals) + QStringLiteral(" - ") + printed(high, decimals),
                     result.unit, printed(value, decimals) },
                   { result },
                   true };
        row.valueCell = 3;
        row.rangeCell = 1;
        row.mutation = kind;
        below.append(row);
    }
    for (qsizetype i = 0; i < below.size(); ++i)
        lines.insert(at + 1 + i, below.at(i));
}

// ---- tables whose header titles columns of their own ----

bool Mutator::tableChance(double p)
{
    return std::uniform_real_distribution<double>(0, 1)(_tables) < p;
}

int Mutator::tablePick(int least, int most)
{
    return std::uniform_int_distribution<int>(least, most)(_tables);
}

QString Mutator::tableOne(const QStringList &list)
{
    return list.at(tablePick(0, int(list.size()) - 1));
}

// Lays the whole report out anew in one of three ways. Reports of a family are left out, and
// cumulative ones can only get a flag column. For the two other layouts false means that no "Test
// Description" heading was found, although columns and rows may have been changed.
bool Mutator::tables(Report &report)
{
    if (!report.family.isEmpty())
        return false;
    if (report.columns == kCumulativeColumns)
        return flagColumn(report);
    return tableChance(0.7) ? namedColumn(report) : twoPanels(report);
}

// Takes a row apart into name, value, flag, unit and range, so that it can be laid out in other
// columns. It gives nothing for a line without exactly one result, with an empty name or with
// fewer than two cells.
std::optional<Mutator::Slots> Mutator::slotsOf(const Line &line) const
{
    if (!line.row || line.results.size() != 1 || line.cells.size() < 2 || line.cells.first().isEmpty())
        return std::nullopt;
    const Result &result = line.results.first();
    static const QStringList flags { "H", "High", "L", "Low" };
    Slots slots { line.cells.first() };
    if (result.kind == Kind::number) {
        if (line.valueCell < 0)
            return std::nullopt;
        slots.value = line.cells.at(line.valueCell);
        if (line.rangeCell >= 0)
            slots.range = line.cells.at(line.rangeCell);
        // For a number the value and range are known by their index, and the flag and unit by
        // their text. Any other cell is not carried over to the new layout.
        for (qsizetype i = 1; i < line.cells.size(); ++i) {
            const QString &cell = line.cells.at(i);
            if (i == line.valueCell || i == line.rangeCell)
                continue;
            if (flags.contains(cell))
                slots.flag = cell;
            else if (!result.unit.isEmpty() && cell == result.unit)
                slots.unit = cell;
        }
        return slots;
    }
    // A result in words: its cell after the name, then its unit and range.
    slots.value = line.cells.at(1);
    // A result in words has no index for its range, so the cells that are not the unit are joined
    // to form it.
    for (qsizetype i = 2; i < line.cells.size(); ++i) {
        const QString &cell = line.cells.at(i);
        if (!result.unit.isEmpty() && cell == result.unit)
            slots.unit = cell;
        else
            slots.range = slots.range.isEmpty() ? cell : slots.range + QLatin1Char(' ') + cell;
    }
    return slots;
}

// Builds the row again from new cells, keeping its results and its page break, and marks both the
// line and its results.
Line Mutator::relaid(const Line &line, const Slots &slots, const QStringList &cells, const QString &kind)
{
    Line out { cells, line.results, true, line.newPage };
    // Finds the cells by their text, and the first equal one counts. A caller that alters the text
    // of the value has to set the indexes itself, as twoPanels() does.
    out.valueCell = slots.value.isEmpty() ? -1 : cells.indexOf(slots.value);
    out.rangeCell = slots.range.isEmpty() ? -1 : cells.indexOf(slots.range);
    out.mutation = kind;
    for (Result &result : out.results) {
        result.mutation = kind;
        // Laid out anew, a row is no longer of its composed shape.
        result.family.clear();
    }
    return out;
}

// Adds a titled column, such as a method or a comment, whose cells must not be read as part of a
// result. Some of them hold numbers or names of tests, as in "repeat potassium".
bool Mutator::namedColumn(Report &report)
{
    struct Column
    {
        QStringList titles;
        QStringList cells;
    };
    // The two entries with no cells get theirs row by row in cellOf(), which knows them by their
    // first title, "Code" or "Specimen". If that title changed, tableOne() would be asked to
    // choose from an empty list.
    static const QList<Column> columns {
        { { "Method", "Methodology", "Technology" },
          { "Cyanmethemoglobin", "Electrical Impedance", "Jendrassik Grof", "Bromocresol Green", "Ferene",
            "Flow Cytometry", "Modified Westergren", "Ion Selective Electrode", "Glucose Oxidase Peroxidase",
            "Arsenazo III", "Uricase PAP", "Kinetic Alkaline Picrate", "Reflectance Photometry",
            "Chemiluminescent Microparticle Immunoassay", "Sysmex XN Analyser", "Hexokinase G6PDH" } },
        { { "Comment", "Comments", "Remarks" },
          { "repeat", "check liver function test", "sample haemolysed", "please correlate clinically",
            "verified", "repeat in 2 weeks", "see kidney function test", "fasting sample", "rechecked",
            "lipid profile advised", "repeat potassium", "delta check done" } },
        { { "Lab", "Site", "Performing Lab" },
          { "Main Lab", "Kochi", "Central Laboratory", "Unit 2", "Satellite Lab Ernakulam",
            "Reference Lab" } },
        { { "Code", "Lab Code" }, {} },
        { { "Department", "Dept.", "Category" },
          { "Biochemistry", "Haematology", "Clinical Pathology", "Immunoassay", "Routine Chemistry",
            "Special Tests" } },
        { { "Specimen", "Sample Type" }, {} },
    };
    const qsizetype kind = tablePick(0, int(columns.size()) - 1);
    const Column &column = columns.at(kind);
    const QString title = tableOne(column.titles);
    // Where the column stands: last, between the unit and the range, or before the result.
    const int where = tablePick(0, 9);
    const bool last = where < 6;
    const bool before = where >= 8;
    // Read before the columns are replaced below, since the choice of new positions depends on the
    // old ones.
    const bool narrow = report.columns == kNarrowColumns;
    // The range's column is wide enough for every range: a range wrapped
    // onto a second line is no shape of this column's.
    if (before)
        report.columns = narrow ? QList<double> { 40, 150, 230, 280, 310, 395 }
                                : QList<double> { 40, 220, 300, 350, 380, 465 };
    else if (last)
        report.columns = narrow ? QList<double> { 40, 150, 200, 230, 290, 380 }
                                : QList<double> { 40, 250, 300, 330, 385, 475 };
    else
        report.columns = narrow ? QList<double> { 40, 150, 200, 230, 290, 380 }
                                : QList<double> { 40, 250, 300, 330, 385, 465 };
    // Lays out the heading and the rows alike, so the titles stand over their cells. There are
    // always six cells, and an empty one keeps its place so that later cells do not slide into the
    // wrong column.
    const auto ordered = [&](const QString &name, const QString &value, const QString &flag,
                             const QString &unit, const QString &range, const QString &named) {
        if (before)
            return QStringList { name, named, value, flag, unit, range };
        if (last)
            return QStringList { name, value, flag, unit, range, named };
        return QStringList { name, value, flag, unit, named, range };
    };
    // Leaves about a fifth of the cells empty. A specimen is chosen to suit the test's code, and
    // it stays empty where none is certain, because a wrong one would name another test.
    const auto cellOf = [&](const Result &result) -> QString {
        if (!tableChance(0.8))
            return {};
        if (column.titles.first() == QLatin1String("Code"))
            return QStringLiteral("%1%2")
                .arg(tableOne({ "CH", "HM-", "BC", "IM", "LC" }))
                .arg(tablePick(10, 999));
        if (column.titles.first() == QLatin1String("Specimen")) {
            if (result.code.startsWith(QLatin1String("u_")))
                return tableOne({ "Urine", "Spot Urine" });
            if (result.code.startsWith(QLatin1String("stool_")))
                return QStringLiteral("Stool");
            return ofBlood(result)
                ? tableOne({ "Serum", "Plasma", "Whole Blood", "EDTA Whole Blood", "Serum/Plasma" })
                : QString();
        }
        return tableOne(column.cells);
    };
    bool header = false;
    // A heading that starts with "Test Description" gets the new title, and rows that slotsOf()
    // can read are laid out anew. Other lines stay as they are.
    for (Line &line : report.lines) {
        if (!line.row && line.cells.size() > 1 && line.cells.first() == QLatin1String("Test Description")) {
            line.cells = ordered(line.cells.first(), "Result", "Flag", "Unit", "Reference Range", title);
            header = true;
            continue;
        }
        const std::optional<Slots> slots = slotsOf(line);
        if (!slots)
            continue;
        line = relaid(line, *slots,
                      ordered(slots->name, slots->value, slots->flag, slots->unit, slots->range,
                              cellOf(line.results.first())),
                      QStringLiteral("named column"));
    }
    return header;
}

// Gives the current result of a cumulative report a flag column of its own, and may move the dates
// to a second heading line. The report is not changed until the current column has been found, so
// false leaves it untouched.
bool Mutator::flagColumn(Report &report)
{
    static const QStringList formats { "dd/MM/yyyy", "dd-MMM-yyyy", "dd MMM yyyy", "dd.MM.yyyy" };
    // Tries the formats in turn and gives an invalid date for a title that is none. The C locale
    // keeps month names in English on any machine.
    const auto dateOf = [](const QString &title) {
        for (const QString &format : formats) {
            const QDate date = QLocale::c().toDate(title, format);
            if (date.isValid())
                return date;
        }
        return QDate();
    };
    const auto heading = std::find_if(report.lines.cbegin(), report.lines.cend(), [](const Line &line) {
        return !line.row && line.cells.size() > 3 && line.cells.first() == QLatin1String("Test");
    });
    if (heading == report.lines.cend())
        return false;
    const Line header = *heading;
    // Leaves out the first title and the last two, the unit and the range. A heading of six cells
    // has three result columns.
    const QStringList titles = header.cells.mid(1, header.cells.size() - 3);
    // The current result's column, where the header makes it certain.
    qsizetype current = -1;
    static const QStringList currentTitles { "Current", "This Report", "Result", "Current Result" };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (currentTitles.contains(titles.at(i)))
            current = i;
        // Numbered or otherwise extended "Result" titles do not tell which column is current, so
        // such a report is refused.
        if (titles.at(i).startsWith(QLatin1String("Result ")))
            return false;
    }
    QList<QDate> dates;
    for (const QString &title : titles)
        dates.append(dateOf(title));
    // Without a title that says so, the column with the latest date is the current one. Of equal
    // dates the first is taken, and with no date at all the report is refused.
    if (current < 0) {
        for (qsizetype i = 0; i < dates.size(); ++i) {
            if (dates.at(i).isValid() && (current < 0 || dates.at(i) > dates.at(current)))
                current = i;
        }
    }
    if (current < 0)
        return false;
    // The issue's own layout: "Result | Flag | Previous | Previous", the dates below.
    const bool datesBelow = tableChance(0.6);
    QDate taken(2025, 2, 10);
    QStringList newTitles;
    QStringList dateCells { QString() };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // A column without a date gets one that is 90 days earlier for each place it stands from
        // the current one: two places away gives 180 days before the tenth of February 2025.
        const QDate date
            = dates.at(i).isValid() ? dates.at(i) : taken.addDays(-90 * std::abs(int(i - current)));
        newTitles.append(!datesBelow        ? titles.at(i)
                             : i == current ? QStringLiteral("Result")
                                            : QStringLiteral("Previous"));
        // The current column is followed by the flag's, which has no date. An empty cell there
        // keeps the dates under their titles.
        dateCells.append(QLocale::c().toString(date, QStringLiteral("dd/MM/yyyy")));
        if (i == current) {
            newTitles.append(QStringLiteral("Flag"));
            dateCells.append(QString());
        }
    }
    const QStringList newHeader
        = QStringList { "Test" } + newTitles + QStringList { "Units", "Reference Range" };
    // Name, each result's column and the flag's, unit, range.
    QList<double> x { 40 };
    // Positions from left to right: 55 for each result and 32 for the flag. Three results with the
    // first one current give 200, 255 for the flag, 287 and 342, then 397 for the unit and 457 for
    // the range.
    double at = 200;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        x.append(at);
        at += 55;
        if (i == current) {
            x.append(at);
            at += 32;
        }
    }
    x << at << at + 60;
    report.columns = x;
    QList<Line> lines;
    for (const Line &line : std::as_const(report.lines)) {
        // The heading may be printed again on later pages, so each line equal to it is replaced
        // and keeps its page break.
        if (!line.row && line.cells == header.cells) {
            Line titled { newHeader };
            titled.newPage = line.newPage;
            lines.append(titled);
            if (datesBelow)
                lines.append(Line { dateCells });
            continue;
        }
        // A row whose cells do not match the heading one to one cannot be split by index, so it
        // stays as it is.
        if (!line.row || line.cells.size() != header.cells.size()) {
            lines.append(line);
            continue;
        }
        QStringList cells = line.cells;
        QString flag;
        // Refers into cells, so the mark has to be cut off before the insertion below, which may
        // move the elements. The name takes index 0, hence the offset of one.
        QString &value = cells[current + 1];
        for (const QString &mark : { QStringLiteral(" H"), QStringLiteral(" L") }) {
            if (value.endsWith(mark)) {
                value.chop(mark.size());
                flag = mark.trimmed();
            }
        }
        // "13.5 L" is now "13.5" and "L" in two cells. The cell goes in even without a flag, so
        // that the later results stay in their columns.
        cells.insert(current + 2, flag);
        Line moved = line;
        moved.cells = cells;
        moved.mutation = QStringLiteral("flag column");
        for (Result &result : moved.results) {
            result.mutation = moved.mutation;
            result.family.clear();
        }
        lines.append(moved);
    }
    report.lines = lines;
    return true;
}

// Prints the rows two by two, each half with name, result, unit and range. One printed line can
// then hold two results, and neither may take the other's value or range.
bool Mutator::twoPanels(Report &report)
{
    // Each range's column wide enough for every range, as above.
    report.columns = { 40, 135, 180, 225, 290, 380, 425, 470 };
    const double nameWidth = 88;
    // Always gives four cells, with the flag shortened to one letter after the value: "13.5" with
    // "Low" becomes "13.5 L".
    const auto panel = [](const Slots &slots) {
        const QString value
            = slots.flag.isEmpty() ? slots.value : slots.value + QLatin1Char(' ') + slots.flag.left(1);
        return QStringList { slots.name, value, slots.unit, slots.range };
    };
    QList<Line> lines;
    bool header = false;
    for (qsizetype i = 0; i < report.lines.size(); ++i) {
        const Line &line = report.lines.at(i);
        if (!line.row && line.cells.size() > 1 && line.cells.first() == QLatin1String("Test Description")) {
            lines.append(Line { { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" } });
            header = true;
            continue;
        }
        const std::optional<Slots> left = slotsOf(line);
        if (!left) {
            lines.append(line);
            continue;
        }
        const std::optional<Slots> right
            = i + 1 < report.lines.size() ? slotsOf(report.lines.at(i + 1)) : std::nullopt;
        Line laid = relaid(line, *left, panel(*left), QStringLiteral("two panels"));
        // Set by hand, because the value's cell may now include the flag and relaid() would not
        // find it by its text. Both indexes describe the left half, even when a right half
        // follows.
        laid.valueCell = 1;
        laid.rangeCell = left->range.isEmpty() ? -1 : 3;
        // The right half takes the next row only if its name fits on one line of its column.
        // Otherwise, and in about three of ten cases, the left half stands alone and the next row
        // begins a line of its own.
        if (right && tableCellLines(right->name, nameWidth).size() == 1 && tableChance(0.7)) {
            const Line other = relaid(report.lines.at(i + 1), *right, panel(*right), laid.mutation);
            laid.cells += other.cells;
            laid.results += other.results;
            // The next row has been used in this line, so it must not be printed again.
            ++i;
        }
        lines.append(laid);
    }
    report.lines = lines;
    return header;
}

} // namespace corvane::generated

// ---- names, units and results the catalogue does not read ----

namespace corvane::generated {

namespace {

// A test's name as labs in other countries print it, and the abbreviation
// some print beside it in brackets. No script the PDF's font cannot set: its
// text layer would hold no name.
struct OtherNames
{
    QString code;
    QStringList names;
    QString abbreviation;
};

// Looked up by the test's code: a test without an entry does not get a name from another language.
// An empty abbreviation rules out the form with brackets.
const QList<OtherNames> &otherNames()
{
    static const QList<OtherNames> names {
        { "hb", { "Гемоглобин", "Emoglobina", "Hämoglobin", "Hemoglobina" }, "HGB" },
        { "wbc", { "Лейкоциты", "Leukozyten", "Leucocitos", "Globuli bianchi" }, "WBC" },
        { "rbc", { "Эритроциты", "Erythrozyten", "Globuli rossi" }, "RBC" },
        { "plt", { "Тромбоциты", "Thrombozyten", "Plaquettes", "Piastrine" }, "PLT" },
        { "creat", { "Креатинин", "Kreatinin", "Κρεατινίνη", "Creatinina sierica" }, "CREA" },
        { "urea", { "Мочевина", "Harnstoff", "Ουρία", "Urée" }, "" },
        { "uric", { "Мочевая кислота", "Harnsäure", "Ουρικό οξύ", "Ácido úrico" }, "" },
        { "glu_f", { "Глюкоза натощак", "Glukose nüchtern", "Γλυκόζη νηστείας", "Glucemia a digiuno" }, "" },
        { "glu_r", { "Глюкоза", "Blutzucker", "Γλυκόζη", "Glycémie" }, "" },
        { "na", { "Натрий", "Natrium", "Νάτριο", "Sodio" }, "Na" },
        { "k", { "Калий", "Kalium", "Κάλιο", "Potasio" }, "K" },
        { "cl", { "Хлор", "Chlorid", "Χλώριο" }, "Cl" },
        { "tc", { "Холестерин общий", "Cholesterin gesamt", "Colesterolo totale", "Cholestérol total" }, "CHOL" },
        { "tg", { "Триглицериды", "Triglyzeride", "Τριγλυκερίδια" }, "TG" },
        { "alt", { "Аланинаминотрансфераза", "Alanin-Aminotransferase", "Transaminasa GPT" }, "ALT" },
        { "ast", { "Аспартатаминотрансфераза", "Aspartat-Aminotransferase", "Transaminasa GOT" }, "AST" },
        { "alb", { "Альбумин", "Albúmina sérica", "Albumine sérique" }, "ALB" },
        { "bil_t", { "Билирубин общий", "Gesamtbilirubin", "Bilirrubina total" }, "" },
        { "crp", { "С-реактивный белок", "C-reaktives Protein", "Protéine C réactive" }, "CRP" },
        { "tsh", { "Тиреотропный гормон", "Thyreotropin", "Θυρεοειδοτρόπος ορμόνη" }, "TSH" },
        { "ferritin", { "Ферритин", "Ferritina sérica", "Ferritine sérique" }, "" },
        { "esr", { "СОЭ", "Blutsenkung", "Vitesse de sédimentation" }, "ESR" },
    };
    return names;
}

// A unit as a lab in another script prints it, or misspelt: none the
// catalogue knows. No script the PDF's font cannot set (CJK, Arabic): its
// text layer would hold the slash alone.
QStringList unitsInAnotherScript(const QString &unit)
{
    static const QHash<QString, QStringList> spelled {
        { "g/dl", { "г/дл", "g/dll" } },
        { "g/l", { "г/л" } },
        { "mg/dl", { "мг/дл", "mg/dll" } },
        { "mg/l", { "мг/л" } },
        { "mmol/l", { "ммоль/л", "mmol/ll" } },
        { "umol/l", { "мкмоль/л" } },
        { "u/l", { "Ед/л", "U/ll" } },
        { "iu/l", { "МЕ/л" } },
        { "uiu/ml", { "мкМЕ/мл" } },
        { "ng/ml", { "нг/мл", "ng/mll" } },
        { "pg/ml", { "пг/мл" } },
        { "mm/hr", { "мм/ч" } },
    };
    // The keys are folded units, so the printed unit is folded in the same way first. A unit
    // without an entry gives an empty list, on which unitInAnotherScript() refuses the row.
    return spelled.value(unitAliasKey(unit));
}

} // namespace

// The order is fixed: unreadNamesAndUnits() chooses the method by position, and the last name
// falls to wordForANumber().
const QStringList &Mutator::unreadKinds()
{
    static const QStringList names { "name in another language", "another language's name, abbreviation in brackets",
                                     "unit in another script", "value past its limits", "word for a number" };
    return names;
}

// Makes about one in eight of the rows still unchanged hard or impossible to read. Up to four
// kinds are tried on a row, and a kind that refuses leaves it as it was.
void Mutator::unreadNamesAndUnits(Report &report)
{
    // Draws from _unread and not through chance(), which would advance the engine of the other
    // mutations.
    const auto chanceOf = [this](double p) { return std::uniform_real_distribution<double>(0, 1)(_unread) < p; };
    for (Line &line : report.lines) {
        if (!line.row || line.results.size() != 1 || line.results.first().code.isEmpty()
            || !line.results.first().family.isEmpty() || !line.mutation.isEmpty() || line.cells.first().isEmpty()
            || !chanceOf(0.12))
            continue;
        for (int tries = 0; tries < 4; ++tries) {
            const QString kind
                = unreadKinds().at(std::uniform_int_distribution<int>(0, int(unreadKinds().size()) - 1)(_unread));
            Result &result = line.results.first();
            const bool broken = kind == unreadKinds().at(0)   ? otherLanguageName(line, result, false)
                : kind == unreadKinds().at(1)                 ? otherLanguageName(line, result, true)
                : kind == unreadKinds().at(2)                 ? unitInAnotherScript(line, result)
                : kind == unreadKinds().at(3)                 ? valuePastItsLimits(line, result)
                                                              : wordForANumber(line, result);
            if (broken) {
                line.mutation = kind;
                result.mutation = kind;
                break;
            }
        }
    }
}

// Gives the test a foreign name. With a known abbreviation in brackets the row must still be read
// as its test, so it keeps its code. Without one the code is cleared, and the name must be
// reported or read as the test itself.
bool Mutator::otherLanguageName(Line &line, Result &result, bool abbreviation)
{
    const auto names = std::find_if(otherNames().cbegin(), otherNames().cend(),
                                    [&result](const OtherNames &other) { return other.code == result.code; });
    if (names == otherNames().cend() || result.kind != Kind::number)
        return false;
    QString name = names->names.at(std::uniform_int_distribution<int>(0, int(names->names.size()) - 1)(_unread));
    if (abbreviation) {
        // Only an abbreviation the catalogue knows as the test names it.
        if (names->abbreviation.isEmpty() || known(names->abbreviation) != QStringList { result.code })
            return false;
        name += QStringLiteral(" (") + names->abbreviation + QLatin1Char(')');
        rename(line, result, name);
        return true;
    }
    // A foreign name that the catalogue does know would simply be read, so it is no case for this
    // kind.
    if (!known(name).isEmpty())
        return false;
    const QString code = result.code;
    rename(line, result, name);
    // A name one letter from the test's own may read as it: stored so, it is right.
    renamedAway(result, { code });
    return true;
}

// Replaces the unit by a spelling the catalogue does not know. The name and value are still clear,
// but without a known unit the value must not be stored, so no code is allowed.
bool Mutator::unitInAnotherScript(Line &line, Result &result)
{
    if (result.kind != Kind::number || result.unit.isEmpty())
        return false;
    // Searched from the whole row, but a match in the first cell would be the name, so only later
    // places count.
    const qsizetype at = line.cells.indexOf(result.unit);
    const QStringList spellings = unitsInAnotherScript(result.unit);
    if (at < 1 || spellings.isEmpty())
        return false;
    const QString unit = spellings.at(std::uniform_int_distribution<int>(0, int(spellings.size()) - 1)(_unread));
    line.cells[at] = unit;
    result.unit = unit;
    renamedAway(result, {});
    return true;
}

// Prints a value far beyond what the test can take, which has to be reported and not stored. A
// test without a limit, and a row in another unit than the catalogue's own, are refused, because
// the limit could not be compared with the printed number.
bool Mutator::valuePastItsLimits(Line &line, Result &result)
{
    const PhysicalLimit *limit = _catalog.physicalLimits.find(result.code);
    if (result.kind != Kind::number || !result.comparison.isEmpty() || line.valueCell < 1 || !limit
        || unitAliasKey(result.unit) != unitAliasKey(_catalog.canonicalUnits.value(result.code)))
        return false;
    // Ten times the most it can take, where that still prints as a value would.
    const double value = std::ceil(limit->high * 10);
    constexpr double kLargestPrinted = 100000;
    if (value >= kLargestPrinted)
        return false;
    line.cells[line.valueCell] = printed(value, 0);
    result.number = value;
    renamedAway(result, {});
    return true;
}

// Puts a word where a blood test has its number, so that the row has no value to store. No code is
// allowed afterwards, and the row must be named as unread.
bool Mutator::wordForANumber(Line &line, Result &result)
{
    if (result.kind != Kind::number || line.valueCell < 1 || !ofBlood(result))
        return false;
    // A name a test of words shares ("Glucose": the urine's) may take the word.
    for (const QString &code : known(line.cells.first())) {
        if (code != result.code)
            return false;
    }
    const QStringList words { "Positive", "Negative", "Reactive", "Nil", "Trace", "Present" };
    line.cells[line.valueCell] = words.at(std::uniform_int_distribution<int>(0, int(words.size()) - 1)(_unread));
    renamedAway(result, {});
    return true;
}

} // namespace corvane::generated
