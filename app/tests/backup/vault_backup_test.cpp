/*
 * Tests that restoring a backup replaces a vault completely or, when it fails, leaves it
 * unchanged. A source store is filled with known records and written out as backup text, and a
 * second store holding other data is restored from that text. The two are then compared by their
 * database rows, by the lists held in memory and by the attachment files on disk. The same checks
 * cover a restore on a worker thread, writes made to fail by a trigger, payloads with unknown
 * tables or columns, and old files that are dated ahead or cannot be removed.
 */
#include "support/peer_store.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"

#include "data/db_query.h"
#include "data/vault_worker.h"
#include "state_error.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace corvane {
namespace {

// Every row of every table a backup holds, each cell with its stored type.
using Snapshot = QMap<QString, QStringList>;

// Rows are sorted by id so that two stores compare equal whatever order their rows were inserted
// in. The type name goes into each cell's text, so an integer 1 and a text "1" differ. SELECT *
// takes in columns added to the schema later without a change here.
Snapshot snapshotOf(LocalStore &store)
{
    Snapshot tables;
    for (const VaultPayload::TableKey &table : VaultPayload::tableKeys()) {
        QStringList rows;
        forEachDbRow(store.db(), QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table.table), {},
                     [&rows](const DbRow &row) {
                         QStringList cells;
                         for (int i = 0; i < row.size(); ++i) {
                             const QVariant value = row.values().at(i);
                             cells.append(row.columns().at(i) + QLatin1Char('=') + value.typeName()
                                          + QLatin1Char(':') + value.toString());
                         }
                         rows.append(cells.join(QLatin1Char('|')));
                     });
        tables.insert(table.table, rows);
    }
    return tables;
}

// The attachment files a backup of the store carries: those of live rows.
QSet<QString> liveFiles(LocalStore &store)
{
    // Files are named by the digest of their content, so two rows with the same content add one
    // name to the set.
    QSet<QString> names;
    forEachDbRow(
        store.db(), QStringLiteral("SELECT sha256 FROM attachment WHERE deleted = 0"), {},
        [&names](const DbRow &row) { names.insert(row.value(QStringLiteral("sha256")).toString()); });
    return names;
}

// What the screens read: the lists in memory, which must match the rows.
struct MemoryView
{
    QStringList profileIds;
    int reports = 0;
    int observations = 0;
    std::optional<QString> active;
    friend bool operator==(const MemoryView &, const MemoryView &) = default;
};

MemoryView inMemory(LocalStore &store)
{
    MemoryView view {
        {}, int(store.reports().size()), int(store.observations().size()), store.activeProfileId()
    };
    for (const ProfileRecord &profile : store.profiles())
        view.profileIds.append(profile.id);
    view.profileIds.sort();
    return view;
}

// Builds from SQL the view that inMemory builds from the lists. The active profile is supplied by
// the caller and not read here, so in expectListsAgree the comparison really concerns the ids and
// the two counts.
MemoryView inDatabase(LocalStore &store, const std::optional<QString> &active)
{
    MemoryView view;
    forEachDbRow(
        store.db(), QStringLiteral("SELECT id FROM profile WHERE deleted = 0"), {},
        [&view](const DbRow &row) { view.profileIds.append(row.value(QStringLiteral("id")).toString()); });
    view.profileIds.sort();
    const auto count = [&store](const QString &sql) {
        // A count(*) without grouping returns one row even for an empty table, so the result can
        // be dereferenced.
        return int(firstRow(store.db(), sql)->values().first().toLongLong());
    };
    view.reports = count(QStringLiteral("SELECT count(*) FROM report WHERE deleted = 0"));
    view.observations = count(QStringLiteral("SELECT count(*) FROM observation WHERE deleted = 0"));
    view.active = active;
    return view;
}

ManualObservationInput reading(const QString &code, const QString &value, const QString &unit)
{
    return { .parameterCode = code,
             .valueReported = value,
             .unitReported = unit,
             .source = QStringLiteral("manual") };
}

