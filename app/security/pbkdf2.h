#pragma once

#include <QByteArray>

namespace corvane {

// PBKDF2-HMAC-SHA256 of a password and salt, length bytes long. Throws
// StateError when the cipher library fails.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace corvane
