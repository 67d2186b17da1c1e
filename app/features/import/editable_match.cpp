#include "features/import/editable_match.h"

#include "lab_report_read.h"
#include "number_text.h"
#include "observation_value.h"
#include "text_util.h"
#include "widgets/ref_range_history.h"

namespace corvane {

std::optional<QString> impossibleValueWarning(const LabTextCatalog &catalog, const QString &code,
                                              const QString &value, const QString &unit)
{
    const std::optional<double> number = parseReportedValue(value).numeric;
    if (!number)
        return std::nullopt;
    const std::optional<PhysicalLimit> limit = brokenPhysicalLimit(catalog, code, *number, unit);
    if (!limit)
        return std::nullopt;
    return QStringLiteral("%1 cannot be %2 %3 (possible: %4 \u2013 %5 %6). Check the value.")
        .arg(catalog.names.value(code, code), trim(value), trim(unit), wholeOrShortestText(limit->low),
             wholeOrShortestText(limit->high), limit->unit)
        .simplified();
}

bool EditableMatch::isSaveable() const
{
    return included && !trim(value).isEmpty();
}

std::unique_ptr<EditableMatch> EditableMatch::fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                       const LabTextCatalog *catalog)
{
    auto row = std::make_unique<EditableMatch>();
    row->page = line.page;
    row->code = line.code;
    row->name = line.name;
    row->value = line.value;
    row->unit = line.unit;
    row->range = refRangeStateForLine(store, line.code, line.low, line.high, line.bands);
    row->sourceLine = line.sourceLine;
    if (catalog)
        row->warning = impossibleValueWarning(*catalog, line.code, line.value, line.unit);
    row->included = !row->warning;
    return row;
}

} // namespace corvane
