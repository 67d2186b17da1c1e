#pragma once

#include "data/care_records.h"
#include "data/models.h"
#include "theme/lumenary_colors.h"
#include "widgets/count_text.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// What the records screens derive from a report's values. A value is
// flagged when its flag is set and is not normal.

// The values of the reports, by parameter name in code-unit order (stable).
QList<ObservationRecord> reportValues(const LocalStore &store, const QSet<QString> &reportIds);
bool isFlagged(const ObservationRecord &value);
QList<ObservationRecord> flaggedValues(const QList<ObservationRecord> &values);

// The value text's colour: orange on the high side, blue on the low side,
// ink for normal or no flag.
LumenaryColors::Token valueTone(const std::optional<ObservationFlag> &flag);

// "4.0–13.5", "—–5.0", "—" without limits.
QString labRangeText(const std::optional<double> &low, const std::optional<double> &high);

// The text of a parameter name before its first blank.
QString firstWord(const QString &name);

// "LDL high · HDL low" for the first two flagged values; "none".
QString flaggedSidesText(const QList<ObservationRecord> &flagged);
// "LDL · HDL" for the first two flagged values; "none".
QString flaggedNamesText(const QList<ObservationRecord> &flagged);

// The visit nearest to the collection time, when it lies at most 30 whole
// days (24-hour spans) away; of equal distances the first listed wins.
std::optional<VisitRecord> nearestVisit(const QList<VisitRecord> &visits, const QDateTime &collectedAt);
// "None linked", or "3 Nov · Check-up".
QString linkedVisitText(const std::optional<VisitRecord> &visit);

// "Collected 2 Nov 2025 · 6 values · 2 files"
QString reportHeaderText(const ReportRecord &report, qsizetype valueCount, qsizetype fileCount);

} // namespace corvane
