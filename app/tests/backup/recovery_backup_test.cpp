/*
 * Tests the recovery key, the encrypted backup envelope and the folder of retained copies through
 * one RecoveryBackup object per test. The fixture gives that object in-memory storage, a clock
 * fixed at a known second and a temporary documents folder, so file names and timestamps can be
 * compared as literal text. Most tests create a key first, wrap some text into a file, then read
 * the file back and open it. One test also decrypts the payload with OpenSSL directly, so a
 * mistake shared by the wrapping and unwrapping code would still show.
 */
#include "data/recovery_backup.h"

#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "state_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace corvane {
namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the test that wanted it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens an envelope's payload with nothing but the published recipe, so
// that the format cannot drift along with the code that writes it.
std::optional<QByteArray> referenceDecrypt(const QString &payload, const QByteArray &typedKey)
{
    const QByteArray sealed = QByteArray::fromBase64(payload.toLatin1());
    QByteArray key(32, '\0');
    const QByteArray salt("saltwords-trellis-v9");
    // The key bytes go in exactly as passed, hyphens included and with no trimming or change of
    // case. The caller must therefore pass the key in the form createRecoveryKey returned it.
    PKCS5_PBKDF2_HMAC(typedKey.constData(), int(typedKey.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), 120000,
                      EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data()));
    // The decoded payload is laid out as nonce in bytes 0 to 11, tag in bytes 12 to 27 and
    // ciphertext from byte 28 on.
    const QByteArray nonce = sealed.left(12);
    QByteArray tag = sealed.mid(12, 16);
    const QByteArray cipher = sealed.mid(28);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The chain stops at the first call that fails. The tag has to be set before
    // EVP_DecryptFinal_ex, which is the call that checks it; until then the bytes in plain are
    // unauthenticated.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                       reinterpret_cast<const unsigned char *>(key.constData()),
                                       reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &length,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + length, &finalLength)
            == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? std::optional(plain.left(length + finalLength)) : std::nullopt;
}

class RecoveryBackupTest : public ::testing::Test
{
protected:
    QString backupsDir() const { return documents.filePath(QStringLiteral("backups")); }
    QString envelopeText(const QString &path) { return QString::fromUtf8(readFile(path)); }

    // The backup is declared last because its initialiser uses the other three members, and C++
    // initialises members in declaration order and destroys them in reverse.
    QTemporaryDir documents;
    MemorySecureStorage storage;
    FakeClock clock { QDateTime(QDate(2026, 3, 1), QTime(9, 5, 30)) };
    RecoveryBackup backup { storage, clock, documents.path() };
};

