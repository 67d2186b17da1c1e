/*
 * Checks that wiping the store removes the records and attachment files but leaves the device
 * entry and the long-lived keys, and that the store can be used again afterwards. Setup puts a row
 * in each record table, so an emptied table is proof of a delete and not of a table that was empty
 * all along. The failure tests fix the order of the wipe: rows go first, all or none, and only
 * then the attachment folder. A refused row therefore loses nothing, while a folder that stays
 * behind is reported after the records are gone.
 */
#include "medical_fixture.h"

#include "data/secure_keys.h"
#include "state_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace corvane {
namespace {

// A new record table belongs in this list; otherwise setup plants no row in it and the wipe tests
// may pass without exercising it.
const QStringList kRecordTables = {
    "attachment",     "visit",
    "reminder",       "observation",
    "report",         "condition",
    "allergy",        "medication",
    "immunization",   "procedure_record",
    "family_history", "emergency_contact",
    "provider",       "medication_schedule",
    "medication_log", "habit",
    "habit_log",      "note",
    "profile",
};

class WipeTest : public MedicalFixture
{
protected:
    void SetUp() override
    {
        // The base setup must come first, since it provides the store and profile used below.
        MedicalFixture::SetUp();
        const QString medicine = addScheduledMedicine(QStringLiteral("A"), { QStringLiteral("8:00") });
        store->logMedicationTaken(profileId, medicine, clock.now());
        store->addManualPanel(clock.now(), profileId, QStringLiteral("CBC"), { line("hb", "13.5", "g/dL") });
        attachment = store->addAttachmentBytes("scan", QStringLiteral("report"), store->reports().first().id,
                                               QStringLiteral("application/pdf"), std::nullopt);
        // Every other record table gets a row too; one another part of the
        // store has not created yet is made in its smallest form.
        Database &db = store->db();
        // Tables filled by the store calls above are skipped, which keeps the count at exactly one
        // row per table.
        for (const QString &table : kRecordTables) {
            if (count(table) == 0)
                plantRow(db, table);
        }
    }

    qint64 count(const QString &table)
    {
        // Selecting from a table that does not exist is an error in SQLite, so existence is
        // checked first and a missing table counts as 0.
        const QList<DbRow> exists
            = rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", { table });
        if (exists.isEmpty())
            return 0;
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table)).first().integer("n");
    }

    // A row with a value in every column that needs one.
    static void plantRow(Database &db, const QString &table)
    {
        // Does nothing when the table already exists; its real columns are then read back below.
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT PRIMARY KEY)").arg(table));
        QStringList columns;
        QVariantList values;
        for (const DbRow &column : db.queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            // A column may be left out if it allows null or has a default. The id is added
            // regardless, because SQLite does not report a text primary key as NOT NULL.
            const bool needed = column.integer("notnull") == 1 && column.value("dflt_value").isNull();
            if (!needed && column.text("name") != QStringLiteral("id"))
                continue;
            columns.append(column.text("name"));
            const QString type = column.text("type").toUpper();
            // The value has to fit the declared type: 0 for integer types, 0.0 for REAL and "x"
            // for the rest.
            values.append(type.contains("INT") ? QVariant(0)
                              : type == "REAL" ? QVariant(0.0)
                                               : QVariant("x"));
        }
        // Names cannot be bound as parameters, so they are put into the text, with one placeholder
        // per column: three columns give "?, ?, ?".
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(", "), QStringList(columns.size(), "?").join(", ")),
                   values);
    }

    QStringList nonEmptyTables()
    {
        QStringList tables;
        // Asks the database for its tables instead of using the fixed list, so leftovers in a
        // table nobody listed show up too.
        for (const DbRow &row : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            if (count(row.text("name")) > 0)
                tables.append(row.text("name"));
        }
        return tables;
    }

    QString blobsDir() const { return QDir(documentsDir()).filePath(QStringLiteral("blobs")); }

    AttachmentRecord attachment;
};

