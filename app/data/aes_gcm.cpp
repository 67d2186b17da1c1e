/*
 * Seals and opens byte arrays through OpenSSL's EVP calls, turning cipher failures into
 * StateError. aesGcmSeal runs one AesGcmSealer from start to finish and puts the tag into a gap
 * left before the ciphertext, as the tag is known only at the end. aesGcmOpen cuts that layout
 * apart and hands the pieces to aesGcmOpenInPlace, which decrypts over its input. A sealer serves
 * a single text: seal its pieces in order, then call finish once.
 */
#include "data/aes_gcm.h"

#include "security/secure_random.h"
#include "state_error.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

constexpr int kKeySize = 32;
const QString kCannotEncrypt = QStringLiteral("The data could not be encrypted.");
const QString kDamaged = QStringLiteral("The encrypted data is damaged or belongs to another key.");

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

// data() detaches a shared array, so writing through this pointer leaves other copies of it
// unchanged.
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
    // The order is fixed: the nonce length can be set only once the context has a cipher, and the
    // nonce itself is passed only once its length is set.
    return EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kAesGcmNonceSize, nullptr) == 1
        && EVP_CipherInit_ex(context, nullptr, nullptr, bytes(key), nonce, encrypt) == 1;
}

} // namespace

QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &plain)
{
    AesGcmSealer sealer(key);
    QByteArray sealed = sealer.nonce() + QByteArray(kAesGcmTagSize, '\0');
    // Room for the whole result lets seal() grow the array without moving it: 100 plain bytes need
    // 12 + 16 + 100 = 128.
    sealed.reserve(kAesGcmOverhead + plain.size());
    sealer.seal(plain, sealed);
    const QByteArray tag = sealer.finish();
    std::copy(tag.cbegin(), tag.cend(), sealed.begin() + kAesGcmNonceSize);
    return sealed;
}

AesGcmSealer::AesGcmSealer(const QByteArray &key)
    : _nonce(secureRandomBytes(kAesGcmNonceSize))
{
    checkKey(key);
    CipherContext context = newContext();
    if (!startGcm(context.get(), key, bytes(_nonce), 1))
        throw StateError(kCannotEncrypt);
    // The destructor does not run when a constructor throws, so the smart pointer owns the context
    // until set-up has succeeded.
    _context = context.release();
}

AesGcmSealer::~AesGcmSealer()
{
    EVP_CIPHER_CTX_free(_context);
}

void AesGcmSealer::seal(QByteArrayView plain, QByteArray &out)
{
    // An empty text therefore seals to 28 bytes, nonce and tag alone.
    if (plain.isEmpty())
        return;
    // Kept as an offset, not a pointer, because resize may move the buffer.
    const qsizetype start = out.size();
    out.resize(start + plain.size());
    int length = 0;
    if (EVP_EncryptUpdate(_context, reinterpret_cast<unsigned char *>(out.data() + start), &length,
                          reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size()))
            != 1
        || length != plain.size())
        throw StateError(kCannotEncrypt);
}

QByteArray AesGcmSealer::finish()
{
    // GCM holds nothing back: the final step only makes the tag.
    unsigned char none[16];
    int finalLength = 0;
    QByteArray tag(kAesGcmTagSize, Qt::Uninitialized);
    // The tag can be read only after the final step has succeeded.
    if (EVP_EncryptFinal_ex(_context, none, &finalLength) != 1 || finalLength != 0
        || EVP_CIPHER_CTX_ctrl(_context, EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize, bytes(tag)) != 1)
        throw StateError(kCannotEncrypt);
    return tag;
}

QByteArray aesGcmOpen(const QByteArray &key, const QByteArray &sealed)
{
    checkKey(key);
    // Exactly 28 bytes pass this check, being the sealed form of an empty text.
    if (sealed.size() < kAesGcmOverhead)
        throw StateError(kDamaged);
    QByteArray plain = sealed.mid(kAesGcmOverhead);
    aesGcmOpenInPlace(key, sealed.left(kAesGcmNonceSize), sealed.mid(kAesGcmNonceSize, kAesGcmTagSize),
                      plain);
    return plain;
}

void aesGcmOpenInPlace(const QByteArray &key, const QByteArray &nonce, const QByteArray &tag,
                       QByteArray &data)
{
    checkKey(key);
    // Checked before any cipher call, since OpenSSL reads 12 and 16 bytes from these pointers
    // without knowing the arrays' sizes.
    if (nonce.size() != kAesGcmNonceSize || tag.size() != kAesGcmTagSize)
        throw StateError(kDamaged);
    // The tag is only read, but OpenSSL's control call takes a mutable pointer.
    QByteArray tagCopy = tag;
    unsigned char *text = bytes(data); // detaches before the cipher writes
    const CipherContext context = newContext();
    int length = 0;
    int finalLength = 0;
    // OpenSSL allows the output to be the input.
    const bool ok = startGcm(context.get(), key, bytes(nonce), 0)
        && EVP_DecryptUpdate(context.get(), text, &length, text, int(data.size())) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tagCopy.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), text + length, &finalLength) == 1;
    // The tag is compared in the final step, after the text has been decrypted into data, so a
    // wrong key or a changed byte shows only now.
    if (!ok) {
        // Nothing of an unchecked text is left behind.
        data.fill('\0');
        throw StateError(kDamaged);
    }
    data.truncate(length + finalLength);
}

} // namespace corvane
