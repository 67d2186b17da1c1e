#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class SecureStorage;

// A raw page key of the user database (64 lower-case hex digits) with the
// salt of the file it opens (16 bytes, the head of that file).
struct DatabaseRawKey
{
    QByteArray salt;
    QString keyHex;

    friend bool operator==(const DatabaseRawKey &, const DatabaseRawKey &) = default;
};

// The two secrets that protect the user's data: the passphrase of the user
// database and the key of the attachment blobs, and beside them the raw page
// keys derived from the passphrase, kept so that opening the database can
// skip the slow derivation. Storage and file-system errors pass out
// unchanged.
//
// A key is made anew only when the storage is known to be open, has just
// said it holds no such entry, and nothing that needs the old value exists:
// for the passphrase no vault file and no kept raw key, for the blob key no
// encrypted attachment file. Otherwise the call fails and nothing is written.
class SecureKeys
{
public:
    static inline const QString kDatabaseKeyName = QStringLiteral("lumenary_user_db_key_v1");
    static inline const QString kBlobKeyName = QStringLiteral("lumenary_blob_key_v1");
    static inline const QString kDatabaseRawKeyName = QStringLiteral("lumenary_user_db_raw_key_v1");

    // appSupportDir holds the plaintext key files of an older layout, which
    // are moved into the storage and wiped; nothing is ever written there.
    SecureKeys(SecureStorage &storage, QString appSupportDir);
    Q_DISABLE_COPY_MOVE(SecureKeys)

    // Moves the old key files, then reads or creates the passphrase: 48
    // random bytes in URL-safe Base64 (64 characters, no padding).
    QString databasePassword();
    // The stored passphrase; never makes one. StateError when none is stored.
    QString storedDatabasePassword();
    // Reads or creates the blob key (32 random bytes, stored in standard
    // Base64) of the attachment files in blobsDir and returns its 32 bytes.
    QByteArray blobKeyBytes(const QString &blobsDir);

    // Moves the old key files, then reads the kept raw keys of the database,
    // newest first. A missing or empty entry reads as none, and a pair not of
    // the stored form is skipped. Never creates one.
    QList<DatabaseRawKey> cachedDatabaseRawKeys();
    // Replaces the kept raw keys; none removes the entry. Only keys that have
    // just opened their file belong here.
    void cacheDatabaseRawKeys(const QList<DatabaseRawKey> &keys);
    void forgetDatabaseRawKeys();

private:
    // `oldValueNeeded` says whether something exists that only the stored
    // value opens; then nothing is made.
    QString _readOrCreate(const QString &keyName, const std::function<QString()> &generator,
                          const std::function<bool()> &oldValueNeeded);
    static QByteArray _decodeBlobKey(const QString &text);
    void _migratePlaintextFiles();
    std::optional<QString> _readKeychain(const QString &keyName);
    // Writes the value and reads it back; false when the storage does not
    // give the same value.
    bool _writeVerified(const QString &keyName, const QString &value);
    QString _fallbackFile(const QString &keyName) const;
    std::optional<QString> _readFallbackFile(const QString &keyName) const;
    void _deleteFallbackFile(const QString &keyName) const;
    static QString _randomBase64();

    SecureStorage &_storage;
    QString _appSupportDir;
    // Key names whose read-or-create is running; a keychain wait can let
    // another request in, which must not create a second key.
    QSet<QString> _busy;
};

} // namespace corvane
