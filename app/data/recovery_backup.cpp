/*
 * Makes a recovery key, encrypts archive text under it and keeps copies of the resulting
 * envelopes. Each encryption and decryption goes through _deriveKey, which turns the typed key
 * into an AES key, so the check value in secure storage can prove a key without any backup at
 * hand. wrapExportJson writes a temporary envelope, keepCopy moves its bytes into the backups
 * folder and updates latest.json, and lastBackup reads that pointer back. The Later methods do the
 * storage work without holding up the calling thread.
 */
#include "data/recovery_backup.h"

#include "dart_date.h"
#include "data/aes_gcm.h"
#include "data/atomic_file.h"
#include "data/export_files.h"
#include "data/json_fields.h"
#include "json_writer.h"
#include "platform/clock.h"
#include "platform/off_thread.h"
#include "platform/secure_storage.h"
#include "security/pbkdf2.h"
#include "security/secure_random.h"
#include "state_error.h"
#include "text_util.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace corvane {

namespace {

// Upper case, as _deriveKey upper-cases what is typed. The length has to stay 32, the number the
// static_assert in _randomKey relies on.
const QString kAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
// Goes into each derived key and is not written to the envelope. A change here, or to kIterations,
// would leave existing backups and the stored check value unopenable.
const QByteArray kSalt = QByteArrayLiteral("saltwords-trellis-v9");
// Decrypts to this under the right key; only ever compared on this device.
const QString kCheckText = QStringLiteral("CORVANE-KEY");
constexpr int kKeyBytes = 32;

} // namespace

RecoveryBackup::RecoveryBackup(SecureStorage &storage, const Clock &clock, QString documentsDir)
    : _storage(storage)
    , _clock(clock)
    , _documentsDir(std::move(documentsDir))
{ }

QString RecoveryBackup::_randomKey()
{
    static_assert(256 % 32 == 0, "a byte maps evenly onto the alphabet");
    // Each byte yields one of 32 characters, or 5 bits, so 16 bytes make a key of 80 random bits.
    const QByteArray random = secureRandomBytes(16);
    QString key;
    for (int i = 0; i < random.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            key += QLatin1Char('-');
        // char may be signed, and a negative remainder would index before the alphabet. As
        // unsigned, the byte 0xC3 is 195, and 195 % 32 = 3 picks "D".
        key += kAlphabet.at(static_cast<unsigned char>(random.at(i)) % kAlphabet.size());
    }
    return key;
}

QString RecoveryBackup::createRecoveryKey()
{
    // One full key derivation runs on the calling thread here, before either write.
    const QString key = _randomKey();
    _storage.write(kVerifyKey, _encryptString(kCheckText, key));
    _storage.write(kSecretKey, key);
    return key;
}

