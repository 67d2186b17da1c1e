/*
 * Creates, reads, writes and checks PIN records. create and matches share _derive, so a PIN is
 * encoded and stretched the same way both times; toString and parse are counterparts and must
 * change together, or stored records stop loading.
 */
#include "security/pin_record.h"

#include "security/pbkdf2.h"
#include "security/secure_random.h"
#include "state_error.h"

#include <QStringList>

#include <openssl/crypto.h>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("pbkdf2-sha256");
const QChar kSeparator = QLatin1Char('$');

std::optional<QByteArray> decodeBase64(const QString &text)
{
    // Aborting on errors rejects damaged text instead of skipping its bad characters. Empty text
    // still decodes, to an empty array, so parse checks for that itself.
    const auto decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

PinRecord::PinRecord(int iterations, QByteArray salt, QByteArray digest)
    : _iterations(iterations)
    , _salt(std::move(salt))
    , _digest(std::move(digest))
{ }

PinRecord PinRecord::create(const QString &pin, int iterations)
{
    // parse refuses counts outside this range, so a record made with one could not be read back.
    Q_ASSERT(iterations >= 1 && iterations <= kMaxIterations);
    QByteArray salt = secureRandomBytes(kSaltSize);
    // Derived before the salt is moved into the record.
    QByteArray digest = _derive(pin, salt, iterations);
    return PinRecord(iterations, std::move(salt), std::move(digest));
}

std::optional<PinRecord> PinRecord::parse(const QString &text)
{
    const QStringList parts = text.split(kSeparator);
    // Neither Base64 nor the tag contains the separator, so a well-formed record splits into
    // exactly four parts.
    if (parts.size() != 4 || parts[0] != kTag)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Digits only: toInt would also take a sign or surrounding blanks.
    if (!ok || iterations < 1 || iterations > kMaxIterations || parts[1] != QString::number(iterations))
        return std::nullopt;
    auto salt = decodeBase64(parts[2]);
    auto digest = decodeBase64(parts[3]);
    // A digest of another length could never match any PIN.
    if (!salt || salt->isEmpty() || !digest || digest->size() != kDigestSize)
        return std::nullopt;
    return PinRecord(iterations, std::move(*salt), std::move(*digest));
}

QString PinRecord::toString() const
{
    return kTag + kSeparator + QString::number(_iterations) + kSeparator
        + QString::fromLatin1(_salt.toBase64()) + kSeparator + QString::fromLatin1(_digest.toBase64());
}

bool PinRecord::matches(const QString &pin) const
{
    const QByteArray candidate = _derive(pin, _salt, _iterations);
    // Both are kDigestSize long; a plain comparison would stop at the first
    // differing byte and tell an observer how much of the digest was right.
    return candidate.size() == _digest.size()
        && CRYPTO_memcmp(candidate.constData(), _digest.constData(), size_t(_digest.size())) == 0;
}

QByteArray PinRecord::_derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return pbkdf2Sha256(pin.toUtf8(), salt, iterations, kDigestSize);
}

} // namespace corvane
