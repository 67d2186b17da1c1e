#include "data/private_temp_dir.h"

#include "state_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace corvane {

QString defaultPrivateTempDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("opened-attachments"));
}

void ensurePrivateDir(const QString &path)
{
    QDir dir(path);
    const QFileDevice::Permissions ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!dir.mkpath(QStringLiteral(".")) || !QFile::setPermissions(path, ownerOnly))
        throw StateError(QStringLiteral("Could not prepare the private folder %1.").arg(path));
}

void resetPrivateTempDir(const QString &path)
{
    ensurePrivateDir(path);
    const QDir dir(path);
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
