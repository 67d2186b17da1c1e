#include "data/corvane_database.h"

#include <QDebug>

#include <mutex>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QDir>
#include <windows.h>
#endif

namespace corvane {

namespace {

#ifdef Q_OS_WIN
// Folder below the executable where the build places the SQLCipher library.
constexpr auto kSqlCipherAssetFolder = "sqlcipher";

QString lastWindowsError()
{
    return QStringLiteral("Windows error %1").arg(::GetLastError());
}

HMODULE _openSqlCipherWindowsReadonlyAssets()
{
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                           + QLatin1String(kSqlCipherAssetFolder));
    const std::wstring nativeFolder = QDir::toNativeSeparators(folder).toStdWString();
    if (::SetDllDirectoryW(nativeFolder.c_str()) == 0)
        qDebug().noquote() << "Corvane: SetDllDirectoryW failed for " + folder;
    const std::wstring library
        = QDir::toNativeSeparators(folder + QStringLiteral("/sqlcipher.dll")).toStdWString();
    HMODULE module = ::LoadLibraryW(library.c_str());
    if (!module)
        throw DatabaseError(QStringLiteral("Could not load sqlcipher.dll: ") + lastWindowsError(),
                            SQLITE_CANTOPEN);
    return module;
}

HMODULE _openWindowsSqlCipher()
{
    HMODULE module = ::LoadLibraryW(L"sqlcipher.dll");
    if (module)
        return module;
    qDebug().noquote() << "Corvane: openSQLCipherOnWindows failed, using asset dir: " + lastWindowsError();
    return _openSqlCipherWindowsReadonlyAssets();
}
#endif

// A plain SQLite library would accept a key and ignore it, leaving the
// records in clear; refuse to run on one.
void checkLibraryIsSqlCipher()
{
    Database probe = Database::open(QStringLiteral(":memory:"));
    const QList<DbRow> rows = probe.queryRows(QStringLiteral("PRAGMA cipher_version"));
    if (rows.isEmpty()
        || rows.first().optionalText(QStringLiteral("cipher_version")).value_or(QString()).isEmpty())
        throw DatabaseError(QStringLiteral("the database library is not SQLCipher"), SQLITE_ERROR);
}

} // namespace

void initCorvaneDatabase()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
#ifdef Q_OS_WIN
        _openWindowsSqlCipher();
#endif
        checkLibraryIsSqlCipher();
    });
}

Database openCorvaneDatabase(const QString &path, const DatabaseOpenOptions &options, const QString &password)
{
    initCorvaneDatabase();
    DatabaseOpenOptions keyed = options;
    // Kept with the connection (by value), which runs it again when it is reopened.
    keyed.onConfigure = [password, configure = options.onConfigure](Database &db) {
        if (!password.isEmpty()) {
            db.setKey(password.toUtf8());
            // SQLCipher checks the key only at the first read; do it now.
            db.execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        if (configure)
            configure(db);
    };
    return Database::open(path, keyed);
}

QString _pragmaKeyLiteral(const QString &passphrase)
{
    QString literal = passphrase;
    return literal.replace(QLatin1Char('\''), QLatin1String("''"));
}

} // namespace corvane
