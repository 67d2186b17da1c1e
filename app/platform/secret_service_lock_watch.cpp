/*
 * Tracks over D-Bus whether the watched collections are all unlocked and keeps the combined answer
 * in _open. The constructor subscribes to the signals first and then asks each collection for its
 * state; later signals either carry a new lock state or cause another question. Signals and
 * answers meet in _set(), whose generation count lets an answer be dropped if the state was set
 * again after its question was sent. All of this arrives through the event loop, so _open is only
 * as fresh as the last message delivered.
 */
#include "platform/secret_service_lock_watch.h"

#include "platform/secret_service_unlock.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>

namespace corvane {

namespace {

using Service = SecretServiceUnlock;
constexpr int kAskMs = 5000;

} // namespace

SecretServiceLockWatch::SecretServiceLockWatch(QDBusConnection bus, const QList<QDBusObjectPath> &collections,
                                               QObject *parent)
    : QObject(parent)
    , _bus(std::move(bus))
{
    for (const QDBusObjectPath &collection : collections)
        _collections.insert(collection.path(), State {});
    // Without a bus no signal could ever report a lock, so the state counts as not open and
    // nothing is subscribed.
    if (!_bus.isConnected()) {
        _open = false;
        return;
    }
    auto *service = new QDBusServiceWatcher(Service::kServiceName, _bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(service, &QDBusServiceWatcher::serviceUnregistered, this, &SecretServiceLockWatch::_serviceGone);
    bool listening
        = _bus.connect(Service::kServiceName, Service::kServicePath, Service::kServiceInterface,
                       QStringLiteral("CollectionChanged"), this, SLOT(_collectionChanged(QDBusObjectPath)));
    for (const QString &collection : _collections.keys()) {
        // The connect call stands to the left of && so that it runs for each collection; the other
        // way round, one failed subscription would skip all that follow.
        listening = _bus.connect(Service::kServiceName, collection, Service::kPropertiesInterface,
                                 QStringLiteral("PropertiesChanged"), this,
                                 SLOT(_propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)))
            && listening;
        // A lock between the unlock and the subscription is seen this way.
        _ask(collection);
    }
    if (!listening)
        _open = false;
}

void SecretServiceLockWatch::_propertiesChanged(const QString &interface, const QVariantMap &changed,
                                                const QStringList &invalidated, const QDBusMessage &message)
{
    const QString collection = message.path();
    if (interface != Service::kCollectionInterface || !_collections.contains(collection))
        return;
    // The signal either carries the new value or merely names the property as invalidated, and
    // only then does the value have to be fetched.
    if (const auto locked = changed.constFind(Service::kLockedProperty); locked != changed.cend())
        _set(collection, locked->toBool());
    else if (invalidated.contains(Service::kLockedProperty))
        _ask(collection);
}

void SecretServiceLockWatch::_collectionChanged(const QDBusObjectPath &collection)
{
    if (_collections.contains(collection.path()))
        _ask(collection.path());
}

void SecretServiceLockWatch::_serviceGone()
{
    // Whatever comes back in its place is not known to be open.
    for (auto it = _collections.begin(); it != _collections.end(); ++it) {
        // Makes answers still on their way miss the generation check in _ask(), so none of them
        // can mark a collection open after its service has gone.
        ++it->generation;
        it->locked = true;
    }
    _open = false;
}

void SecretServiceLockWatch::_ask(const QString &collection)
{
    // The state stands until the answer: the service also says "changed"
    // for the items written into a collection, which leaves it open.
    const quint64 asked = _collections.value(collection).generation;
    QDBusMessage get = QDBusMessage::createMethodCall(Service::kServiceName, collection,
                                                      Service::kPropertiesInterface, QStringLiteral("Get"));
    get.setArguments({ Service::kCollectionInterface, Service::kLockedProperty });
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(get, kAskMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, collection, asked](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        const auto state = _collections.constFind(collection);
        // For example, a question goes out at generation 3, then a signal reports a lock and
        // _set() moves on to 4. An "unlocked" answer arriving now still carries 3 and is ignored.
        if (state == _collections.cend() || state->generation != asked)
            return;
        // An error, such as no reply within kAskMs, counts as locked, and value() is not read in
        // that case.
        _set(collection, reply.isError() || reply.value().variant().toBool());
    });
}

void SecretServiceLockWatch::_set(const QString &collection, bool locked)
{
    // operator[] would add an unknown path as a new entry, so both callers first check that the
    // collection is watched.
    State &state = _collections[collection];
    ++state.generation;
    state.locked = locked;
    // One locked collection is enough to make this false; with two locked, unlocking the first
    // changes nothing yet.
    _open = std::none_of(_collections.cbegin(), _collections.cend(), [](const State &s) { return s.locked; });
}

} // namespace corvane
