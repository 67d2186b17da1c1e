#pragma once

#include "support/private_session_bus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace corvane {

// A desktop notification service that records what it is asked to show and
// can send the signals a real one sends.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    // Takes the service name on the bus at the address.
    explicit FakeNotificationService(const QString &address);
    ~FakeNotificationService() override;

    bool isRegistered() const { return _registered; }
    const QList<Notice> &notices() const { return _notices; }
    void sendActionInvoked(uint id, const QString &actionKey);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);

private:
    QDBusConnection _connection;
    bool _registered = false;
    QList<Notice> _notices;
};

} // namespace corvane
