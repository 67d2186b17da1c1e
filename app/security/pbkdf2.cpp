/*
 * Derives key bytes through OpenSSL's PBKDF2, choosing the HMAC digest from the enum and turning a
 * failure into a StateError.
 */
#include "security/pbkdf2.h"

#include "state_error.h"

#include <openssl/evp.h>

namespace corvane {

namespace {

const EVP_MD *digestOf(Pbkdf2Digest digest)
{
    switch (digest) {
    case Pbkdf2Digest::Sha1:
        return EVP_sha1();
    case Pbkdf2Digest::Sha256:
        return EVP_sha256();
    case Pbkdf2Digest::Sha512:
        return EVP_sha512();
    }
    // Reached only by a value outside the enum; pbkdf2 turns the null into its StateError.
    return nullptr;
}

} // namespace

QByteArray pbkdf2(Pbkdf2Digest digest, const QByteArray &password, const QByteArray &salt, int iterations,
                  int length)
{
    // Sized up front, because OpenSSL writes length bytes straight into this buffer.
    QByteArray derived(length, '\0');
    const EVP_MD *md = digestOf(digest);
    // The null test comes first so the call never sees a missing digest; OpenSSL returns 1 on
    // success.
    if (!md
        || PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                             reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                             iterations, md, length, reinterpret_cast<unsigned char *>(derived.data()))
            != 1)
        throw StateError(QStringLiteral("Could not derive the key."));
    return derived;
}

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    return pbkdf2(Pbkdf2Digest::Sha256, password, salt, iterations, length);
}

} // namespace corvane