// A household with a row in every table: two profiles and a deleted one,
// a report, history, a medicine with its schedule and a dose, a visit with
// a new doctor, a reminder, a habit with its log, a note, and attachments
// (one deleted).
void fillVault(LocalStore &store, const QString &name, bool withReports = true)
{
    const QDateTime now = store.clock().now();
    const QString self
        = store.createProfile({ .name = name, .relation = QStringLiteral("self"), .heightCm = 171.5 }).id;
    const QString child
        = store.createProfile({ .name = QStringLiteral("Milo"), .relation = QStringLiteral("child") }).id;
    const QString gone
        = store.createProfile({ .name = QStringLiteral("Old"), .relation = QStringLiteral("other") }).id;
    store.reload();
    // The deleted profile stays as a row with its flag set. The snapshot sees it while the lists
    // do not, so a restore that dropped deleted rows would be noticed.
    store.softDeleteProfile(gone);
    if (withReports) {
        const ReportRecord report = *store.addManualPanel(
            now, self, QStringLiteral("Blood count"),
            { reading(QStringLiteral("HGB"), QStringLiteral("13.5"), QStringLiteral("g/dL")),
              reading(QStringLiteral("WBC"), QStringLiteral("6.1"), QStringLiteral("10^9/L")) });
        // The household name is part of the bytes, so vaults filled under different names hold
        // files with different digests and a leftover file can be told from a restored one.
        store.addAttachmentBytes("report scan " + name.toUtf8(), QStringLiteral("report"), report.id,
                                 QStringLiteral("application/pdf"), QStringLiteral("scan.pdf"));
    }
    store.addCondition(self, QStringLiteral("Asthma"));
    store.addAllergy(self, QStringLiteral("Penicillin"), QStringLiteral("rash"), QStringLiteral("mild"));
    store.addImmunization(child, QStringLiteral("MMR"), QStringLiteral("2020-01-02"));
    const QString procedure = store.addProcedure(self, QStringLiteral("X-ray"), QStringLiteral("2021-03-04"));
    store.addFamilyHistory(self, QStringLiteral("Diabetes"), QStringLiteral("mother"));
    store.addEmergencyContact(self, QStringLiteral("Ana"), QStringLiteral("sister"), QStringLiteral("555"));
    const QString medicine = store.addMedication(
        self, { .name = QStringLiteral("Salbutamol"), .kind = QStringLiteral("inhaler") });
    store.addMedicationSchedule(medicine, { QStringLiteral("08:00") });
    store.logMedicationTaken(self, medicine, QDateTime(now.date(), QTime(8, 0)));
    const VisitRecord visit = store.addVisit(self,
                                             { .doctorName = QStringLiteral("Dr. Reyes"),
                                               .visitedAt = now,
                                               .reason = QStringLiteral("Check-up") });
    store.addReminder(child, QStringLiteral("custom"), QStringLiteral("Dentist"), now.addDays(3),
                      std::nullopt);
    const QString habit = store.addHabit(self,
                                         { .title = QStringLiteral("Walk"),
                                           .kind = QStringLiteral("yes_no"),
                                           .daysMask = QStringLiteral("1111111") });
    store.addHabitLogEntry(habit, self, self, now.date().toString(Qt::ISODate), QStringLiteral("yes_no"), {});
    store.addNote(child,
                  { .title = QStringLiteral("Sleep"),
                    .body = QStringLiteral("Slept well"),
                    .whenKind = QStringLiteral("none"),
                    .tags = { QStringLiteral("sleep") } });
    store.addAttachmentBytes("visit letter " + name.toUtf8(), QStringLiteral("visit"), visit.id,
                             QStringLiteral("text/plain"), QStringLiteral("letter.txt"));
    // This attachment ends up as a deleted row. Its row belongs to the snapshot, but liveFiles
    // leaves its file out.
    const AttachmentRecord dropped
        = store.addAttachmentBytes("dropped " + name.toUtf8(), QStringLiteral("procedure"), procedure,
                                   QStringLiteral("text/plain"), std::nullopt);
    store.softDeleteAttachment(dropped.id);
    // The second profile is made active so that a restore which merely fell back to the first one
    // would give a different active id.
    store.switchProfile(child);
    store.reload();
}

