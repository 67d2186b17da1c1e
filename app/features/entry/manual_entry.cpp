/*
 * Decides what a manual entry form shows for a report and for a single test, and passes entered
 * values on to the health bridge. For an edited report, the test codes of its observations and its
 * folded title choose a catalog panel, which is then extended with the tests it lacks. Search
 * works on the same panels and folds the query before comparing. For a test's reference range,
 * earlier band sets and ranges of the active profile seed an edit state, which is filled either
 * from that history or from the stored observation. Nothing is cached between calls apart from a
 * constant set of codes.
 */
#include "features/entry/manual_entry.h"

#include "data/local_store.h"
#include "data/ref_range_suggestions.h"
#include "number_text.h"
#include "platform/health_connect_service.h"
#include "text_util.h"

#include <QSet>

namespace corvane {

namespace {

QString folded(const QString &text)
{
    return trim(text).toLower();
}

// Expects `q` already folded; only the parameter's own texts are lower-cased here, so a query with
// capitals would find nothing.
bool paramMatches(const ParamDef &param, const QString &q)
{
    return param.name.toLower().contains(q) || param.code.toLower().contains(q)
        || (param.shortName && param.shortName->toLower().contains(q));
}

// Codes are compared exactly, letter case included.
int sharedCodes(const PanelDef &panel, const QSet<QString> &codes)
{
    int shared = 0;
    for (const ParamDef &param : panel.params) {
        if (codes.contains(param.code))
            ++shared;
    }
    return shared;
}

ParamDef paramOf(const ObservationRecord &observation)
{
    return { observation.parameterCode, observation.parameterName, observation.unitReported, std::nullopt };
}

// Expects `title` already folded. Three passes run from strongest to weakest evidence, and within
// the first two the earliest panel in the list wins.
std::optional<PanelDef> matchingPanel(const QList<PanelDef> &panels, const QString &title,
                                      const QSet<QString> &codes)
{
    for (const PanelDef &panel : panels) {
        if (folded(panel.name) == title)
            return panel;
    }
    for (const PanelDef &panel : panels) {
        const QString name = folded(panel.name);
        // Comparing the first word lets differing endings match: the title "lipid profile" starts
        // with "lipid" from a panel named "Lipid Panel". A shared code is required as well, since
        // one common word is weak evidence. A blank title is a prefix of any name, so the shared
        // code alone then decides.
        const QString firstWord = name.section(QLatin1Char(' '), 0, 0);
        if ((name.startsWith(title) || title.startsWith(firstWord)) && sharedCodes(panel, codes) > 0)
            return panel;
    }
    const PanelDef *best = nullptr;
    int bestShared = 0;
    for (const PanelDef &panel : panels) {
        const int shared = sharedCodes(panel, codes);
        // The strict comparison keeps the earlier panel on a tie, and starting from 0 means a
        // panel without a shared code is never picked.
        if (shared > bestShared) {
            best = &panel;
            bestShared = shared;
        }
    }
    if (best)
        return *best;
    return std::nullopt;
}

} // namespace

PanelDef choosePanelForReport(const QList<PanelDef> &panels, const ReportRecord &report,
                              const QList<ObservationRecord> &observations)
{
    QSet<QString> codes;
    for (const ObservationRecord &observation : observations)
        codes.insert(observation.parameterCode);
    std::optional<PanelDef> panel = matchingPanel(panels, folded(report.title), codes);
    if (!panel) {
        // With no catalog match, the report's observations become the panel, in stored order. A
        // repeated code gives one entry, with the name and unit of its first observation.
        PanelDef own { QStringLiteral("_edit"), report.title, {} };
        QSet<QString> added;
        for (const ObservationRecord &observation : observations) {
            if (!added.contains(observation.parameterCode)) {
                added.insert(observation.parameterCode);
                own.params.append(paramOf(observation));
            }
        }
        return own;
    }
    // Only the copy held in `panel` is extended, so the caller's list stays as it was. Adding
    // codes to `shown` along the way also stops a test observed twice from being appended twice.
    QSet<QString> shown;
    for (const ParamDef &param : std::as_const(panel->params))
        shown.insert(param.code);
    for (const ObservationRecord &observation : observations) {
        if (shown.contains(observation.parameterCode))
            continue;
        shown.insert(observation.parameterCode);
        panel->params.append(paramOf(observation));
    }
    return *panel;
}

bool panelMatchesQuery(const PanelDef &panel, const QString &query)
{
    const QString q = folded(query);
    if (q.isEmpty())
        return true;
    return panel.name.toLower().contains(q) || panel.code.toLower().contains(q)
        || panelParamMatch(panel, query).has_value();
}

std::optional<ParamDef> panelParamMatch(const PanelDef &panel, const QString &query)
{
    const QString q = folded(query);
    // Without this check a blank query would return the first parameter, because every string
    // contains the empty string.
    if (q.isEmpty())
        return std::nullopt;
    for (const ParamDef &param : panel.params) {
        if (paramMatches(param, q))
            return param;
    }
    return std::nullopt;
}

namespace {

struct Suggestions
{
    QList<RefBandSetSuggestion> bandSets;
    QList<RefRangeSuggestion> ranges;
};

Suggestions suggestionsFor(const LocalStore &store, const QString &code)
{
    // Suggestions belong to a profile, so with none active both lists stay empty.
    const std::optional<QString> &profileId = store.activeProfileId();
    if (!profileId)
        return {};
    return { store.refBandSetSuggestions(*profileId, code), store.refRangeSuggestions(*profileId, code) };
}

} // namespace

RefRangeEditState newEntryRangeState(const LocalStore &store, const QString &code)
{
    Suggestions suggestions = suggestionsFor(store, code);
    // Both flags have to be read before the lists are moved into the state below.
    const bool hasBandSets = !suggestions.bandSets.isEmpty();
    const bool preferStages = hasBandSets && suggestions.ranges.isEmpty();
    RefRangeEditState state(std::move(suggestions.bandSets), std::move(suggestions.ranges),
                            { .preferStages = preferStages });
    // Band sets take precedence over plain ranges, but only while the new state has parsed neither
    // bands nor limits. With band sets and ranges both present, `preferStages` is false, yet the
    // bands are still tried first.
    if (hasBandSets && !state.parsedBands() && !state.parsedLow() && !state.parsedHigh())
        state.autofillBandsFromHistory();
    else
        state.autofillRefsFromHistory();
    return state;
}

RefRangeEditState storedEntryRangeState(const LocalStore &store, const ObservationRecord &observation)
{
    Suggestions suggestions = suggestionsFor(store, observation.parameterCode);
    // An empty band list is treated like none, so the plain limits are used instead.
    if (observation.refBands && !observation.refBands->isEmpty()) {
        RefRangeEditState state(std::move(suggestions.bandSets), std::move(suggestions.ranges),
                                { .initialBands = observation.refBands });
        if (state.mode() == RefRangeMode::condition) {
            // The band is found by its limits: with bands 0–5 and 5–10 and stored limits 5 and 10,
            // index 1 is selected. Both limits must be equal; if no band fits, the first one stays
            // chosen.
            qsizetype chosen = 0;
            for (qsizetype i = 0; i < observation.refBands->size(); ++i) {
                const RefBand &band = observation.refBands->at(i);
                if (band.low() == observation.refLow && band.high() == observation.refHigh) {
                    chosen = i;
                    break;
                }
            }
            state.selectCondition(chosen);
        }
        return state;
    }
    // A missing limit becomes empty text, so a one-sided range keeps its open side.
    return RefRangeEditState(std::move(suggestions.bandSets), std::move(suggestions.ranges),
                             {
                                 .low = observation.refLow ? formatRefNum(*observation.refLow) : QString(),
                                 .high = observation.refHigh ? formatRefNum(*observation.refHigh) : QString(),
                             });
}

void handToHealthBridge(HealthConnectService &bridge, const QDateTime &collectedAt,
                        const QList<ManualObservationInput> &inputs)
{
    // The codes are lower case because the input's code is lower-cased before the lookup.
    static const QSet<QString> readings { QStringLiteral("weight"), QStringLiteral("glu_cap"),
                                          QStringLiteral("glu_r"), QStringLiteral("glu_f"),
                                          QStringLiteral("glu_pp") };
    // These point into `inputs`, which outlives them. The first entry of each code is kept and
    // later duplicates are ignored.
    const ManualObservationInput *systolic = nullptr;
    const ManualObservationInput *diastolic = nullptr;
    for (const ManualObservationInput &input : inputs) {
        const QString code = input.parameterCode.toLower();
        if (readings.contains(code)) {
            // Text that doesn't parse as a number is skipped without stopping the loop.
            if (const std::optional<double> value = parseDouble(trim(input.valueReported)))
                bridge.writeReading(collectedAt, *value);
        } else if (code == QLatin1String("bp_sys") && !systolic) {
            systolic = &input;
        } else if (code == QLatin1String("bp_dia") && !diastolic) {
            diastolic = &input;
        }
    }
    if (systolic && diastolic && parseInt(trim(systolic->valueReported))
        && parseInt(trim(diastolic->valueReported)))
        bridge.connect();
}

} // namespace corvane
