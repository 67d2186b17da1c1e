#pragma once

#include <QString>

namespace corvane {

// The page key SQLCipher derives from a passphrase for an existing file, as
// 64 lower-case hex digits: PBKDF2 with the installed library's default
// digest and iteration count, over the salt in the file's first 16 bytes.
// Empty when the file has no salt yet or the library derives in a way not
// known here. Slow by design (it is the derivation a raw key skips); the
// result is a secret.
QString deriveSqlCipherRawKey(const QString &path, const QString &passphrase);

// The key text that hands SQLCipher 64 hex digits as the page key itself, so
// the open skips the derivation; the file keeps the format the passphrase
// gives. Only for existing files: a new one would get a fresh salt and then
// open with this key alone, never with the passphrase.
QString sqlCipherRawKey(const QString &rawKeyHex);

} // namespace corvane
