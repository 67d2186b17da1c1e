#include "platform/freedesktop_alert_scheduler.h"

#include "platform/clock.h"
#include "state_error.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

#include <algorithm>
#include <atomic>

namespace corvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Long enough to cost nothing, short enough to notice a suspend or a clock change soon.
constexpr qint64 kLongestWaitMs = 60 * 1000;

// A name of its own for every scheduler: a failed connection keeps its name
// for the rest of the process, and a later scheduler must not inherit it.
QString uniqueConnectionName()
{
    static std::atomic<int> count = 0;
    return QStringLiteral("corvane-alerts-%1").arg(++count);
}

// The address is read here rather than by the D-Bus library, which reads it
// once per process.
QDBusConnection connectToSessionBus(const QString &name)
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

void logDeliveryFailure(int id, const QString &error)
{
    qDebug().noquote() << QStringLiteral("Corvane: alert delivery failed id=%1: %2").arg(id).arg(error);
}

} // namespace

FreedesktopAlertScheduler::FreedesktopAlertScheduler(const Clock &clock, QObject *parent)
    : AlertScheduler(parent)
    , _clock(clock)
    , _connectionName(uniqueConnectionName())
    , _bus(connectToSessionBus(_connectionName))
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &FreedesktopAlertScheduler::deliverDue);
}

FreedesktopAlertScheduler::~FreedesktopAlertScheduler()
{
    QDBusConnection::disconnectFromBus(_connectionName);
}

void FreedesktopAlertScheduler::initialize()
{
    if (!_bus.isConnected())
        return; // each delivery reports it
    // Only the owner of the service name can send these, not any client of the bus.
    _bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(_onActionInvoked(uint, QString)));
    _bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(_onNotificationClosed(uint, uint)));
}

void FreedesktopAlertScheduler::schedule(const AlertRequest &alert)
{
    if (!alert.when.isValid())
        throw StateError(QStringLiteral("Alert %1 has no valid time").arg(alert.id));
    QDateTime next = alert.when;
    const QDateTime now = _clock.now();
    if (alert.repeat != AlertRepeat::none && next <= now)
        next = nextAlertTime(alert.when, alert.repeat, now);
    _pending.insert(alert.id, Pending { alert, next });
    _wait();
}

void FreedesktopAlertScheduler::cancel(int id)
{
    _pending.remove(id);
    _wait();
}

std::optional<QDateTime> FreedesktopAlertScheduler::nextFireTime(int id) const
{
    const auto it = _pending.constFind(id);
    if (it == _pending.cend())
        return std::nullopt;
    return it->next;
}

void FreedesktopAlertScheduler::deliverDue()
{
    const QDateTime now = _clock.now();
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->next > now) {
            ++it;
            continue;
        }
        // After a suspend a repeating alert shows once, however many times it was missed.
        _show(it->alert);
        if (it->alert.repeat == AlertRepeat::none) {
            it = _pending.erase(it);
        } else {
            it->next = nextAlertTime(it->alert.when, it->alert.repeat, now);
            ++it;
        }
    }
    _wait();
}

void FreedesktopAlertScheduler::_show(const AlertRequest &alert)
{
    if (!_bus.isConnected()) {
        logDeliveryFailure(alert.id, _bus.lastError().message());
        return;
    }
    QStringList actions;
    QStringList actionIds;
    for (const AlertAction &action : alert.actions) {
        actions << action.id << action.label;
        actionIds << action.id;
    }
    QDBusMessage message
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << QStringLiteral("Corvane") << uint(0) << QString() << alert.title << alert.body << actions
            << QVariantMap() << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message), this);
    const int id = alert.id;
    const Shown shown { alert.payload, actionIds };
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id, shown](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    logDeliveryFailure(id, reply.error().message());
                    return;
                }
                if (!shown.actionIds.isEmpty())
                    _shown.insert(reply.value(), shown);
            });
}

void FreedesktopAlertScheduler::_wait()
{
    if (_pending.isEmpty()) {
        _timer.stop();
        return;
    }
    const auto earliest
        = std::min_element(_pending.cbegin(), _pending.cend(),
                           [](const Pending &a, const Pending &b) { return a.next < b.next; });
    const qint64 ms = std::clamp<qint64>(_clock.now().msecsTo(earliest->next), 0, kLongestWaitMs);
    _timer.start(int(ms));
}

void FreedesktopAlertScheduler::_onActionInvoked(uint notificationId, const QString &actionKey)
{
    const auto it = _shown.constFind(notificationId);
    // The service also reports the click on the alert itself ("default"), which declares no action.
    if (it == _shown.cend() || !it->actionIds.contains(actionKey))
        return;
    const QString payload = it->payload;
    _shown.erase(it);
    Q_EMIT actionInvoked(actionKey, payload);
}

void FreedesktopAlertScheduler::_onNotificationClosed(uint notificationId, uint reason)
{
    Q_UNUSED(reason)
    _shown.remove(notificationId);
}

} // namespace corvane
