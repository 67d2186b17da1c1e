#pragma once

#include "data/care_records.h"
#include "data/db_row.h"
#include "data/medical_models.h"

#include <QList>
#include <QString>

#include <functional>

namespace corvane {

// Stand-in for the alert scheduler while it is being built: it keeps the
// calls start-up makes and schedules nothing.
class ReminderNotifications
{
public:
    // An alert's action ("taken", "skip" or "snooze15"), the medication id
    // and the dose time "HH:MM".
    using DoseAction = std::function<void(const QString &action, const QString &medicationId, const QString &time)>;

    static ReminderNotifications &instance();
    virtual ~ReminderNotifications() = default;

    virtual void init() { }
    // True when alerts may be shown.
    virtual bool ensurePermission() { return false; }
    virtual void rescheduleAll(const QList<ReminderRecord> &reminders) { }
    virtual void rescheduleAllDoses(const QList<MedicationScheduleInfo> &schedules) { }
    virtual void rescheduleAllHabits(const QList<DbRow> &habits) { }
    // Re-arms the dose's alert 15 minutes from now.
    virtual void snoozeDoseInMinutes(const QString &medicationId, const QString &time) { }

    DoseAction onDoseAction;

protected:
    ReminderNotifications() = default;
};

} // namespace corvane
