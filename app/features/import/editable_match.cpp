#include "features/import/editable_match.h"

#include "text_util.h"
#include "widgets/ref_range_history.h"

namespace corvane {

bool EditableMatch::isSaveable() const
{
    return included && !trim(value).isEmpty();
}

std::unique_ptr<EditableMatch> EditableMatch::fromLine(const ParsedLabLine &line, const LocalStore &store)
{
    auto row = std::make_unique<EditableMatch>();
    row->page = line.page;
    row->code = line.code;
    row->name = line.name;
    row->value = line.value;
    row->unit = line.unit;
    row->range = refRangeStateForLine(store, line.code, line.low, line.high, line.bands);
    row->sourceLine = line.sourceLine;
    return row;
}

} // namespace corvane
