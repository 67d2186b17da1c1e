/*
 * Fills buffers from OpenSSL's random generator, throwing instead of returning the zeroed buffer
 * on failure, and frees the calling thread's OpenSSL state.
 */
#include "security/secure_random.h"

#include "state_error.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace corvane {

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw StateError(QStringLiteral("The secure random source is not available."));
    return bytes;
}

void releaseThreadCryptoState()
{
    OPENSSL_thread_stop();
}

} // namespace corvane
