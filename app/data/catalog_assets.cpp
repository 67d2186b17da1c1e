/*
 * Resolves both paths from the executable's folder, not the working directory, so the application
 * object must exist first.
 */
#include "data/catalog_assets.h"

#include <QCoreApplication>
#include <QDir>

namespace corvane {

CatalogAssets CatalogAssets::besideExecutable()
{
    const QDir assets(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"));
    return { assets.filePath(QStringLiteral("catalog.db")), assets.filePath(QStringLiteral("drugs.json")) };
}

} // namespace corvane
