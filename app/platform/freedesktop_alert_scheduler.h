#pragma once

#include "platform/alert_scheduler.h"

#include <QDBusConnection>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace corvane {

class Clock;

// Alerts while the application runs: the pending ones are kept in memory
// and shown through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) when their time comes.
// One timer waits for the earliest, never longer than a minute, and each
// check compares with the clock, so a suspend or a change of the clock is
// caught. Showing an alert fails with a debug line when there is no bus or
// no notification service; nothing else depends on it.
class FreedesktopAlertScheduler : public AlertScheduler
{
    Q_OBJECT

public:
    // Opens a session-bus connection of its own (the bus named by
    // DBUS_SESSION_BUS_ADDRESS at this moment).
    explicit FreedesktopAlertScheduler(const Clock &clock, QObject *parent = nullptr);
    ~FreedesktopAlertScheduler() override;

    void initialize() override;
    // Throws StateError for an alert without a valid time.
    void schedule(const AlertRequest &alert) override;
    void cancel(int id) override;
    int pendingCount() const override { return int(_pending.size()); }

    // When the pending alert shows next; none when it is not pending.
    std::optional<QDateTime> nextFireTime(int id) const;
    // Shows every pending alert whose time has come, moves the repeating
    // ones to their next time, and waits for the next one. The timer calls it.
    void deliverDue();

private Q_SLOTS:
    void _onActionInvoked(uint notificationId, const QString &actionKey);
    void _onNotificationClosed(uint notificationId, uint reason);

private:
    struct Pending
    {
        AlertRequest alert;
        QDateTime next;
    };
    // An alert on screen whose actions can still come back.
    struct Shown
    {
        QString payload;
        QStringList actionIds;
    };

    void _show(const AlertRequest &alert);
    void _wait();

    const Clock &_clock;
    QString _connectionName;
    QDBusConnection _bus;
    QTimer _timer;
    QMap<int, Pending> _pending;
    QHash<uint, Shown> _shown; // by the service's notification id
};

} // namespace corvane