TEST_F(RecoveryBackupTest, KeysAreFourGroupsFromTheUnambiguousAlphabet)
{
    // I, O, 0 and 1 are left out, which leaves 24 letters and 8 digits. Sixteen characters from 32
    // symbols give 2^80 keys, so a repeat within 200 draws would point to a broken generator.
    const QRegularExpression shape(QStringLiteral("^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){3}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString key = RecoveryBackup::_randomKey();
        ASSERT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(RecoveryBackupTest, ATypedKeyIsCheckedAgainstTheStoredCheckValue)
{
    EXPECT_FALSE(backup.hasRecoveryKey());
    EXPECT_EQ(backup.storedRecoveryKey(), std::nullopt);
    EXPECT_FALSE(backup.verifyRecoveryKey(QStringLiteral("ABCD-EFGH-JKLM-NPQR")));

    const QString key = backup.createRecoveryKey();
    EXPECT_TRUE(backup.hasRecoveryKey());
    EXPECT_EQ(backup.storedRecoveryKey(), key);
    // Letter case and surrounding whitespace are forgiven, but the hyphens are part of the key:
    // the same sixteen characters without them are refused.
    const struct
    {
        QString typed;
        bool accepted;
    } cases[] = {
        { key, true },
        { key.toLower(), true },
        { QStringLiteral("  ") + key + QStringLiteral("\t\n"), true },
        { QString(key).remove(QLatin1Char('-')), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(backup.verifyRecoveryKey(c.typed), c.accepted) << c.typed.toStdString();

    // The typed key is right here; a stored check value that cannot be decoded must give a plain
    // false and not an exception.
    storage.write(RecoveryBackup::kVerifyKey, QStringLiteral("not base64 at all"));
    EXPECT_FALSE(backup.verifyRecoveryKey(key));
}

TEST_F(RecoveryBackupTest, AnEnvelopeOpensWithTheKeyThatMadeItOnly)
{
    const QString archive
        = QStringLiteral("{\n  \"format\": \"lumenary-export-v1\",\n  \"name\": \"Zoë\"\n}");
    const QString oldKey = backup.createRecoveryKey();
    const QString path = backup.wrapExportJson(archive, oldKey);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("lumenary-backup-%1.lmbak").arg(clock.nowMs()));
    // The raw text is compared because QJsonObject sorts its keys, so parsing first would hide a
    // change in the order of the members.
    EXPECT_TRUE(envelopeText(path).startsWith(QStringLiteral(
        "{\"format\":\"lumenary-lmbak-v1\",\"created_at\":\"2026-03-01T09:05:30.000\",\"payload\":\"")));

    const QString payload
        = QJsonDocument::fromJson(readFile(path)).object().value(QStringLiteral("payload")).toString();
    EXPECT_EQ(referenceDecrypt(payload, oldKey.toUtf8()), archive.toUtf8());
    EXPECT_EQ(backup.unwrapExportJson(envelopeText(path), QStringLiteral(" ") + oldKey.toLower()), archive);

    // A new key replaces the stored check value, so the old key no longer verifies, yet an
    // envelope already written still opens with the key that sealed it.
    const QString newKey = backup.createRecoveryKey();
    EXPECT_THROW(backup.unwrapExportJson(envelopeText(path), newKey), StateError);
    EXPECT_FALSE(backup.verifyRecoveryKey(oldKey));
    EXPECT_EQ(backup.unwrapExportJson(envelopeText(path), oldKey), archive);
    QFile::remove(path);
}

TEST_F(RecoveryBackupTest, UnreadableEnvelopesAreRefused)
{
    const QString key = backup.createRecoveryKey();
    // Twelve bytes of nonce and sixteen of tag make 28, so 27 is the longest payload that is still
    // too short. It is valid Base64, so decoding is not what fails.
    const QString shortPayload = QString::fromLatin1(QByteArray(27, 'x').toBase64());
    const struct
    {
        const char *name;
        QString envelope;
        QString message; // empty: any failure
    } cases[] = {
        { "an unencrypted archive", QStringLiteral("{\"format\":\"lumenary-export-v1\",\"profiles\":[]}"),
          QStringLiteral("Unknown backup format") },
        { "not JSON", QStringLiteral("lmbak"), {} },
        { "a payload that is not text",
          QStringLiteral("{\"format\":\"lumenary-lmbak-v1\",\"payload\":5}"),
          {} },
        { "a payload that is not Base64",
          QStringLiteral("{\"format\":\"lumenary-lmbak-v1\",\"payload\":\"***\"}"),
          {} },
        { "a payload shorter than nonce and tag",
          QStringLiteral("{\"format\":\"lumenary-lmbak-v1\",\"payload\":\"%1\"}").arg(shortPayload),
          {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            backup.unwrapExportJson(c.envelope, key);
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it.
            ADD_FAILURE() << "no failure";
        } catch (const StateError &error) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
    }
}

TEST_F(RecoveryBackupTest, RetainedBackupsKeepOnePerMinuteAndPointAtTheNewest)
{
    EXPECT_EQ(backup.lastBackup(), std::nullopt);
    const QString key = backup.createRecoveryKey();
    const QString first = backup.wrapExportJson(QStringLiteral("first"), key);
    backup.retainBackup(first, key);
    // From 09:05:30 to 09:05:50 the minute stays the same, so both copies are named for 09:05 and
    // the second replaces the first.
    clock.advanceMs(20'000);
    const QString second = backup.wrapExportJson(QStringLiteral("second"), key);
    const QString copy = backup.retainBackup(second, QStringLiteral("  ") + key + QStringLiteral(" "));

    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("corvane-2026-03-01-0905.lmbak"));
    EXPECT_EQ(
        QDir(backupsDir()).entryList(QDir::Files),
        (QStringList { QStringLiteral("corvane-2026-03-01-0905.lmbak"), QStringLiteral("latest.json") }));
    EXPECT_EQ(backup.unwrapExportJson(envelopeText(copy), key), QStringLiteral("second"));
    EXPECT_EQ(backup.storedRecoveryKey(), key);
    EXPECT_EQ(QString::fromUtf8(readFile(QDir(backupsDir()).filePath(QStringLiteral("latest.json")))),
              QStringLiteral("{\"name\":\"corvane-2026-03-01-0905.lmbak\",\"path\":\"%1\",\"created_at\":"
                             "\"2026-03-01T09:05:50.000\"}")
                  .arg(copy));
    EXPECT_EQ(backup.lastBackup(),
              (LastBackupInfo { QStringLiteral("corvane-2026-03-01-0905.lmbak"), clock.now() }));

    // The pointer file still names the copy, but without the file behind it there is no last
    // backup to report.
    QFile::remove(copy);
    EXPECT_EQ(backup.lastBackup(), std::nullopt);
    QFile pointer(QDir(backupsDir()).filePath(QStringLiteral("latest.json")));
    ASSERT_TRUE(pointer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A name of the wrong type, with the other members absent, counts as no backup and does not
    // throw.
    pointer.write("{\"name\":1}");
    pointer.close();
    EXPECT_EQ(backup.lastBackup(), std::nullopt);
    QFile::remove(first);
    QFile::remove(second);
}

} // namespace
} // namespace corvane
