#include "lab_report_read.h"

#include "alias_keys.h"
#include "count_units.h"
#include "lab_box_match.h"
#include "lab_row_match.h"
#include "lab_text_matcher.h"
#include "observation_value.h"
#include "ocr_normalize.h"
#include "ordered_map.h"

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

std::optional<ObservationFlag> flagAsSaved(const ParsedLabLine &line)
{
    RefLimits printed { line.low, line.high };
    if (line.bands && isConditionBandSet(*line.bands)) {
        const auto chosen = std::find_if(line.bands->cbegin(), line.bands->cend(),
                                         [](const RefBand &band) { return band.isBounded(); });
        if (chosen != line.bands->cend())
            printed = { chosen->low(), chosen->high() };
    }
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
    if (boxes && boxes->size() >= kFewestBoxes)
        reading.lines = matchLabBoxes(tables, *boxes, text, text, &reading.unread);
    else
        reading.lines = matchLabText(tables.textCatalog(), normalizeOcrLabText(text), text, &reading.unread);
    markSecondClaims(reading.lines, tables.textCatalog());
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
