/*
 * Encrypts a text under a key derived from another text, packs salt, nonce, tag and ciphertext as
 * Base64 into a JSON envelope, and opens such envelopes again. There are two routes each way: seal
 * and open work on JSON objects and QString, sealCompact and openCompact on the envelope's bytes,
 * with Writer encoding the ciphertext piece by piece. Opening decodes the members, checks the
 * nonce and tag sizes, derives the key from the stored salt, decrypts, and then insists on valid
 * UTF-8. A wrong key and a damaged member end in the same sentence.
 */
#include "sync/sealed_envelope.h"

#include "data/aes_gcm.h"
#include "security/pbkdf2.h"
#include "security/secure_random.h"
#include "state_error.h"
#include "sync/json_bytes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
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

// A member of the envelope's bytes, decoded from Base64 with the checks of
// decodedMember.
QByteArray decodedMember(const QHash<QString, QByteArrayView> &members, const QString &key)
{
    // A missing member gives an empty view, which is refused together with numbers, null and other
    // values that do not start with a quote.
    const QByteArrayView value = members.value(key);
    if (value.isEmpty() || value.front() != '"')
        throw StateError(kCannotOpen);
    std::optional<QByteArrayView> text = json_bytes::plainString(value);
    // Declared outside the branch because `text` may point into it until the decoding below is
    // done.
    QByteArray unescaped;
    if (!text) {
        // Escapes are rare here (Base64 has none to make), but legal JSON.
        unescaped
            = QJsonDocument::fromJson("[" + value.toByteArray() + "]").array().at(0).toString().toLatin1();
        text = QByteArrayView(unescaped);
    }
    std::optional<QByteArray> decoded = json_bytes::fromBase64(*text);
    if (!decoded)
        throw StateError(kCannotOpen);
    return std::move(*decoded);
}

// Base64 is written in runs of 3 bytes, so that pieces join without padding.
constexpr qsizetype kSealPiece = 3 * 256 * 1024;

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
    // The nonce stands at the front, the tag right behind it, and the ciphertext after
    // kAesGcmOverhead bytes. fromRawData only borrows that last stretch, which holds because
    // `sealed` lives until toBase64 has made its own bytes.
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
    Writer writer(keyText);
    writer.write(plain.toUtf8());
    return writer.finish();
}

// The key is made from _salt, so _salt has to stay declared before _sealer in the class: members
// are initialised in the order of their declaration.
SealedEnvelope::Writer::Writer(const QString &keyText)
    : _salt(secureRandomBytes(kSaltSize))
    , _sealer(keyFromPin(keyText, _salt))
{
    // Base64 needs no escaping inside a JSON string. The tag is known only
    // at the end; its place is kept (16 bytes are always 24 characters).
    _out = "{\"v\":1,\"salt\":\"" + _salt.toBase64() + "\",\"nonce\":\"" + _sealer.nonce().toBase64()
        + "\",\"mac\":\"";
    _macAt = _out.size();
    _out += QByteArray(24, '=') + "\",\"cipher\":\"";
}

void SealedEnvelope::Writer::reserve(qsizetype plainBytes)
{
    // Padded Base64 takes 4 characters for each started group of 3 bytes, and the last 2 are the
    // closing quote and brace. For 4 plain bytes that is (4 + 2) / 3 * 4 = 8 characters, plus 2.
    _out.reserve(_out.size() + (plainBytes + 2) / 3 * 4 + 2);
}

void SealedEnvelope::Writer::write(QByteArrayView utf8)
{
    while (!utf8.isEmpty()) {
        const QByteArrayView piece = utf8.first(std::min(utf8.size(), kSealPiece));
        // _cipher may still hold one or two bytes of the piece before, which have to go out ahead
        // of the new ones.
        _sealer.seal(piece, _cipher);
        _encodeCipher(false);
        utf8 = utf8.sliced(piece.size());
    }
}

