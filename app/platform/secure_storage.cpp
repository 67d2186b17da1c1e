#include "platform/secure_storage.h"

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
        return QStringLiteral("The keyring's unlock prompt was closed, so Corvane could not read its vault "
                              "key. Open Corvane again and unlock the keyring when it asks.");
    case SecureStorageFailure::failed:
        break;
    }
    return QStringLiteral("The desktop's keyring did not answer. Check that it is running and unlocked, then "
                          "open Corvane again.");
}

} // namespace

SecureStorageError::SecureStorageError(SecureStorageFailure failure)
    : SecureStorageError(failure, standardMessage(failure))
{ }

} // namespace corvane
