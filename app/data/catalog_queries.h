#pragma once

#include "data/db_row.h"
#include "data/models.h"
#include "data/organ_summary.h"
#include "data/panel_catalog.h"
#include "data/ref_range_suggestions.h"
#include "data/store_context.h"
#include "ordered_map.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One body system as the catalogue lists it.
struct BodySystem
{
    QString code {};
    QString name {};

    friend bool operator==(const BodySystem &, const BodySystem &) = default;
};

// A body system's stored name and what it covers; both none without a row.
struct BodySystemMeta
{
    std::optional<QString> covers {};
    std::optional<QString> name {};

    friend bool operator==(const BodySystemMeta &, const BodySystemMeta &) = default;
};

// Descriptive texts by column name, in the catalogue's fixed column order;
// a blank text is none.
using CatalogTexts = OrderedMap<QString, std::optional<QString>>;

// Body-system code -> flag, in the catalogue's name order.
using OrganFlags = OrderedMap<QString, std::optional<ObservationFlag>>;

// The store's questions to the read-only catalogue: panels, parameters, body
// systems, default ranges, and the roll-ups and suggestions built from them
// and the observations in memory.
//
// While the catalogue is closed (being replaced, or not reopened after a
// failed update) the look-ups a screen cannot do without throw StateError
// (catalogPanels, searchCatalogParameters, groupParameterCodesByPanel with
// codes, bodySystems, organSummaries); every other one returns nothing.
// Whole-table reads are kept until the catalogue is closed, since search runs
// per keystroke and the organ roll-ups per reload.
class CatalogQueries : protected virtual StoreContext
{
public:
    // ---- Panels and parameters
    // Panels by name, each with its known parameters in panel order; a
    // panel without any is left out.
    QList<PanelDef> catalogPanels();
    // Splits codes into one group per panel, the panel with most hits first;
    // codes no panel has end in a last group "other".
    QList<PanelGroup> groupParameterCodesByPanel(const QStringList &codes);
    std::optional<ParamDef> catalogParameter(const QString &code);
    // Parameters whose code, name or short name contains the query, any
    // letter case; at most 40, by name.
    QList<ParamDef> searchCatalogParameters(const QString &query);
    // One name per non-blank code, in order; the code stands in for an unknown one.
    QStringList parameterDisplayNames(const QStringList &codes);
    // The "About this test" texts; empty when nothing is known.
    CatalogTexts parameterInfo(const QString &code);

    // ---- Body systems
    QList<BodySystem> bodySystems();
    BodySystemMeta bodySystemMeta(const QString &code);
    CatalogTexts systemInfo(const QString &code);
    // Name and code of each parameter of the system, in table order.
    QStringList parameterNamesForSystem(const QString &code);
    std::optional<QString> systemForParameter(const QString &code);
    // One summary per body system from the active profile's latest values;
    // "endocrine" is left out while a profile is active.
    QList<OrganSummary> organSummaries();
    // Per body system the first out-of-range flag of its latest values, in
    // catalogue order; empty without an active profile or a catalogue.
    OrganFlags organFlags();

    // ---- Reference ranges
    // The catalogue's range for a test; a sex other than "M" or "F" reads the
    // rows for any sex, as does a sex without rows of its own.
    std::optional<DefaultRefRange> defaultRefRange(const QString &code, const std::optional<QString> &sex);
    // Ranges and band sets that earlier reports of the household carried.
    QList<RefRangeSuggestion> refRangeSuggestions(const QString &profileId, const QString &code) const;
    QList<RefBandSetSuggestion> refBandSetSuggestions(const QString &profileId, const QString &code) const;

    // The system code that the home page never shows.
    static const QString kHiddenSystemCode;

protected:
    // The store's live observations, oldest first, and its active profile.
    virtual const QList<ObservationRecord> &observations() const = 0;
    virtual const std::optional<QString> &activeProfileId() const = 0;

    // Body-system code -> its parameter codes, from parameter.system_code,
    // or from parameter_system when no parameter names a system.
    OrderedMap<QString, QStringList> _catalogParamsBySystem();
    // The observations of a code: the profile's own first, then everyone
    // else's, each oldest first.
    QList<ObservationRecord> _familyParamHistory(const QString &profileId, const QString &code) const;
    // Code -> name of every parameter; empty while the catalogue is closed.
    QHash<QString, QString> _catalogParameterNames();

private:
    const QList<DbRow> &_parameterRows();
    const QList<DbRow> &_bodySystemRows();
    const QList<PanelDef> &_panels();
    QHash<QString, const ObservationRecord *> _latestObservationsOfActiveProfile() const;

    struct Cache
    {
        std::optional<QList<DbRow>> parameterRows;
        std::optional<QList<DbRow>> bodySystemRows;
        std::optional<QList<PanelDef>> panels;
        std::optional<OrderedMap<QString, QStringList>> paramsBySystem;
    };
    Cache &_cache();
};

} // namespace corvane
