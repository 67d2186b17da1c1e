/*
 * Checks SealedEnvelope against a second AES-256-GCM implementation written here on OpenSSL's EVP
 * calls, so that a mistake made alike in sealing and opening would still show. What the class
 * seals is opened by independentOpen, and what independentSeal builds is opened by the class; both
 * helpers derive their key through independentKey. Damaged envelopes go through opens, which holds
 * the tree reader and the byte reader to one verdict. The last test feeds a text of more than a
 * million bytes through the piece writer and the byte reader and compares them with the tree
 * forms.
 */
#include "state_error.h"
#include "sync/sealed_envelope.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace corvane {

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

QJsonObject sealed(const QString &plain, const QString &key = kKey)
{
    // The detour through text is needed because seal gives an OrderedJson, while the helpers here
    // read and change members of a QJsonObject.
    return QJsonDocument::fromJson(SealedEnvelope::seal(plain, key).toCompactText().toUtf8()).object();
}

QByteArray member(const QJsonObject &envelope, const char *key)
{
    // A member that is missing or not a string comes out as empty bytes, so a size check on it
    // fails without a crash.
    return QByteArray::fromBase64(envelope.value(QLatin1String(key)).toString().toLatin1());
}

QByteArray independentKey(const QString &keyText, const QByteArray &salt)
{
    // The key text goes in as its UTF-8 bytes and is not decoded as hex: the 32 characters of kKey
    // make a 32-byte password. The round count, hash and key length below must match those of
    // SealedEnvelope, or neither side opens what the other sealed.
    const QByteArray password = keyText.toUtf8();
    QByteArray key(32, '\0');
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns one.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                100000, EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data())),
              1);
    return key;
}

// AES-256-GCM straight from OpenSSL: decrypts with the tag apart, or seals
// any bytes (also bytes that are not UTF-8), as another implementation would.
std::optional<QByteArray> independentOpen(const QJsonObject &envelope, const QString &keyText)
{
    const QByteArray key = independentKey(keyText, member(envelope, "salt"));
    const QByteArray nonce = member(envelope, "nonce");
    // Not const, because EVP_CIPHER_CTX_ctrl takes its data through a non-const pointer.
    QByteArray tag = member(envelope, "mac");
    const QByteArray cipher = member(envelope, "cipher");
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // GCM output is as long as its input. The 16 spare bytes also keep the buffer from being empty
    // when the cipher is.
    QByteArray plain(cipher.size() + 16, '\0');
    int length = 0;
    int total = 0;
    // The order counts: first the cipher alone, then the nonce length, and only then the key and
    // nonce, since OpenSSL must know the length before it reads the nonce. The chain stops at the
    // first call that fails.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &length,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size()))
            == 1;
    total = length;
    // The tag has to be set before the final call, because that is where GCM compares it. Until
    // then the decrypted bytes are unproven, so they are returned only if this step succeeds.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + total, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return plain.left(total + length);
}

QJsonObject independentSeal(const QByteArray &plain, const QString &keyText)
{
    // Fixed salt and nonce make the envelope repeatable: the same bytes and key text give the same
    // result. Their sizes, 16 and 12 bytes, are those the first test expects from SealedEnvelope.
    const QByteArray salt(16, '\x07');
    const QByteArray nonce(12, '\x09');
    const QByteArray key = independentKey(keyText, salt);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(16, '\0');
    int length = 0;
    int total = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(nonce.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &length,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    total = length;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + total, &length);
    total += length;
    // The tag exists only after the final call, so it cannot be fetched any earlier.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    QJsonObject envelope;
    // QJsonObject keeps its keys sorted, so when written out this envelope begins with cipher and
    // ends with v, unlike the class's own text, which begins with v and salt.
    envelope.insert(QStringLiteral("v"), 1);
    envelope.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()));
    envelope.insert(QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64()));
    envelope.insert(QStringLiteral("mac"), QString::fromLatin1(tag.toBase64()));
    envelope.insert(QStringLiteral("cipher"), QString::fromLatin1(cipher.left(total).toBase64()));
    return envelope;
}

// Whether the envelope opens; its JSON bytes must open the same way.
bool opens(const QJsonObject &envelope, const QString &key = kKey)
{
    // Only a StateError counts as a refusal. Any other exception passes through and fails the
    // test, so a crash-like error is not mistaken for a proper "does not open".
    const auto verdict = [](const std::function<void()> &open) {
        try {
            open();
            return true;
        } catch (const StateError &) {
            return false;
        }
    };
    const bool opened = verdict([&] { SealedEnvelope::open(envelope, key); });
    // openCompact can also refuse by giving a result that tests false, as it does for bytes that
    // are no JSON object. Throwing here makes both ways of refusing count alike.
    const bool openedFromBytes = verdict([&] {
        if (!SealedEnvelope::openCompact(QJsonDocument(envelope).toJson(QJsonDocument::Compact), key))
            throw StateError(QStringLiteral("not an object"));
    });
    EXPECT_EQ(openedFromBytes, opened) << "the byte reader decides otherwise";
    return opened;
}

} // namespace

