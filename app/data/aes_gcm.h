#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_cipher_ctx_st;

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
// The same check for a ciphertext held apart from its nonce and tag; the
// bytes are replaced by the plain text in place, with no second copy.
void aesGcmOpenInPlace(const QByteArray &key, const QByteArray &nonce, const QByteArray &tag,
                       QByteArray &data);

// Seals a long text piece by piece under a fresh random nonce, for content
// too large to hold twice: the ciphertext of each piece is handed out as it
// is made, the tag at the end. Throws StateError as aesGcmSeal does.
class AesGcmSealer
{
public:
    explicit AesGcmSealer(const QByteArray &key);
    ~AesGcmSealer();
    AesGcmSealer(const AesGcmSealer &) = delete;
    AesGcmSealer &operator=(const AesGcmSealer &) = delete;

    const QByteArray &nonce() const { return _nonce; }
    // Appends the ciphertext of the next plain bytes to out.
    void seal(QByteArrayView plain, QByteArray &out);
    // Ends the text; returns the tag.
    QByteArray finish();

private:
    QByteArray _nonce;
    evp_cipher_ctx_st *_context = nullptr;
};

} // namespace corvane
