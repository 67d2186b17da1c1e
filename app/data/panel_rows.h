#pragma once

#include "data/database.h"
#include "data/models.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace corvane {

// The rows the store writes for a profile and for a panel of readings, on
// any connection to the user database, stamped with the given time and
// write stamp (WriteClock).

// A new row id: a random version-4 UUID without braces.
QString newRowId();

// The profile's row, and the device's row the first time a profile is made.
void insertProfileRow(Database &db, const ProfileRecord &profile, qint64 nowMs, const QString &hlc);

// A panel's report row, "verified".
void insertReportRow(Database &db, const QString &id, const QString &profileId, const QString &title,
                     qint64 collectedMs, const QString &source, qint64 nowMs, const QString &hlc);

// The columns value_reported to flag_source of one input line, in table
// order (the value parsed, the limits completed from the bands' envelope,
// the flag computed, or the line's own where it carries one): inserts and
// updates write them alike.
QVariantList observationLineColumns(const ManualObservationInput &line);

// Inserts the readings of panels, each with a new id, through one prepared statement.
class ObservationInserter
{
public:
    explicit ObservationInserter(Database &db);

    void insert(const ManualObservationInput &line, const QString &profileId, const QString &reportId,
                qint64 observedAtMs, qint64 nowMs, const QString &hlc, const QString &source,
                const std::optional<QString> &externalId);

private:
    Statement _insert;
};

} // namespace corvane
