#include "sync/sealed_envelope.h"

#include "data/aes_gcm.h"
#include "security/pbkdf2.h"
#include "security/secure_random.h"
#include "state_error.h"

#include <QStringDecoder>

namespace corvane {

namespace {

const QString kCannotOpen = QStringLiteral("The sealed data could not be opened.");

QByteArray decodedMember(const QJsonObject &envelope, const QString &key)
{
    const QJsonValue value = envelope.value(key);
    if (!value.isString())
        throw StateError(kCannotOpen);
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 maps characters outside Latin-1 to '?', which Base64 refuses.
    if (!decoded)
        throw StateError(kCannotOpen);
    return decoded.decoded;
}

} // namespace

QByteArray SealedEnvelope::keyFromPin(const QString &keyText, const QByteArray &salt)
{
    return pbkdf2Sha256(keyText.toUtf8(), salt, kIterations, 32);
}

SealedEnvelope::Parts SealedEnvelope::_sealParts(const QString &plain, const QString &keyText)
{
    const QByteArray salt = secureRandomBytes(kSaltSize);
    // The cipher helper gives nonce ‖ tag ‖ ciphertext; the envelope keeps
    // the three apart.
    const QByteArray sealed = aesGcmSeal(keyFromPin(keyText, salt), plain.toUtf8());
    return { salt.toBase64(), sealed.left(kAesGcmNonceSize).toBase64(),
             sealed.mid(kAesGcmNonceSize, kAesGcmTagSize).toBase64(),
             QByteArray::fromRawData(sealed.constData() + kAesGcmOverhead, sealed.size() - kAesGcmOverhead)
                 .toBase64() };
}

OrderedJson SealedEnvelope::seal(const QString &plain, const QString &keyText)
{
    const Parts parts = _sealParts(plain, keyText);
    OrderedJson envelope = OrderedJson::object();
    envelope.insert(QStringLiteral("v"), OrderedJson::integer(1));
    envelope.insert(QStringLiteral("salt"), OrderedJson::string(QString::fromLatin1(parts.salt)));
    envelope.insert(QStringLiteral("nonce"), OrderedJson::string(QString::fromLatin1(parts.nonce)));
    envelope.insert(QStringLiteral("mac"), OrderedJson::string(QString::fromLatin1(parts.mac)));
    envelope.insert(QStringLiteral("cipher"), OrderedJson::string(QString::fromLatin1(parts.cipher)));
    return envelope;
}

QByteArray SealedEnvelope::sealCompact(const QString &plain, const QString &keyText)
{
    const Parts parts = _sealParts(plain, keyText);
    // Base64 needs no escaping inside a JSON string.
    QByteArray out;
    out.reserve(parts.cipher.size() + 128);
    out += "{\"v\":1,\"salt\":\"" + parts.salt + "\",\"nonce\":\"" + parts.nonce + "\",\"mac\":\"" + parts.mac
        + "\",\"cipher\":\"";
    out += parts.cipher;
    out += "\"}";
    return out;
}

QString SealedEnvelope::open(const QJsonObject &envelope, const QString &keyText)
{
    const QByteArray salt = decodedMember(envelope, QStringLiteral("salt"));
    const QByteArray cipher = decodedMember(envelope, QStringLiteral("cipher"));
    const QByteArray nonce = decodedMember(envelope, QStringLiteral("nonce"));
    const QByteArray mac = decodedMember(envelope, QStringLiteral("mac"));
    if (nonce.size() != kAesGcmNonceSize || mac.size() != kAesGcmTagSize)
        throw StateError(kCannotOpen);
    QByteArray plain;
    try {
        plain = aesGcmOpen(keyFromPin(keyText, salt), nonce + mac + cipher);
    } catch (const StateError &) {
        throw StateError(kCannotOpen);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(plain);
    if (decoder.hasError())
        throw StateError(kCannotOpen);
    return text;
}

} // namespace corvane
