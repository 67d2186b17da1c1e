#pragma once

#include "state_error.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace corvane {

// Why the secure storage did not answer. None of these means that an entry
// is absent: only a read that returns none says that.
enum class SecureStorageFailure {
    unavailable, // no keyring service on this desktop
    locked, // the keyring is locked and was not unlocked
    denied, // the keyring refused this program
    dismissed, // the user closed the unlock prompt
    failed, // anything else
    noAnswer, // the keyring did not answer in time
};

// A failure of the storage itself, with a message that says what the user
// can do about it.
class SecureStorageError : public StateError
{
public:
    SecureStorageError(SecureStorageFailure failure, const QString &message)
        : StateError(message)
        , _failure(failure)
    { }

    // The standard message of each failure.
    explicit SecureStorageError(SecureStorageFailure failure);

    SecureStorageFailure failure() const { return _failure; }
    // The user has to act (unlock, allow or start the keyring) before any
    // other call can succeed, so asking again only shows another prompt.
    bool needsTheUser() const { return _failure != SecureStorageFailure::failed; }

private:
    SecureStorageFailure _failure;
};

// Why the keyring failed, as the end of a sentence that has already named it
// ("… (it is locked)") or has not ("… (the keyring is locked)").
enum class KeyringNamed { asIt, asTheKeyring };
QString keyringFailureReason(SecureStorageFailure failure, KeyringNamed named);

// What the storage answered to a call that did not wait for it.
struct SecureStorageAnswer
{
    std::optional<QString> value; // what a read found; none: no such entry
    std::optional<SecureStorageError> error;

    bool ok() const { return !error.has_value(); }
};
using SecureStorageReply = std::function<void(const SecureStorageAnswer &answer)>;

// Text secrets kept by the operating system's secure key storage.
// Calls are synchronous; a backend failure (no keyring, locked, access
// denied) throws SecureStorageError. An entry that does not exist reads as
// absent, and nothing else does.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    // Removing an entry that does not exist is not an error.
    virtual void remove(const QString &key) = 0;

    // Opens the storage for this run before anything is read from it: on a
    // desktop keyring, one unlock of the collection that holds the entries,
    // with one prompt at most. Throws SecureStorageError when it stays shut;
    // after that no call shows a prompt. Calls made without it open it first.
    virtual void prepare() { }
    // Whether the storage is known to be open now: only then does a read
    // that gives none mean that the entry does not exist, and does a write
    // ask the user nothing. A locked desktop keyring answers every read with
    // none and prompts at a write, so nothing is made anew on its answers and
    // background work does not write to it. Asks the storage, never the user.
    virtual bool knownOpen() { return true; }

    bool containsKey(const QString &key) { return read(key).has_value(); }

    // The same calls without waiting: the calling thread stays free while
    // the storage answers, however long an unlock prompt waits for the user.
    // `done` runs from receiver's event loop, and not at all once receiver
    // is gone; a storage that answers at once (in memory) calls it before
    // the call returns. Either may show the keyring's unlock prompt, so only what the
    // user asked for makes them. A read here asks the storage itself, so it
    // sees what any program wrote since the start, and none from it means
    // that the entry does not exist.
    virtual void readLater(const QString &key, QObject *receiver, SecureStorageReply done);
    virtual void writeLater(const QString &key, const QString &value, QObject *receiver, SecureStorageReply done);
    // Removing an entry that does not exist is no error; the answer has no value.
    virtual void removeLater(const QString &key, QObject *receiver, SecureStorageReply done);

protected:
    SecureStorage() = default;
    Q_DISABLE_COPY_MOVE(SecureStorage)
};

} // namespace corvane