TEST(SealedEnvelopeTest, AnotherImplementationOpensWhatIsSealedAndTheOtherWayRound)
{
    const QString text = QStringLiteral("{\"format\":\"lumenary-export-v1\",\"name\":\"Zoë ✓\"}");
    const OrderedJson envelope = SealedEnvelope::seal(text, kKey);
    // Checked on the text, before parsing, because a QJsonObject would lose the order of members.
    EXPECT_TRUE(envelope.toCompactText().startsWith(QStringLiteral("{\"v\":1,\"salt\":\"")));
    const QJsonObject object = QJsonDocument::fromJson(envelope.toCompactText().toUtf8()).object();
    EXPECT_EQ(object.keys().size(), 5);
    EXPECT_EQ(member(object, "salt").size(), 16);
    EXPECT_EQ(member(object, "nonce").size(), 12);
    EXPECT_EQ(member(object, "mac").size(), 16);
    // GCM adds no padding, so the cipher is exactly as long as the UTF-8 text. Here that is three
    // bytes more than the number of characters (one for ë, two for ✓), which would expose a length
    // taken from the QString.
    EXPECT_EQ(member(object, "cipher").size(), text.toUtf8().size());
    // independentOpen gives an empty optional on failure, which equals no text, so a failed tag
    // check fails here too.
    EXPECT_EQ(independentOpen(object, kKey), text.toUtf8());

    EXPECT_EQ(SealedEnvelope::open(independentSeal(text.toUtf8(), kKey), kKey), text);

    // The compact bytes are the same envelope, ready for the wire.
    const QByteArray compact = SealedEnvelope::sealCompact(text, kKey);
    EXPECT_TRUE(compact.startsWith("{\"v\":1,\"salt\":\""));
    EXPECT_EQ(independentOpen(QJsonDocument::fromJson(compact).object(), kKey), text.toUtf8());
}

TEST(SealedEnvelopeTest, EverySealIsFreshAndAnEmptyTextSealsToAnEmptyCipher)
{
    const QJsonObject first = sealed(QStringLiteral("same"));
    const QJsonObject second = sealed(QStringLiteral("same"));
    // A new salt gives a new key and the nonce is new as well, so no member may repeat. The cipher
    // of "same" is just four bytes, so two of them could match by pure chance about once in 2^32
    // runs.
    for (const char *key : { "salt", "nonce", "mac", "cipher" })
        EXPECT_NE(first.value(QLatin1String(key)), second.value(QLatin1String(key))) << key;
    EXPECT_EQ(SealedEnvelope::open(first, kKey), QStringLiteral("same"));
    EXPECT_EQ(SealedEnvelope::open(second, kKey), QStringLiteral("same"));

    const QJsonObject empty = sealed(QString());
    EXPECT_EQ(empty.value(QStringLiteral("cipher")).toString(), QString());
    // With no text to encrypt there is still a full tag, so even an empty envelope is bound to its
    // key and nonce.
    EXPECT_EQ(member(empty, "mac").size(), 16);
    EXPECT_EQ(SealedEnvelope::open(empty, kKey), QString());
}

TEST(SealedEnvelopeTest, DamagedForeignOrWronglyKeyedEnvelopesDoNotOpen)
{
    const QJsonObject good = sealed(QStringLiteral("vault text"));
    const auto flipped = [&good](const char *key) {
        QByteArray bytes = member(good, key);
        // Flipping one bit keeps the length, so a size check cannot be what refuses the envelope.
        // A changed salt works indirectly: it leads to another derived key.
        bytes[0] = char(bytes[0] ^ 0x01);
        QJsonObject copy = good;
        copy.insert(QLatin1String(key), QString::fromLatin1(bytes.toBase64()));
        return copy;
    };
    const auto with = [&good](const char *key, const QJsonValue &value) {
        QJsonObject copy = good;
        // An undefined value stands for "leave this member out".
        if (value.isUndefined())
            copy.remove(QLatin1String(key));
        else
            copy.insert(QLatin1String(key), value);
        return copy;
    };
    // Each case spoils one thing. "AAAA" decodes to 3 bytes where a nonce has 12, and the cut
    // cipher keeps 3 of the 10 bytes of "vault text" beside the old tag. The last case carries a
    // correct tag, so its refusal has to come from the UTF-8 check after decryption.
    const struct
    {
        const char *name;
        QJsonObject envelope;
        QString key;
    } cases[] = {
        { "another key", good, QStringLiteral("fedcba9876543210fedcba9876543210") },
        { "a changed cipher byte", flipped("cipher"), kKey },
        { "a changed nonce byte", flipped("nonce"), kKey },
        { "a changed tag byte", flipped("mac"), kKey },
        { "a changed salt byte", flipped("salt"), kKey },
        { "no mac", with("mac", QJsonValue::Undefined), kKey },
        { "a numeric salt", with("salt", 12), kKey },
        { "malformed Base64", with("cipher", QStringLiteral("@@@")), kKey },
        { "a short nonce", with("nonce", QStringLiteral("AAAA")), kKey },
        { "a cut cipher", with("cipher", QString::fromLatin1(member(good, "cipher").left(3).toBase64())), kKey },
        { "text that is not UTF-8", independentSeal(QByteArray("\xff\xfe bad"), kKey), kKey },
    };
    for (const auto &c : cases)
        EXPECT_FALSE(opens(c.envelope, c.key)) << c.name;
    // The control case: without it the loop above would also pass if nothing ever opened.
    EXPECT_TRUE(opens(good));
}

