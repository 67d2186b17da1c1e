#include "features/import/editable_match.h"

#include "data/local_store.h"
#include "number_text.h"
#include "text_util.h"

namespace corvane {

namespace {

std::optional<double> limitOf(const QString &text)
{
    QString cleaned = trim(text);
    cleaned.remove(QLatin1Char(','));
    if (cleaned.isEmpty())
        return std::nullopt;
    return parseDouble(cleaned);
}

QString limitText(std::optional<double> limit)
{
    return limit ? formatRefNum(*limit) : QString();
}

} // namespace

RangeSnapshot ReviewRange::snapshot() const
{
    RangeSnapshot snap { std::nullopt, limitOf(high), limitOf(low) };
    if (bands) {
        QList<RefBand> bounded;
        for (const RefBand &band : *bands) {
            if (band.isBounded())
                bounded.append(band);
        }
        if (!bounded.isEmpty()) {
            const RefBandEnvelope envelope = envelopeFromBands(bounded);
            if (!snap.low)
                snap.low = envelope.low;
            if (!snap.high)
                snap.high = envelope.high;
            snap.bands = bounded;
        }
    }
    return snap;
}

bool EditableMatch::isSaveable() const
{
    return included && !trim(value).isEmpty();
}

std::unique_ptr<EditableMatch> EditableMatch::fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                       const std::optional<QString> &profileId)
{
    auto row = std::make_unique<EditableMatch>();
    row->page = line.page;
    row->code = line.code;
    row->name = line.name;
    row->value = line.value;
    row->unit = line.unit;
    row->sourceLine = line.sourceLine;
    ReviewRange &range = row->range;
    range.low = limitText(line.low);
    range.high = limitText(line.high);
    range.bands = line.bands;
    if (profileId) {
        range.bandSuggestions = store.refBandSetSuggestions(*profileId, line.code);
        range.suggestions = store.refRangeSuggestions(*profileId, line.code);
    }
    const bool singleRange = !line.bands || line.bands->isEmpty();
    if (singleRange) {
        if (refsBothEmpty(range.low, range.high) && !range.suggestions.isEmpty()) {
            range.low = limitText(range.suggestions.first().low);
            range.high = limitText(range.suggestions.first().high);
        }
        if (refsAndBandsEmpty(std::nullopt, range.high, range.low) && !range.bandSuggestions.isEmpty())
            range.bands = range.bandSuggestions.first().bands;
    }
    return row;
}

} // namespace corvane
