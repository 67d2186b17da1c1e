#pragma once

#include "data/database.h"

#include <QString>

namespace corvane {

class SecureKeys;
class SecureStorage;

// Where `keys` keeps the passphrase: the storage and the folder of the older
// layout's key files. The opener looks there itself before it lets `keys`
// read or create the passphrase for a vault that already exists.
struct PassphrasePlace
{
    SecureStorage &storage;
    QString appSupportDir;
};

// Opens the user database keyed from the secure storage. SQLCipher stretches
// the passphrase on every open, which costs the start most of its time and
// buys nothing for a random passphrase; so the raw page key it derives is
// kept in the secure storage (beside the salt of its file) once it has opened
// the file, and later opens key with it, reading the passphrase only when no
// kept key fits the file or the one that should does not open it. Every road
// keys the same file format: a file no kept key opens is opened with the
// passphrase as before, and a new file is always made with the passphrase.
// Errors other than a wrong key pass out unchanged; failing to keep a key
// only costs speed and is logged. `rawKey`, when given, receives the key text
// of the raw page key the file was opened with (empty when it was opened with
// the passphrase), so that more connections to it can skip the derivation.
// A passphrase is made only for a vault file that does not exist yet: for
// one that exists, a storage without it fails the open, as does every
// storage failure but one of reading the kept keys (which then costs speed).
Database openUserDatabase(const QString &path, const DatabaseOpenOptions &options, SecureKeys &keys,
                          const PassphrasePlace &place, QString *rawKey = nullptr);

} // namespace corvane
