#pragma once

#include <QByteArray>

namespace corvane {

// AES-256-GCM with a fresh random 12-byte nonce and a 16-byte tag, no
// associated data. Sealed form: nonce ‖ tag ‖ ciphertext.
inline constexpr int kAesGcmNonceSize = 12;
inline constexpr int kAesGcmTagSize = 16;
inline constexpr int kAesGcmOverhead = kAesGcmNonceSize + kAesGcmTagSize;

// Throws StateError for a key that is not 32 bytes or a cipher failure.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &plain);
// Throws StateError when the bytes are too short, were changed, or were
// sealed under another key.
QByteArray aesGcmOpen(const QByteArray &key, const QByteArray &sealed);

} // namespace corvane
