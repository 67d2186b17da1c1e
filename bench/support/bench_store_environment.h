#pragma once

#include "data/local_store.h"

#include <QTemporaryDir>

namespace corvane::bench {

// A store's surroundings on one temporary folder, with the built catalogue
// as its shipped one (CORVANE_CATALOG_DB, set for every benchmark).
inline StoreEnvironment benchStoreEnvironment(SecureStorage &storage, const Clock &clock, const QTemporaryDir &dir)
{
    return { .secureStorage = storage,
             .clock = clock,
             .documentsDir = dir.path(),
             .appSupportDir = dir.path(),
             .attachmentTempDir = dir.filePath(QStringLiteral("opened")),
             .catalogAssets = { QStringLiteral(CORVANE_CATALOG_DB), {} } };
}

} // namespace corvane::bench
