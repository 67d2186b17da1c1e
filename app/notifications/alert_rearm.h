#pragma once

#include "data/care_records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

namespace corvane {

class LocalStore;
class ReminderNotifications;

// Owns what is armed: from the store alone it makes sure every visit with a
// follow-up day has its reminder, rolls recurring reminders forward, and arms
// the alerts of every active reminder, dose of a running course, habit and
// restock day, withdrawing the ones whose source has gone (a completed or
// deleted reminder, a course past its end day, a deleted medicine or habit).
// No page needs to be built for it. It runs when asked, when the store
// changes (a burst of changes makes one pass) and at each local midnight,
// when courses end. There is one per store, a child of it: start-up makes
// it and the pages that show reminders find it.
class AlertRearm : public QObject
{
    Q_OBJECT

public:
    // The store's one, made on first use on these alerts.
    static AlertRearm &of(LocalStore &store, ReminderNotifications &alerts);

    // One pass now. Every part is tried; the first failure is thrown after.
    void rearmNow();
    // A pass once the current event has been handled; requests made before
    // it runs share it.
    void request();

    // The active reminders of a profile as the last pass rolled them
    // forward, in the order of their due times before it; none when that
    // pass could not read them.
    std::optional<QList<ReminderRecord>> remindersOf(const QString &profileId) const;

    // The passes run so far.
    int passes() const { return _passes; }
    // The restock alert of a medicine, a reminder alert that is not stored.
    static QString restockAlertId(const QString &medicationId);

private:
    AlertRearm(LocalStore &store, ReminderNotifications &alerts);
    void _pass(ReminderNotifications &alerts);
    void _armMidnight();

    LocalStore &_store;
    // The alerts may go first, at the end of a run.
    QPointer<ReminderNotifications> _alerts;
    QTimer _pending;
    QTimer _midnight;
    bool _running = false;
    int _passes = 0;
    // What the last pass armed, so that the next withdraws what has gone.
    QSet<QString> _reminderIds;
    QSet<QString> _habitIds;
    QSet<QString> _restockIds;
    QHash<QString, QList<ReminderRecord>> _rolled; // profile id -> its reminders, last pass
};

} // namespace corvane
