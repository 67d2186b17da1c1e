#include "platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace corvane {

namespace {

QString madePath(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace

QString vaultDocumentsDir()
{
    return madePath(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath(QStringLiteral("Corvane")));
}

QString appSupportDir()
{
    return madePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace corvane
