#include "platform/secret_service_unlock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

namespace corvane {

namespace {

const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kNoPrompt = QStringLiteral("/");
// The longest one call may take when no deadline is set.
constexpr int kCheckMs = 25'000;

using Attributes = QMap<QString, QString>;
using Outcome = SecretServiceUnlock::Outcome;

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

// What an error reply means for the step.
Outcome outcomeOf(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return Outcome::noAnswer;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return Outcome::unavailable;
    return Outcome::refused;
}

// The collection an item path lies in: its parent path.
QDBusObjectPath collectionOf(const QDBusObjectPath &item)
{
    const QString path = item.path();
    return QDBusObjectPath(path.left(path.lastIndexOf(QLatin1Char('/'))));
}

} // namespace

// Waits for the prompt's one Completed signal.
class SecretServicePromptWatch : public QObject
{
    Q_OBJECT

public:
    QEventLoop loop;
    std::optional<bool> dismissed;
    QList<QDBusObjectPath> opened;

public Q_SLOTS:
    void completed(bool wasDismissed, const QDBusVariant &result)
    {
        dismissed = wasDismissed;
        const QVariant value = result.variant();
        if (value.canConvert<QDBusArgument>())
            opened = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
        loop.quit();
    }
};

namespace {

// One method call with what is left of the deadline; an error reply or a
// time-out fills `failed`.
QDBusMessage callBefore(const QDBusConnection &bus, const QDeadlineTimer &deadline, const QString &path,
                        const QString &interface, const QString &method, const QVariantList &arguments,
                        SecretServiceUnlock::Result &failed)
{
    const qint64 left = deadline.remainingTime();
    if (left == 0) {
        failed.outcome = Outcome::noAnswer;
        failed.detail = method + QStringLiteral(": no time left");
        return {};
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(SecretServiceUnlock::kServiceName, path, interface, method);
    call.setArguments(arguments);
    const int timeout = left < 0 ? -1 : int(std::min<qint64>(left, std::numeric_limits<int>::max()));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        failed.outcome = outcomeOf(reply);
        failed.detail = method + QStringLiteral(": ") + reply.errorName() + QStringLiteral(": ")
            + reply.errorMessage();
    }
    return reply;
}

QList<QDBusObjectPath> pathsAt(const QDBusMessage &reply, int index)
{
    const QVariant value = reply.arguments().value(index);
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return {};
}

} // namespace

SecretServiceUnlock::SecretServiceUnlock(QDBusConnection bus, QString service)
    : _bus(std::move(bus))
    , _service(std::move(service))
{ }

#ifdef Q_OS_LINUX
namespace {

// The desktops QtKeychain 0.13 tells apart when it picks where to keep its
// entries, found as it finds them.
enum class KeychainDesktop { kde4, plasma5, other };

KeychainDesktop kdeVersion()
{
    const QByteArray version = qgetenv("KDE_SESSION_VERSION");
    if (version == "5")
        return KeychainDesktop::plasma5;
    if (version == "4")
        return KeychainDesktop::kde4;
    // The library knows no later KDE: Plasma 6 counts as any other desktop.
    return KeychainDesktop::other;
}

KeychainDesktop keychainDesktop()
{
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    if (current == "KDE")
        return kdeVersion();
    if (current == "GNOME" || current == "Unity" || current == "XFCE")
        return KeychainDesktop::other;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde")
        return kdeVersion();
    if (session == "kde4")
        return KeychainDesktop::kde4;
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu")
        return KeychainDesktop::other;
    if (!qgetenv("GNOME_DESKTOP_SESSION_ID").isEmpty())
        return KeychainDesktop::other;
    if (!qgetenv("KDE_FULL_SESSION").isEmpty())
        return kdeVersion();
    return KeychainDesktop::other;
}

// Whether KDE's wallet answers, asked as the library asks: a call that
// starts the wallet when it is not running yet.
bool plasma5WalletAnswers(const QDBusConnection &bus)
{
    // Longer than the library's own wait, so a wallet that is still starting
    // is found here as it will be found by the library's call after this.
    constexpr int kWalletStartMs = 5000;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"),
                                         QStringLiteral("org.kde.KWallet"), QStringLiteral("networkWallet"));
    return bus.call(call, QDBus::Block, kWalletStartMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace
#endif

bool SecretServiceUnlock::appliesHere(const QDBusConnection &bus)
{
#ifdef Q_OS_LINUX
    // QtKeychain's own rule: KDE 4 keeps to its wallet; Plasma 5 uses the
    // wallet when it answers; every other desktop, and Plasma 5 without a
    // wallet, goes through libsecret to the Secret Service.
    switch (keychainDesktop()) {
    case KeychainDesktop::kde4:
        return false;
    case KeychainDesktop::plasma5:
        return !bus.isConnected() || !plasma5WalletAnswers(bus);
    case KeychainDesktop::other:
        return true;
    }
    return true;
#else
    Q_UNUSED(bus);
    return false;
#endif
}

SecretServiceUnlock::Result SecretServiceUnlock::run(QDeadlineTimer deadline) const
{
    registerTypes();
    Result result;
    if (!_bus.isConnected()) {
        result.outcome = Outcome::unavailable;
        result.detail = _bus.lastError().message();
        return result;
    }
    if (!appliesHere(_bus)) {
        result.outcome = Outcome::notNeeded;
        return result;
    }

    // Where the entries are: a locked collection still lists its items
    // (as locked ones), and new entries go to the default collection.
    const QDBusMessage found
        = callBefore(_bus, deadline, kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
                     { QVariant::fromValue(Attributes { { QStringLiteral("server"), _service } }) }, result);
    if (found.type() != QDBusMessage::ReplyMessage)
        return result;
    const QDBusMessage alias = callBefore(_bus, deadline, kServicePath, kServiceInterface,
                                          QStringLiteral("ReadAlias"), { QStringLiteral("default") }, result);
    if (alias.type() != QDBusMessage::ReplyMessage)
        return result;
    const QDBusObjectPath defaultCollection = alias.arguments().value(0).value<QDBusObjectPath>();
    if (!defaultCollection.path().isEmpty() && defaultCollection.path() != kNoPrompt)
        result.collections.append(defaultCollection);
    for (const int index : { 0, 1 }) {
        for (const QDBusObjectPath &item : pathsAt(found, index)) {
            const QDBusObjectPath collection = collectionOf(item);
            if (!result.collections.contains(collection))
                result.collections.append(collection);
        }
    }
    if (result.collections.isEmpty()) {
        // Nothing stored anywhere and nowhere to store yet: every read is
        // rightly empty.
        result.outcome = Outcome::unlocked;
        return result;
    }

    const QDBusMessage unlock
        = callBefore(_bus, deadline, kServicePath, kServiceInterface, QStringLiteral("Unlock"),
                     { QVariant::fromValue(result.collections) }, result);
    if (unlock.type() != QDBusMessage::ReplyMessage)
        return result;
    const QString prompt = unlock.arguments().value(1).value<QDBusObjectPath>().path();
    if (prompt.isEmpty() || prompt == kNoPrompt) {
        result.outcome = Outcome::unlocked;
        return result;
    }

    SecretServicePromptWatch watch;
    QDBusConnection bus = _bus;
    // Listening starts before the prompt shows, so its answer cannot be missed.
    if (!bus.connect(kServiceName, prompt, kPromptInterface, QStringLiteral("Completed"), &watch,
                      SLOT(completed(bool, QDBusVariant)))) {
        result.outcome = Outcome::refused;
        result.detail = QStringLiteral("cannot listen to the prompt: ") + bus.lastError().message();
        return result;
    }
    const auto stopListening = [&] {
        bus.disconnect(kServiceName, prompt, kPromptInterface, QStringLiteral("Completed"), &watch,
                        SLOT(completed(bool, QDBusVariant)));
    };
    const QDBusMessage shown = callBefore(_bus, deadline, prompt, kPromptInterface, QStringLiteral("Prompt"),
                                          { QString() }, result);
    if (shown.type() != QDBusMessage::ReplyMessage) {
        stopListening();
        return result;
    }
    result.prompts = 1;
    // The user's time at the prompt moves the deadline on by as much.
    const qint64 left = deadline.remainingTime();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &watch.loop, &QEventLoop::quit);
    limit.start(kPromptLimitMs);
    QElapsedTimer atPrompt;
    atPrompt.start();
    if (!watch.dismissed)
        watch.loop.exec();
    stopListening();
    result.promptMs = atPrompt.elapsed();
    if (left >= 0)
        deadline.setRemainingTime(left);
    if (!watch.dismissed) {
        // Taken as closed; the prompt goes so it cannot unlock later unseen.
        QDBusMessage dismiss
            = QDBusMessage::createMethodCall(kServiceName, prompt, kPromptInterface, QStringLiteral("Dismiss"));
        _bus.call(dismiss, QDBus::Block, 2000);
        result.outcome = Outcome::dismissed;
        result.detail = QStringLiteral("no answer at the prompt after %1 ms").arg(atPrompt.elapsed());
        return result;
    }
    if (*watch.dismissed) {
        result.outcome = Outcome::dismissed;
        return result;
    }
    const qint64 remaining = deadline.remainingTime();
    const int checkMs = remaining < 0 ? kCheckMs : int(std::clamp<qint64>(remaining, 1, kCheckMs));
    result.outcome = stillUnlocked(result.collections, checkMs) ? Outcome::unlocked : Outcome::dismissed;
    return result;
}

bool SecretServiceUnlock::stillUnlocked(const QList<QDBusObjectPath> &collections, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (const QDBusObjectPath &collection : collections) {
        Result failed;
        const QDBusMessage reply
            = callBefore(_bus, deadline, collection.path(), kPropertiesInterface, QStringLiteral("Get"),
                         { kCollectionInterface, kLockedProperty }, failed);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
        if (reply.arguments().value(0).value<QDBusVariant>().variant().toBool())
            return false;
    }
    return true;
}

} // namespace corvane

#include "secret_service_unlock.moc"