TEST_F(WipeTest, EveryRecordIsGoneAndTheKeysAndDeviceStay)
{
    for (const QString &table : kRecordTables)
        ASSERT_EQ(count(table), 1) << table.toStdString();
    // Both keys are read before the wipe so that their values, and not just their presence, can be
    // compared afterwards.
    const auto databaseKey = secureStorage.read(SecureKeys::kDatabaseKeyName);
    const auto blobKey = secureStorage.read(SecureKeys::kBlobKeyName);
    ASSERT_TRUE(databaseKey && blobKey);
    // Created after setup, so the writes made there are not counted.
    QSignalSpy changed(store.get(), &LocalStore::changed);

    store->wipeEverything();

    EXPECT_EQ(nonEmptyTables(), QStringList({ "local_device" }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_TRUE(store->observations().isEmpty());
    EXPECT_FALSE(store->activeProfileId());
    EXPECT_FALSE(QFileInfo::exists(blobsDir()));
    EXPECT_EQ(secureStorage.read(SecureKeys::kDatabaseKeyName), databaseKey);
    EXPECT_EQ(secureStorage.read(SecureKeys::kBlobKeyName), blobKey);

    // An empty store wipes as well; then it is used as a new one.
    store->wipeEverything();
    EXPECT_EQ(changed.count(), 2);
    const ProfileRecord next = addProfile(QStringLiteral("Next"));
    EXPECT_EQ(store->activeProfileId(), next.id);
    const AttachmentRecord again
        = store->addAttachmentBytes("scan", QStringLiteral("report"), QStringLiteral("r"),
                                    QStringLiteral("application/pdf"), std::nullopt);
    // Reading the bytes back shows that the removed folder is made anew and that the kept blob key
    // still works.
    QFile copy(store->materializeAttachment(again));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("scan"));
    EXPECT_EQ(secureStorage.read(SecureKeys::kBlobKeyName), blobKey);
}

TEST_F(WipeTest, TheKeptDatabaseKeyGoesAndTheVaultStillOpens)
{
    reopen(); // the first open of an existing vault keeps its key
    ASSERT_TRUE(secureStorage.read(SecureKeys::kDatabaseRawKeyName));

    store->wipeEverything();

    // The wipe drops this entry, unlike the two keys compared in the test above; the reopen below
    // has to manage without it and stores it again.
    EXPECT_FALSE(secureStorage.read(SecureKeys::kDatabaseRawKeyName));
    const ProfileRecord kept = addProfile(QStringLiteral("After"));
    reopen();
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first().id, kept.id);
    EXPECT_TRUE(secureStorage.read(SecureKeys::kDatabaseRawKeyName));
}

TEST_F(WipeTest, ARowThatCannotBeDeletedKeepsEverything)
{
    // The trigger fires for each deleted row, so it takes effect only because a profile row
    // exists.
    store->db().execute(
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON profile BEGIN SELECT RAISE(ABORT, 'no'); END");
    QSignalSpy changed(store.get(), &LocalStore::changed);
    EXPECT_THROW(store->wipeEverything(), DatabaseError);
    for (const QString &table : kRecordTables)
        EXPECT_EQ(count(table), 1) << table.toStdString();
    EXPECT_EQ(store->activeProfileId(), profileId);
    EXPECT_EQ(changed.count(), 0);
    // The file is still there, so files must not be removed before the row deletes have succeeded.
    EXPECT_TRUE(QFileInfo::exists(QDir(blobsDir()).filePath(attachment.sha256 + QStringLiteral(".enc"))));
}

TEST_F(WipeTest, AttachmentFolderThatCannotBeRemovedStillLeavesAnEmptyStore)
{
    // Behind a link the files can be deleted but the folder entry cannot.
    const QString elsewhere = QDir(documentsDir()).filePath(QStringLiteral("elsewhere"));
    // The real folder moves away and a link takes its place, so the path still leads to the files.
    ASSERT_TRUE(QDir().rename(blobsDir(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, blobsDir()));
    QSignalSpy changed(store.get(), &LocalStore::changed);

    // The error is raised late: the checks below find the rows gone and the change already
    // announced, so callers must not take it to mean that nothing was wiped.
    EXPECT_FALSE(stateErrorOf([&] { store->wipeEverything(); }).isEmpty());

    EXPECT_EQ(nonEmptyTables(), QStringList({ "local_device" }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_FALSE(store->activeProfileId());
}

} // namespace
} // namespace corvane
