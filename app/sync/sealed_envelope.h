#pragma once

#include "json_writer.h"

#include "data/aes_gcm.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane {

// The sealed form in which vault content travels between devices:
// {"v":1,"salt","nonce","mac","cipher"}, each a Base64 text. The key is
// PBKDF2-HMAC-SHA256 (100000 rounds) of the key text with the envelope's
// own salt; the cipher is AES-256-GCM without associated data.
class SealedEnvelope
{
public:
    static constexpr int kIterations = 100'000;
    static constexpr int kSaltSize = 16;

    // A fresh salt and nonce every time. Throws StateError when the cipher
    // library fails.
    static OrderedJson seal(const QString &plain, const QString &keyText);
    // The same envelope as compact JSON bytes, written without a detour
    // through UTF-16 text: a whole vault seals to tens of megabytes.
    static QByteArray sealCompact(const QString &plain, const QString &keyText);
    // The plain text, or StateError for a missing or non-text member, bad
    // Base64, a wrong key, any changed byte or malformed UTF-8.
    static QString open(const QJsonObject &envelope, const QString &keyText);
    // The same for the envelope's JSON bytes, giving the plain text as UTF-8
    // (a leading byte-order mark dropped, as open does) without a detour
    // through UTF-16 text or a JSON tree. Bytes held nowhere else are opened
    // in place: the plain text then lives in their buffer. None when the
    // bytes are not a JSON object; StateError as open.
    static std::optional<QByteArray> openCompact(QByteArray envelopeJson, const QString &keyText);
    // The 32 key bytes for a key text and salt.
    static QByteArray keyFromPin(const QString &keyText, const QByteArray &salt);

    // Seals a text handed over in pieces into the compact envelope of
    // sealCompact, so that the whole plain text is never held at once.
    class Writer
    {
    public:
        explicit Writer(const QString &keyText);
        // Room for about this much plain text: a long envelope then grows
        // in place instead of through copies of itself.
        void reserve(qsizetype plainBytes);
        void write(QByteArrayView utf8);
        // The envelope; the writer is spent.
        QByteArray finish();

    private:
        void _encodeCipher(bool last);

        QByteArray _salt;
        AesGcmSealer _sealer;
        QByteArray _out;
        qsizetype _macAt = 0;
        QByteArray _cipher; // not yet in Base64: fewer than 3 bytes between pieces
    };

private:
    struct Parts
    {
        QByteArray salt, nonce, mac, cipher; // in Base64
    };
    static Parts _sealParts(const QString &plain, const QString &keyText);
};

} // namespace corvane
