#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// The salt SQLCipher keeps in the first 16 bytes of an encrypted file; empty
// when the file is missing or shorter (a file SQLCipher would make anew).
QByteArray sqlCipherFileSalt(const QString &path);

// The page key SQLCipher derives from a passphrase for the file with this
// salt, as 64 lower-case hex digits: PBKDF2 with the installed library's
// default digest and iteration count. Empty when the library derives in a
// way not known here. Slow by design (it is the derivation a raw key skips);
// the result is a secret.
QString deriveSqlCipherRawKey(const QByteArray &salt, const QString &passphrase);

// The key text that hands SQLCipher 64 hex digits as the page key itself, so
// the open skips the derivation; the file keeps the format the passphrase
// gives. Only for existing files: a new one would get a fresh salt and then
// open with this key alone, never with the passphrase.
QString sqlCipherRawKey(const QString &rawKeyHex);

} // namespace corvane
