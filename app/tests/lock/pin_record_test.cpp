/*
 * Holds PIN records to a digest computed by a direct OpenSSL call, and checks what parsing accepts
 * and refuses. A record is made from a PIN, written out as text and parsed again, and PINs are
 * tried against parsed records, so writing and reading are covered along with the comparison. Many
 * damaged texts are put together from the parts of a valid record, so that a refusal can be put
 * down to the part that was changed.
 */
#include "security/pin_record.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <openssl/evp.h>

using corvane::PinRecord;

namespace {

// The work per digest grows with this count, so a small one keeps the tests quick. The format test
// compares the stored count with the text "1000", so the two change together.
constexpr int kIterations = 1000;

QByteArray referencePbkdf2(const QByteArray &pin, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                      EVP_sha256(), 32, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

// Keeps the count and salt of the record and swaps in another digest. The text stays well formed,
// so parse accepts it and a refusal has to come from matches.
QString withDigest(const PinRecord &record, QByteArray digest)
{
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(record.iterations())
        .arg(QString::fromLatin1(record.salt().toBase64()), QString::fromLatin1(digest.toBase64()));
}

} // namespace

TEST(PinRecord, StoresASaltedPbkdf2DigestInTheTaggedFormat)
{
    const PinRecord record = PinRecord::create(QStringLiteral("2468"), kIterations);
    const QString text = record.toString();

    const QRegularExpression format(
        QStringLiteral("^pbkdf2-sha256\\$(\\d+)\\$([A-Za-z0-9+/=]+)\\$([A-Za-z0-9+/=]+)$"));
    const QRegularExpressionMatch match = format.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral("1000"));
    // The salt differs on each run, so the expected digest is computed from the one read out of
    // the text. That also shows the written salt is the one that was used.
    const QByteArray salt = QByteArray::fromBase64(match.captured(2).toLatin1());
    EXPECT_EQ(salt.size(), PinRecord::kSaltSize);
    EXPECT_EQ(QByteArray::fromBase64(match.captured(3).toLatin1()),
              referencePbkdf2(QByteArrayLiteral("2468"), salt, kIterations));
    EXPECT_FALSE(text.contains(QStringLiteral("2468")));

    // A fresh salt each time: equal PINs give unrelated records.
    const PinRecord again = PinRecord::create(QStringLiteral("2468"), kIterations);
    EXPECT_NE(again.salt(), record.salt());
    EXPECT_NE(again.digest(), record.digest());

    const auto parsed = PinRecord::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toString(), text);
}

TEST(PinRecord, MatchesOnlyTheExactPin)
{
    const auto record = PinRecord::parse(PinRecord::create(QStringLiteral("2468"), kIterations).toString());
    ASSERT_TRUE(record);
    // The wrong PINs are near misses: a changed digit, one digit more, one fewer, nothing at all,
    // and a leading space, which must not be trimmed away.
    const struct
    {
        const char *pin;
        bool matches;
    } cases[] = {
        { "2468", true }, { "2469", false }, { "24680", false },
        { "246", false }, { "", false },     { " 2468", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(record->matches(QString::fromLatin1(c.pin)), c.matches) << c.pin;
}

TEST(PinRecord, ComparesTheWholeDigest)
{
    // A digest off in its first or last byte must fail: a comparison that
    // stops early or checks a prefix would let one of these through.
    const PinRecord record = PinRecord::create(QStringLiteral("2468"), kIterations);
    for (const int index : { 0, PinRecord::kDigestSize - 1 }) {
        QByteArray digest = record.digest();
        // Flipping one bit changes the byte whatever its value and leaves the length alone, so the
        // altered record still parses.
        digest[index] = char(digest[index] ^ 0x01);
        const auto altered = PinRecord::parse(withDigest(record, digest));
        ASSERT_TRUE(altered);
        EXPECT_FALSE(altered->matches(QStringLiteral("2468"))) << index;
    }
}

TEST(PinRecord, RefusesTextThatIsNotAWellFormedRecord)
{
    const PinRecord good = PinRecord::create(QStringLiteral("2468"), kIterations);
    const QString salt = QString::fromLatin1(good.salt().toBase64());
    const QString digest = QString::fromLatin1(good.digest().toBase64());
    const auto record
        = [&](const QString &tag, const QString &iterations, const QString &s, const QString &d) {
              return QStringList { tag, iterations, s, d }.join(QLatin1Char('$'));
          };
    const QString tag = QStringLiteral("pbkdf2-sha256");
    // 31 and 33 bytes, encoded afresh so that the Base64 is valid and only the decoded length is
    // wrong.
    const QString shortDigest = QString::fromLatin1(good.digest().left(31).toBase64());
    const QString longDigest = QString::fromLatin1(QByteArray(good.digest() + 'x').toBase64());

    // The signed and padded counts have their own cases because QString's integer conversions
    // accept a plus sign and surrounding spaces. Likewise QByteArray::fromBase64 skips foreign
    // characters by default, so "!!!!" would decode to an empty salt without an error.
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        { "empty", QString() },
        { "a bare PIN", QStringLiteral("2468") },
        { "a plain SHA-256 hex digest", QString(64, QLatin1Char('a')) },
        { "another tag", record(QStringLiteral("pbkdf2-sha1"), QStringLiteral("1000"), salt, digest) },
        { "a part missing", QStringList { tag, QStringLiteral("1000"), digest }.join(QLatin1Char('$')) },
        { "a part too many", record(tag, QStringLiteral("1000"), salt, digest) + QStringLiteral("$x") },
        { "zero iterations", record(tag, QStringLiteral("0"), salt, digest) },
        { "negative iterations", record(tag, QStringLiteral("-1000"), salt, digest) },
        { "signed iterations", record(tag, QStringLiteral("+1000"), salt, digest) },
        { "padded iterations", record(tag, QStringLiteral(" 1000"), salt, digest) },
        { "too many iterations", record(tag, QString::number(PinRecord::kMaxIterations + 1), salt, digest) },
        { "no salt", record(tag, QStringLiteral("1000"), QString(), digest) },
        { "salt not Base64", record(tag, QStringLiteral("1000"), QStringLiteral("!!!!"), digest) },
        { "digest a byte short", record(tag, QStringLiteral("1000"), salt, shortDigest) },
        { "digest a byte long", record(tag, QStringLiteral("1000"), salt, longDigest) },
    };
    for (const auto &c : cases)
        EXPECT_FALSE(PinRecord::parse(c.text)) << c.name;
    // The same helper with sound parts has to parse, or the refusals above would prove nothing.
    EXPECT_TRUE(PinRecord::parse(record(tag, QStringLiteral("1000"), salt, digest)));
}
