/*
 * Turns the marks in medication_log into adherence figures, computed afresh from the database at
 * each call. The two day views place a mark on the local day of its slot (scheduled_for) and set
 * it against the dose times parsed from the schedules; the two count views go by the moment of
 * marking (acted_at). So a 23:00 dose marked at 00:10 counts for the earlier day in the day views.
 * The state of a day is decided by recentDayState or monthDayState from the counts gathered here.
 */
#include "data/medical_store.h"

#include "dart_date.h"
#include "data/database.h"
#include "data/db_query.h"

#include <utility>

namespace corvane {

namespace {

constexpr int kRecentDays = 7;
// The LL suffix makes the product 64-bit: 2,592,000,000 does not fit a 32-bit int, which ends at
// 2,147,483,647.
constexpr qint64 kCountWindowMs = 30LL * 24 * 60 * 60 * 1000;

const QString kLogTable = QStringLiteral("medication_log");

struct DayMark
{
    QString medicationId;
    QDate day; // of the dose's slot
    std::optional<QString> status;
};

// The live marks of slots from the local midnight of first up to, not
// including, the local midnight after last.
QList<DayMark> marksOfDays(Database &db, const QDate &first, const QDate &last,
                           const std::optional<QString> &medicationId)
{
    QString sql = QStringLiteral("SELECT id, medication_id, scheduled_for, status FROM medication_log "
                                 "WHERE deleted = 0 AND scheduled_for >= ? AND scheduled_for < ?");
    // The upper bound is a calendar midnight, not a multiple of 24 hours, so a day of 23 or 25
    // hours is covered exactly.
    QVariantList args { toEpochMs(localMidnight(first)), toEpochMs(localMidnight(last.addDays(1))) };
    if (medicationId) {
        sql += QStringLiteral(" AND medication_id = ?");
        args.append(*medicationId);
    }
    return readRecords<DayMark>(db, kLogTable, sql, args, [](const DbRow &row) {
        return DayMark { row.text(QStringLiteral("medication_id")),
                         fromEpochMs(row.integer(QStringLiteral("scheduled_for"))).date(),
                         row.optionalText(QStringLiteral("status")) };
    });
}

// Marks of a profile's live medicines whose marking time lies in the last
// 30×24 hours, counted by one column of the log (medication_id or status).
QHash<QString, int> countRecentMarks(Database &db, const QString &profileId, qint64 now,
                                     const QString &groupColumn, bool onlyTaken)
{
    // A column name cannot be a bound parameter, so groupColumn is pasted into the text and must
    // be a fixed name from the code, not input; the values are bound. The upper limit on acted_at
    // leaves out marks stamped later than now.
    const QString sql
        = QStringLiteral("SELECT l.%1 AS grp, COUNT(*) AS c FROM medication_log l "
                         "JOIN medication m ON m.id = l.medication_id "
                         "WHERE m.profile_id = ? AND m.deleted = 0 AND l.deleted = 0 %2"
                         "AND l.acted_at >= ? AND l.acted_at <= ? GROUP BY l.%1")
              .arg(groupColumn, onlyTaken ? QStringLiteral("AND l.status = 'taken' ") : QString());
    QHash<QString, int> counts;
    for (const auto &[group, count] : readRecords<std::pair<QString, int>>(
             db, kLogTable, sql, { profileId, now - kCountWindowMs, now }, [](const DbRow &row) {
                 return std::pair { row.text(QStringLiteral("grp")), int(row.integer(QStringLiteral("c"))) };
             })) {
        counts.insert(group, count);
    }
    return counts;
}

} // namespace

OrderedMap<QString, DoseDayStates> MedicalStoreMixin::medicationDayStatesLastDays(const QString &profileId)
{
    const QDate today = _today();
    // Today is one of the seven days, hence 1 - 7 = -6: on the 10th the window starts on the 4th.
    const QDate first = today.addDays(1 - kRecentDays);

    OrderedMap<QString, int> slotCounts; // in the order the medicines' schedules are read
    // Several schedules of one medicine add up: lists of two times and one time make 3 doses a
    // day, and that total is used for each day of the window.
    for (const ScheduleRow &schedule : _currentSchedules(profileId))
        slotCounts[schedule.medicationId] += int(parseMedTimeSlots(schedule.timesJson).size());

    QHash<std::pair<QString, QDate>, int> taken;
    // This reads the marks of all medicines, other profiles' included; the loop below looks up
    // only the medicines in slotCounts.
    for (const DayMark &mark : marksOfDays(db(), first, today, std::nullopt)) {
        if (mark.status == QStringLiteral("taken"))
            ++taken[{ mark.medicationId, mark.day }];
    }

    OrderedMap<QString, DoseDayStates> states;
    for (const auto &[medicationId, slotCount] : slotCounts) {
        // A medicine whose lists yield no time gets no entry, rather than seven days measured
        // against zero doses.
        if (slotCount <= 0)
            continue;
        DoseDayStates &days = states[medicationId];
        // Calendar steps: a daylight-saving change neither skips nor repeats a day.
        for (QDate day = first; day <= today; day = day.addDays(1))
            days.insert(dayKey(day), recentDayState(taken.value({ medicationId, day }), slotCount));
    }
    return states;
}

DoseDayStates MedicalStoreMixin::medicationMonthDayStates(const QString &medicationId,
                                                          const QDate &dayInMonth)
{
    struct Medicine
    {
        std::optional<QDate> createdOn;
        std::optional<QDate> endDay;
    };
    const QList<Medicine> medicine = readRecords<Medicine>(
        db(), QStringLiteral("medication"),
        QStringLiteral(
            "SELECT id, created_at, end_date FROM medication WHERE id = ? AND deleted = 0 LIMIT 1"),
        { medicationId }, [](const DbRow &row) {
            return Medicine { _dayOfStamp(row, QStringLiteral("created_at")),
                              medicationEndDay(row.optionalText(QStringLiteral("end_date"))) };
        });
    // An invalid day has no month to walk (and invalid dates compare equal,
    // so a walk from one would never end).
    if (medicine.isEmpty() || !dayInMonth.isValid())
        return {};

    MedicationCourse course { .createdOn = medicine.first().createdOn, .endDay = medicine.first().endDay };
    // Live schedules, not just current ones, so that a medicine whose end day has passed still
    // shows its months. Rows come oldest first: times add up, while the newest schedule that holds
    // a mask or an interval decides it.
    for (const ScheduleRow &schedule :
         _liveSchedules(QStringLiteral("s.medication_id = ?"), { medicationId })) {
        course.slotCount += int(parseMedTimeSlots(schedule.timesJson).size());
        if (schedule.daysMask)
            course.daysMask = *schedule.daysMask;
        if (schedule.intervalDays)
            course.intervalDays = schedule.intervalDays;
    }

    const QDate first(dayInMonth.year(), dayInMonth.month(), 1);
    // One month on and one day back fits any month length: 1 February 2024 leads to 1 March, then
    // 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    QHash<QDate, DoseDayCounts> counts;
    for (const DayMark &mark : marksOfDays(db(), first, last, medicationId)) {
        if (mark.status == QStringLiteral("taken"))
            ++counts[mark.day].taken;
        else if (mark.status == QStringLiteral("skipped"))
            ++counts[mark.day].skipped;
    }

    const QDate today = _today();
    DoseDayStates states;
    for (QDate day = first; day <= last; day = day.addDays(1))
        states.insert(dayKey(day), monthDayState(day, course, counts.value(day), today));
    return states;
}

QHash<QString, int> MedicalStoreMixin::takenCountsLastDays(const QString &profileId)
{
    return countRecentMarks(db(), profileId, nowMs(), QStringLiteral("medication_id"), true);
}

DoseOutcomeCounts MedicalStoreMixin::countDoseOutcomesLastDays(const QString &profileId)
{
    const QHash<QString, int> byStatus
        = countRecentMarks(db(), profileId, nowMs(), QStringLiteral("status"), false);
    return { .skipped = byStatus.value(QStringLiteral("skipped")),
             .taken = byStatus.value(QStringLiteral("taken")) };
}

} // namespace corvane
