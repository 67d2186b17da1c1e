#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace corvane {

class Clock;
class SecureStorage;
struct SecureStorageAnswer;
using SecureStorageReply = std::function<void(const SecureStorageAnswer &answer)>;

// The newest retained backup.
struct LastBackupInfo
{
    QString name;
    QDateTime createdAt;

    friend bool operator==(const LastBackupInfo &, const LastBackupInfo &) = default;
};

// Backups of the vault encrypted under a recovery key that the user keeps
// offline: the key and a check value live in secure storage, each backup
// is a "lumenary-lmbak-v1" envelope, and retained copies go to the
// documents folder's backups/ with latest.json naming the newest.
class RecoveryBackup
{
public:
    static inline const QString kSecretKey = QStringLiteral("lumenary_recovery_secret_v1");
    static inline const QString kVerifyKey = QStringLiteral("lumenary_recovery_verify_v1");
    static inline const QString kFormat = QStringLiteral("lumenary-lmbak-v1");
    static constexpr int kIterations = 120000;

    RecoveryBackup(SecureStorage &storage, const Clock &clock, QString documentsDir);

    // A new key, replacing any earlier key and check value.
    QString createRecoveryKey();
    // The same without waiting on the calling thread (the keyring may
    // prompt): the answer's value is the new key once both are stored.
    void createRecoveryKeyLater(QObject *receiver, SecureStorageReply done);
    // The stored check value, asked of the storage now without waiting, so
    // a key any program stored since the start is seen; none: no key.
    void readCheckLater(QObject *receiver, SecureStorageReply done);
    // Both throw SecureStorageError when the storage cannot say: a refused
    // read, or "no such entry" from a storage not known to be open.
    bool hasRecoveryKey();
    // None when no key is stored.
    std::optional<QString> storedRecoveryKey();
    // Keeps the trimmed key; an empty key stores nothing.
    void rememberRecoveryKey(const QString &key);
    // The same without waiting on the calling thread; `done` hears of it
    // (at once for an empty key).
    void rememberRecoveryKeyLater(const QString &key, QObject *receiver, SecureStorageReply done);
    // Whether the typed key opens the stored check value; false without one
    // and on any failure.
    bool verifyRecoveryKey(const QString &key);

    // Encrypts the archive text into "lumenary-backup-<ms>.lmbak" in the
    // temporary directory and returns its path.
    QString wrapExportJson(const QString &archiveText, const QString &key);
    // The archive text inside an envelope. StateError "Unknown backup
    // format" for another tag; a wrong key or damaged payload also throws.
    QString unwrapExportJson(const QString &envelopeText, const QString &key);
    // Remembers the key, copies the envelope into backups/ as
    // corvane-YYYY-MM-DD-HHMM.lmbak (the same minute replaces), points
    // latest.json at it and returns the copy's path.
    QString retainBackup(const QString &envelopePath, const QString &key);
    // retainBackup without the key: only files, so it may run off the UI
    // thread.
    QString keepCopy(const QString &envelopePath) const;
    // None when latest.json or the file it names is missing or unreadable.
    std::optional<LastBackupInfo> lastBackup() const;

    // Four groups of four characters from a 32-letter alphabet without the
    // look-alikes I, O, 0 and 1, joined by "-" ("ABCD-EFGH-JKLM-NP23").
    static QString _randomKey();

private:
    static QByteArray _deriveKey(const QString &key);
    static QString _encryptString(const QString &text, const QString &key);
    static QString _decryptString(const QString &text, const QString &key);
    QString _backupDirPath() const;
    std::optional<QString> _readBelieved(const QString &name);

    SecureStorage &_storage;
    const Clock &_clock;
    QString _documentsDir;
};

} // namespace corvane
