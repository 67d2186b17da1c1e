#include "lab_report_read.h"

#include "alias_keys.h"
#include "lab_box_match.h"
#include "lab_text_matcher.h"
#include "ocr_normalize.h"

namespace corvane {

namespace {

constexpr qsizetype kFewestBoxes = 4;

} // namespace

std::optional<PhysicalLimit> brokenPhysicalLimit(const LabTextCatalog &catalog, const QString &code,
                                                 double value, const QString &unit)
{
    const PhysicalLimit *limit = catalog.physicalLimits.find(code);
    if (!limit)
        return std::nullopt;
    double canonical = value;
    const QString printed = unitAliasKey(unit);
    const QString canonicalKey = unitAliasKey(catalog.canonicalUnits.value(code));
    const QString *spelled = catalog.unitAliases.find(printed);
    const bool sameUnit
        = printed.isEmpty() || printed == canonicalKey || (spelled && unitAliasKey(*spelled) == canonicalKey);
    if (!sameUnit) {
        const std::optional<double> factor = catalog.alternativeUnits.factor(code, unit, catalog.unitAliases);
        if (!factor)
            return std::nullopt;
        canonical = value * *factor;
    }
    if (limit->low <= canonical && canonical <= limit->high)
        return std::nullopt;
    return *limit;
}

LabReportReading readLabReport(LabCatalogSource &tables, const QString &text,
                               const std::optional<QList<WordBox>> &boxes, const QDateTime &now)
{
    LabReportReading reading;
    if (boxes && boxes->size() >= kFewestBoxes)
        reading.lines = matchLabBoxes(tables, *boxes, text, text, &reading.unread);
    else
        reading.lines = matchLabText(tables.textCatalog(), normalizeOcrLabText(text), text, &reading.unread);
    reading.dates = readReportDates(text, boxes.value_or(QList<WordBox>()), now);
    return reading;
}

} // namespace corvane