TEST(SealedEnvelopeTest, ThePieceWriterAndTheByteReaderSpeakTheSameEnvelopeAsTheTreeForms)
{
    // Long enough to be sealed in several runs, with characters of every width.
    QString text;
    // Each round adds 32 UTF-16 units, or 37 bytes of UTF-8. The loop ends after 37,500 rounds
    // with 1,200,000 units and 1,387,500 bytes.
    while (text.size() < 1'200'000)
        text += QStringLiteral("{\"n\":\"Zoë ✓ 😀\",\"v\":[1.5,null]},");
    const QByteArray utf8 = text.toUtf8();

    SealedEnvelope::Writer writer(kKey);
    writer.reserve(16); // too little: the envelope grows
    qsizetype at = 0;
    // The pieces end at bytes 1, 3, 8, 15 and 1,000,015, which fit neither 16-byte cipher blocks
    // nor the 3-byte groups of Base64. The last cut falls one byte into an emoji (1,000,015 is 16
    // past a multiple of 37, and the emoji fills bytes 15 to 18), so a piece need not be valid
    // UTF-8 by itself.
    for (const qsizetype piece : { 1, 2, 5, 7, 1'000'000 }) {
        writer.write(QByteArrayView(utf8).sliced(at, piece));
        at += piece;
    }
    writer.write(QByteArrayView(utf8).sliced(at));
    const QByteArray written = writer.finish();
    ASSERT_TRUE(written.startsWith("{\"v\":1,\"salt\":\""));
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(object.keys().size(), 5);
    EXPECT_EQ(independentOpen(object, kKey), utf8);
    EXPECT_EQ(SealedEnvelope::open(object, kKey), text);
    // The caller still holds these bytes and reads them again just below, so opening must leave
    // them unchanged.
    EXPECT_EQ(SealedEnvelope::openCompact(written, kKey), utf8);
    // Bytes held nowhere else open in place, whatever the order of members.
    EXPECT_EQ(SealedEnvelope::openCompact(QByteArray(written.constData(), written.size()), kKey), utf8);
    // Built by hand to put the cipher ahead of the salt and nonce needed to decrypt it. It also
    // has no v member, and must open all the same.
    QByteArray cipherFirst
        = "{\"cipher\":\"" + object.value(QStringLiteral("cipher")).toString().toLatin1() + "\"";
    for (const char *key : { "mac", "nonce", "salt" })
        cipherFirst += ",\"" + QByteArray(key) + "\":\""
            + object.value(QLatin1String(key)).toString().toLatin1() + "\"";
    cipherFirst += "}";
    // Moving hands over the only reference to the bytes; cipherFirst is not used afterwards.
    EXPECT_EQ(SealedEnvelope::openCompact(std::move(cipherFirst), kKey), utf8);

    // The byte reader takes the tree writer's text, any layout of it, and
    // Base64 with its slashes escaped.
    const QByteArray tree = SealedEnvelope::seal(text, kKey).toCompactText().toUtf8();
    EXPECT_EQ(SealedEnvelope::openCompact(tree, kKey), utf8);
    EXPECT_EQ(
        SealedEnvelope::openCompact(QJsonDocument::fromJson(tree).toJson(QJsonDocument::Indented), kKey),
        utf8);
    QByteArray escaped = tree;
    // JSON allows a backslash before a slash. About one Base64 character in 64 is a slash, so a
    // cipher this long holds thousands of them, and the reader must drop the backslashes before
    // decoding.
    escaped.replace("/", "\\/");
    EXPECT_EQ(SealedEnvelope::openCompact(escaped, kKey), utf8);

    // A leading byte-order mark is dropped by both readers.
    const QJsonObject marked = independentSeal("\xEF\xBB\xBF{}", kKey);
    // Five bytes were sealed, three of them the mark, and two come back.
    EXPECT_EQ(SealedEnvelope::open(marked, kKey), QStringLiteral("{}"));
    EXPECT_EQ(SealedEnvelope::openCompact(QJsonDocument(marked).toJson(), kKey), QByteArray("{}"));

    // An array, text that does not parse and no bytes at all must each give a result that tests
    // false. A throw would fail the test.
    for (const QByteArray &notAnObject : { QByteArray("[]"), QByteArray("nope"), QByteArray() })
        EXPECT_FALSE(SealedEnvelope::openCompact(notAnObject, kKey)) << notAnObject.constData();
}

} // namespace corvane
