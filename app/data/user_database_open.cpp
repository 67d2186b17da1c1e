#include "data/user_database_open.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "data/sqlcipher_raw_key.h"

#include <QDebug>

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

} // namespace

Database openUserDatabase(const QString &path, const DatabaseOpenOptions &options, SecureKeys &keys,
                          QString *rawKey)
{
    const auto keyedWith = [rawKey](const QString &key) {
        if (rawKey)
            *rawKey = key;
    };
    keyedWith(QString());
    // No salt means SQLCipher makes the file anew, and with a raw key it would
    // make a vault that only that key opens: new files get the passphrase.
    const QByteArray salt = sqlCipherFileSalt(path);
    QList<DatabaseRawKey> kept = keys.cachedDatabaseRawKeys();
    const auto fitting = std::find_if(kept.begin(), kept.end(),
                                      [&salt](const DatabaseRawKey &key) { return key.salt == salt; });
    const bool keptKeyFits = !salt.isEmpty() && fitting != kept.end();
    if (keptKeyFits) {
        const QString key = sqlCipherRawKey(fitting->keyHex);
        if (std::optional<Database> db = openIfKeyFits(path, options, key)) {
            keyedWith(key);
            return std::move(*db);
        }
        kept.erase(fitting);
    }

    const QString password = keys.databasePassword();
    // Deriving here costs what SQLCipher's own derivation would, and the open
    // then proves the key before it is kept.
    const QString derived = salt.isEmpty() ? QString() : deriveSqlCipherRawKey(salt, password);
    if (!derived.isEmpty()) {
        const QString key = sqlCipherRawKey(derived);
        if (std::optional<Database> db = openIfKeyFits(path, options, key)) {
            keyedWith(key);
            kept.prepend({ salt, derived });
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
