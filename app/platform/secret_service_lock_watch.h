#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace corvane {

// Whether the Secret Service collections an unlock opened are still open,
// kept from the service's own signals (a collection's Locked property, the
// service's CollectionChanged, the service leaving the bus). Asking is never
// a call to the service, so no thread waits on the keyring to learn it; the
// service is asked only asynchronously, where a signal does not carry the
// new value. Signals arrive through the event loop of the thread the watch
// lives in.
class SecretServiceLockWatch : public QObject
{
    Q_OBJECT

public:
    // Starts out open: `collections` were just unlocked.
    SecretServiceLockWatch(QDBusConnection bus, const QList<QDBusObjectPath> &collections,
                           QObject *parent = nullptr);

    // Any thread may ask.
    bool open() const { return _open.load(); }

private Q_SLOTS:
    void _propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated,
                            const QDBusMessage &message);
    void _collectionChanged(const QDBusObjectPath &collection);
    void _serviceGone();

private:
    void _ask(const QString &collection);
    void _set(const QString &collection, bool locked);

    struct State
    {
        bool locked = false;
        // Moves with every signal, so an answer asked before one is dropped.
        quint64 generation = 0;
    };

    QDBusConnection _bus;
    QHash<QString, State> _collections;
    std::atomic<bool> _open { true };
};

} // namespace corvane