void RecoveryBackup::createRecoveryKeyLater(QObject *receiver, SecureStorageReply done)
{
    // The key's check value takes a key derivation: it is made off the
    // window's thread, and a failure to make it is an answer, not a throw.
    struct Made {
        QString key;
        QString check;
    };
    // The callbacks hold the storage and not this object, and the worker calls static functions
    // only. The storage must therefore outlive the pending writes, while this RecoveryBackup need
    // not.
    SecureStorage *storage = &_storage;
    runOffThread<std::optional<Made>>(
        receiver,
        []() -> std::optional<Made> {
            try {
                const QString key = _randomKey();
                return Made { key, _encryptString(kCheckText, key) };
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        [storage, receiver, done](const std::optional<Made> &made) {
            if (!made) {
                done({ std::nullopt, SecureStorageError(SecureStorageFailure::failed) });
                return;
            }
            // The check first: a key without its check value would not verify.
            storage->writeLater(kVerifyKey, made->check, receiver,
                                [storage, receiver, key = made->key, done](const SecureStorageAnswer &check) {
                                    // A failed check write ends the chain here, before the new key
                                    // is written.
                                    if (!check.ok()) {
                                        done(check);
                                        return;
                                    }
                                    storage->writeLater(kSecretKey, key, receiver,
                                                        [key, done](const SecureStorageAnswer &stored) {
                                                            // The new key is put into the answer only after both
                                                            // writes, so a caller cannot show a key that was not
                                                            // stored.
                                                            done(stored.ok() ? SecureStorageAnswer { key, std::nullopt }
                                                                             : stored);
                                                        });
                                });
        });
}

void RecoveryBackup::readCheckLater(QObject *receiver, SecureStorageReply done)
{
    _storage.readLater(kVerifyKey, receiver, std::move(done));
}

std::optional<QString> RecoveryBackup::_readBelieved(const QString &name)
{
    std::optional<QString> value = _storage.read(name);
    // A locked keyring answers "no such entry" too: that is no answer, and
    // taken as one it would have a new key written over the stored one.
    if (!value && !_storage.knownOpen())
        throw SecureStorageError(SecureStorageFailure::locked);
    return value;
}

bool RecoveryBackup::hasRecoveryKey()
{
    const std::optional<QString> check = _readBelieved(kVerifyKey);
    // An empty check value counts as no key, as it does in verifyRecoveryKey.
    return check && !check->isEmpty();
}

std::optional<QString> RecoveryBackup::storedRecoveryKey()
{
    std::optional<QString> key = _readBelieved(kSecretKey);
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

void RecoveryBackup::rememberRecoveryKey(const QString &key)
{
    const QString trimmed = trim(key);
    if (!trimmed.isEmpty())
        _storage.write(kSecretKey, trimmed);
}

void RecoveryBackup::rememberRecoveryKeyLater(const QString &key, QObject *receiver, SecureStorageReply done)
{
    const QString trimmed = trim(key);
    // Nothing is written, but the receiver still gets its answer, before this call returns.
    if (trimmed.isEmpty()) {
        done({});
        return;
    }
    _storage.writeLater(kSecretKey, trimmed, receiver, std::move(done));
}

bool RecoveryBackup::verifyRecoveryKey(const QString &key)
{
    try {
        const std::optional<QString> check = _storage.read(kVerifyKey);
        // Under a wrong key the GCM tag does not match and decryption throws, which the catch
        // turns into false. A plain read is enough here, since a locked storage gives false as
        // well.
        return check && !check->isEmpty() && _decryptString(*check, key) == kCheckText;
    } catch (const std::exception &) {
        return false;
    }
}

QString RecoveryBackup::wrapExportJson(const QString &archiveText, const QString &key)
{
    OrderedJson envelope = OrderedJson::object();
    envelope.insert(QStringLiteral("format"), OrderedJson::string(kFormat));
    envelope.insert(QStringLiteral("created_at"), OrderedJson::string(localIsoText(_clock.now())));
    // Only the payload is encrypted; the format tag and the creation time stay readable without
    // the key.
    envelope.insert(QStringLiteral("payload"), OrderedJson::string(_encryptString(archiveText, key)));
    return writeTempExportFile(QStringLiteral("lumenary-backup-%1.lmbak").arg(_clock.nowMs()),
                               envelope.toCompactText().toUtf8());
}

QString RecoveryBackup::unwrapExportJson(const QString &envelopeText, const QString &key)
{
    const QString unknown = QStringLiteral("Unknown backup format");
    const QJsonObject envelope = parseJsonObject(envelopeText.toUtf8(), unknown);
    // Checked before the payload, so a foreign file is turned down without a key derivation. A
    // missing format compares unequal too.
    if (envelope.value(QStringLiteral("format")) != QJsonValue(kFormat))
        throw StateError(unknown);
    return _decryptString(requireText(envelope, QStringLiteral("payload")), key);
}

QString RecoveryBackup::retainBackup(const QString &envelopePath, const QString &key)
{
    // The key goes first: if the copy then fails, the key for the envelope already written is
    // still remembered.
    rememberRecoveryKey(key);
    return keepCopy(envelopePath);
}

QString RecoveryBackup::keepCopy(const QString &envelopePath) const
{
    // Read once, so the file name and created_at describe the same moment. A copy made at 09:07
    // has a name ending in "-0907.lmbak".
    const QDateTime now = _clock.now();
    const QString name = QStringLiteral("corvane-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmm"))
        + QStringLiteral(".lmbak");

    QFile source(envelopePath);
    if (!source.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(envelopePath, source.errorString()));
    const QString copy = QDir(_backupDirPath()).filePath(name);
    writeFileAtomically(copy, source.readAll(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    OrderedJson pointer = OrderedJson::object();
    pointer.insert(QStringLiteral("name"), OrderedJson::string(name));
    pointer.insert(QStringLiteral("path"), OrderedJson::string(copy));
    pointer.insert(QStringLiteral("created_at"), OrderedJson::string(localIsoText(now)));
    // Written after the copy, so a failed copy leaves the pointer on the previous backup.
    writeFileAtomically(QDir(_backupDirPath()).filePath(QStringLiteral("latest.json")),
                        pointer.toCompactText().toUtf8());
    return copy;
}

std::optional<LastBackupInfo> RecoveryBackup::lastBackup() const
{
    try {
        QFile file(QDir(_backupDirPath()).filePath(QStringLiteral("latest.json")));
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject pointer = parseJsonObject(file.readAll(), QStringLiteral("latest.json"));
        const QString name = requireText(pointer, QStringLiteral("name"));
        const QString path = requireText(pointer, QStringLiteral("path"));
        const std::optional<QDateTime> createdAt
            = parseIso8601(requireText(pointer, QStringLiteral("created_at")));
        // The pointer can outlive its backup, for example when the user moves or deletes the file.
        // Only existence is tested; the envelope is not opened.
        if (!createdAt || !QFile::exists(path))
            return std::nullopt;
        return LastBackupInfo { .name = name, .createdAt = *createdAt };
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QByteArray RecoveryBackup::_deriveKey(const QString &key)
{
    // Case and outer spaces do not matter, but the dashes do: " abcd-efgh-jklm-np23 " derives the
    // same key as "ABCD-EFGH-JKLM-NP23", while the form without dashes derives another.
    return pbkdf2Sha256(trim(key).toUpper().toUtf8(), kSalt, kIterations, kKeyBytes);
}

QString RecoveryBackup::_encryptString(const QString &text, const QString &key)
{
    // aesGcmSeal's nonce ‖ tag ‖ ciphertext is the envelope's byte order.
    return QString::fromLatin1(aesGcmSeal(_deriveKey(key), text.toUtf8()).toBase64());
}

QString RecoveryBackup::_decryptString(const QString &text, const QString &key)
{
    // By default the decoder skips invalid characters; aborting instead reports altered text as
    // damage. The size test ensures there is room for the nonce and tag before the data is opened.
    const auto sealed
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed || sealed.decoded.size() < kAesGcmOverhead)
        throw StateError(QStringLiteral("The backup is damaged."));
    const QByteArray plain = aesGcmOpen(_deriveKey(key), sealed.decoded);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens when the result is converted to QString, so hasError has to be asked after
    // this line. Stateless makes a character cut off at the end an error instead of keeping it for
    // a next call.
    QString decoded = decoder.decode(plain);
    if (decoder.hasError())
        throw StateError(QStringLiteral("The backup is damaged."));
    return decoded;
}

QString RecoveryBackup::_backupDirPath() const
{
    const QString path = QDir(_documentsDir).filePath(QStringLiteral("backups"));
    // mkpath accepts an existing folder. As lastBackup comes through here too, even asking for the
    // last backup creates the folder.
    if (!QDir().mkpath(path))
        throw StateError(QStringLiteral("Could not create %1.").arg(path));
    return path;
}

} // namespace corvane
