#include "data/user_database_open.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "data/sqlcipher_raw_key.h"
#include "platform/secure_storage.h"
#include "state_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

#include <sqlite3.h>

namespace corvane {

namespace {

// Vaults that share one secure storage (other homes of the same user) each
// keep their key; the oldest goes beyond this.
constexpr qsizetype kKeptRawKeys = 4;

// None when the key does not open the file; every other failure passes out.
std::optional<Database> openIfKeyFits(const QString &path, const DatabaseOpenOptions &options,
                                      const QString &key)
{
    try {
        return openCorvaneDatabase(path, options, key);
    } catch (const DatabaseError &error) {
        if ((error.code() & 0xff) != SQLITE_NOTADB)
            throw;
        return std::nullopt;
    }
}

// Keeping keys only ever saves time, so storage failures around it never
// fail the open. Their messages carry no key.
void keepQuietly(SecureKeys &keys, const QList<DatabaseRawKey> &kept)
{
    try {
        keys.cacheDatabaseRawKeys(kept);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: database key not kept: ")
                + QString::fromUtf8(error.what());
    }
}

// The kept keys only save time: a failure to read them (a damaged entry, a
// storage error) is logged and the passphrase opens the vault instead. A
// storage the user has to unlock or allow first fails the same way for the
// passphrase, so it passes out rather than show a second prompt. None when
// the keys could not be read.
std::optional<QList<DatabaseRawKey>> readKeptKeys(SecureKeys &keys)
{
    try {
        return keys.cachedDatabaseRawKeys();
    } catch (const SecureStorageError &error) {
        if (error.needsTheUser())
            throw;
        qDebug().noquote() << QStringLiteral("Corvane: kept database key not read: ") + error.message();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: kept database key not read: ")
                + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// The passphrase in the older layout's key file, when the file holds one.
bool keyFileHoldsPassphrase(const PassphrasePlace &place)
{
    QFile file(QDir(place.appSupportDir).filePath(QLatin1Char('.') + SecureKeys::kDatabaseKeyName));
    return file.open(QIODevice::ReadOnly) && !file.readAll().trimmed().isEmpty();
}

// The old layout's passphrase file goes at every open, also when the kept
// key opened the vault: reading the passphrase moves it in or removes it
// (with a file there, nothing is ever made anew). Failing at that does not
// undo an open that has succeeded.
void settleKeyFileQuietly(SecureKeys &keys, const PassphrasePlace &place)
{
    try {
        if (keyFileHoldsPassphrase(place))
            keys.databasePassword();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: old key file not removed: ")
                + QString::fromUtf8(error.what());
    }
}

// The passphrase of a vault that exists. Nothing is made anew for it: a
// passphrase that is neither stored nor in the older layout's file is lost,
// and a new one would never open the vault.
QString existingVaultPassphrase(SecureKeys &keys, const PassphrasePlace &place)
{
    if (keyFileHoldsPassphrase(place))
        return keys.databasePassword(); // moves the file's value in, or removes the file
    const std::optional<QString> stored = place.storage.read(SecureKeys::kDatabaseKeyName);
    if (!stored || stored->isEmpty())
        throw StateError(QStringLiteral(
            "The desktop's keyring does not hold the key of this vault. If Corvane was used with another "
            "keyring or user account, open it from there; the vault has been left as it is."));
    return *stored;
}

} // namespace

Database openUserDatabase(const QString &path, const DatabaseOpenOptions &options, SecureKeys &keys,
                          const PassphrasePlace &place, QString *rawKey)
{
    const auto keyedWith = [rawKey](const QString &key) {
        if (rawKey)
            *rawKey = key;
    };
    keyedWith(QString());
    // No salt means SQLCipher makes the file anew, and with a raw key it would
    // make a vault that only that key opens: new files get the passphrase.
    const QByteArray salt = sqlCipherFileSalt(path);
    const std::optional<QList<DatabaseRawKey>> keptRead = readKeptKeys(keys);
    QList<DatabaseRawKey> kept = keptRead.value_or(QList<DatabaseRawKey> {});
    const auto fitting = std::find_if(kept.begin(), kept.end(),
                                      [&salt](const DatabaseRawKey &key) { return key.salt == salt; });
    const bool keptKeyFits = !salt.isEmpty() && fitting != kept.end();
    if (keptKeyFits) {
        const QString key = sqlCipherRawKey(fitting->keyHex);
        if (std::optional<Database> db = openIfKeyFits(path, options, key)) {
            keyedWith(key);
            settleKeyFileQuietly(keys, place);
            return std::move(*db);
        }
        kept.erase(fitting);
    }

    const QFileInfo file(path);
    const QString password
        = file.exists() && file.size() > 0 ? existingVaultPassphrase(keys, place) : keys.databasePassword();
    // Deriving here costs what SQLCipher's own derivation would, and the open
    // then proves the key before it is kept.
    const QString derived = salt.isEmpty() ? QString() : deriveSqlCipherRawKey(salt, password);
    if (!derived.isEmpty()) {
        const QString key = sqlCipherRawKey(derived);
        if (std::optional<Database> db = openIfKeyFits(path, options, key)) {
            keyedWith(key);
            kept.prepend({ salt, derived });
            // Keys that could not be read are not written over.
            if (keptRead)
                keepQuietly(keys, kept.mid(0, kKeptRawKeys));
            return std::move(*db);
        }
    }
    // The key kept for this file opens it no more.
    if (keptKeyFits)
        keepQuietly(keys, kept);
    return openCorvaneDatabase(path, options, password);
}

} // namespace corvane