// An older backup: one profile with one report of one reading.
const QString kArchive = QStringLiteral(
    R"({"format":"lumenary-export-v1","profiles":[{"id":"a","name":"Alice"}],)"
    R"("reports":[{"id":"r","profile_id":"a","title":"Blood"}],)"
    R"("observations":[{"report_id":"r","parameter_code":"HGB","value_reported":"13"}]})");

class VaultBackupTest : public StoreFixture
{
protected:
    // The store as it stands: rows, in-memory lists and attachment files.
    struct State
    {
        // The three parts can go wrong separately: rows may be right while the lists are stale, or
        // both may be right while files are left over or lost.
        Snapshot rows;
        MemoryView memory;
        QSet<QString> files;
    };
    static State stateOf(LocalStore &of) { return { snapshotOf(of), inMemory(of), of.storedBlobNames() }; }

    // Fails when the rows were changed without the lists being reloaded from them.
    static void expectListsAgree(LocalStore &of)
    {
        EXPECT_EQ(inMemory(of), inDatabase(of, of.activeProfileId()));
    }

    // The vault of another household after onboarding and a few records.
    void changeEverything(LocalStore &of)
    {
        const QString extra
            = of.createProfile({ .name = QStringLiteral("Zoe"), .relation = QStringLiteral("other") }).id;
        of.addManualPanel(clock.now(), extra, QStringLiteral("Lipids"),
                          { line(QStringLiteral("LDL"), QStringLiteral("99")) });
        // The attachment hangs on the first report in the list, so the store must hold a report by
        // now.
        of.addAttachmentBytes("someone else's file", QStringLiteral("report"), of.reports().first().id,
                              QStringLiteral("text/plain"), std::nullopt);
        of.addNote(extra,
                   { .title = QStringLiteral("Other"),
                     .body = QStringLiteral("x"),
                     .whenKind = QStringLiteral("none") });
        // Plain SQL gives the renamed rows a later time than the backup's. A restore that merged
        // by time would keep 'Renamed', where a true replacement does not.
        of.db().execute(QStringLiteral("UPDATE profile SET name = 'Renamed', updated_at = updated_at + 5"));
        // The rows are removed outright, not flagged, so the restore has to insert them again and
        // cannot get by with updates.
        of.db().execute(QStringLiteral("DELETE FROM habit_log"));
        // The SQL above went past the store, so its lists must be read again to match the rows.
        of.reload();
    }

