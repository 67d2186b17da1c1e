#include "lab_report_read.h"

#include "alias_keys.h"
#include "count_units.h"
#include "lab_box_match.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "lab_row_match.h"
#include "lab_text_matcher.h"
#include "line_account.h"
#include "observation_value.h"
#include "ocr_normalize.h"
#include "ordered_map.h"
#include "printed_flag.h"
#include "printed_result.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr qsizetype kFewestBoxes = 4;

} // namespace

std::optional<double> otherUnitFactor(const LabTextCatalog &catalog, const QString &code, const QString &unit)
{
    const std::optional<double> factor = catalog.alternativeUnits.factor(code, unit, catalog.unitAliases);
    // A count in another scale ("lakhs/cumm" for 10^3/µL) converts by its scale.
    const std::optional<double> printedCells = countPerMicrolitre(unit);
    const std::optional<double> canonicalCells = countPerMicrolitre(catalog.canonicalUnits.value(code));
    if (!factor && printedCells && canonicalCells)
        return *printedCells / *canonicalCells;
    return factor;
}

bool isUnitCutShort(const LabTextCatalog &catalog, const QString &code, const QString &unit)
{
    const QString cut = unitAliasKey(unit);
    const QString whole = unitAliasKey(catalog.canonicalUnits.value(code));
    return !cut.isEmpty() && !catalog.unitAliases.contains(cut) && cut.size() < whole.size() && whole.startsWith(cut);
}

QStringList testsToldByUnit(const LabTextCatalog &catalog, const QString &code, const QStringList &named)
{
    static const QString share = QStringLiteral("_pct");
    static const QString count = QStringLiteral("_abs");
    QStringList tests { code };
    const auto add = [&](const QString &other) {
        if (!tests.contains(other) && catalog.names.contains(other)
            && unitAliasKey(catalog.canonicalUnits.value(other)) != unitAliasKey(catalog.canonicalUnits.value(code)))
            tests.append(other);
    };
    if (code.endsWith(share))
        add(code.chopped(share.size()) + count);
    else if (code.endsWith(count))
        add(code.chopped(count.size()) + share);
    for (const QString &other : named)
        add(other);
    return tests;
}

PrintedFlag flagAfterValue(const QString &line, qsizetype valueEnd)
{
    switch (printedFlagOf(line, valueEnd).value_or(ObservationFlag::normal)) {
    case ObservationFlag::high:
    case ObservationFlag::criticalHigh:
        return PrintedFlag::high;
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return PrintedFlag::low;
    default:
        return PrintedFlag::none;
    }
}

std::optional<QString> testOfUnitlessValue(const LabTextCatalog &catalog, const QStringList &codes, double value,
                                           std::optional<double> low, std::optional<double> high, PrintedFlag flag)
{
    // A typical value within four times of the printed one is near; the
    // others must lie three times farther off again.
    static const double kNear = std::log(4.0);
    static const double kApart = std::log(3.0);
    const double printed = low && high ? (*low + *high) / 2 : value;
    if (!(printed > 0))
        return std::nullopt;
    // How far, on a scale of ratios, the printed value lies from the test's
    // typical one in the nearest of the units it may be printed in.
    // And the scale that nearest unit puts the printed value on.
    double bestFactor = 1.0;
    const auto distance = [&](const QString &code, double *nearestFactor) {
        QList<double> factors { 1.0 };
        factors += catalog.alternativeUnits.factors(code);
        factors += countScaleFactors(catalog.canonicalUnits.value(code));
        double nearest = std::numeric_limits<double>::infinity();
        for (const double factor : std::as_const(factors)) {
            const double d = std::abs(std::log(printed * factor / catalog.typicalValues.value(code)));
            if (d < nearest) {
                nearest = d;
                *nearestFactor = factor;
            }
        }
        return nearest;
    };
    std::optional<QString> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    double secondDistance = std::numeric_limits<double>::infinity();
    for (const QString &code : codes) {
        if (!catalog.typicalValues.contains(code))
            return std::nullopt;
        double factor = 1.0;
        const double d = distance(code, &factor);
        if (d < bestDistance) {
            secondDistance = bestDistance;
            bestDistance = d;
            best = code;
            bestFactor = factor;
        } else {
            secondDistance = std::min(secondDistance, d);
        }
    }
    if (!best || bestDistance > kNear || secondDistance - bestDistance < kApart)
        return std::nullopt;
    const double scaled = value * bestFactor;
    const double typical = catalog.typicalValues.value(*best);
    if ((flag == PrintedFlag::low && scaled >= typical) || (flag == PrintedFlag::high && scaled <= typical))
        return std::nullopt;
    return best;
}

std::optional<PhysicalLimit> brokenPhysicalLimit(const LabTextCatalog &catalog, const QString &code,
                                                 double value, const QString &unit)
{
    const PhysicalLimit *limit = catalog.physicalLimits.find(code);
    if (!limit)
        return std::nullopt;
    double canonical = value;
    const QString printed = unitAliasKey(unit);
    // Without a unit the value may be in any of the test's.
    if (printed.isEmpty())
        return unitlessFactor(catalog.physicalLimits, catalog.alternativeUnits, code, value)
            ? std::nullopt
            : std::optional(*limit);
    const QString canonicalKey = unitAliasKey(catalog.canonicalUnits.value(code));
    const QString *spelled = catalog.unitAliases.find(printed);
    const bool sameUnit
        = printed.isEmpty() || printed == canonicalKey || (spelled && unitAliasKey(*spelled) == canonicalKey);
    if (!sameUnit) {
        const std::optional<double> factor = otherUnitFactor(catalog, code, unit);
        if (!factor)
            return std::nullopt;
        canonical = value * *factor;
    }
    if (limit->low <= canonical && canonical <= limit->high)
        return std::nullopt;
    return *limit;
}

