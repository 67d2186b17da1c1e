#pragma once

#include "data/care_records.h"
#include "data/db_row.h"
#include "data/medical_models.h"
#include "platform/alert_scheduler.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace corvane {

class Clock;

// Turns reminders, dose times, habit alerts, the end of a dose wait and a
// test alert into alerts at wall-clock times of the local zone, and cancels
// them again. Every schedule replaces the alert with the same id. Before
// init() every operation does nothing (and answers false or 0). Failures of
// the alert facility are thrown to the caller; the re-arming loops try every
// item first and then throw the first failure.
class ReminderNotifications : public QObject
{
    Q_OBJECT

public:
    // An alert's action ("taken", "skip" or "snooze15"), the medication id
    // and the dose time "HH:MM" as it was scheduled.
    using DoseAction
        = std::function<void(const QString &action, const QString &medicationId, const QString &time)>;

    static constexpr int kTestAlertId = 710099;
    static constexpr int kDoseWaitAlertId = 710098;

    ReminderNotifications(AlertScheduler &scheduler, const Clock &clock, QObject *parent = nullptr);

    // The application's scheduler, created on first use: the desktop's
    // notification service on the system clock. Owned by the application object.
    static ReminderNotifications &instance();

    // Alert ids: the same texts give the same id on every run.
    static int reminderAlertId(const QString &reminderId, const QString &which); // "due" or "lead"
    static int doseAlertId(const QString &medicationId, const QString &hm);
    static int habitAlertId(const QString &habitId);

    // The operations start-up calls are virtual, so that start-up can be
    // watched with a stand-in.

    // Chooses the local zone and prepares the alert facility; runs once.
    virtual void init();
    // There is no prompt on the desktop: alerts are allowed once initialised.
    virtual bool ensurePermission();

    // The reminder's alert at its due time (09:00 for one due at midnight),
    // repeating for a weekly or monthly rule; a one-time reminder also gets
    // a notice 24 hours before. A past one-time reminder gets nothing.
    void scheduleReminder(const ReminderRecord &reminder);
    virtual void rescheduleAll(const QList<ReminderRecord> &reminders);
    void cancelReminder(const QString &reminderId);

    // Every dose time of every schedule, daily.
    virtual void rescheduleAllDoses(const QList<MedicationScheduleInfo> &schedules);
    // The whole set of one medicine's daily dose alerts: those of its own
    // schedules among the given ones are armed and every other dose alert it
    // had is withdrawn, so an empty list cancels them all.
    virtual void replaceMedicationDoses(const QString &medicationId,
                                        const QList<MedicationScheduleInfo> &schedules);
    // The whole set of dose alerts: every medicine of the given schedules is
    // armed as replaceMedicationDoses arms it, and every other medicine armed
    // in this run loses its dose alerts.
    virtual void replaceAllDoses(const QList<MedicationScheduleInfo> &schedules);
    // A daily alert at hm ("8:05"), the first one today when still ahead, else
    // tomorrow. A time that does not read as hour and minute changes nothing.
    void scheduleDailyDose(const QString &medicationId, const QString &hm, const QString &title = {},
                           const QString &body = {});
    // Replaces the dose's daily alert with one alert 15 minutes from now.
    virtual void snoozeDoseInMinutes(const QString &medicationId, const QString &hm);

    // Habit rows as the store lists them: a daily alert for each with its
    // alert on and a time, and none for the others.
    virtual void rescheduleAllHabits(const QList<DbRow> &habits);
    void scheduleDailyHabit(const QString &habitId, const QString &hm, const QString &title = {});
    void cancelDailyHabit(const QString &habitId);

    // The alert at the end of a dose-wait countdown; nothing for an end already past.
    void scheduleDoseWait(const QDateTime &end);
    // The same alert at once, for a countdown that ended while the
    // application was closed.
    void showDoseWaitEnded();
    void cancelDoseWait();

    // An alert 15 seconds from now; false when alerts are not allowed.
    bool scheduleTestIn();
    int pendingCount();
    // The desktop has no settings page for this application's alerts.
    void openSystemNotificationSettings() { }

    bool isInitialized() const { return _initialized; }
    // The zone init() chose; every alert time is read in it.
    QTimeZone timeZone() const { return _zone; }

    DoseAction onDoseAction;

protected:
    // For stand-ins that override every operation they are called with:
    // anything left to this class goes to an inert scheduler.
    ReminderNotifications();

private:
    struct AlertText
    {
        QString title;
        QString body;
    };

    // The texts of a dose alert whose medicine is not known here.
    static AlertText _fallbackDoseText();
    QDateTime _now() const;
    QDateTime _fireAt(const QDateTime &due) const;
    // Today at hour:minute when still ahead, else the same wall-clock time tomorrow.
    QDateTime _nextDaily(int hour, int minute) const;
    void _zoned(int id, const QDateTime &when, AlertRepeat repeat, const AlertText &text);
    // Cancels and schedules the alert of a dose, habit or dose wait; a
    // failure is logged and thrown.
    void _scheduleSlot(const AlertRequest &alert);
    static AlertRequest _doseWaitAlert(const QDateTime &when);
    void _onAlertAction(const QString &actionId, const QString &payload);
    // The daily alerts of one schedule's times; the first failure is thrown
    // after every time was tried.
    void _scheduleDoses(const MedicationScheduleInfo &schedule);

    AlertScheduler &_scheduler;
    const Clock &_clock;
    bool _initialized = false;
    QTimeZone _zone = QTimeZone::utc();
    // The texts of each dose alert, for its snoozed copy.
    QHash<int, AlertText> _doseTexts;
    // The dose alert ids armed for each medicine in this run, so that a
    // changed schedule can withdraw the times it no longer has.
    QHash<QString, QSet<int>> _doseIdsByMedication;
};

} // namespace corvane
