/*
 * Builds the starting edit state of one reading by joining its printed limits or bands with the
 * ranges and band sets the store suggests, and fills it from that history only when it starts in
 * the single mode.
 */
#include "widgets/ref_range_history.h"

#include "data/local_store.h"

namespace corvane {

RefRangeEditState refRangeStateForLine(const LocalStore &store, const QString &code,
                                       std::optional<double> low, std::optional<double> high,
                                       const std::optional<QList<RefBand>> &bands)
{
    QList<RefBandSetSuggestion> bandSuggestions;
    QList<RefRangeSuggestion> suggestions;
    // Without an active profile both lists stay empty and the state rests on the printed values
    // alone.
    if (const std::optional<QString> &profileId = store.activeProfileId()) {
        bandSuggestions = store.refBandSetSuggestions(*profileId, code);
        suggestions = store.refRangeSuggestions(*profileId, code);
    }
    // A missing limit becomes an empty text. Two or more printed bands ask for stages; one band
    // does not.
    RefRangeEditState state(std::move(bandSuggestions), std::move(suggestions),
                            {
                                .low = low ? formatRefNum(*low) : QString(),
                                .high = high ? formatRefNum(*high) : QString(),
                                .initialBands = bands,
                                .preferStages = bands && bands->size() >= 2,
                            });
    if (state.mode() == RefRangeMode::single) {
        state.autofillRefsFromHistory();
        state.autofillBandsFromHistory();
    }
    return state;
}

} // namespace corvane