bool mayBeResultOf(const LabTextCatalog &catalog, const QString &code, double value, const QString &unit)
{
    if (!brokenPhysicalLimit(catalog, code, value, unit))
        return true;
    if (!trim(unit).isEmpty())
        return false;
    const QString canonical = catalog.canonicalUnits.value(code);
    const QList<double> scales = countScaleFactors(canonical);
    return std::any_of(scales.cbegin(), scales.cend(), [&](double scale) {
        return !brokenPhysicalLimit(catalog, code, value * scale, canonical);
    });
}

std::optional<ObservationFlag> flagAsSaved(const ParsedLabLine &line)
{
    if (line.printedFlag)
        return line.printedFlag;
    RefLimits printed { line.low, line.high };
    // Judged as the review judges a condition set no one has chosen from.
    if (line.bands && isConditionBandSet(*line.bands))
        printed = conditionBandLimits(*line.bands).value_or(printed);
    return storedReference(parseReportedValue(line.value), printed, line.bands).flag;
}

namespace {

// True when the line's unit is the test's (or a spelling of it, or one of its
// other units) and its value one the test can take. A line without a unit, or
// with a value in words, is not held against it.
bool fitsItsTest(const ParsedLabLine &line, const LabTextCatalog &catalog)
{
    const QString canonical = catalog.canonicalUnits.value(line.code);
    const QString *spelled = catalog.unitAliases.find(unitAliasKey(line.unit));
    const bool unitFits = line.unit.isEmpty() || canonical.isEmpty() || labUnitsCompatible(line.unit, canonical)
        || (spelled && labUnitsCompatible(*spelled, canonical))
        || catalog.alternativeUnits.factor(line.code, line.unit, catalog.unitAliases);
    if (!unitFits)
        return false;
    const std::optional<double> value = parseReportedValue(line.value).numeric;
    return !value || !brokenPhysicalLimit(catalog, line.code, *value, line.unit);
}

// A range read from a band the row labels as a grade ("Deficiency: < 20
// Insufficiency: 20 - 29") is that band, not the test's range: the row's
// labelled bands give the range and the flag, also where none is normal.
void readRangeFromGradedBands(ParsedLabLine &line)
{
    if ((line.bands && !line.bands->isEmpty()) || (!line.low && !line.high))
        return;
    QList<RefBand> bands;
    bool rangeIsAGrade = false;
    for (const RefBand &printed : readBandRun(line.sourceLine)) {
        // "... Vitamin D 75 Deficiency": the label is the last words.
        const QString label = bandLabelAtEnd(printed.label().value_or(QString()));
        if (label.isEmpty())
            continue;
        const RefBand band(label, printed.low(), printed.high());
        rangeIsAGrade = rangeIsAGrade
            || (band.low() == line.low && band.high() == line.high && bandBetweenGrades({ band }).has_value());
        bands.append(band);
    }
    if (!rangeIsAGrade || bands.size() < 2)
        return;
    const RefLimits limits = limitsWithBands({}, bands);
    line.low = limits.low;
    line.high = limits.high;
    line.bands = bands;
}

} // namespace

void markSecondClaims(QList<ParsedLabLine> &lines, const LabTextCatalog &catalog)
{
    // The positions of each code's lines, codes in the order first seen.
    OrderedMap<QString, QList<qsizetype>> byCode;
    for (qsizetype i = 0; i < lines.size(); ++i)
        byCode[lines.at(i).code].append(i);
    for (const auto &[code, at] : byCode) {
        if (at.size() < 2)
            continue;
        qsizetype winner = at.first();
        for (const qsizetype i : at) {
            if (fitsItsTest(lines.at(i), catalog)) {
                winner = i;
                break;
            }
        }
        // The winner takes the first place of its test; the others keep
        // their order in the places left.
        QList<ParsedLabLine> claims { lines.at(winner) };
        for (const qsizetype i : at) {
            if (i != winner) {
                claims.append(lines.at(i));
                claims.last().secondClaim = true;
                claims.last().status = QStringLiteral("review");
            }
        }
        for (qsizetype k = 0; k < at.size(); ++k)
            lines[at.at(k)] = claims.at(k);
    }
}

LabReportReading readLabReport(LabCatalogSource &tables, const QString &text,
                               const std::optional<QList<WordBox>> &boxes, const QDateTime &now,
                               const QString &sex)
{
    LabReportReading reading;
    LineAccount account(tables.textCatalog());
    if (boxes && boxes->size() >= kFewestBoxes) {
        reading.lines = matchLabBoxes(tables, *boxes, text, text, &account);
    } else {
        QStringList named;
        reading.lines = matchPrintedLabText(tables.textCatalog(), text, text, &named);
        account.setLines(text.split(QLatin1Char('\n')));
        for (const QString &row : std::as_const(named))
            account.named(row);
    }
    for (const ParsedLabLine &line : std::as_const(reading.lines))
        account.stored(line.sourceLine, line.value);
    account.close();
    reading.unread = account.namedRows();
    markSecondClaims(reading.lines, tables.textCatalog());
    for (ParsedLabLine &line : reading.lines)
        readRangeFromGradedBands(line);
    for (ParsedLabLine &line : reading.lines) {
        if (!line.bands)
            continue;
        if (const std::optional<RefLimits> limits = sexBandLimits(*line.bands, sex)) {
            line.low = limits->low;
            line.high = limits->high;
        }
    }
    reading.dates = readReportDates(text, boxes.value_or(QList<WordBox>()), now);
    return reading;
}

} // namespace corvane
