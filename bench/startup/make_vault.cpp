// Prepares the vault bench/startup.sh starts Corvane on: the user's vault
// (with its key in the user's secure storage, as Corvane keeps it) filled
// with a long-kept household's readings, or with "--empty" holding one
// profile and nothing else. Run it with a HOME of its own.
#include "bench_vault.h"
#include "data/catalog_assets.h"
#include "data/local_store.h"
#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/keychain_secure_storage.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

using namespace corvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    try {
        KeychainSecureStorage storage;
        SystemClock clock;
        LocalStore store({ .secureStorage = storage,
                           .clock = clock,
                           .documentsDir = vaultDocumentsDir(),
                           .appSupportDir = appSupportDir(),
                           .attachmentTempDir = QDir::temp().filePath(QStringLiteral("corvane-bench-opened")),
                           .catalogAssets = CatalogAssets::besideExecutable() });
        store.open();
        if (QCoreApplication::arguments().contains(QStringLiteral("--empty"))) {
            if (store.profiles().isEmpty())
                store.createProfile({ .name = QStringLiteral("P0"), .relation = "self" });
        } else if (store.observations().isEmpty()) {
            bench::fillVault(store, bench::addProfiles(store));
        }
        store.reload();
        std::printf("vault: %lld profiles, %lld reports, %lld observations\n",
                    qint64(store.profiles().size()), qint64(store.reports().size()),
                    qint64(store.observations().size()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not prepare the vault: %s\n", e.what());
        return 1;
    }
    return 0;
}