    static QString textOf(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
};

TEST_F(VaultBackupTest, ARestoreBringsBackExactlyTheBackupWhateverTheVaultHeld)
{
    struct Case
    {
        const char *what;
        bool ownVault; // restored on the vault it was made from
        QString onboardedName; // else a new vault onboarded with this profile
        bool withReports;
    };
    // The second case gives the new vault a profile whose name matches the backup's apart from
    // case, which a merge by name would fold together. The third leaves the backup without any
    // report while the target has some that must go.
    const QList<Case> cases {
        { "own backup on the same vault", true, {}, true },
        { "new vault, same name in another case", false, QStringLiteral("ALICE"), true },
        { "backup without reports", false, QStringLiteral("Alice"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PeerStore source;
        fillVault(*source, QStringLiteral("Alice"), c.withReports);
        const State before = stateOf(*source);
        const QString backup = vaultBackupText(*source);

        PeerStore other;
        LocalStore &target = c.ownVault ? *source : *other;
        if (c.ownVault) {
            changeEverything(target);
        } else {
            const QString onboarded
                = target.createProfile({ .name = c.onboardedName, .relation = QStringLiteral("self") }).id;
            // This report belongs to the onboarded profile and must not survive, even though the
            // backup has a profile of the same name.
            target.addManualPanel(clock.now(), onboarded, QStringLiteral("Kept?"),
                                  { line(QStringLiteral("HGB"), QStringLiteral("12")) });
            target.reload();
            changeEverything(target);
        }
        // Without this difference the comparisons after the restore would pass even if it did
        // nothing.
        ASSERT_NE(snapshotOf(target), before.rows);

        int notified = 0;
        QObject::connect(&target, &LocalStore::changed, [&notified] { ++notified; });
        restoreBackupText(target, backup);

        const State after = stateOf(target);
        // The rows are compared with the state taken before the backup. In the first case source
        // and target are one store, so reading the source again would only compare the result with
        // itself.
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.memory, before.memory);
        // The old vault's files are gone: every file left is named by a
        // restored row (a deleted one keeps its file, as it does anywhere).
        EXPECT_TRUE(after.files.contains(liveFiles(*source)));
        for (const QString &file : after.files)
            EXPECT_TRUE(target.isBlobReferenced(file)) << file.toStdString();
        // At least one signal is required and no exact number, since a restore may announce more
        // than one change.
        EXPECT_GE(notified, 1);
        expectListsAgree(target);
        for (const QString &file : after.files)
            EXPECT_FALSE(target.blobContent(file).isEmpty());
    }
}

TEST_F(VaultBackupTest, TheRowsAreWrittenAwayFromTheStoresThreadOnAConnectionOfTheirOwn)
{
    PeerStore source;
    fillVault(*source, QStringLiteral("Alice"));
    const State before = stateOf(*source);
    const QString backup = vaultBackupText(*source);
    fillVault(*store, QStringLiteral("Bea"));

    // The restore is shared because the job that writes the rows and the finish call below both
    // need the same object, and the job runs on another thread.
    auto restore = std::make_shared<VaultRestore>(*store, backup.toUtf8());
    VaultWorker worker(*store);
    bool ran = false;
    worker.run<bool>(
        [restore](Database &db) {
            restore->run(db);
            return true;
        },
        nullptr, [&ran](bool) { ran = true; },
        [](const std::exception_ptr &) { ADD_FAILURE() << "the restore failed"; },
        VaultWorker::Reload::AfterSuccess);
    // qWaitFor keeps the event loop running, so the worker's answer can be delivered to this
    // thread; a blocking wait would hold it back. After a failure ran stays false and this
    // assertion ends the test once the 20 seconds are over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 20000));
    // The finishing step takes the store itself and not the worker's connection, so it runs here,
    // once the rows are known to be written.
    restore->finish(*store);
    EXPECT_EQ(snapshotOf(*store), before.rows);
    EXPECT_EQ(inMemory(*store), before.memory);
    // The sets are equal: the files of the former vault are gone, and the source's deleted
    // attachment brought no file along.
    EXPECT_EQ(store->storedBlobNames(), liveFiles(*source));
}

TEST_F(VaultBackupTest, AFailingWriteHalfwayLeavesTheVaultAsItWas)
{
    PeerStore source;
    fillVault(*source, QStringLiteral("Alice"));
    const QString backup = vaultBackupText(*source);
    fillVault(*store, QStringLiteral("Bea"));

    // A delete among the first rows removed, an insert among the last written.
    for (const auto &[event, table] :
         QList<std::pair<QString, QString>> { { QStringLiteral("DELETE"), QStringLiteral("note") },
                                              { QStringLiteral("INSERT"), QStringLiteral("habit_log") } }) {
        SCOPED_TRACE(QString(event + QLatin1Char(' ') + table).toStdString());
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open.
        // Statements that succeeded before it are undone only if the restore itself rolls back,
        // which is what this provokes.
        store->db().execute(
            QStringLiteral("CREATE TRIGGER fault BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .arg(event, table));
        const State before = stateOf(*store);
        EXPECT_THROW(restoreBackupText(*store, backup), std::exception);
        const State after = stateOf(*store);
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.memory, before.memory);
        EXPECT_EQ(after.files, before.files); // the backup's files went again
        expectListsAgree(*store);
        // The next pass creates a trigger of the same name, and the last restore needs to write
        // without one.
        store->db().execute(QStringLiteral("DROP TRIGGER fault"));
    }
    // The same backup now goes through, so the two failed attempts left nothing behind that stands
    // in its way.
    restoreBackupText(*store, backup);
    EXPECT_EQ(snapshotOf(*store), snapshotOf(*source));
}

TEST_F(VaultBackupTest, ABackupWithTablesOrColumnsThisVersionDoesNotKnowIsRefusedFirst)
{
    PeerStore source;
    fillVault(*source, QStringLiteral("Alice"));
    const QJsonObject backup = QJsonDocument::fromJson(vaultBackupText(*source).toUtf8()).object();
    fillVault(*store, QStringLiteral("Bea"));
    const State before = stateOf(*store);

    QJsonObject newTable = backup;
    newTable.insert(QStringLiteral("pets"),
                    QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("p1") } } });
    // Qt's JSON types are values: changing newColumn leaves backup alone, and the note and the
    // array taken out of it are copies that have to be put back.
    QJsonObject newColumn = backup;
    QJsonArray notes = newColumn.value(QStringLiteral("notes")).toArray();
    QJsonObject note = notes.at(0).toObject();
    note.insert(QStringLiteral("mood"), QStringLiteral("calm"));
    notes.replace(0, note);
    newColumn.insert(QStringLiteral("notes"), notes);

