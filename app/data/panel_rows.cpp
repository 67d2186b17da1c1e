/*
 * Turns a profile, a report and its manual readings into SQLite rows. observationLineColumns
 * parses one input line into its value, limit and flag columns, and ObservationInserter binds them
 * between the row's ids and its stamps, in the order of its SQL text. Time and write stamp come
 * from the caller, so a report and its readings can share them. No transaction is opened here: a
 * caller that needs the rows to land together has to open one.
 */
#include "data/panel_rows.h"

#include "data/sql_value.h"
#include "observation_value.h"
#include "ref_band.h"

#include <QUuid>

namespace corvane {

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void insertProfileRow(Database &db, const ProfileRecord &profile, qint64 nowMs, const QString &hlc)
{
    // Names and values come from the same DbRow, which keeps them in step; three columns give the
    // placeholders "?, ?, ?". The row needs at least one column.
    const DbRow row = profile.toRow(hlc, nowMs);
    const QString placeholders = QStringLiteral("?, ").repeated(row.size() - 1) + QStringLiteral("?");
    db.execute(QStringLiteral("INSERT INTO profile (%1) VALUES (%2)")
                   .arg(row.columns().join(QStringLiteral(", ")), placeholders),
               row.values());
    // The device id is a constant, so once its row exists the insert is ignored and the stored
    // hlc_last stays as it was.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO local_device (device_id, hlc_last) VALUES (?, ?)"),
               { QStringLiteral("device-local"), hlc });
}

void insertReportRow(Database &db, const QString &id, const QString &profileId, const QString &title,
                     qint64 collectedMs, const QString &source, qint64 nowMs, const QString &hlc)
{
    db.execute(QStringLiteral("INSERT INTO report (id, profile_id, lab_id, visit_id, title, collected_at, "
                              "reported_at, source, status, notes, created_at, updated_at, hlc, deleted) "
                              "VALUES (?, ?, NULL, NULL, ?, ?, NULL, ?, 'verified', NULL, ?, ?, ?, 0)"),
               { id, profileId, title, collectedMs, source, nowMs, nowMs, hlc });
}

QVariantList observationLineColumns(const ManualObservationInput &line)
{
    const ParsedObservationValue parsed = parseReportedValue(line.valueReported);
    const bool hasBands = line.refBands && !line.refBands->isEmpty();
    const StoredReference reference = storedReference(parsed, { line.refLow, line.refHigh }, line.refBands);
    const std::optional<double> low = reference.limits.low;
    const std::optional<double> high = reference.limits.high;
    // The report's own flag, where it printed one, over the computed one.
    const std::optional<ObservationFlag> flag = line.flag ? line.flag : reference.flag;
    // The order must match value_reported to flag_source in the INSERT below, leaving out
    // ref_text, which is a literal NULL there. Limits are tested for presence, not for value, so a
    // low limit of 0.0 still gives "lab".
    return {
        line.valueReported,
        nullableValue(line.unitReported),
        nullableValue(parsed.comparator),
        nullableValue(parsed.numeric),
        nullableValue(parsed.text),
        nullableValue(parsed.numeric), // value_canonical
        nullableValue(line.unitReported), // unit_canonical
        nullableValue(low),
        nullableValue(high),
        nullableValue(encodeRefBandsJson(line.refBands)),
        (low || high || hasBands) ? QStringLiteral("lab") : QStringLiteral("none"),
        flag ? QVariant(flagToDb(*flag)) : QVariant(),
        flag ? QVariant(QStringLiteral("computed")) : QVariant(),
    };
}

// The SQL has 23 placeholders: 5 for the ids, code and time, 13 from observationLineColumns and 5
// for source to hlc. A column added to one side has to be added to the other at the same position.
ObservationInserter::ObservationInserter(Database &db)
    : _insert(db.prepare(QStringLiteral(
          "INSERT INTO observation (id, profile_id, report_id, parameter_code, observed_at, value_reported, "
          "unit_reported, comparator, value_num, value_text, value_canonical, unit_canonical, ref_low, "
          "ref_high, ref_text, ref_bands_json, ref_source, flag, flag_source, source, external_id, "
          "ocr_confidence, verified, group_id, note, created_at, updated_at, hlc, deleted) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, NULL, 1, NULL, NULL, ?, "
          "?, ?, 0)")))
{ }

void ObservationInserter::insert(const ManualObservationInput &line, const QString &profileId,
                                 const QString &reportId, qint64 observedAtMs, qint64 nowMs,
                                 const QString &hlc, const QString &source,
                                 const std::optional<QString> &externalId)
{
    // SQLite refuses new bindings on a statement that has been stepped, so the one from the
    // previous reading is reset first.
    _insert.reset();
    _insert.bindAll(QVariantList { newRowId(), profileId, reportId, line.parameterCode, observedAtMs }
                    + observationLineColumns(line)
                    + QVariantList { source, nullableValue(externalId), nowMs, nowMs, hlc });
    _insert.step();
}

} // namespace corvane
