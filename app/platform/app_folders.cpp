/*
 * Builds two per-user folder paths from the platform's standard locations, without creating the
 * folders or checking that they exist.
 */
#include "platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace corvane {

QString vaultDocumentsDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Corvane"));
}

QString appSupportDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace corvane
