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

QString base64Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

QByteArray SealedEnvelope::keyFromPin(const QString &keyText, const QByteArray &salt)
{
    return pbkdf2Sha256(keyText.toUtf8(), salt, kIterations, 32);
}

OrderedJson SealedEnvelope::seal(const QString &plain, const QString &keyText)
{
    const QByteArray salt = secureRandomBytes(kSaltSize);
    // The cipher helper gives nonce ‖ tag ‖ ciphertext; the envelope keeps
    // the three apart.
    const QByteArray sealed = aesGcmSeal(keyFromPin(keyText, salt), plain.toUtf8());
    OrderedJson envelope = OrderedJson::object();
    envelope.insert(QStringLiteral("v"), OrderedJson::integer(1));
    envelope.insert(QStringLiteral("salt"), OrderedJson::string(base64Text(salt)));
    envelope.insert(QStringLiteral("nonce"), OrderedJson::string(base64Text(sealed.left(kAesGcmNonceSize))));
    envelope.insert(QStringLiteral("mac"),
                    OrderedJson::string(base64Text(sealed.mid(kAesGcmNonceSize, kAesGcmTagSize))));
    envelope.insert(QStringLiteral("cipher"), OrderedJson::string(base64Text(sealed.mid(kAesGcmOverhead))));
    return envelope;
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
