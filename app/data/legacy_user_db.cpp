/*
 * Replaces an unencrypted user database with an encrypted copy, in steps that a later run can pick
 * up by looking at which files exist. The copy is exported, reopened with its key and compared
 * with the source before the plaintext is wiped. The order of renames and the wipe matters: the
 * checked copy has its second name before the original goes.
 */
#include "data/legacy_user_db.h"

#include "data/corvane_database.h"
#include "data/file_wipe.h"
#include "data/secure_keys.h"
#include "platform/clock.h"
#include "state_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace corvane {

namespace {

// The export is written under the first name and renamed to the second only
// once it has been checked, so a file of the second name is always complete.
const QString kExportingFileName = QStringLiteral("user.db.encrypting");
const QString kExportedFileName = QStringLiteral("user.db.encrypted");

// Ordered by name, so the lists of two databases can be compared element by element; a missing
// table or a differing count makes them unequal.
QList<QPair<QString, qint64>> rowCounts(Database &db)
{
    QList<QPair<QString, qint64>> counts;
    const auto tables = db.queryRows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const DbRow &row : tables) {
        const QString name = row.text(QStringLiteral("name"));
        QString quoted = name;
        // A quote inside a quoted SQL identifier is written twice: a"b becomes a""b.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const auto count = db.queryRows(QStringLiteral("SELECT count(*) AS n FROM \"%1\"").arg(quoted));
        counts.append({ name, count.first().integer(QStringLiteral("n")) });
    }
    return counts;
}

void exportEncrypted(const QString &plainPath, const QString &exportPath, const QString &password)
{
    Database plain = openCorvaneDatabase(plainPath);
    const int version = plain.userVersion();
    plain.execute(QStringLiteral("ATTACH DATABASE ? AS encrypted KEY ?"), { exportPath, password });
    plain.execute(QStringLiteral("SELECT sqlcipher_export('encrypted')"));
    // sqlcipher_export does not carry user_version over; unset, it would fail the check below.
    plain.execute(QStringLiteral("PRAGMA encrypted.user_version = %1").arg(version));
    plain.execute(QStringLiteral("DETACH DATABASE encrypted"));

    // Reopening by path after the detach also proves that the password opens the finished file.
    Database encrypted = openCorvaneDatabase(exportPath, {}, password);
    if (encrypted.userVersion() != version || rowCounts(encrypted) != rowCounts(plain))
        throw StateError(
            QStringLiteral("The unencrypted local vault could not be copied into an encrypted one."));
}

void writeMarker(const QString &path, const Clock &clock)
{
    QSaveFile file(path);
    const QByteArray line = "Exported the unencrypted user.db into an encrypted one and wiped it "
        + clock.now().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    // QSaveFile puts the file at its path only on commit, so a failed write leaves no partial
    // marker.
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

void renameFile(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw StateError(QStringLiteral("Could not rename %1 to %2: %3").arg(from, to, file.errorString()));
}

} // namespace

bool beginsWithPlainSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    // Compares the 15 visible characters and not the NUL that ends the 16-byte header; a shorter
    // or empty file gives false.
    return file.read(16).startsWith("SQLite format 3");
}

bool migrateLegacyPlaintextUserDb(const QString &documentsDir, SecureKeys &keys, const Clock &clock)
{
    const QDir dir(documentsDir);
    const QString dbPath = dir.filePath(kUserDbFileName);
    const QString markerPath = dir.filePath(kPlainMigratedMarkerFileName);
    const QString exportingPath = dir.filePath(kExportingFileName);
    const QString exportedPath = dir.filePath(kExportedFileName);

    // An earlier run wiped the plaintext file but stopped before the checked
    // export took its place.
    if (!QFile::exists(dbPath) && QFile::exists(exportedPath)) {
        renameFile(exportedPath, dbPath);
        writeMarker(markerPath, clock);
        return true;
    }
    // Existence is tested first because the header check throws for a file it cannot open.
    if (!QFile::exists(dbPath) || QFile::exists(markerPath) || !beginsWithPlainSqliteHeader(dbPath))
        return false;

    // Fetched before any file is touched, so a key failure changes nothing on disk.
    const QString password = keys.databasePassword();
    QFile::remove(exportingPath);
    // The plaintext still exists here, so an earlier export may be out of date; QFile::rename
    // would also refuse an existing target.
    QFile::remove(exportedPath);
    try {
        exportEncrypted(dbPath, exportingPath, password);
    } catch (...) {
        QFile::remove(exportingPath);
        throw;
    }
    renameFile(exportingPath, exportedPath);
    // From here until the next rename the export is the only copy, and the branch at the top
    // recovers it.
    wipeFile(dbPath);
    renameFile(exportedPath, dbPath);
    writeMarker(markerPath, clock);
    return true;
}

} // namespace corvane
