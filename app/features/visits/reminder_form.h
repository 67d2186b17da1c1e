#pragma once

#include "data/care_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

class QWidget;

namespace corvane {

class LocalStore;
class ReminderNotifications;

// One repeat choice of the form.
struct ReminderRepeatChoice
{
    QString label;
    std::optional<QString> rrule; // none: once
};

// "Once", "Weekly", "Monthly", "Every 3 months", "Every 6 months", "Yearly".
const QList<ReminderRepeatChoice> &reminderRepeatChoices();

// What a caller may fill in: the tests page opens the form for a retest
// with the title "Retest <test>", kind "retest" and the test's code.
struct ReminderFormOptions
{
    std::optional<QString> initialTitle {};
    QString kind = QStringLiteral("custom");
    std::optional<QString> targetCode {};
    std::optional<QDate> initialDay {}; // by default 30 days ahead
};

// The same day at the time, seconds zero.
QDateTime reminderWithTime(const QDateTime &day, const QTime &time);
// 30 days after the moment, on that day at 09:00.
QDateTime defaultReminderDue(const QDateTime &now);
// The confirmation: "Reminder saved. Alert at <due>." and its repeating and
// alerts-off forms.
QString reminderSavedText(const QDateTime &due, const std::optional<QString> &rrule, bool alertsOn);

// The add-reminder dialog for the active profile: stores the reminder, arms
// its alerts and confirms in a snack bar. The stored reminder, or none when
// nothing was stored (no profile, cancelled, or the store failed, which is
// shown). A failing alert leaves the reminder stored and confirms with the
// alerts-off text.
std::optional<ReminderRecord> showAddReminderDialog(QWidget *context, LocalStore &store,
                                                    const ReminderFormOptions &options,
                                                    ReminderNotifications &alerts);
std::optional<ReminderRecord> showAddReminderDialog(QWidget *context, LocalStore &store,
                                                    const ReminderFormOptions &options = {});

// The time picker of the form, headed "Alert time"; none when cancelled.
std::optional<QTime> pickReminderTime(QWidget *context, const QTime &initial);

} // namespace corvane
