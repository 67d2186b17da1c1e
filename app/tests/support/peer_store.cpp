/*
 * Sets up a store on a temporary directory of its own, making its folders and catalogue file
 * before open() runs.
 */
#include "support/peer_store.h"

#include "support/catalog_file.h"

#include <QDir>

namespace corvane {

PeerStore::PeerStore()
{
    const QString documents = _root.filePath(QStringLiteral("documents"));
    QDir().mkpath(documents);
    QDir().mkpath(_root.filePath(QStringLiteral("support")));
    writeCatalogFile(_root.filePath(QStringLiteral("catalog.db")), QStringLiteral("1"));
    // As the last member declared, _store is destroyed first, while the clock, the storage and the
    // temporary directory still exist.
    _store = std::make_unique<LocalStore>(StoreEnvironment {
        .secureStorage = _storage,
        .clock = clock,
        .documentsDir = documents,
        .appSupportDir = _root.filePath(QStringLiteral("support")),
        .attachmentTempDir = _root.filePath(QStringLiteral("opened")),
        .catalogAssets
        = { _root.filePath(QStringLiteral("catalog.db")), _root.filePath(QStringLiteral("drugs.json")) },
        .updateHost = UpdateHost::fromBaseUrl(QUrl()),
    });
    _store->open();
}

} // namespace corvane
