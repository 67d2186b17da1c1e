/*
 * Runs a fake keyring on a private D-Bus for tests. A single virtual object takes the calls to all
 * paths below the root, queues them to the service's thread, and there picks a handler by
 * interface and path. The handlers work on one in-memory store, which the test reads and changes
 * from its own thread under the same mutex. Unlocking takes several steps: Unlock hands out a
 * prompt path, Prompt shows it, and the Completed signal reports the outcome. The rest keeps one
 * bus for the process, renews the service for each suite and dismisses prompts left waiting.
 */
#include "support/fake_secret_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QMutexLocker>

#include <atomic>
#include <utility>

namespace corvane {

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kServiceIface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionIface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemIface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptIface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIsLocked = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");

using Attributes = QMap<QString, QString>;

// The Secret Service's secret: (session, parameters, value, content type).
struct SecretValue
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the secret as one D-Bus structure, (oayays). The order of the fields is the wire format,
// so it must stay the same as in the reading operator below.
QDBusArgument &operator<<(QDBusArgument &argument, const SecretValue &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SecretValue &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace corvane

// Stands at global scope because the macro specializes a Qt template there, which is why the
// namespace is closed above and opened again below.
Q_DECLARE_METATYPE(corvane::SecretValue)
using FakeSecretsByItem = QMap<QDBusObjectPath, corvane::SecretValue>;
// The alias is needed because the comma in the map's template arguments would split the macro's
// single argument.
Q_DECLARE_METATYPE(FakeSecretsByItem)

namespace corvane {

// Holds the store and answers the calls. Its handlers and helpers don't lock: they expect the
// caller to hold the mutex, as _handle and the FakeSecretService methods do. The mutex is not
// recursive, so a helper that took it again would deadlock.
class FakeSecretServiceObject : public QDBusVirtualObject
{
public:
    struct Item
    {
        Attributes attributes;
        QByteArray secret;
        QString contentType = QStringLiteral("text/plain");
        QString label;
    };

    explicit FakeSecretServiceObject(QDBusConnection connection)
        : _connection(std::move(connection))
    {
        // A static's initializer runs once per process, however many services are made. The types
        // must be registered before the first message that carries them is read or sent.
        static const bool registered = [] {
            qDBusRegisterMetaType<Attributes>();
            qDBusRegisterMetaType<SecretValue>();
            qDBusRegisterMetaType<FakeSecretsByItem>();
            return true;
        }();
        Q_UNUSED(registered);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        // Called on QtDBus's own thread: the work moves to the service's.
        QMetaObject::invokeMethod(
            this, [this, message] { _handle(message); }, Qt::QueuedConnection);
        // True tells QtDBus that the call is taken care of, so it sends no error of its own. The
        // answer follows later from reply() or error(), or not at all in silent mode.
        return true;
    }

    // Guards the state below, which the service's thread and the test's thread share.
    mutable QMutex mutex;
    FakeSecretService::Mode mode = FakeSecretService::Mode::normal;
    FakeSecretService::PromptAnswer promptAnswer = FakeSecretService::PromptAnswer::complete;
    bool locked = false;
    FakeSecretService::LockSignals lockSignals = FakeSecretService::LockSignals::changedWithValue;
    // Counts each Prompt call on an open prompt, whichever way the prompt is then answered.
    int promptsShown = 0;
    // Keyed by member name alone, so SearchItems on the service and on the collection add up in
    // one count.
    QHash<QString, int> calls;
    QMap<int, Item> items;
    // Ids only go up, and reset() leaves this alone, so a path kept from before a reset never
    // names a newer item.
    int nextItem = 1;

    // Id 3 becomes "/org/freedesktop/secrets/collection/login/3"; itemIdOf() is the way back.
    QString itemPath(int id) const { return FakeSecretService::kLogin + QLatin1Char('/') + QString::number(id); }

    // What gnome-keyring 42 sends when a collection locks or unlocks (seen
    // with dbus-monitor): CollectionChanged on the service, then the
    // collection's PropertiesChanged with its new Locked value.
    void setLocked(bool value)
    {
        // Only a real change is announced: locking a locked collection sends nothing.
        if (locked == value)
            return;
        locked = value;
        QDBusMessage changed = QDBusMessage::createSignal(kRoot, kServiceIface, QStringLiteral("CollectionChanged"));
        changed.setArguments({ QVariant::fromValue(QDBusObjectPath(FakeSecretService::kLogin)) });
        _connection.send(changed);
        if (lockSignals == FakeSecretService::LockSignals::changedOnly)
            return;
        QDBusMessage properties = QDBusMessage::createSignal(FakeSecretService::kLogin, kPropertiesIface,
                                                             QStringLiteral("PropertiesChanged"));
        // The three arguments of the standard signal: the interface, the properties with their new
        // values, and the names of those changed without a value, here none.
        properties.setArguments({ kCollectionIface, QVariantMap { { QStringLiteral("Locked"), value } },
                                  QStringList() });
        _connection.send(properties);
    }

    // Adds without looking for an equal item. CreateItem does that search itself when the caller
    // asks to replace.
    int addItem(Item item)
    {
        const int id = nextItem++;
        items.insert(id, std::move(item));
        return id;
    }

private:
    // An item matches when it has every pair of the query; further attributes of the item don't
    // matter. An empty query therefore matches every item, which is how the Items property lists
    // them all.
    static bool matches(const Attributes &item, const Attributes &query)
    {
        for (auto it = query.cbegin(); it != query.cend(); ++it) {
            // value() gives an empty string for a missing key, so without contains() a query for
            // an empty "user" would match an item that has no "user" at all.
            if (item.value(it.key()) != it.value() || !item.contains(it.key()))
                return false;
        }
        return true;
    }

    // Gives -1 unless the path is the login collection's, ends in a number and names an item still
    // stored. With item 7 in the store, ".../login/7" gives 7, while ".../login/x" and the path of
    // a deleted item give -1.
    int itemIdOf(const QString &path) const
    {
        if (!path.startsWith(FakeSecretService::kLogin + QLatin1Char('/')))
            return -1;
        bool ok = false;
        const int id = path.mid(FakeSecretService::kLogin.size() + 1).toInt(&ok);
        return ok && items.contains(id) ? id : -1;
    }

    QList<QDBusObjectPath> search(const Attributes &query) const
    {
        QList<QDBusObjectPath> found;
        // The map is sorted by id, so results come in the order the items were added.
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (matches(it->attributes, query))
                found.append(QDBusObjectPath(itemPath(it.key())));
        }
        return found;
    }

    void reply(const QDBusMessage &message, const QVariantList &arguments)
    {
        _connection.send(message.createReply(arguments));
    }

    void error(const QDBusMessage &message, const QString &name, const QString &text)
    {
        _connection.send(message.createErrorReply(name, text));
    }

    // Keeps the list's type in the variant, so even an empty list goes out as an array of object
    // paths ("ao"). A plain variant list would have another signature.
    static QVariant dbus(const QList<QDBusObjectPath> &paths) { return QVariant::fromValue(paths); }

    // An invalid variant means "no such property": Get turns it into an error and GetAll leaves
    // the name out. The path matters only for items, as there is just one collection.
    QVariant property(const QString &path, const QString &interface, const QString &name) const
    {
        if (interface == kServiceIface && name == QLatin1String("Collections"))
            return dbus({ QDBusObjectPath(FakeSecretService::kLogin) });
        if (interface == kCollectionIface) {
            if (name == QLatin1String("Items"))
                return dbus(search({}));
            if (name == QLatin1String("Label"))
                return QStringLiteral("Login");
            if (name == QLatin1String("Locked"))
                return locked;
            // The value is fixed, but its type must be a 64-bit unsigned integer for the reply to
            // have the right signature.
            if (name == QLatin1String("Created") || name == QLatin1String("Modified"))
                return QVariant::fromValue(quint64(0));
        }
        if (interface == kItemIface) {
            const int id = itemIdOf(path);
            if (id < 0)
                return {};
            if (name == QLatin1String("Locked"))
                return locked;
            if (name == QLatin1String("Attributes"))
                return QVariant::fromValue(items.value(id).attributes);
            if (name == QLatin1String("Label"))
                return items.value(id).label;
            if (name == QLatin1String("Created") || name == QLatin1String("Modified"))
                return QVariant::fromValue(quint64(0));
        }
        return {};
    }

    void properties(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        const QString interface = args.value(0).toString();
        if (message.member() == QLatin1String("Get")) {
            const QVariant value = property(message.path(), interface, args.value(1).toString());
            if (!value.isValid())
                return error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                             QStringLiteral("No such property"));
            // Get returns a variant on the wire, hence the QDBusVariant around the value.
            return reply(message, { QVariant::fromValue(QDBusVariant(value)) });
        }
        if (message.member() == QLatin1String("GetAll")) {
            QVariantMap all;
            // An unknown interface falls through to the item names. property() then finds none of
            // them, and the caller gets an empty map rather than an error.
            const QStringList names = interface == kServiceIface
                ? QStringList { QStringLiteral("Collections") }
                : interface == kCollectionIface
                ? QStringList { QStringLiteral("Items"), QStringLiteral("Label"), QStringLiteral("Locked"),
                                QStringLiteral("Created"), QStringLiteral("Modified") }
                : QStringList { QStringLiteral("Locked"), QStringLiteral("Attributes"), QStringLiteral("Label"),
                                QStringLiteral("Created"), QStringLiteral("Modified") };
            for (const QString &name : names) {
                const QVariant value = property(message.path(), interface, name);
                if (value.isValid())
                    all.insert(name, value);
            }
            return reply(message, { all });
        }
        // Set ends up here, as does any other member of the interface.
        error(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Read-only"));
    }

    // Ends a prompt. An accepted one sends (false, [login]), a dismissed one (true, []).
    void completePrompt(const QString &prompt, bool dismissed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(prompt, kPromptIface, QStringLiteral("Completed"));
        QList<QDBusObjectPath> opened;
        if (!dismissed) {
            // Unlocks before Completed goes out, so the lock signals come first and a client that
            // reacts to Completed finds the collection open.
            setLocked(false);
            opened.append(QDBusObjectPath(FakeSecretService::kLogin));
        }
        signal.setArguments({ dismissed, QVariant::fromValue(QDBusVariant(dbus(opened))) });
        _connection.send(signal);
    }

    void service(const QDBusMessage &message)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        // Sessions are numbered but not remembered: the first is ".../session/s1", and _handle
        // answers calls to any session path with an empty reply.
        if (member == QLatin1String("OpenSession")) {
            if (args.value(0).toString() != QLatin1String("plain"))
                return error(message, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                             QStringLiteral("Only plain sessions"));
            return reply(message, { QVariant::fromValue(QDBusVariant(QString())),
                                    QVariant::fromValue(QDBusObjectPath(
                                        kRoot + QStringLiteral("/session/s") + QString::number(++_sessions))) });
        }
        if (member == QLatin1String("SearchItems")) {
            const QList<QDBusObjectPath> found = search(qdbus_cast<Attributes>(args.value(0)));
            // The reply has two lists, unlocked items first and locked ones second. With a single
            // collection one of them is always empty: two matches in a locked store give ([],
            // [both]).
            return locked ? reply(message, { dbus({}), dbus(found) }) : reply(message, { dbus(found), dbus({}) });
        }
        if (member == QLatin1String("ReadAlias")) {
            const bool known = args.value(0).toString() == QLatin1String("default")
                || args.value(0).toString() == QLatin1String("login");
            // The path "/" stands for "none" here, and in the replies below it means that no
            // prompt is needed.
            return reply(message,
                         { QVariant::fromValue(QDBusObjectPath(known ? FakeSecretService::kLogin : QStringLiteral("/"))) });
        }
        if (member == QLatin1String("Unlock")) {
            const QList<QDBusObjectPath> objects = qdbus_cast<QList<QDBusObjectPath>>(args.value(0));
            // Nothing to open: the objects come back as already unlocked, and no prompt is made.
            if (!locked)
                return reply(message, { dbus(objects), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) });
            // The collection stays locked for now. The caller must call Prompt on this path, such
            // as ".../prompt/u1", and wait for its Completed signal.
            const QString prompt = kRoot + QStringLiteral("/prompt/u") + QString::number(++_prompts);
            _openPrompts.append(prompt);
            return reply(message, { dbus({}), QVariant::fromValue(QDBusObjectPath(prompt)) });
        }
        if (member == QLatin1String("Lock")) {
            // Locks the whole collection whatever objects were named. The lock signals go out
            // before the reply.
            setLocked(true);
            return reply(message, { dbus({ QDBusObjectPath(FakeSecretService::kLogin) }),
                                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) });
        }
        if (member == QLatin1String("GetSecrets")) {
            FakeSecretsByItem secrets;
            const QDBusObjectPath session = args.value(1).value<QDBusObjectPath>();
            for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(args.value(0))) {
                const int id = itemIdOf(path.path());
                // Unknown or locked items are left out without an error, so a locked store answers
                // with an empty map. The single-item GetSecret reports IsLocked instead.
                if (id >= 0 && !locked)
                    secrets.insert(path, SecretValue { session, {}, items.value(id).secret, items.value(id).contentType });
            }
            return reply(message, { QVariant::fromValue(secrets) });
        }
        error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }

    void collection(const QDBusMessage &message)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("SearchItems"))
            return reply(message, { dbus(search(qdbus_cast<Attributes>(args.value(0)))) });
        if (member == QLatin1String("CreateItem")) {
            if (locked)
                return error(message, kIsLocked, QStringLiteral("Cannot create an item in a locked collection"));
            const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(0));
            Item item;
            // A map nested in a variant arrives still marshalled, as a QDBusArgument, so it takes
            // qdbus_cast rather than value().
            item.attributes = qdbus_cast<Attributes>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
            item.label = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString();
            const SecretValue secret = qdbus_cast<SecretValue>(args.value(1));
            item.secret = secret.value;
            item.contentType = secret.contentType;
            int id = -1;
            // The third argument asks to replace. Here the attributes must be equal as a whole,
            // unlike in a search, where a subset is enough. The loop runs to the end, so the
            // highest id wins: if items 2 and 5 both match, 5 is overwritten and 2 stays.
            if (args.value(2).toBool()) {
                for (auto it = items.cbegin(); it != items.cend(); ++it) {
                    if (it->attributes == item.attributes)
                        id = it.key();
                }
            }
            if (id >= 0)
                items[id] = item;
            else
                id = addItem(item);
            return reply(message, { QVariant::fromValue(QDBusObjectPath(itemPath(id))),
                                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) });
        }
        error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }

    void item(const QDBusMessage &message)
    {
        // Checked before the member, so the id is known to be in the map further down. That
        // matters because items[id] would otherwise insert an empty item.
        const int id = itemIdOf(message.path());
        if (id < 0)
            return error(message, QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"),
                         QStringLiteral("No such item"));
        const QString member = message.member();
        if (member == QLatin1String("GetSecret")) {
            if (locked)
                return error(message, kIsLocked, QStringLiteral("Cannot get secret of a locked object"));
            const Item &stored = items[id];
            // The session is the caller's own, handed back as it came. The parameters stay empty
            // because a plain session has no encryption.
            return reply(message, { QVariant::fromValue(SecretValue { message.arguments().value(0).value<QDBusObjectPath>(),
                                                                      {}, stored.secret, stored.contentType }) });
        }
        if (member == QLatin1String("SetSecret")) {
            if (locked)
                return error(message, kIsLocked, QStringLiteral("Cannot set secret of a locked item"));
            items[id].secret = qdbus_cast<SecretValue>(message.arguments().value(0)).value;
            return reply(message, {});
        }
        if (member == QLatin1String("Delete")) {
            if (locked)
                return error(message, kIsLocked, QStringLiteral("Cannot delete a locked item"));
            items.remove(id);
            return reply(message, { QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) });
        }
        error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }

    // Acts on a prompt that Unlock handed out. Once answered or dismissed its path is forgotten,
    // and a further call on it gets an error as for an object that is gone.
    void prompt(const QDBusMessage &message)
    {
        const QString path = message.path();
        if (!_openPrompts.contains(path))
            return error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                         QStringLiteral("Object does not exist at path ") + path);
        if (message.member() == QLatin1String("Prompt")) {
            ++promptsShown;
            // The reply goes before Completed, so the caller's Prompt call is answered before the
            // outcome arrives.
            reply(message, {});
            if (promptAnswer == FakeSecretService::PromptAnswer::never) {
                // The path stays in _openPrompts too, so that Dismiss can still end the prompt.
                shownPrompts.append(path);
                return;
            }
            _openPrompts.removeAll(path);
            return completePrompt(path, promptAnswer == FakeSecretService::PromptAnswer::dismiss);
        }
        // Also ends a prompt that was never shown; removing its path from shownPrompts then does
        // nothing.
        if (message.member() == QLatin1String("Dismiss")) {
            _openPrompts.removeAll(path);
            shownPrompts.removeAll(path);
            reply(message, {});
            return completePrompt(path, true);
        }
        error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member());
    }

