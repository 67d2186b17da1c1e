/*
 * Builds a LocalStore on temporary folders for each test and gives tests a way in beneath its API.
 * SetUp() writes the catalogue before it opens the store; reopen() replaces only the store object,
 * so the folders, the secure storage and the clock carry over. The two fail methods change the
 * schema through openUserDb(), and that change stays in the file, so it also meets a store opened
 * later.
 */
#include "support/store_fixture.h"

#include "data/corvane_database.h"
#include "data/legacy_user_db.h"
#include "data/secure_keys.h"
#include "state_error.h"
#include "support/catalog_file.h"

#include <QDir>

namespace corvane {

StoreFixture::StoreFixture() = default;

StoreFixture::~StoreFixture() = default;

void StoreFixture::SetUp()
{
    // A failed ASSERT in SetUp() makes GoogleTest skip the test body, so no test runs without a
    // store.
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(assets.isValid());
    for (const QString &dir : { documentsDir(), appSupportDir() })
        ASSERT_TRUE(QDir().mkpath(dir));
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("1"));
    store = makeStore();
    store->open();
}

std::unique_ptr<LocalStore> StoreFixture::makeStore()
{
    return std::make_unique<LocalStore>(StoreEnvironment {
        .secureStorage = secureStorage,
        .clock = clock,
        .documentsDir = documentsDir(),
        .appSupportDir = appSupportDir(),
        .attachmentTempDir = attachmentTempDir(),
        .catalogAssets = { shippedCatalogPath(), assets.filePath(QStringLiteral("drugs.json")) },
        .updateHost = updateHost,
    });
}

LocalStore &StoreFixture::reopen()
{
    // The old store goes before the new one is built, so the two never have the files open
    // together. References to the old store dangle from here on.
    store.reset();
    store = makeStore();
    store->open();
    return *store;
}

Database StoreFixture::openUserDb()
{
    SecureKeys keys(secureStorage, appSupportDir());
    return openCorvaneDatabase(QDir(documentsDir()).filePath(kUserDbFileName), {}, keys.databasePassword());
}

void StoreFixture::failWritesTo(const QString &table)
{
    Database db = openUserDb();
    for (const char *event : { "INSERT", "UPDATE", "DELETE" }) {
        // For the table note and INSERT this creates the trigger fail_note_INSERT. A second call
        // for the same table throws or fails in SQLite, as the trigger names are taken.
        db.execute(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                       .arg(table, QString::fromLatin1(event)));
    }
}

void StoreFixture::failReadsOf(const QString &table)
{
    openUserDb().execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_unreadable").arg(table));
}

ProfileRecord StoreFixture::addProfile(const QString &name)
{
    return store->createProfile({ .name = name, .relation = QStringLiteral("self") });
}

QString StoreFixture::stateErrorOf(const std::function<void()> &call)
{
    // Exceptions of other types pass through to the test.
    try {
        call();
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

ManualObservationInput StoreFixture::line(const QString &code, const QString &value, const QString &unit)
{
    return {
        .parameterCode = code,
        .valueReported = value,
        .unitReported = unit.isEmpty() ? std::nullopt : std::optional(unit),
        .source = QStringLiteral("manual"),
    };
}

QString StoreFixture::documentsDir() const
{
    return root.filePath(QStringLiteral("documents"));
}

QString StoreFixture::appSupportDir() const
{
    return root.filePath(QStringLiteral("support"));
}

QString StoreFixture::shippedCatalogPath() const
{
    return assets.filePath(QStringLiteral("catalog.db"));
}

QString StoreFixture::attachmentTempDir() const
{
    return root.filePath(QStringLiteral("opened"));
}

} // namespace corvane
