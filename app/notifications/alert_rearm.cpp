/*
 * Brings the armed alerts in line with the store, one whole pass at a time. Store changes and
 * explicit requests share a zero-length timer, and a second timer fires just after the next local
 * midnight; both lead to the same pass, which can also be run directly. A pass reads its sources
 * first, then arms what it found and withdraws remembered ids whose source is gone. The failure of
 * a step is thrown only once the steps after it have been tried.
 */
#include "notifications/alert_rearm.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "notifications/first_failure.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "text_util.h"

#include <QDebug>

#include <algorithm>

namespace corvane {

namespace {

// A little past midnight, so the new day has begun on every clock.
constexpr qint64 kAfterMidnightMs = 1000;

bool habitAlertOn(const DbRow &habit)
{
    return habit.value(QStringLiteral("reminder_enabled")) == QVariant(1);
}

} // namespace

// The instance is found as a direct child of the store, which owns it. Once it exists, the alerts
// passed here are ignored and the first caller's stay in use.
AlertRearm &AlertRearm::of(LocalStore &store, ReminderNotifications &alerts)
{
    if (auto *existing = store.findChild<AlertRearm *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new AlertRearm(store, alerts);
}

AlertRearm::AlertRearm(LocalStore &store, ReminderNotifications &alerts)
    : QObject(&store)
    , _store(store)
    , _alerts(&alerts)
{
    _pending.setSingleShot(true);
    _pending.setInterval(0);
    _midnight.setSingleShot(true);
    const auto pass = [this] {
        // Runs from the event loop: nothing may escape.
        try {
            rearmNow();
        } catch (...) {
            logErrorReport(QStringLiteral("Corvane: failed to reschedule alerts: "),
                           reportCurrentException());
        }
    };
    connect(&_pending, &QTimer::timeout, this, pass);
    connect(&_midnight, &QTimer::timeout, this, pass);
    // The pass's own writes (a new follow-up, a due date rolled on) need no second pass.
    connect(&_store, &LocalStore::changed, this, [this] {
        if (!_running)
            request();
    });
}

// An empty list means the profile was read and has no reminders; none also covers a profile the
// last pass did not meet and the time before any pass.
std::optional<QList<ReminderRecord>> AlertRearm::remindersOf(const QString &profileId) const
{
    const auto found = _rolled.constFind(profileId);
    if (found == _rolled.cend())
        return std::nullopt;
    return *found;
}

QString AlertRearm::restockAlertId(const QString &medicationId)
{
    return QStringLiteral("restock-") + medicationId;
}

void AlertRearm::request()
{
    // A timer already waiting is not restarted, so a burst of changes cannot push the pass back.
    if (!_pending.isActive())
        _pending.start();
}

void AlertRearm::rearmNow()
{
    // This pass covers a request still waiting, so its timer is dropped. The old lists go first,
    // so a profile whose read fails has no entry instead of a stale one.
    _pending.stop();
    _rolled.clear();
    if (_alerts)
        _pass(*_alerts);
}

namespace {

// The steps of a pass that read one kind of alert's sources: when one fails,
// what is armed for that kind stays as it was, rather than be withdrawn as
// if its sources were gone.
class KindReads
{
public:
    explicit KindReads(const char *kind)
        : _kind(kind)
    { }

    // One failed step marks the kind for the rest of the pass, though the steps of other profiles
    // still run. The exception also goes to the shared failure, so the caller hears of it.
    template<typename Step> void attempt(FirstFailure &failure, Step &&step)
    {
        try {
            step();
        } catch (const std::exception &error) {
            _note(error.what());
            failure.keep(std::current_exception());
        } catch (...) {
            _note("unknown error");
            failure.keep(std::current_exception());
        }
    }
    bool failed() const { return _failed; }

private:
    void _note(const char *what)
    {
        _failed = true;
        qDebug().noquote() << QStringLiteral("Corvane: %1 could not be read; their alerts stay as they were:")
                                  .arg(QLatin1String(_kind))
                           << what;
    }

    const char *_kind;
    bool _failed = false;
};

} // namespace

void AlertRearm::_pass(ReminderNotifications &alerts)
{
    _running = true;
    ++_passes;
    FirstFailure failure;
    KindReads reminderReads("reminders");
    KindReads medicineReads("medicines");
    KindReads scheduleReads("dose schedules");
    KindReads habitReads("habits");
    QList<ReminderRecord> reminders;
    QList<ReminderRecord> restocks;
    QSet<QString> activeMedicines;
    const QList<ProfileRecord> profiles = _store.profiles();
    for (const ProfileRecord &profile : profiles) {
        // Comes before the roll, so that a follow-up reminder made here can be in the list read
        // next.
        failure.attempt([&] { _store.ensureVisitFollowUpReminders(profile.id); });
        reminderReads.attempt(failure, [&] {
            const QList<ReminderRecord> rolled = _store.rollForwardRecurring(profile.id);
            _rolled.insert(profile.id, rolled);
            reminders += rolled;
        });
        medicineReads.attempt(failure, [&] {
            for (const MedicalItem &medicine : _store.listMedications(profile.id)) {
                // Noted before the restock day is looked at: a medicine without one, or with a day
                // that does not parse, still counts as active for its doses.
                activeMedicines.insert(medicine.id);
                const std::optional<QDate> day
                    = medicine.restockOn ? parseDayKey(trim(*medicine.restockOn)) : std::nullopt;
                if (day)
                    restocks.append({ .id = restockAlertId(medicine.id),
                                      .profileId = profile.id,
                                      .kind = QStringLiteral("restock"),
                                      .title = QStringLiteral("Restock ") + medicine.title,
                                      .dueAt = QDateTime(*day, QTime(9, 0)) });
            }
        });
    }
    QList<MedicationScheduleInfo> schedules;
    scheduleReads.attempt(failure, [&] { schedules = _store.listAllMedicationSchedules(); });
    // A course past its end day, or a deleted medicine, rings no more.
    schedules.removeIf([&](const MedicationScheduleInfo &schedule) {
        return !activeMedicines.contains(schedule.medicationId);
    });
    QList<DbRow> habits;
    habitReads.attempt(failure, [&] { habits = _store.listAllHabits(); });

    const bool anyAlert = !reminders.isEmpty() || !schedules.isEmpty() || !restocks.isEmpty()
        || std::any_of(habits.cbegin(), habits.cend(), habitAlertOn);
    if (anyAlert)
        failure.attempt([&] { alerts.ensurePermission(); });

    QSet<QString> reminderIds;
    for (const ReminderRecord &reminder : std::as_const(reminders))
        reminderIds.insert(reminder.id);
    // After a failed read, absence from the list proves nothing: the old ids are kept, so a later
    // full pass can still withdraw them. Otherwise, with a and b armed before and b and c read
    // now, a is cancelled.
    if (reminderReads.failed()) {
        reminderIds += _reminderIds;
    } else {
        for (const QString &gone : _reminderIds - reminderIds)
            failure.attempt([&] { alerts.cancelReminder(gone); });
    }
    _reminderIds = reminderIds;
    failure.attempt([&] { alerts.rescheduleAll(reminders); });

    // After a failed medicine read, the filter above has also dropped the courses of medicines
    // that were not read, so a full replacement could not tell them from ended ones.
    if (!medicineReads.failed() && !scheduleReads.failed()) {
        failure.attempt([&] { alerts.replaceAllDoses(schedules); });
    } else if (!scheduleReads.failed()) {
        // Only the medicines that were read are armed anew.
        for (const QString &medicine : std::as_const(activeMedicines))
            failure.attempt([&] { alerts.replaceMedicationDoses(medicine, schedules); });
    }

    if (!habitReads.failed()) {
        QSet<QString> habitIds;
        for (const DbRow &habit : std::as_const(habits))
            habitIds.insert(habit.value(QStringLiteral("id")).toString());
        for (const QString &gone : _habitIds - habitIds)
            failure.attempt([&] { alerts.cancelDailyHabit(gone); });
        _habitIds = habitIds;
        failure.attempt([&] { alerts.rescheduleAllHabits(habits); });
    }

    QSet<QString> restockIds;
    for (const ReminderRecord &restock : std::as_const(restocks)) {
        restockIds.insert(restock.id);
        failure.attempt([&] { alerts.scheduleReminder(restock); });
    }
    if (medicineReads.failed()) {
        restockIds += _restockIds;
    } else {
        for (const QString &gone : _restockIds - restockIds)
            failure.attempt([&] { alerts.cancelReminder(gone); });
    }
    _restockIds = restockIds;

    // The next midnight is armed before the throw, so a failed step does not break the daily
    // chain.
    _running = false;
    _armMidnight();
    failure.rethrow();
}

void AlertRearm::_armMidnight()
{
    const QDateTime now = _store.clock().now();
    // At 23:59:30 this gives 30000 + 1000 = 31000 ms. The lower bound of one second keeps a zero
    // or negative wait from firing passes back to back.
    const qint64 untilMidnight = now.msecsTo(localMidnight(now.date().addDays(1))) + kAfterMidnightMs;
    _midnight.start(std::chrono::milliseconds(std::max<qint64>(untilMidnight, kAfterMidnightMs)));
}

} // namespace corvane
