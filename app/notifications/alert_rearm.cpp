#include "notifications/alert_rearm.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "notifications/first_failure.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "text_util.h"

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
    if (!_pending.isActive())
        _pending.start();
}

void AlertRearm::rearmNow()
{
    _pending.stop();
    _rolled.clear();
    if (_alerts)
        _pass(*_alerts);
}

void AlertRearm::_pass(ReminderNotifications &alerts)
{
    _running = true;
    ++_passes;
    FirstFailure failure;
    QList<ReminderRecord> reminders;
    QList<ReminderRecord> restocks;
    QSet<QString> activeMedicines;
    QList<ProfileRecord> profiles;
    failure.attempt([&] { profiles = _store.profiles(); });
    for (const ProfileRecord &profile : std::as_const(profiles)) {
        failure.attempt([&] { _store.ensureVisitFollowUpReminders(profile.id); });
        failure.attempt([&] {
            const QList<ReminderRecord> rolled = _store.rollForwardRecurring(profile.id);
            _rolled.insert(profile.id, rolled);
            reminders += rolled;
        });
        failure.attempt([&] {
            for (const MedicalItem &medicine : _store.listMedications(profile.id)) {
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
    failure.attempt([&] { schedules = _store.listAllMedicationSchedules(); });
    // A course past its end day, or a deleted medicine, rings no more.
    schedules.removeIf([&](const MedicationScheduleInfo &schedule) {
        return !activeMedicines.contains(schedule.medicationId);
    });
    QList<DbRow> habits;
    failure.attempt([&] { habits = _store.listAllHabits(); });

    const bool anyAlert = !reminders.isEmpty() || !schedules.isEmpty() || !restocks.isEmpty()
        || std::any_of(habits.cbegin(), habits.cend(), habitAlertOn);
    if (anyAlert)
        failure.attempt([&] { alerts.ensurePermission(); });

    QSet<QString> reminderIds;
    for (const ReminderRecord &reminder : std::as_const(reminders))
        reminderIds.insert(reminder.id);
    for (const QString &gone : _reminderIds - reminderIds)
        failure.attempt([&] { alerts.cancelReminder(gone); });
    _reminderIds = reminderIds;
    failure.attempt([&] { alerts.rescheduleAll(reminders); });

    failure.attempt([&] { alerts.replaceAllDoses(schedules); });

    QSet<QString> habitIds;
    for (const DbRow &habit : std::as_const(habits))
        habitIds.insert(habit.value(QStringLiteral("id")).toString());
    for (const QString &gone : _habitIds - habitIds)
        failure.attempt([&] { alerts.cancelDailyHabit(gone); });
    _habitIds = habitIds;
    failure.attempt([&] { alerts.rescheduleAllHabits(habits); });

    QSet<QString> restockIds;
    for (const ReminderRecord &restock : std::as_const(restocks)) {
        restockIds.insert(restock.id);
        failure.attempt([&] { alerts.scheduleReminder(restock); });
    }
    for (const QString &gone : _restockIds - restockIds)
        failure.attempt([&] { alerts.cancelReminder(gone); });
    _restockIds = restockIds;

    _running = false;
    _armMidnight();
    failure.rethrow();
}

void AlertRearm::_armMidnight()
{
    const QDateTime now = _store.clock().now();
    const qint64 untilMidnight = now.msecsTo(localMidnight(now.date().addDays(1))) + kAfterMidnightMs;
    _midnight.start(std::chrono::milliseconds(std::max<qint64>(untilMidnight, kAfterMidnightMs)));
}

} // namespace corvane
