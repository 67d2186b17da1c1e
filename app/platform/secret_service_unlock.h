#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

namespace corvane {

// The unlock step of the desktop's Secret Service (the keyring behind
// QtKeychain on Linux), asked once at start before anything is read. The
// Secret Service answers a lookup in a locked collection whose unlock prompt
// was closed with "no such item" and no error, so no read means anything
// until this step has said the collection is open.
class SecretServiceUnlock
{
public:
    enum class Outcome {
        unlocked, // the collections that hold the entries are open
        notNeeded, // the entries live elsewhere (another backend): no such step
        dismissed, // the user closed the unlock prompt
        refused, // the service answered the step with an error
        noAnswer, // the service did not answer in time
        unavailable, // no Secret Service on the session bus
    };

    struct Result
    {
        Outcome outcome = Outcome::unavailable;
        // What was asked to open (the default collection and every one that
        // holds an entry of the service's).
        QList<QDBusObjectPath> collections;
        int prompts = 0;
        // How long the prompt was on screen: the user's time, not the service's.
        qint64 promptMs = 0;
        // The service's own words, for the debug output.
        QString detail;
    };

    static inline const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
    static inline const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
    static inline const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
    static inline const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
    static inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
    // The collection property that says whether it is locked.
    static inline const QString kLockedProperty = QStringLiteral("Locked");
    // How long the user may take at the prompt before it is taken as closed.
    static constexpr int kPromptLimitMs = 10 * 60 * 1000;

    // `service` is the QtKeychain service name the entries are stored under.
    SecretServiceUnlock(QDBusConnection bus, QString service);

    // Runs the step on the calling thread; the prompt's answer is awaited in
    // a local event loop. Every call to the service must answer before
    // `deadline`; time the prompt is on screen belongs to the user and is
    // not counted.
    Result run(QDeadlineTimer deadline) const;

    // Whether the collections a run opened are all still unlocked; false when
    // the service does not say so within `timeoutMs`. Never prompts.
    bool stillUnlocked(const QList<QDBusObjectPath> &collections, int timeoutMs) const;

    // Whether QtKeychain keeps its entries in the Secret Service on this
    // desktop, by the library's own rule (KDE's wallet where it prefers one
    // and it answers). May start the wallet, as the library would.
    static bool appliesHere(const QDBusConnection &bus);

private:
    QDBusConnection _bus;
    QString _service;
};

} // namespace corvane
