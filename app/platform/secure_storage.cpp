/*
 * Puts keyring failures into words for the user and gives storages that answer synchronously a
 * ready form of the calls that take a callback. readLater(), writeLater() and removeLater() each
 * wrap the matching blocking call in a lambda and pass it to answerAtOnce(), which turns
 * exceptions into an answer and runs the callback before returning. A storage whose blocking calls
 * can wait on the user would hold up the calling thread here, so it has to override all three.
 */
#include "platform/secure_storage.h"

#include <QObject>

namespace corvane {

namespace {

QString standardMessage(SecureStorageFailure failure)
{
    switch (failure) {
    case SecureStorageFailure::unavailable:
        return QStringLiteral("Secure key storage is not available on this PC. Corvane keeps its vault key "
                              "in the desktop's keyring: start the keyring (or sign in to a desktop session "
                              "that has one), then open Corvane again.");
    case SecureStorageFailure::locked:
        return QStringLiteral(
            "The desktop's keyring is locked. Unlock it with your login password, then open "
            "Corvane again.");
    case SecureStorageFailure::denied:
        return QStringLiteral(
            "The desktop's keyring did not let Corvane read its vault key. Allow Corvane in "
            "the keyring, then open Corvane again.");
    case SecureStorageFailure::dismissed:
        return QStringLiteral("The keyring's unlock prompt was closed, so Corvane has not opened your records "
                              "and has changed nothing. Open Corvane again and unlock the keyring when it "
                              "asks.");
    case SecureStorageFailure::noAnswer:
        return QStringLiteral("The desktop's keyring did not answer. Corvane has not opened your records and "
                              "has changed nothing. Check that the keyring is running (or sign out and in "
                              "again), then open Corvane again.");
    // Names no cause to act on, so it leaves the switch for the general text at the end.
    case SecureStorageFailure::failed:
        break;
    }
    return QStringLiteral("The desktop's keyring did not answer. Check that it is running and unlocked, then "
                          "open Corvane again.");
}

} // namespace

QString keyringFailureReason(SecureStorageFailure failure, KeyringNamed named)
{
    const bool asIt = named == KeyringNamed::asIt;
    const QString subject = asIt ? QStringLiteral("it") : QStringLiteral("the keyring");
    switch (failure) {
    case SecureStorageFailure::dismissed:
        // The possessive is chosen separately because "it" becomes "its": asIt gives "its unlock
        // prompt was closed", otherwise "the keyring's unlock prompt was closed".
        return (asIt ? QStringLiteral("its") : QStringLiteral("the keyring's")) + QStringLiteral(" unlock prompt was closed");
    case SecureStorageFailure::locked:
        return subject + QStringLiteral(" is locked");
    case SecureStorageFailure::denied:
        return subject + QStringLiteral(" refused Corvane");
    case SecureStorageFailure::unavailable:
        return subject + QStringLiteral(" is not running");
    // Both end in the same words here, although standardMessage() tells them apart.
    case SecureStorageFailure::noAnswer:
    case SecureStorageFailure::failed:
        break;
    }
    return subject + QStringLiteral(" did not answer");
}

SecureStorageError::SecureStorageError(SecureStorageFailure failure)
    : SecureStorageError(failure, standardMessage(failure))
{ }

namespace {

// A storage that answers at once answers inside the call.
void answerAtOnce(const QObject *receiver, const SecureStorageReply &done, const std::function<SecureStorageAnswer()> &ask)
{
    SecureStorageAnswer answer;
    try {
        answer = ask();
    } catch (const SecureStorageError &error) {
        answer.error = error;
    } catch (const std::exception &) {
        // The exception's own text is dropped, and needsTheUser() is false for this kind.
        answer.error = SecureStorageError(SecureStorageFailure::failed);
    }
    // The storage has been asked by now, so a null receiver skips only the callback, not a write
    // or removal. The callback runs outside the try block, so what it throws reaches the caller
    // instead of being reported as a storage failure.
    if (receiver)
        done(answer);
}

} // namespace

void SecureStorage::readLater(const QString &key, QObject *receiver, SecureStorageReply done)
{
    // Capturing key by reference works because the lambda runs before this function returns.
    answerAtOnce(receiver, done, [this, &key] {
        SecureStorageAnswer answer { read(key), std::nullopt };
        // None from a storage not known open is no answer.
        if (!answer.value && !knownOpen())
            answer.error = SecureStorageError(SecureStorageFailure::locked);
        return answer;
    });
}

void SecureStorage::writeLater(const QString &key, const QString &value, QObject *receiver, SecureStorageReply done)
{
    // If write() throws, the return is never reached and the answer carries the error without a
    // value.
    answerAtOnce(receiver, done, [this, &key, &value] {
        write(key, value);
        return SecureStorageAnswer { value, std::nullopt };
    });
}

void SecureStorage::removeLater(const QString &key, QObject *receiver, SecureStorageReply done)
{
    // With no value in either case, only ok() tells a removal from a failure.
    answerAtOnce(receiver, done, [this, &key] {
        remove(key);
        return SecureStorageAnswer {};
    });
}

} // namespace corvane
