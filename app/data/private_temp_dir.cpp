/*
 * Prepares folders that the owner alone may enter and, for the temporary one, empties them. Both
 * resetPrivateTempDir and makeTreePrivate start with ensurePrivateDir, so the top folder is closed
 * to others before its contents are handled. Failing to close the top folder throws, while a
 * single entry that refuses new permissions is only logged.
 */
#include "data/private_temp_dir.h"

#include "state_error.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

namespace corvane {

QString defaultPrivateTempDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("opened-attachments"));
}

namespace {

// A folder needs the execute bit for its owner to enter it; files get none.
const QFileDevice::Permissions kPrivateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

void ensurePrivateDir(const QString &path)
{
    QDir dir(path);
    // mkpath also succeeds for a folder that exists, so the permissions are set on old folders as
    // well as new ones.
    if (!dir.mkpath(QStringLiteral(".")) || !QFile::setPermissions(path, kPrivateDir))
        throw StateError(QStringLiteral("Could not prepare the private folder %1.").arg(path));
}

void makeTreePrivate(const QString &path)
{
    ensurePrivateDir(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Setting permissions through a link would change its target, which may lie outside this
        // tree.
        if (entry.isSymLink())
            continue;
        // A file another program holds can refuse; the folder above still shuts others out.
        if (!QFile::setPermissions(entry.absoluteFilePath(), entry.isDir() ? kPrivateDir : kPrivateFile))
            qDebug().noquote() << "Corvane: could not limit to the owner:" << entry.absoluteFilePath();
    }
}

void resetPrivateTempDir(const QString &path)
{
    ensurePrivateDir(path);
    const QDir dir(path);
    // Hidden and System add dot files and special files such as sockets, which would otherwise
    // stay behind unnoticed.
    const auto entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool ok = true;
    for (const QFileInfo &entry : entries) {
        // A link is removed itself; what it points to is not ours.
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    if (!ok)
        throw StateError(QStringLiteral("Could not empty the private folder %1.").arg(path));
}

} // namespace corvane