public:
    // The user answers every prompt that is up.
    void answerShownPrompts(bool dismissed)
    {
        // The list is emptied before the first signal goes out. If two prompts are accepted, the
        // first unlocks the collection and the second finds it open, yet each sends its own
        // Completed.
        for (const QString &path : std::exchange(shownPrompts, {})) {
            _openPrompts.removeAll(path);
            completePrompt(path, dismissed);
        }
    }

    // Prompts on screen that wait for the user.
    QStringList shownPrompts;

private:
    void _handle(const QDBusMessage &message)
    {
        // Held until the call is fully handled, so the test's thread sees the store before or
        // after a call, never halfway through.
        const QMutexLocker hold(&mutex);
        if (message.type() != QDBusMessage::MethodCallMessage)
            return;
        // Counted before the mode is looked at, so refused and unanswered calls are included.
        ++calls[message.member()];
        if (qEnvironmentVariableIsSet("FAKE_SECRETS_TRACE"))
            qDebug() << "fake secrets:" << message.path() << message.interface() << message.member()
                     << message.signature();
        // The caller gets nothing and waits until its own timeout.
        if (mode == FakeSecretService::Mode::silent)
            return;
        if (mode == FakeSecretService::Mode::refuse)
            return error(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                         QStringLiteral("Refused"));
        // The default collection answers under its alias too, as libsecret
        // stores there.
        QString path = message.path();
        if (path.startsWith(kRoot + QStringLiteral("/aliases/default")))
            path.replace(kRoot + QStringLiteral("/aliases/default"), FakeSecretService::kLogin);
        // Comes before the path checks because the service, the collection and the items all have
        // properties; property() tells them apart by interface.
        if (message.interface() == kPropertiesIface)
            return properties(message);
        if (path == kRoot)
            return service(message);
        if (path == FakeSecretService::kLogin)
            return collection(message);
        if (path.startsWith(FakeSecretService::kLogin + QLatin1Char('/')))
            return item(message);
        if (path.startsWith(kRoot + QStringLiteral("/prompt/")))
            return prompt(message);
        if (path.startsWith(kRoot + QStringLiteral("/session/")))
            return reply(message, {});
        error(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), path);
    }

    // A QDBusConnection is a handle, so this copy uses the same connection that the constructor
    // opened.
    QDBusConnection _connection;
    int _sessions = 0;
    int _prompts = 0;
    // Paths handed out by Unlock and not yet ended, whether shown or not. shownPrompts holds those
    // among them that wait for the user.
    QStringList _openPrompts;
};