void SealedEnvelope::Writer::_encodeCipher(bool last)
{
    // Only full groups of 3 go out before the end, as padding in the middle would break the
    // Base64. Of 10 bytes, 9 become 12 characters and 1 waits for the next piece; the last call
    // takes everything.
    const qsizetype whole = last ? _cipher.size() : _cipher.size() - _cipher.size() % 3;
    if (whole == 0)
        return;
    _out += QByteArray::fromRawData(_cipher.constData(), whole).toBase64();
    _cipher.remove(0, whole);
}

QByteArray SealedEnvelope::Writer::finish()
{
    // The waiting bytes go out before the closing quote is added. The tag covers the whole
    // ciphertext, so it comes last and overwrites the 24 placeholder characters at _macAt without
    // moving anything behind them.
    _encodeCipher(true);
    const QByteArray mac = _sealer.finish().toBase64();
    std::copy(mac.cbegin(), mac.cend(), _out.begin() + _macAt);
    _out += "\"}";
    return std::move(_out);
}

std::optional<QByteArray> SealedEnvelope::openCompact(QByteArray envelopeJson, const QString &keyText)
{
    // Only a buffer with no other holder may be overwritten; on a shared one, data() would detach
    // into a copy of the whole envelope.
    const bool own = envelopeJson.isDetached();
    const json_bytes::ObjectReader reader(envelopeJson);
    if (!reader.members())
        return std::nullopt;
    QHash<QString, QByteArrayView> byKey;
    for (const json_bytes::Member &member : *reader.members())
        byKey.insert(member.first, member.second);

    // These three are decoded into arrays of their own before the cipher, because the views in
    // byKey no longer hold once the buffer is rewritten and moved.
    const QByteArray salt = decodedMember(byKey, QStringLiteral("salt"));
    const QByteArray nonce = decodedMember(byKey, QStringLiteral("nonce"));
    const QByteArray mac = decodedMember(byKey, QStringLiteral("mac"));
    if (nonce.size() != kAesGcmNonceSize || mac.size() != kAesGcmTagSize)
        throw StateError(kCannotOpen);
    QByteArray text;
    const QByteArrayView cipher = byKey.value(QStringLiteral("cipher"));
    const std::optional<QByteArrayView> plainCipher = json_bytes::plainString(cipher);
    // Stays -1 when the cipher is missing or written with escapes; the decoding then goes through
    // a separate buffer.
    const qsizetype offset = plainCipher ? plainCipher->data() - envelopeJson.constData() : -1;
    if (own && offset >= 0 && offset < envelopeJson.size()) {
        // The cipher's Base64 becomes its bytes where it stands, and the
        // rest of the envelope is cut away: no second buffer of its size.
        const qsizetype length = json_bytes::fromBase64Into(*plainCipher, envelopeJson.data() + offset);
        if (length < 0)
            throw StateError(kCannotOpen);
        text = std::move(envelopeJson);
        // The front goes first, so that `length` counts from the first decoded byte: with offset
        // 120 and length 30, bytes 120 to 149 remain.
        text.remove(0, offset);
        text.truncate(length);
    } else {
        text = decodedMember(byKey, QStringLiteral("cipher"));
    }
    try {
        aesGcmOpenInPlace(keyFromPin(keyText, salt), nonce, mac, text);
    } catch (const StateError &) {
        throw StateError(kCannotOpen);
    }
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (!json_bytes::isValidUtf8(text))
        throw StateError(kCannotOpen);
    return text;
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
        // Joined in the order in which sealing produced them. The sizes are checked before, since
        // a nonce one byte short and a tag one byte long would join to the same bytes.
        plain = aesGcmOpen(keyFromPin(keyText, salt), nonce + mac + cipher);
    } catch (const StateError &) {
        throw StateError(kCannotOpen);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError has to be asked after it.
    // Stateless makes a character cut off at the end an error too.
    const QString text = decoder.decode(plain);
    if (decoder.hasError())
        throw StateError(kCannotOpen);
    return text;
}

} // namespace corvane
