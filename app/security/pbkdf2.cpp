#include "security/pbkdf2.h"

#include "state_error.h"

#include <openssl/evp.h>

namespace corvane {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray derived(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(derived.data()))
        != 1)
        throw StateError(QStringLiteral("Could not derive the key."));
    return derived;
}

} // namespace corvane
