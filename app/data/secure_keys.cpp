/*
 * Keeps the database passphrase, the blob key and the raw page keys in the secure storage, and
 * moves older plaintext key files into it. Passphrase and blob key both go through _readOrCreate,
 * which takes the stored value first, then the old file, and makes a new value last, after the
 * caller's check has found nothing that needs the old one. A plaintext file is wiped only once the
 * storage has returned a value for the same name, so a failed move leaves the file in place.
 */
#include "data/secure_keys.h"

#include "data/blob_vault.h"
#include "data/file_wipe.h"
#include "platform/secure_storage.h"
#include "security/secure_random.h"
#include "state_error.h"
#include "text_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

namespace corvane {

namespace {

// Between the salt-and-key pairs of the kept raw keys.
const QChar kRawKeySeparator = QLatin1Char(';');

const QString kMoveFailed = QStringLiteral("Could not move the local encryption key into Keychain.");

QString randomBlobKeyBase64()
{
    // The 32 bytes become 44 characters, the last one a padding sign; _decodeBlobKey reads this
    // form back.
    return QString::fromLatin1(secureRandomBytes(32).toBase64());
}

} // namespace

SecureKeys::SecureKeys(SecureStorage &storage, QString appSupportDir)
    : _storage(storage)
    , _appSupportDir(std::move(appSupportDir))
{ }

QString SecureKeys::databasePassword()
{
    _migratePlaintextFiles();
    // The opener asks for a passphrase to make only while no encrypted vault
    // stands at its path; a kept raw key means one was made and opened.
    return _readOrCreate(kDatabaseKeyName, &SecureKeys::_randomBase64,
                         [this] { return _readKeychain(kDatabaseRawKeyName).has_value(); });
}

QString SecureKeys::storedDatabasePassword()
{
    // Reads the storage alone: old key files are neither moved nor consulted here.
    const std::optional<QString> stored = _readKeychain(kDatabaseKeyName);
    if (!stored)
        throw StateError(QStringLiteral(
            "The desktop's keyring does not hold the key of this vault. If Corvane was used with another "
            "keyring or user account, open it from there; the vault has been left as it is."));
    return *stored;
}

QByteArray SecureKeys::blobKeyBytes(const QString &blobsDir)
{
    // One attachment name found in the folder is enough to forbid a new key, since a new key could
    // not open that file.
    return _decodeBlobKey(_readOrCreate(kBlobKeyName, randomBlobKeyBase64,
                                        [&blobsDir] { return !BlobFolder(blobsDir, {}).names().isEmpty(); }));
}

QByteArray SecureKeys::_decodeBlobKey(const QString &text)
{
    // Strict decoding makes a stray character an error; a lenient decoder would skip it and could
    // yield a different key.
    const auto decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The cipher reads exactly 32 key bytes; anything else is a damaged entry.
    if (!decoded || decoded.decoded.size() != 32)
        throw StateError(QStringLiteral("The attachment encryption key is damaged."));
    return decoded.decoded;
}

QList<DatabaseRawKey> SecureKeys::cachedDatabaseRawKeys()
{
    _migratePlaintextFiles();
    const std::optional<QString> stored = _readKeychain(kDatabaseRawKeyName);
    if (!stored)
        return {};
    // SQLCipher would take any other key text for a passphrase and derive from it.
    static const QRegularExpression pairForm(QStringLiteral("^([0-9a-f]{32}):([0-9a-f]{64})$"));
    QList<DatabaseRawKey> keys;
    // The stored order is kept, and a pair that does not match is passed over without spoiling its
    // neighbours.
    for (const QString &pair : stored->split(kRawKeySeparator)) {
        const QRegularExpressionMatch match = pairForm.match(pair);
        if (match.hasMatch())
            keys.append({ QByteArray::fromHex(match.captured(1).toLatin1()), match.captured(2) });
    }
    return keys;
}

void SecureKeys::cacheDatabaseRawKeys(const QList<DatabaseRawKey> &keys)
{
    if (keys.isEmpty()) {
        forgetDatabaseRawKeys();
        return;
    }
    // The text written here must match pairForm in cachedDatabaseRawKeys: 32 lower-case hex digits
    // of salt, a colon, 64 of key. A pair in another form, such as upper-case digits, would be
    // skipped at the next read.
    QStringList pairs;
    for (const DatabaseRawKey &key : keys)
        pairs.append(QString::fromLatin1(key.salt.toHex()) + QLatin1Char(':') + key.keyHex);
    _storage.write(kDatabaseRawKeyName, pairs.join(kRawKeySeparator));
}

void SecureKeys::forgetDatabaseRawKeys()
{
    _storage.remove(kDatabaseRawKeyName);
}

QString SecureKeys::_readOrCreate(const QString &keyName, const std::function<QString()> &generator,
                                  const std::function<bool()> &oldValueNeeded)
{
    // A nested request for the same name fails instead of waiting, because the outer call cannot
    // finish until the nested one returns.
    if (_busy.contains(keyName))
        throw StateError(QStringLiteral("The local encryption key is still being set up. Try again."));
    _busy.insert(keyName);
    // Also runs when something below throws; otherwise the name would stay busy and later calls
    // would be refused until this object is gone.
    const auto release = qScopeGuard([&] { _busy.remove(keyName); });

    // A stored value wins over an old key file, which is then wiped. No write happens on this
    // path.
    if (const auto stored = _readKeychain(keyName)) {
        _deleteFallbackFile(keyName);
        return *stored;
    }
    // "No such entry" from a keyring that may be locked means nothing, and
    // what is written now would go over the key the data needs.
    if (!_storage.knownOpen())
        throw SecureStorageError(SecureStorageFailure::locked);
    // An old file may still hold the value, so it is tried before oldValueNeeded is asked and
    // before anything is generated.
    const auto fromFile = _readFallbackFile(keyName);
    if (!fromFile) {
        if (oldValueNeeded())
            throw StateError(keyName == kBlobKeyName
                                 ? QStringLiteral("The desktop's keyring does not hold the key of the stored "
                                                  "attachments. If Corvane was used with another keyring or "
                                                  "user account, open it from there; the attachments have "
                                                  "been left as they are.")
                                 : QStringLiteral("The desktop's keyring holds a key for a Corvane vault but "
                                                  "not its passphrase, and no vault is at its place. If the "
                                                  "vault was moved or is on a drive that is not connected, "
                                                  "put it back, then open Corvane again; nothing has been "
                                                  "changed."));
    }
    // A new key is read back before first use: a storage that dropped it
    // would leave data encrypted under a key that is gone at the next start.
    const QString value = fromFile ? *fromFile : generator();
    // Throwing here comes before the wipe below, so a key that came from a file still exists there
    // after a failed write.
    if (!_writeVerified(keyName, value))
        throw StateError(kMoveFailed);
    if (fromFile)
        _deleteFallbackFile(keyName);
    return value;
}

void SecureKeys::_migratePlaintextFiles()
{
    // The two names are handled independently: one that cannot be moved yet does not stop the
    // other.
    for (const QString &keyName : { kDatabaseKeyName, kBlobKeyName }) {
        const auto fromFile = _readFallbackFile(keyName);
        if (!fromFile)
            continue;
        std::optional<QString> stored = _readKeychain(keyName);
        if (!stored) {
            // Without a known open storage, a missing entry proves nothing, so the file stays and
            // a later call tries again.
            if (!_storage.knownOpen())
                continue;
            _storage.write(keyName, *fromFile);
            stored = _readKeychain(keyName);
        }
        // Compares what the storage returned with the file. If they differ, or nothing came back,
        // this step leaves the file alone.
        if (stored == fromFile)
            _deleteFallbackFile(keyName);
    }
}

std::optional<QString> SecureKeys::_readKeychain(const QString &keyName)
{
    std::optional<QString> value = _storage.read(keyName);
    // An empty entry counts as missing, so callers never take an empty text for a key.
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

bool SecureKeys::_writeVerified(const QString &keyName, const QString &value)
{
    _storage.write(keyName, value);
    // An empty value can never pass this check, because _readKeychain reports an empty entry as
    // none.
    return _readKeychain(keyName) == value;
}

QString SecureKeys::_fallbackFile(const QString &keyName) const
{
    return QDir(_appSupportDir).filePath(QLatin1Char('.') + keyName);
}

std::optional<QString> SecureKeys::_readFallbackFile(const QString &keyName) const
{
    QFile file(_fallbackFile(keyName));
    if (!file.exists())
        return std::nullopt;
    // A file that exists but cannot be opened is an error, not "no key"; otherwise _readOrCreate
    // could go on to make a new key beside it.
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString()));
    // Trimming drops a line break at the end of the file, which would otherwise become part of the
    // key. A blank file reads as none.
    const QString value = trim(QString::fromUtf8(file.readAll()));
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void SecureKeys::_deleteFallbackFile(const QString &keyName) const
{
    wipeFile(_fallbackFile(keyName));
}

QString SecureKeys::_randomBase64()
{
    // 48 is a multiple of 3, so the text is exactly 48 / 3 * 4 = 64 characters and needs no
    // padding.
    return QString::fromLatin1(
        secureRandomBytes(48).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace corvane
