#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace corvane {

// How an alert comes back after it fires: at the same wall-clock time one
// calendar day, week or month later in the zone of its first time.
enum class AlertRepeat { none, daily, weekly, monthly };

// A button of an alert; its id comes back through actionInvoked.
struct AlertAction
{
    QString id {};
    QString label {};

    friend bool operator==(const AlertAction &, const AlertAction &) = default;
};

// One alert to show at a time.
struct AlertRequest
{
    int id = 0;
    QDateTime when {}; // the first time, in the zone that repeats are counted in
    AlertRepeat repeat = AlertRepeat::none;
    QString title {};
    QString body {};
    QString payload {}; // handed back with an action
    QList<AlertAction> actions {};

    friend bool operator==(const AlertRequest &, const AlertRequest &) = default;
};

// The first time of an alert that is after `after`: `anchor` itself, or for
// a repeating alert the first of its later occurrences (calendar steps from
// the anchor, so 31 January repeats on 29 February and 31 March). Invalid
// when a one-time alert is not after `after`.
QDateTime nextAlertTime(const QDateTime &anchor, AlertRepeat repeat, const QDateTime &after);

// The operating system's alerts, shown at a time even while the window is
// closed. Calls are synchronous; a failure of the facility throws StateError.
class AlertScheduler : public QObject
{
    Q_OBJECT

public:
    ~AlertScheduler() override = default;

    // Prepares the facility; called once before anything is scheduled.
    virtual void initialize() = 0;
    // Shows the alert at its time, replacing any alert with the same id.
    virtual void schedule(const AlertRequest &alert) = 0;
    // Cancelling an id that is not pending is not an error.
    virtual void cancel(int id) = 0;
    // The alerts still to be shown, a repeating one counting once.
    virtual int pendingCount() const = 0;

Q_SIGNALS:
    // The user chose an action of a shown alert.
    void actionInvoked(const QString &actionId, const QString &payload);

protected:
    explicit AlertScheduler(QObject *parent = nullptr)
        : QObject(parent)
    { }
};

} // namespace corvane
