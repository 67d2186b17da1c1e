/*
 * Drives the store against real database files in temporary folders. A test either plants rows by
 * SQL over its own connection or writes through the store's calls, then reads the files again with
 * `reload()` or `reopen()` and compares the lists the store holds. Planting by SQL is what lets a
 * test create rows with wrong types, deleted rows and chosen insertion orders. Tests close or drop
 * their own connection before the store reads, and attach signal spies just before the step they
 * measure. The opening tests also look at the files themselves: permissions, schema version and
 * encryption.
 */
#include "support/debug_capture.h"
#include "support/store_fixture.h"
#include "support/time_zone_override.h"

#include "dart_date.h"
#include "data/corvane_database.h"
#include "data/legacy_user_db.h"
#include "data/secure_keys.h"
#include "state_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include <gmock/gmock.h>

namespace corvane {
namespace {

// Keeps the order of the records, so comparing the result with a literal list checks sorting as
// well as membership. Works on any list whose elements have an `id`.
QStringList ids(const auto &records)
{
    QStringList list;
    for (const auto &record : records)
        list.append(record.id);
    return list;
}

// `sqlite_master` lists tables and indexes alike, which is why a test can look for `idx_` names in
// the same result. The filter drops SQLite's internal entries, such as the automatic index behind
// a text primary key.
QStringList schemaNames(Database &db)
{
    QStringList names;
    for (const DbRow &row : db.queryRows(
             QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")))
        names.append(row.text("name"));
    return names;
}

QStringList columnNames(Database &db, const QString &table)
{
    QStringList names;
    for (const DbRow &row : db.queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(row.text("name"));
    return names;
}

// The name is a `QVariant` so that a test can store a value of the wrong type, such as a blob.
// `createdAt` fills both time columns, and with it a test sets the place of the profile in the
// oldest-first list.
void plantProfile(Database &db, const QVariant &id, const QVariant &name, qint64 createdAt, int deleted = 0)
{
    db.execute(
        QStringLiteral("INSERT INTO profile (id, name, relation, created_at, updated_at, hlc, deleted) "
                       "VALUES (?, ?, 'self', ?, ?, 'x', ?)"),
        { id, name, createdAt, createdAt, deleted });
}

// The title is stored as NULL, so the title a test reads back is the store's fallback.
// `collectedAt` is a `QVariant` because SQLite keeps text that is no number as text even in an
// integer column, which gives a row with an unusable time.
void plantReport(Database &db, const QString &id, const QString &profileId, const QVariant &collectedAt,
                 int deleted = 0)
{
    db.execute(QStringLiteral("INSERT INTO report (id, profile_id, title, collected_at, source, created_at, "
                              "updated_at, hlc, deleted) VALUES (?, ?, NULL, ?, 'manual', 0, 0, 'x', ?)"),
               { id, profileId, collectedAt, deleted });
}

// Plants a reading that belongs to no report, with the fixed value '1'. Tests that use it
// therefore tell readings apart by id, not by value.
void plantObservation(Database &db, const QString &id, const QString &profileId, const QString &code,
                      const QVariant &observedAt, int deleted = 0)
{
    db.execute(QStringLiteral("INSERT INTO observation (id, profile_id, parameter_code, observed_at, "
                              "value_reported, source, created_at, updated_at, hlc, deleted) "
                              "VALUES (?, ?, ?, ?, '1', 'manual', 0, 0, 'x', ?)"),
               { id, profileId, code, observedAt, deleted });
}

using LocalStoreOpenTest = StoreFixture;

TEST_F(LocalStoreOpenTest, NewInstallationHasTheSchemaAndEmptyListsAndNotifiesOnce)
{
    // The folder and the key storage are declared before the store, so they are destroyed after it
    // and outlive its open database.
    QTemporaryDir fresh;
    MemorySecureStorage storage;
    LocalStore newStore({ .secureStorage = storage,
                          .clock = clock,
                          .documentsDir = fresh.path(),
                          .appSupportDir = fresh.path(),
                          .attachmentTempDir = fresh.filePath(QStringLiteral("opened")),
                          .catalogAssets = { shippedCatalogPath(), {} } });
    // Attached before `open()`, so the single signal counted below is the one from opening.
    QSignalSpy changed(&newStore, &LocalStore::changed);
    newStore.open();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(newStore.profiles().isEmpty());
    EXPECT_TRUE(newStore.reports().isEmpty());
    EXPECT_TRUE(newStore.observations().isEmpty());
    EXPECT_FALSE(newStore.activeProfileId());
    // Opening has to leave a database key in the secure storage: it started empty here, and a
    // later start needs the same key to read the file.
    EXPECT_TRUE(storage.read(SecureKeys::kDatabaseKeyName));
    EXPECT_EQ(newStore.db().userVersion(), 2);
    // The store's extensions add their own tables beside these.
    EXPECT_THAT(schemaNames(newStore.db()),
                ::testing::IsSupersetOf({ "attachment", "idx_attachment_owner", "idx_obs_trend", "local_device",
                                          "observation", "profile", "report" }));
    EXPECT_TRUE(columnNames(newStore.db(), QStringLiteral("profile")).contains(QStringLiteral("height_cm")));
}

// Every folder and file of the vault, with what others may do with it.
QStringList openToOthers(const QString &vault)
{
    // Group and other bits only. The owner's own bits are left out, so a normal private file gives
    // zero when masked with this.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QStringList open;
    // The iterator below yields what lies inside the folder but not the folder itself, so the
    // vault is checked on its own and reported as ".".
    if (QFile::permissions(vault) & others)
        open.append(QStringLiteral("."));
    // `Hidden` is needed to see dot files, and `Subdirectories` to reach files in nested folders.
    // Without either, an open file could go unreported.
    QDirIterator it(vault, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFile::permissions(path) & others)
            open.append(QDir(vault).relativeFilePath(path));
    }
    return open;
}

TEST_F(LocalStoreOpenTest, TheVaultIsTheOwnersAloneAndAnOpenOneIsShutWhenOpened)
{
    // A report with an attachment gives the vault more than a database file: the `blobs` folder
    // and its content are then covered by both permission checks.
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    const ReportRecord report = *store->addManualPanel(QDateTime(QDate(2025, 1, 2), QTime(8, 0)), ann.id,
                                                       QStringLiteral("Lipids"), { line("ldl", "120") });
    store->addAttachmentBytes("pdf", QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                              QStringLiteral("lab.pdf"));
    const QString vault = documentsDir();
    EXPECT_EQ(openToOthers(vault), QStringList());
    EXPECT_TRUE(QFile::exists(QDir(vault).filePath(QStringLiteral("blobs"))));

    // As an older run left it: readable by everyone.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QDirIterator it(vault, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders also get the execute bits, since a folder without its owner's execute bit cannot
        // be entered and the walk would stop there.
        const bool dir = QFileInfo(path).isDir();
        QFile::setPermissions(path, dir ? everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                | QFileDevice::ExeOther
                                          : everyone);
    }
    QFile::setPermissions(vault, everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // Proves that the loosening took effect. If the file system ignored the new permissions, the
    // check after reopening would pass without testing anything.
    ASSERT_FALSE(openToOthers(vault).isEmpty());

    // Opening again must tighten files that already exist, not just those it creates. The checks
    // that follow make sure the owner can still read the vault and that the report survived.
    reopen();
    EXPECT_EQ(openToOthers(vault), QStringList());
    EXPECT_EQ(QFile::permissions(vault) & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
    EXPECT_EQ(store->reports().size(), 1);
}

// `makeStore()` hands back a store on which `open()` has not been called. Reading and writing must
// both refuse with an exception, so a caller gets neither an empty list nor a half-made profile.
TEST_F(LocalStoreOpenTest, OperationsBeforeOpenFailWithAStateError)
{
    const std::unique_ptr<LocalStore> closed = makeStore();
    EXPECT_THROW(closed->reload(), StateError);
    EXPECT_THROW(closed->createProfile({ .name = QStringLiteral("A"), .relation = QStringLiteral("self") }),
                 StateError);
}

// Each case replaces the user database with a hand-made file of some earlier shape, reopens the
// store on it and checks the result. The file must end at version 2 with a height column, an
// attachment table, its old profile and encrypted content, whichever shape it started from.
TEST_F(LocalStoreOpenTest, OlderFilesAreMigratedAndKeepTheirRows)
{
    struct Case
    {
        const char *name;
        int version;
        // Whether the file already has an attachment table. Migration must cope with both, as
        // creating a table that exists would fail.
        bool hasAttachment;
        bool hasHeight;
        // When set, the file is written without a password, so opening it must also encrypt it.
        bool plaintext = false;
    };
    // The version number alone does not describe a file. The second case has version 1 but already
    // holds what version 2 brings, and the third says version 2 yet lacks `height_cm`, so the
    // column has to be looked for and not inferred from the version.
    const Case cases[] = {
        { "version 1 without attachments", 1, false, false },
        { "version 1 that has the attachment table", 1, true, true },
        { "version 2 without a height column", 2, true, false },
        { "unencrypted version 1 of an older layout", 1, false, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the store's connection before its file is removed. In the first round the file is
        // the fixture's, later the one left by the previous case.
        store.reset();
        const QString path = QDir(documentsDir()).filePath(kUserDbFileName);
        ASSERT_TRUE(QFile::remove(path));
        {
            // Built on the same storage and folder as the fixture's store, so the file is written
            // with the password that the store will use when it reopens.
            SecureKeys keys(secureStorage, appSupportDir());
            DatabaseOpenOptions options;
            options.version = c.version;
            // Runs because the file was just removed and is created anew. It builds the tables by
            // hand in place of the current schema, and `options.version` sets the version the new
            // file carries.
            options.onCreate = [&](Database &db, int) {
                db.execute(
                    QStringLiteral("CREATE TABLE profile (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                                   "relation TEXT NOT NULL DEFAULT 'self', sex TEXT, dob TEXT, "
                                   "blood_group TEXT, %1 color TEXT, is_primary INTEGER NOT NULL DEFAULT 0, "
                                   "notes TEXT, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
                                   "hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)")
                        .arg(c.hasHeight ? QStringLiteral("height_cm REAL,") : QString()));
                db.execute(QStringLiteral(
                    "CREATE TABLE report (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, "
                    "title TEXT, collected_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)"));
                db.execute(QStringLiteral(
                    "CREATE TABLE observation (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, "
                    "report_id TEXT, parameter_code TEXT NOT NULL, observed_at INTEGER NOT NULL, "
                    "value_reported TEXT NOT NULL, unit_reported TEXT, value_num REAL, "
                    "ref_low REAL, ref_high REAL, ref_bands_json TEXT, flag TEXT, source TEXT, "
                    "deleted INTEGER NOT NULL DEFAULT 0)"));
                // This table has only four columns, unlike the one the store creates, so the
                // checks below can tell a table left alone from one that was rebuilt.
                if (c.hasAttachment) {
                    db.execute(QStringLiteral(
                        "CREATE TABLE attachment (id TEXT PRIMARY KEY, owner_type TEXT NOT NULL, "
                        "owner_id TEXT NOT NULL, file_name TEXT)"));
                    db.execute(
                        QStringLiteral("INSERT INTO attachment VALUES ('a1', 'report', 'r1', 'old row')"));
                }
                plantProfile(db, QStringLiteral("p1"), QStringLiteral("Asha"), 1);
            };
            // The returned database is not kept, so its connection ends with this statement and
            // the store can open the file on its own.
            openCorvaneDatabase(path, options, c.plaintext ? QString() : keys.databasePassword());
        }

        reopen();

        Database &db = store->db();
        EXPECT_EQ(db.userVersion(), 2);
        EXPECT_TRUE(columnNames(db, QStringLiteral("profile")).contains(QStringLiteral("height_cm")));
        // The version 2 file was made here without this index, so the index is only expected where
        // the upgrade from version 1 has run.
        if (c.version < 2) {
            EXPECT_TRUE(schemaNames(db).contains(QStringLiteral("idx_attachment_owner")));
        }
        if (c.hasAttachment) {
            // An existing table is left as it is, rows and all.
            EXPECT_EQ(columnNames(db, QStringLiteral("attachment")),
                      QStringList({ "id", "owner_type", "owner_id", "file_name" }));
            EXPECT_EQ(
                db.queryRows(QStringLiteral("SELECT file_name FROM attachment")).first().value("file_name"),
                QStringLiteral("old row"));
        } else {
            // `sha256` is not in the hand-made table, so its presence shows that the store created
            // this one.
            EXPECT_TRUE(columnNames(db, QStringLiteral("attachment")).contains(QStringLiteral("sha256")));
        }
        EXPECT_EQ(ids(store->profiles()), QStringList({ "p1" }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file starts with this text in its first 16 bytes, while an
        // encrypted one does not show it. This matters most for the plaintext case, where it
        // proves that the file on disk was converted.
        EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    }
}

using LocalStoreReloadTest = StoreFixture;

TEST_F(LocalStoreReloadTest, ListsHoldLiveRowsOldestFirst)
{
    {
        // The braces end this connection before the store reloads. Rows are planted out of time
        // order, so a list in insertion order would fail.
        Database db = openUserDb();
        plantProfile(db, QStringLiteral("p3"), QStringLiteral("C"), 300);
        plantProfile(db, QStringLiteral("p1"), QStringLiteral("A"), 100);
        // The deleted profile is the oldest of all. If the filter on deleted rows were missing, it
        // would come first in the list and also become the active profile.
        plantProfile(db, QStringLiteral("gone"), QStringLiteral("X"), 50, 1);
        plantProfile(db, QStringLiteral("p2"), QStringLiteral("B"), 200);
        plantReport(db, QStringLiteral("r2"), QStringLiteral("p1"), 20);
        plantReport(db, QStringLiteral("r1"), QStringLiteral("p2"), 10);
        plantReport(db, QStringLiteral("r0"), QStringLiteral("p2"), 5, 1);
        plantObservation(db, QStringLiteral("o3"), QStringLiteral("p1"), QStringLiteral("hb"), 30);
        plantObservation(db, QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("hb"), 10);
        plantObservation(db, QStringLiteral("o0"), QStringLiteral("p1"), QStringLiteral("hb"), 1, 1);
        plantObservation(db, QStringLiteral("o2"), QStringLiteral("p2"), QStringLiteral("tsh"), 20);
    }
    QSignalSpy changed(store.get(), &LocalStore::changed);
    store->reload();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(store->profiles()), QStringList({ "p1", "p2", "p3" }));
    // The first report belongs to p2 although p1 is active: the lists span all profiles, and
    // choosing one profile is left to calls such as `trendFor`.
    EXPECT_EQ(ids(store->reports()), QStringList({ "r1", "r2" }));
    EXPECT_EQ(ids(store->observations()), QStringList({ "o1", "o2", "o3" }));
    // No profile was chosen, so the oldest live one is active: p1, created at 100, before p2 at
    // 200 and p3 at 300.
    EXPECT_EQ(store->activeProfileId(), QStringLiteral("p1"));
    // The report was planted with a NULL title, for which this text stands in.
    EXPECT_EQ(store->reports().first().title, QStringLiteral("Report"));
    // Without a catalogue name the code stands in.
    EXPECT_EQ(store->observations().first().parameterName, QStringLiteral("hb"));
}

TEST_F(LocalStoreReloadTest, ReadingsOfOneTimeKeepTheOrderTheyWereStoredIn)
{
    {
        // Within one time the ids are stored against their alphabetical order: mid-z, mid-y,
        // mid-x. A sort that broke ties by id would turn them round and fail.
        Database db = openUserDb();
        for (const auto &[id, at] :
             { std::pair { "late-b", 50 }, std::pair { "late-a", 50 }, std::pair { "first", 10 },
               std::pair { "mid-z", 30 }, std::pair { "mid-y", 30 }, std::pair { "mid-x", 30 } })
            plantObservation(db, QString::fromLatin1(id), QStringLiteral("p1"), QStringLiteral("hb"), at);
        // Deleting and storing again gives a later place in the table.
        db.execute(QStringLiteral("DELETE FROM observation WHERE id = 'late-b'"));
        // The first row of the table is removed and stored again, so it now lies after late-a.
        // Both have time 50, and the expected order puts late-a first for that reason.
        plantObservation(db, QStringLiteral("late-b"), QStringLiteral("p1"), QStringLiteral("hb"), 50);
    }
    store->reload();
    const QStringList expected { "first", "mid-z", "mid-y", "mid-x", "late-a", "late-b" };
    EXPECT_EQ(ids(store->observations()), expected);
    // The same order again when nothing is out of place.
    store->reload();
    EXPECT_EQ(ids(store->observations()), expected);
}

TEST_F(LocalStoreReloadTest, ActiveProfileFallsBackToTheFirstLiveProfile)
{
    const ProfileRecord first = addProfile(QStringLiteral("First"));
    // Gives each profile its own creation time, so it is certain which one is the oldest.
    clock.advanceMs(10);
    const ProfileRecord second = addProfile(QStringLiteral("Second"));
    clock.advanceMs(10);
    const ProfileRecord third = addProfile(QStringLiteral("Third"));
    // Moves the choice off the default, so that losing the active profile forces a visible change.
    store->switchProfile(third.id);
    ASSERT_EQ(store->activeProfileId(), third.id);

    // Deleted elsewhere, as a merge from another device does.
    openUserDb().execute(QStringLiteral("UPDATE profile SET deleted = 1 WHERE id IN (?, ?)"),
                         { third.id, first.id });
    // First and Third are both deleted now, so the fallback must skip a deleted profile that is
    // older and land on Second.
    store->reload();
    EXPECT_EQ(store->activeProfileId(), second.id);

    openUserDb().execute(QStringLiteral("UPDATE profile SET deleted = 1"));
    store->reload();
    // With no live profile left there is no active id at all, not a stale one.
    EXPECT_FALSE(store->activeProfileId());

    // A restart keeps no choice: the oldest live profile is active.
    openUserDb().execute(QStringLiteral("UPDATE profile SET deleted = 0"));
    store->switchProfile(third.id);
    reopen();
    EXPECT_EQ(store->activeProfileId(), first.id);
}

// A damaged row costs only itself: each table gets one good and one bad row, the good one must
// still be listed, and the bad one must leave a trace that names it.
TEST_F(LocalStoreReloadTest, UnreadableRowsAreSkippedWithADebugLine)
{
    {
        Database db = openUserDb();
        plantProfile(db, QStringLiteral("p1"), QStringLiteral("A"), 1);
        plantProfile(db, QStringLiteral("bad-profile"), QByteArray("\x01\x02"), 2); // a blob name
        plantReport(db, QStringLiteral("r1"), QStringLiteral("p1"), 1);
        // Text that is no number stays text in the column, so reading the time as a number fails
        // for this row.
        plantReport(db, QStringLiteral("bad-report"), QStringLiteral("p1"), QStringLiteral("yesterday"));
        plantObservation(db, QStringLiteral("o1"), QStringLiteral("p1"), QStringLiteral("hb"), 1);
        plantObservation(db, QStringLiteral("bad-observation"), QStringLiteral("p1"), QStringLiteral("hb"),
                         QStringLiteral("noon"));
    }
    // Starts capturing just before the reload, so the lines counted below stem from reading the
    // planted rows.
    DebugCapture debug;
    store->reload();

    EXPECT_EQ(ids(store->profiles()), QStringList({ "p1" }));
    EXPECT_EQ(ids(store->reports()), QStringList({ "r1" }));
    EXPECT_EQ(ids(store->observations()), QStringList({ "o1" }));
    for (const auto &[table, id] :
         { std::pair { "profile", "bad-profile" }, std::pair { "report", "bad-report" },
           std::pair { "observation", "bad-observation" } }) {
        // Exactly one line must name both the table and the row id, which is enough to find the
        // damaged row. Two lines for one row would fail as well as none.
        EXPECT_EQ(debug
                      .linesWith({ QStringLiteral("Corvane: "), QString::fromLatin1(table),
                                   QString::fromLatin1(id) })
                      .size(),
                  1)
            << table;
    }
}

TEST_F(LocalStoreReloadTest, LatestIgnoresCodeCaseAndTrendDoesNot)
{
    const ProfileRecord profile = addProfile(QStringLiteral("A"));
    const ProfileRecord other = addProfile(QStringLiteral("B"));
    const QDateTime day = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
    // The newest reading is stored first and under the upper-case code. It thus tests three things
    // at once: the case rule, the sort by time and the tie with the 13 added later.
    store->addManualPanel(day.addDays(2), profile.id, QStringLiteral("T"),
                          { line(QStringLiteral("HB"), QStringLiteral("12")) });
    store->addManualPanel(day, profile.id, QStringLiteral("T"),
                          { line(QStringLiteral("hb"), QStringLiteral("11")) });
    // Same time as the newest: the one met first stays.
    store->addManualPanel(day.addDays(2), profile.id, QStringLiteral("T"),
                          { line(QStringLiteral("hb"), QStringLiteral("13")) });
    // Newer than everything in the first profile, so 99 would be returned if the lookup did not
    // filter by profile.
    store->addManualPanel(day.addDays(5), other.id, QStringLiteral("T"),
                          { line(QStringLiteral("hb"), QStringLiteral("99")) });

    const std::optional<ObservationRecord> latest
        = store->latestObservation(QStringLiteral("Hb"), profile.id);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->valueReported, QStringLiteral("12"));
    EXPECT_FALSE(store->latestObservation(QStringLiteral("hb"), QStringLiteral("nobody")));

    QStringList trend;
    // The trend compares codes exactly: 12 was stored as HB and drops out, leaving 11 and 13,
    // oldest first.
    for (const ObservationRecord &observation : store->trendFor(profile.id, QStringLiteral("hb")))
        trend.append(observation.valueReported);
    EXPECT_EQ(trend, QStringList({ "11", "13" }));
}

TEST_F(LocalStoreReloadTest, LatestMatchesCodesThatLowerAlike)
{
    const ProfileRecord profile = addProfile(QStringLiteral("A"));
    // The Kelvin sign lowers to an ASCII "k"; the dotted capital I to two units.
    const QStringList stored = { QStringLiteral("hb"),         QStringLiteral("HbA1c"),
                                 QString(QChar(0x212A)) + "9", QStringLiteral("x") + QChar(0x0130),
                                 QStringLiteral("Größe"),      QStringLiteral("h") };
    const QDateTime day(QDate(2024, 1, 1), QTime(9, 0));
    // Each reading carries its own code as its value, so the value that comes back tells which
    // stored code was matched.
    for (const QString &code : stored)
        store->addManualPanel(day, profile.id, QStringLiteral("T"), { line(code, code) });

    // Covers matches and near misses. K9 must find the code with the Kelvin sign, as both lower to
    // k9. GRÖSSE must not find Größe, since lowering keeps ß apart from ss. A shorter code or a
    // trailing space must not match either.
    const QStringList asked
        = { QStringLiteral("HB"),     QStringLiteral("hba1c"), QStringLiteral("k9"),
            QStringLiteral("K9"),     QStringLiteral("xi"),    QStringLiteral("x") + QChar(0x0130),
            QStringLiteral("GRÖSSE"), QStringLiteral("größe"), QStringLiteral("hba"),
            QStringLiteral("H"),      QStringLiteral("hb ") };
    for (const QString &code : asked) {
        SCOPED_TRACE(code.toStdString());
        QStringList expected;
        for (const QString &candidate : stored) {
            // The expectation is worked out with `QString::toLower`, so whatever shortcut the
            // store takes for comparing codes must agree with it. The stored codes all lower
            // differently, so at most one can match.
            if (candidate.toLower() == code.toLower())
                expected.append(candidate);
        }
        const std::optional<ObservationRecord> latest = store->latestObservation(code, profile.id);
        EXPECT_EQ(latest ? QStringList { latest->valueReported } : QStringList(), expected);
    }
}

TEST_F(LocalStoreReloadTest, HeightsOfSeveralProfilesComeFromTheirOwnNewestReading)
{
    const ProfileRecord first = addProfile(QStringLiteral("A"));
    const ProfileRecord second = addProfile(QStringLiteral("B"));
    const ProfileRecord third = addProfile(QStringLiteral("C"));
    const QDateTime day(QDate(2024, 1, 1), QTime(9, 0));
    {
        Database db = openUserDb();
        // Takes the time as a `QDateTime` and stores it as epoch milliseconds, and fixes the unit
        // to cm so that the values need no conversion.
        const auto plant = [&db](const QString &id, const QString &profileId, const QString &code,
                                 const QDateTime &at, const QString &value) {
            db.execute(QStringLiteral("INSERT INTO observation (id, profile_id, parameter_code, observed_at, "
                                      "value_reported, unit_reported, source, created_at, updated_at, hlc) "
                                      "VALUES (?, ?, ?, ?, ?, 'cm', 'manual', 0, 0, 'x')"),
                       { id, profileId, code, toEpochMs(at), value });
        };
        // Readings of the profiles are interleaved, out of time order and spelled in three letter
        // cases, so a result kept for one profile must not leak into another.
        plant(QStringLiteral("a-old"), first.id, QStringLiteral("height"), day, QStringLiteral("150"));
        plant(QStringLiteral("b-new"), second.id, QStringLiteral("HEIGHT"), day.addDays(3),
              QStringLiteral("181"));
        plant(QStringLiteral("a-new"), first.id, QStringLiteral("Height"), day.addDays(2),
              QStringLiteral("152"));
        plant(QStringLiteral("b-old"), second.id, QStringLiteral("height"), day.addDays(1),
              QStringLiteral("170"));
        // Same time as the newest: the one met first stays.
        plant(QStringLiteral("a-tie"), first.id, QStringLiteral("height"), day.addDays(2),
              QStringLiteral("160"));
        plant(QStringLiteral("c-weight"), third.id, QStringLiteral("weight"), day, QStringLiteral("70"));
    }
    // The readings were written by SQL alone, so the heights have to be worked out during this
    // reload.
    store->reload();

    QList<std::optional<double>> heights;
    for (const ProfileRecord &profile : store->profiles())
        heights.append(profile.heightCm);
    // A has 150, then 152, with 160 at the same time as 152 but stored later, so 152 stays. B's
    // 181 is newer than its 170 although it was stored first. C has only a weight and so no
    // height.
    EXPECT_EQ(heights, (QList<std::optional<double>> { 152.0, 181.0, std::nullopt }));
}

TEST_F(LocalStoreReloadTest, TimesAcrossClockChangesReadAsTheirOwnInstants)
{
    // A POSIX rule: one hour ahead of UTC in winter and two in summer, changing on the last
    // Sundays of March and October. Setting it here makes the result independent of the zone of
    // the machine.
    const TimeZoneOverride zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const ProfileRecord profile = addProfile(QStringLiteral("A"));
    // Around the spring gap, and the two instants of the autumn's repeated
    // hour, which show the same wall-clock time.
    const QList<qint64> instants = {
        QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 3, 31), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch(),
    };
    for (const qint64 ms : instants) {
        // Starts from the instant and not from a wall-clock time, since 02:30 on the October day
        // occurs twice and would not say which one is meant.
        store->addManualPanel(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), profile.id,
                              QStringLiteral("T"),
                              { line(QStringLiteral("hb"), QStringLiteral("1")),
                                line(QStringLiteral("tsh"), QStringLiteral("2")) });
    }
    reopen();

    ASSERT_EQ(store->reports().size(), instants.size());
    // Each panel gives one report and two readings at the same time. Report i therefore belongs to
    // readings 2i and 2i + 1, which the loop below relies on.
    ASSERT_EQ(store->observations().size(), 2 * instants.size());
    // Both changes fall at 01:00 UTC. In March 00:30 UTC reads 01:30 and 01:30 UTC reads 03:30; in
    // October both read 02:30, and only the offset tells them apart, first 7200 and then 3600
    // seconds.
    const QList<int> offsets = { 3600, 7200, 7200, 3600 };
    for (qsizetype i = 0; i < instants.size(); ++i) {
        SCOPED_TRACE(i);
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(instants[i], Qt::LocalTime);
        for (const QDateTime &read :
             { store->reports().at(i).collectedAt, store->observations().at(2 * i).observedAt,
               store->observations().at(2 * i + 1).observedAt }) {
            EXPECT_EQ(read.toMSecsSinceEpoch(), instants[i]);
            EXPECT_EQ(read.offsetFromUtc(), offsets[i]);
            EXPECT_EQ(read.time(), expected.time());
            EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
        }
    }
}

// Reads the same rows twice, once after a restart and once inside a transaction, and demands equal
// lists. However the work is divided, the parts must join up in the order a single read gives.
TEST_F(LocalStoreReloadTest, ManyReadingsReadByParallelReadersMatchOneRead)
{
    // Enough readings for several readers, with runs of equal times stored
    // out of order, deleted rows, and a row whose bands JSON is damaged.
    constexpr int kRows = 24'000;
    {
        Database db = openUserDb();
        plantProfile(db, QStringLiteral("p1"), QStringLiteral("A"), 1);
        plantProfile(db, QStringLiteral("p2"), QStringLiteral("B"), 2);
        // One transaction and one prepared statement for all rows: otherwise every insert would be
        // committed by itself, which is slow for this many.
        db.transaction([&] {
            Statement insert = db.prepare(QStringLiteral(
                "INSERT INTO observation (id, profile_id, parameter_code, observed_at, value_reported, "
                "unit_reported, ref_bands_json, flag, source, created_at, updated_at, hlc, deleted) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'manual', 0, 0, 'x', ?)"));
            for (int i = 0; i < kRows; ++i) {
                // `i / 5` is a whole-number division, so five rows in a row share a minute: rows 0
                // to 4 get minute 24000, rows 5 to 9 get 23999. Time thus falls as the insertion
                // order rises, and the reader must reverse the runs while keeping the order within
                // each.
                insert.bindAll({ QStringLiteral("o%1").arg(i), i % 3 ? QStringLiteral("p1") : QStringLiteral("p2"),
                                 QStringLiteral("code%1").arg(i % 7), qint64(kRows - i / 5) * 60'000,
                                 QString::number(i % 100), i % 2 ? QVariant(QStringLiteral("mg/dL")) : QVariant(),
                                 i % 11 == 0 ? QVariant(QStringLiteral("[{\"label\":\"x\"")) : QVariant(),
                                 i % 13 == 0 ? QVariant(QStringLiteral("high")) : QVariant(), i % 50 == 0 ? 1 : 0 });
                // Stepping until it returns false runs the insert to its end, and the reset makes
                // the statement ready for the next set of values.
                while (insert.step()) { }
                insert.reset();
            }
        });
    }
    // A restart keys the vault with its kept raw key, which the readers share.
    reopen();
    const QList<ObservationRecord> parallel = store->observations();
    // Inside a transaction the store reads on its own connection alone.
    store->db().transaction([&] { store->reload(); });
    const QList<ObservationRecord> single = store->observations();

    // One row in 50 is deleted, which leaves 24000 - 480 = 23520. Rows with damaged bands JSON are
    // counted too, so such damage must not drop the reading.
    EXPECT_EQ(single.size(), kRows - kRows / 50);
    EXPECT_EQ(parallel.size(), single.size());
    // Lists are compared element by element, so a wrong order among equal times fails just as a
    // missing row does.
    EXPECT_TRUE(parallel == single);
}

} // namespace
} // namespace corvane
