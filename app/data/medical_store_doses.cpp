/*
 * Reads and writes dose schedules and the dose log, and joins the two into today's list of doses.
 * Readers that need the medicine's details go through _liveSchedules, and _currentSchedules
 * narrows its rows to medicines that have not ended. Logging a dose replaces the slot's live mark
 * with a new row, and listTodaysDoses finds that mark again by medicine and local clock time. Both
 * sides must therefore cut times to the minute in the same way. Rows are soft-deleted and stamped,
 * so each read here has to filter on deleted = 0.
 */
#include "data/medical_store.h"

#include "dart_date.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/sql_value.h"

#include <algorithm>

namespace corvane {

namespace {

const QString kScheduleTable = QStringLiteral("medication_schedule");
const QString kLogTable = QStringLiteral("medication_log");

struct LogMark
{
    QString medicationId;
    qint64 scheduledFor = 0;
    std::optional<QString> status;
};

} // namespace

QList<MedicalStoreMixin::ScheduleRow> MedicalStoreMixin::_liveSchedules(const QString &condition,
                                                                        const QVariantList &args)
{
    // The condition is pasted into the text, so it must be fixed SQL with its values in args. The
    // parentheses keep an OR inside it from bypassing the two deleted checks. The order matters to
    // callers: medicationMonthDayStates lets later rows override earlier ones, and rowid settles
    // equal creation times.
    const QString sql
        = QStringLiteral(
              "SELECT s.medication_id, s.times_json, s.days_mask, s.interval_days, m.name AS med_name, "
              "m.kind AS med_kind, m.strength AS med_strength, m.created_at AS med_created_at, "
              "m.end_date AS med_end_date "
              "FROM medication_schedule s JOIN medication m ON m.id = s.medication_id "
              "WHERE s.deleted = 0 AND m.deleted = 0 AND (%1) ORDER BY s.created_at ASC, s.rowid ASC")
              .arg(condition);
    // times_json is handed on unparsed; callers run parseMedTimeSlots on it when they need the
    // times.
    return readRecords<ScheduleRow>(db(), kScheduleTable, sql, args, [](const DbRow &row) {
        return ScheduleRow {
            .medicationId = row.text(QStringLiteral("medication_id")),
            .medName = row.text(QStringLiteral("med_name")),
            .medKind = row.optionalText(QStringLiteral("med_kind")),
            .medStrength = row.optionalText(QStringLiteral("med_strength")),
            .timesJson = row.value(QStringLiteral("times_json")),
            .daysMask = row.optionalText(QStringLiteral("days_mask")),
            .intervalDays = _wholeNumber(row, QStringLiteral("interval_days")),
            .createdOn = _dayOfStamp(row, QStringLiteral("med_created_at")),
            .endDate = row.optionalText(QStringLiteral("med_end_date")),
        };
    });
}

QList<MedicalStoreMixin::ScheduleRow>
MedicalStoreMixin::_currentSchedules(const std::optional<QString> &profileId)
{
    // The condition 1 is true for every row, which leaves only the deleted checks in force.
    QList<ScheduleRow> rows = profileId ? _liveSchedules(QStringLiteral("m.profile_id = ?"), { *profileId })
                                        : _liveSchedules(QStringLiteral("1"), {});
    const QDate today = _today();
    rows.removeIf([&today](const ScheduleRow &row) { return !medicationIsCurrent(row.endDate, today); });
    return rows;
}

void MedicalStoreMixin::addMedicationSchedule(const QString &medicationId, const QStringList &times,
                                              const MedicationScheduleOptions &options)
{
    // The rule text is the same for every schedule; which days count is held in days_mask and
    // interval_days, and those are what listTodaysDoses reads. A schedule for Mondays only still
    // says FREQ=DAILY here.
    _insertRow(kScheduleTable,
               { { QStringLiteral("medication_id"), medicationId },
                 { QStringLiteral("rrule"), QStringLiteral("FREQ=DAILY") },
                 { QStringLiteral("times_json"), medTimesJson(times, options.slots) },
                 { QStringLiteral("dose_amount"), QVariant() },
                 { QStringLiteral("dose_unit"), nullableValue(options.doseUnit) },
                 { QStringLiteral("days_mask"), options.daysMask },
                 { QStringLiteral("interval_days"), nullableValue(options.intervalDays) } },
               nowMs());
}

void MedicalStoreMixin::softDeleteMedicationSchedules(const QString &medicationId)
{
    // One time and one stamp serve all rows the statement touches. Rows already deleted are left
    // alone, so their stamps do not move forward for nothing.
    const qint64 now = nowMs();
    db().execute(QStringLiteral("UPDATE medication_schedule SET deleted = 1, updated_at = ?, hlc = ? "
                                "WHERE medication_id = ? AND deleted = 0"),
                 { now, stampFor(now), medicationId });
}

QList<MedicalItem> MedicalStoreMixin::listMedicationSchedules(const QString &medicationId)
{
    return readRecords<MedicalItem>(
        db(), kScheduleTable,
        QStringLiteral("SELECT id, times_json, rrule FROM medication_schedule "
                       "WHERE medication_id = ? AND deleted = 0 ORDER BY created_at ASC, rowid ASC"),
        { medicationId }, [](const DbRow &row) {
            // The title is the stored JSON text itself, not a formatted list of times; a null
            // becomes an empty string.
            return MedicalItem {
                .id = row.text(QStringLiteral("id")),
                .title = row.optionalText(QStringLiteral("times_json")).value_or(QString()),
                .subtitle = row.optionalText(QStringLiteral("rrule")),
            };
        });
}

std::optional<DbRow> MedicalStoreMixin::primaryMedicationSchedule(const QString &medicationId)
{
    // The order is the exact reverse of listMedicationSchedules, so this is the row that comes
    // last there. The result is empty when the medicine has no live schedule.
    return firstRow(
        db(),
        QStringLiteral("SELECT * FROM medication_schedule WHERE medication_id = ? AND deleted = 0 "
                       "ORDER BY created_at DESC, rowid DESC LIMIT 1"),
        { medicationId });
}

QList<MedicationScheduleInfo> MedicalStoreMixin::listAllMedicationSchedules()
{
    QList<MedicationScheduleInfo> schedules;
    for (const ScheduleRow &row : _currentSchedules(std::nullopt)) {
        const QList<MedTimeSlot> slots = parseMedTimeSlots(row.timesJson);
        // A schedule without a usable time would otherwise give an entry with nothing in its time
        // list.
        if (slots.isEmpty())
            continue;
        QStringList times;
        for (const MedTimeSlot &slot : slots)
            times.append(slot.hm);
        schedules.append({
            .medicationId = row.medicationId,
            .medName = row.medName,
            .medKind = row.medKind.value_or(QStringLiteral("other")),
            .times = times,
            .medStrength = row.medStrength,
        });
    }
    return schedules;
}

QList<MedicationDoseSlot> MedicalStoreMixin::listTodaysDoses(const QString &profileId)
{
    const QDate today = _today();
    const QList<ScheduleRow> schedules = _currentSchedules(profileId);

    // Marked later wins where one slot holds more than one live mark.
    const QList<LogMark> marks = readRecords<LogMark>(
        db(), kLogTable,
        QStringLiteral("SELECT id, medication_id, scheduled_for, status FROM medication_log "
                       "WHERE deleted = 0 AND scheduled_for >= ? AND scheduled_for < ? "
                       "ORDER BY created_at ASC, rowid ASC"),
        { toEpochMs(localMidnight(today)), toEpochMs(localMidnight(today.addDays(1))) },
        [](const DbRow &row) {
            return LogMark { row.text(QStringLiteral("medication_id")),
                             row.integer(QStringLiteral("scheduled_for")),
                             row.optionalText(QStringLiteral("status")) };
        });
    QHash<QString, std::optional<QString>> statusBySlot;
    for (const LogMark &mark : marks) {
        // Marks are matched by local hour and minute, not by milliseconds. The slots below also
        // pass through DoseClock::hm(), so both keys are spelled alike, whatever form the time has
        // in the schedule.
        const QTime time = fromEpochMs(mark.scheduledFor).time();
        const QString hm = DoseClock { time.hour(), time.minute() }.hm();
        // Inserting an existing key replaces its value, which is how the ascending order of the
        // query lets the later mark win.
        statusBySlot.insert(doseSlotKey(mark.medicationId, hm), mark.status);
    }

    QList<MedicationDoseSlot> doses;
    for (const ScheduleRow &schedule : schedules) {
        // A schedule with no mask counts as every day. The creation day passed on is the
        // medicine's, not the schedule's, so replacing a schedule does not change it.
        if (!medicationDayIsScheduled(today, schedule.daysMask.value_or(kEveryDayMask), schedule.intervalDays,
                                      schedule.createdOn))
            continue;
        for (const MedTimeSlot &slot : parseMedTimeSlots(schedule.timesJson)) {
            // A time text that is not a valid clock time is dropped on its own; the other times of
            // the schedule still appear.
            const std::optional<DoseClock> clock = parseDoseClock(slot.hm);
            if (!clock)
                continue;
            const QString hm = clock->hm();
            // The status is empty for a slot with no mark, and equally for one whose mark holds a
            // null status; callers cannot tell the two apart.
            doses.append({
                .medicationId = schedule.medicationId,
                .name = schedule.medName,
                .kind = schedule.medKind.value_or(QStringLiteral("other")),
                .hm = hm,
                .scheduledAt
                = lenientLocalDateTime(today.year(), today.month(), today.day(), clock->hour, clock->minute),
                .strength = schedule.medStrength,
                .status = statusBySlot.value(doseSlotKey(schedule.medicationId, hm)),
            });
        }
    }
    // A stable sort keeps doses due at the same minute in schedule order, oldest first, so the
    // list does not shuffle between calls.
    std::stable_sort(doses.begin(), doses.end(),
                     [](const MedicationDoseSlot &a, const MedicationDoseSlot &b) {
                         return a.scheduledAt < b.scheduledAt;
                     });
    return doses;
}

void MedicalStoreMixin::logMedicationTaken(const std::optional<QString> &actingProfileId,
                                           const QString &medicationId, const QDateTime &dose)
{
    // The status texts are stored as they stand and compared literally by the adherence queries,
    // so "taken" and "skipped" must be changed in all places together.
    _logMedicationStatus(actingProfileId, medicationId, dose, QStringLiteral("taken"));
}

void MedicalStoreMixin::logMedicationSkipped(const std::optional<QString> &actingProfileId,
                                             const QString &medicationId, const QDateTime &dose)
{
    _logMedicationStatus(actingProfileId, medicationId, dose, QStringLiteral("skipped"));
}

void MedicalStoreMixin::_logMedicationStatus(const std::optional<QString> &actingProfileId,
                                             const QString &medicationId, const QDateTime &dose,
                                             const QString &status)
{
    // The same time and stamp go to the replaced mark and to the new one, so the pair reads as a
    // single change.
    const qint64 now = nowMs();
    const QString hlc = stampFor(now);
    // The dose may come in any time zone and with seconds. It is brought to local time and cut to
    // the minute, so 08:05:42 is stored as 08:05:00; otherwise a second mark of the same slot
    // would not equal the first and both would stay live.
    const QDateTime local = dose.toLocalTime();
    const qint64 slot
        = toEpochMs(lenientLocalDateTime(local.date().year(), local.date().month(), local.date().day(),
                                         local.time().hour(), local.time().minute()));
    // The earlier mark is soft-deleted, not removed, so that paired devices
    // drop it too; both steps stand or fall together.
    db().transaction([&] {
        // This has to run before the insert: the new row has the same medicine and slot, so the
        // other order would delete the mark just written. When the slot has no mark yet, it
        // changes nothing.
        db().execute(QStringLiteral("UPDATE medication_log SET deleted = 1, updated_at = ?, hlc = ? "
                                    "WHERE medication_id = ? AND scheduled_for = ? AND deleted = 0"),
                     { now, hlc, medicationId, slot });
        // scheduled_for is the slot the dose belongs to, while acted_at is when it was marked; a
        // late mark therefore keeps its proper day in the day views.
        _insertRow(kLogTable,
                   { { QStringLiteral("medication_id"), medicationId },
                     { QStringLiteral("scheduled_for"), slot },
                     { QStringLiteral("status"), status },
                     { QStringLiteral("acted_at"), now },
                     { QStringLiteral("acted_by_profile_id"), nullableValue(actingProfileId) } },
                   now, hlc);
    });
}

} // namespace corvane