namespace {

// QtDBus finds connections by name across the process, so a repeated name would return the other
// service's connection instead of a new one.
QString nextConnectionName()
{
    static std::atomic<int> count { 0 };
    return QStringLiteral("fake-secret-service-%1").arg(++count);
}

} // namespace

FakeSecretService::FakeSecretService(const QString &address)
    : _connectionName(nextConnectionName())
{
    QDBusConnection connection = QDBusConnection::connectToBus(address, _connectionName);
    _object = std::make_unique<FakeSecretServiceObject>(connection);
    _thread.setObjectName(QStringLiteral("fake-secrets"));
    // Registered while still on this thread; it answers from its own.
    _registered = connection.isConnected()
        && connection.registerVirtualObject(kRoot, _object.get(), QDBusConnection::SubPath);
    // An object can only be moved away from the thread it lives in, so this has to be done here.
    // From now on the calls queued by handleMessage run on the service's thread.
    _object->moveToThread(&_thread);
    _thread.start();
    // The name is claimed last: a client that sees it finds the object in place and its thread
    // started. Without a connection this step is skipped and isRegistered() stays false.
    _registered = _registered && connection.registerService(kName);
}

// Takes things down in reverse: first the name and the object, so that no new calls come in, then
// the connection, then the thread.
FakeSecretService::~FakeSecretService()
{
    {
        QDBusConnection connection(_connectionName);
        connection.unregisterService(kName);
        connection.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(_connectionName);
    _thread.quit();
    // The object may go only after its thread has ended, as a handler could still be using it and
    // its mutex.
    _thread.wait();
    _object.reset();
}

bool FakeSecretService::isRegistered() const
{
    return _registered;
}

void FakeSecretService::reset()
{
    const QMutexLocker hold(&_object->mutex);
    _object->mode = Mode::normal;
    _object->promptAnswer = PromptAnswer::complete;
    // Set directly rather than through setLocked(), so a reset sends no lock signals to clients
    // still on the bus.
    _object->locked = false;
    _object->lockSignals = LockSignals::changedWithValue;
    _object->promptsShown = 0;
    _object->shownPrompts.clear();
    _object->calls.clear();
    _object->items.clear();
}

// Applies to calls not yet handled, including those already waiting in the queue.
void FakeSecretService::setMode(Mode mode)
{
    const QMutexLocker hold(&_object->mutex);
    _object->mode = mode;
}

void FakeSecretService::setPromptAnswer(PromptAnswer answer)
{
    const QMutexLocker hold(&_object->mutex);
    _object->promptAnswer = answer;
}

void FakeSecretService::setLockSignals(LockSignals sent)
{
    const QMutexLocker hold(&_object->mutex);
    _object->lockSignals = sent;
}

// Announces a change as a D-Bus Lock call would, with the signals sent from the calling thread.
void FakeSecretService::setLocked(bool locked)
{
    const QMutexLocker hold(&_object->mutex);
    _object->setLocked(locked);
}

bool FakeSecretService::isLocked() const
{
    const QMutexLocker hold(&_object->mutex);
    return _object->locked;
}

int FakeSecretService::promptsShown() const
{
    const QMutexLocker hold(&_object->mutex);
    return _object->promptsShown;
}

int FakeSecretService::promptsWaiting() const
{
    const QMutexLocker hold(&_object->mutex);
    return int(_object->shownPrompts.size());
}

// Returns at once, before the prompts are answered, so promptsWaiting() may still count them for a
// moment. Any answer other than dismiss unlocks the collection.
void FakeSecretService::answerWaitingPrompts(PromptAnswer answer)
{
    // On the service's thread, as the user's answer reaches the service.
    QMetaObject::invokeMethod(
        _object.get(),
        [object = _object.get(), dismissed = answer == PromptAnswer::dismiss] {
            const QMutexLocker hold(&object->mutex);
            object->answerShownPrompts(dismissed);
        },
        Qt::QueuedConnection);
}

int FakeSecretService::callsOf(const QString &member) const
{
    const QMutexLocker hold(&_object->mutex);
    return _object->calls.value(member);
}

// Reads the store directly, so it works on a locked collection and adds nothing to the call
// counts.
QMap<QString, QByteArray> FakeSecretService::entries(const QString &service) const
{
    const QMutexLocker hold(&_object->mutex);
    QMap<QString, QByteArray> found;
    for (const FakeSecretServiceObject::Item &item : std::as_const(_object->items)) {
        if (item.attributes.value(QStringLiteral("server")) == service)
            found.insert(item.attributes.value(QStringLiteral("user")), item.secret);
    }
    return found;
}

// Puts the item straight into the store, past the lock and without a signal. A second entry with
// the same key is added beside the first.
void FakeSecretService::putEntry(const QString &service, const QString &key, const QByteArray &secret)
{
    const QMutexLocker hold(&_object->mutex);
    FakeSecretServiceObject::Item item;
    // A search must find each of its pairs here, so these have to agree with the attributes
    // QtKeychain searches by.
    item.attributes = { { QStringLiteral("server"), service },
                        { QStringLiteral("user"), key },
                        { QStringLiteral("type"), QStringLiteral("plaintext") },
                        { QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain") } };
    item.secret = secret;
    item.label = service;
    _object->addItem(item);
}

} // namespace corvane

namespace corvane {

KeyringBus::KeyringBus()
{
    // QtKeychain asks KDE's wallet first on a KDE desktop.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // If the daemon did not start, the service stays null, and SetUp() fails the test with a
    // message.
    if (bus.isRunning())
        service = std::make_unique<FakeSecretService>(bus.address());
}

} // namespace corvane

namespace corvane {

// The service is held by reference and must outlive this object. The flag is declared before the
// thread, so it is set up by the time the loop first reads it.
PromptDeadline::PromptDeadline(FakeSecretService &service, int afterMs)
    : _thread([this, &service, afterMs] {
        using namespace std::chrono_literals;
        auto shownSince = std::chrono::steady_clock::now();
        while (!_stop) {
            std::this_thread::sleep_for(20ms);
            // While nothing waits, the start time moves along with each poll, so it marks the last
            // look without a prompt. With afterMs at 500, the dismissal comes roughly 500 ms after
            // the prompt shows, give or take a poll of 20 ms.
            if (service.promptsWaiting() == 0)
                shownSince = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - shownSince > std::chrono::milliseconds(afterMs))
                service.answerWaitingPrompts(FakeSecretService::PromptAnswer::dismiss);
        }
    })
{ }

// The thread must be joined before its member is destroyed, or the program would terminate. The
// wait is about one poll at most.
PromptDeadline::~PromptDeadline()
{
    _stop = true;
    _thread.join();
}

void KeyringBusTest::SetUpTestSuite()
{
    // The first suite in the process starts the bus. Later ones find it running and only put a new
    // service on it, since the previous teardown removed the old one.
    if (!_keyring)
        _keyring = new KeyringBus;
    else if (!_keyring->service && _keyring->bus.isRunning())
        _keyring->service = std::make_unique<FakeSecretService>(_keyring->bus.address());
}

void KeyringBusTest::TearDownTestSuite()
{
    // The service goes with its thread; the bus stays (see KeyringBus).
    if (_keyring)
        _keyring->service.reset();
}

// The assertions are fatal and come first, because service() dereferences a pointer that is null
// when the bus did not start. If one fails, the test body is not run.
void KeyringBusTest::SetUp()
{
    ASSERT_TRUE(_keyring->bus.isRunning()) << "dbus-daemon did not start";
    ASSERT_TRUE(_keyring->service && _keyring->service->isRegistered());
    service().reset();
}

} // namespace corvane
