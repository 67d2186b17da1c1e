#include "data/user_database_open.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "data/sqlcipher_raw_key.h"

#include <QDebug>
#include <QFileInfo>

#include <exception>
#include <optional>

#include <sqlite3.h>

namespace corvane {

namespace {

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

// The kept key only ever saves time, so storage failures around it never
// fail the open. Their messages carry no key.
template<typename Fn> void besideTheOpen(const char *what, Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: ") + QLatin1String(what) + QStringLiteral(": ")
                + QString::fromUtf8(error.what());
    }
}

} // namespace

Database openUserDatabase(const QString &path, const DatabaseOpenOptions &options, SecureKeys &keys)
{
    // A raw key would make a missing or empty file into a vault only that key opens.
    const bool fileHasContent = QFileInfo(path).size() > 0;
    const std::optional<QString> cached = keys.cachedDatabaseRawKey();
    if (cached && fileHasContent) {
        if (std::optional<Database> db = openIfKeyFits(path, options, sqlCipherRawKey(*cached)))
            return std::move(*db);
    }

    const QString password = keys.databasePassword();
    // Deriving here costs what SQLCipher's own derivation would, and the open
    // itself then proves the key before it is kept.
    const QString derived = fileHasContent ? deriveSqlCipherRawKey(path, password) : QString();
    if (!derived.isEmpty()) {
        if (std::optional<Database> db = openIfKeyFits(path, options, sqlCipherRawKey(derived))) {
            besideTheOpen("database key not kept", [&] { keys.cacheDatabaseRawKey(derived); });
            return std::move(*db);
        }
    }
    if (cached)
        besideTheOpen("stale database key not removed", [&] { keys.forgetDatabaseRawKey(); });
    return openCorvaneDatabase(path, options, password);
}

} // namespace corvane
