#pragma once

#include "data/database.h"

#include <QString>

namespace corvane {

class SecureKeys;

// Opens the user database keyed from the secure storage. The passphrase is
// stretched by SQLCipher on every open, which costs the start most of its
// time while buying nothing for a random passphrase; so the raw page key it
// derives is kept in the secure storage once it has opened the file, and
// later opens key with it and read the passphrase only when it is missing
// or does not open the file. Every road keys the same file format: a file
// the kept key does not open is opened with the passphrase exactly as
// before, and a new file is always made with the passphrase. Errors other
// than a wrong key pass out unchanged; failing to keep the key only costs
// speed and is logged.
Database openUserDatabase(const QString &path, const DatabaseOpenOptions &options, SecureKeys &keys);

} // namespace corvane