    for (const QJsonObject &payload : { newTable, newColumn }) {
        // The rest of each payload is valid, so restoring the known part and passing over the
        // unknown one would be possible; it must be refused with this message instead.
        EXPECT_EQ(stateErrorOf([&] { restoreBackupText(*store, textOf(payload)); }), kBackupFromNewerVersion);
        const State after = stateOf(*store);
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.files, before.files);
    }
}

// The old vault's files go whatever their times say: written in the very
// millisecond the restore begins, or dated ahead after the clock was set back.
TEST_F(VaultBackupTest, ARestoreRemovesTheOldVaultsFilesWhateverTheirTimes)
{
    PeerStore source;
    fillVault(*source, QStringLiteral("Alice"));
    const QString vaultBackup = vaultBackupText(*source);
    // The last member is the set of files expected afterwards: the source's live files for the
    // vault backup, none for the archive, which carries no attachments.
    for (const auto &[what, backup, left] :
         QList<std::tuple<const char *, QString, QSet<QString>>> { { "vault", vaultBackup, liveFiles(*source) },
                                                                  { "archive", kArchive, {} } }) {
        SCOPED_TRACE(what);
        // The name differs from pass to pass, so the second pass writes files with new content and
        // digests.
        fillVault(*store, QStringLiteral("Bea ") + QLatin1String(what));
        // Dated an hour ahead: no time read from the clock is past them.
        const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
        // On disk a blob is its digest followed by ".enc". Qt can set a file's time only while the
        // file is open.
        for (const QString &name : store->storedBlobNames()) {
            QFile file(QDir(store->blobFolderPath()).filePath(name + QStringLiteral(".enc")));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(ahead, QFileDevice::FileModificationTime));
        }
        restoreBackupText(*store, backup);
        EXPECT_EQ(store->storedBlobNames(), left);
    }
}

TEST_F(VaultBackupTest, AnArchiveRestoreThatCommittedSucceedsWhenOldFilesCannotBeRemoved)
{
    fillVault(*store, QStringLiteral("Alice"));
    // The folder of opened copies cannot be emptied: a file stands in its place.
    QDir(attachmentTempDir()).removeRecursively();
    // A plain file at the folder's path means the folder can be neither listed nor cleared as one.
    QFile blocker(attachmentTempDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(restoreBackupText(*store, kArchive));
    EXPECT_TRUE(store->storedBlobNames().isEmpty());
    // The archive's single Alice replaced the two live profiles written by fillVault, so the
    // restore took full effect despite the folder it could not empty.
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Alice"));
    EXPECT_EQ(store->observations().size(), 1);
}

} // namespace
} // namespace corvane
