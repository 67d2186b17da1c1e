#include "support/store_fixture.h"

#include "data/database.h"

#include <QSignalSpy>

namespace corvane {
namespace {

using LocalStoreOpenTest = StoreFixture;

TEST_F(LocalStoreOpenTest, NewInstallationHasTheSchemaAndEmptyListsAndNotifiesOnce)
{
    QTemporaryDir fresh;
    MemorySecureStorage storage;
    LocalStore newStore({ .secureStorage = storage,
                          .clock = clock,
                          .documentsDir = fresh.path(),
                          .appSupportDir = fresh.path(),
                          .attachmentTempDir = fresh.filePath(QStringLiteral("opened")) });
    QSignalSpy changed(&newStore, &LocalStore::changed);
    newStore.open();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(newStore.profiles().isEmpty());
    EXPECT_TRUE(newStore.reports().isEmpty());
    EXPECT_TRUE(newStore.observations().isEmpty());
    EXPECT_FALSE(newStore.activeProfileId());
    EXPECT_EQ(newStore.db().userVersion(), 2);
    QStringList names;
    for (const SqlRow &row : newStore.db().queryRows(
             QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")))
        names.append(row.first().second.toString());
    EXPECT_EQ(names, QStringList({ "attachment", "idx_attachment_owner", "idx_obs_trend", "local_device",
                                   "observation", "profile", "report" }));
}

} // namespace
} // namespace corvane
