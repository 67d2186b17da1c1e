#pragma once

#include <QByteArray>

namespace corvane {

// The HMAC digests a key derivation can run on.
enum class Pbkdf2Digest { Sha1, Sha256, Sha512 };

// PBKDF2-HMAC of a password and salt over the given digest, length bytes
// long. Throws StateError when the cipher library fails.
QByteArray pbkdf2(Pbkdf2Digest digest, const QByteArray &password, const QByteArray &salt, int iterations,
                  int length);

// PBKDF2-HMAC-SHA256 of a password and salt, length bytes long. Throws
// StateError when the cipher library fails.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace corvane
