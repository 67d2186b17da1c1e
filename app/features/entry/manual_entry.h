#pragma once

#include "data/models.h"
#include "data/panel_catalog.h"
#include "widgets/ref_range_edit_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class HealthConnectService;
class LocalStore;

// The panel an edited report is shown in: the panel named as the report is
// titled; else one whose name starts alike and shares a test with it; else
// the one sharing most tests; else a panel made of the report's own values.
// A chosen panel gets the report's other tests appended, so every stored
// value shows. `observations` are the report's, in stored order.
PanelDef choosePanelForReport(const QList<PanelDef> &panels, const ReportRecord &report,
                              const QList<ObservationRecord> &observations);

// Whether a panel's name or code, or one of its tests, contains the query
// (trimmed, any letter case); a blank query matches every panel.
bool panelMatchesQuery(const PanelDef &panel, const QString &query);
// The first test of the panel whose name, code or short name contains the
// non-blank query.
std::optional<ParamDef> panelParamMatch(const PanelDef &panel, const QString &query);

// The range of a test about to be entered: the household's earlier band sets
// and ranges as suggestions, the most frequent one filled in.
RefRangeEditState newEntryRangeState(const LocalStore &store, const QString &code);
// The range a stored value carries, with the same suggestions; condition
// bands select the band whose limits are the stored ones.
RefRangeEditState storedEntryRangeState(const LocalStore &store, const ObservationRecord &observation);

// Hands weight and glucose readings, and a complete blood-pressure pair, to
// the health bridge. Results are ignored.
void handToHealthBridge(HealthConnectService &bridge, const QDateTime &collectedAt,
                        const QList<ManualObservationInput> &inputs);

} // namespace corvane
