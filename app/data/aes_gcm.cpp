#include "data/aes_gcm.h"

#include "security/secure_random.h"
#include "state_error.h"

#include <openssl/evp.h>

#include <memory>

namespace corvane {

namespace {

constexpr int kKeySize = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw StateError(QStringLiteral("The cipher could not be started."));
    return context;
}

void checkKey(const QByteArray &key)
{
    if (key.size() != kKeySize)
        throw StateError(QStringLiteral("The encryption key has the wrong length."));
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Sets up AES-256-GCM with a 12-byte nonce; encrypt is 1 to seal, 0 to open.
bool startGcm(EVP_CIPHER_CTX *context, const QByteArray &key, const unsigned char *nonce, int encrypt)
{
    return EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kAesGcmNonceSize, nullptr) == 1
        && EVP_CipherInit_ex(context, nullptr, nullptr, bytes(key), nonce, encrypt) == 1;
}

} // namespace

QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &plain)
{
    checkKey(key);
    QByteArray sealed = secureRandomBytes(kAesGcmNonceSize);
    sealed.resize(kAesGcmOverhead + plain.size());
    unsigned char *nonce = bytes(sealed);
    unsigned char *tag = nonce + kAesGcmNonceSize;
    unsigned char *cipherText = tag + kAesGcmTagSize;

    const CipherContext context = newContext();
    int length = 0;
    int finalLength = 0;
    const bool ok = startGcm(context.get(), key, nonce, 1)
        && EVP_EncryptUpdate(context.get(), cipherText, &length, bytes(plain), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize, tag) == 1;
    if (!ok || length + finalLength != plain.size())
        throw StateError(QStringLiteral("The data could not be encrypted."));
    return sealed;
}

QByteArray aesGcmOpen(const QByteArray &key, const QByteArray &sealed)
{
    checkKey(key);
    const QString damaged = QStringLiteral("The encrypted data is damaged or belongs to another key.");
    if (sealed.size() < kAesGcmOverhead)
        throw StateError(damaged);
    const unsigned char *nonce = bytes(sealed);
    // The tag is only read, but OpenSSL's control call takes a mutable pointer.
    QByteArray tag = sealed.mid(kAesGcmNonceSize, kAesGcmTagSize);
    const unsigned char *cipherText = nonce + kAesGcmOverhead;
    const int cipherLength = int(sealed.size() - kAesGcmOverhead);

    QByteArray plain(cipherLength, Qt::Uninitialized);
    const CipherContext context = newContext();
    int length = 0;
    int finalLength = 0;
    const bool ok = startGcm(context.get(), key, nonce, 0)
        && EVP_DecryptUpdate(context.get(), bytes(plain), &length, cipherText, cipherLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
    if (!ok)
        throw StateError(damaged);
    plain.truncate(length + finalLength);
    return plain;
}

} // namespace corvane
