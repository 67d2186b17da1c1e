// Two connections on one vault file, the store's (this thread) and the vault
// worker's, as the app runs them: the user's saves on the store's connection
// while a merge, an export or a restore works on the worker's.
#include "support/debug_capture.h"
#include "support/peer_store.h"
#include "support/store_fixture.h"

#include "data/db_query.h"
#include "data/legacy_user_db.h"
#include "data/store_transaction.h"
#include "data/vault_worker.h"
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "state_error.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// `reports` reports of `perReport` readings each for the profile, planted in
// two statements (a store would take far longer to write them one by one).
void plantPanels(Database &db, const QString &profileId, const QString &prefix, int reports, int perReport)
{
    db.transaction([&] {
        db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO report (id, profile_id, title, collected_at, source, status, "
                                  "created_at, updated_at, hlc) "
                                  "SELECT ? || '-r' || i, ?, 'Panel ' || i, 1700000000000 + i * 86400000, "
                                  "'manual', 'verified', 1, 1, '1-0-local' FROM n"),
                   { reports, prefix, profileId });
        db.execute(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                       "INSERT INTO observation (id, profile_id, report_id, parameter_code, observed_at, "
                       "value_reported, unit_reported, value_num, ref_low, ref_high, source, verified, "
                       "created_at, updated_at, hlc) "
                       "SELECT ? || '-o' || i, ?, ? || '-r' || (i / ? + 1), 'code-' || (i % ?), "
                       "1700000000000 + (i / ? + 1) * 86400000, (i % 90) || '.5', 'g/dL', (i % 90) + 0.5, "
                       "10, 80, 'manual', 1, 1, 1, '1-0-local' FROM n"),
                   { reports * perReport, prefix, profileId, prefix, perReport, perReport, perReport });
    });
}

QString shaOf(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

qint64 countIn(Database &db, const QString &sql, const QVariantList &args = {})
{
    return firstRow(db, sql, args)->values().at(0).toLongLong();
}

// The user's saves, each as its flow makes it, with what the screen reads
// to show it and what the database must hold afterwards.
class UserSaves
{
public:
    struct Kind
    {
        QString name;
        std::function<QString(int)> save; // the n-th save of this kind; returns what identifies it
        std::function<bool(const QString &)> shown;
        std::function<bool(Database &, const QString &)> stored;
    };
    struct Made
    {
        int kind;
        QString id;
    };

    UserSaves(LocalStore &store, const Clock &clock, const QString &profileId)
        : _store(store)
    {
        // The dose times, one a save.
        QStringList times;
        for (int minute = 0; minute < 60; ++minute)
            times.append(QStringLiteral("06:%1").arg(minute, 2, 10, QLatin1Char('0')));
        _medicine = store.addMedication(profileId, { .name = QStringLiteral("Metformin"),
                                                     .kind = QStringLiteral("allopathic") });
        store.addMedicationSchedule(_medicine, times);
        const QDate today = clock.now().date();

        kinds.append({ QStringLiteral("a visit with a new doctor"),
                       [this, &clock, profileId](int n) {
                           return _store
                               .addVisit(profileId, { .doctorName = QStringLiteral("Dr New %1").arg(n),
                                                      .visitedAt = clock.now() })
                               .id;
                       },
                       [this, profileId](const QString &id) {
                           const QList<VisitRecord> visits = _store.listVisits(profileId);
                           return std::any_of(visits.cbegin(), visits.cend(), [&id](const VisitRecord &v) {
                               return v.id == id && v.providerName && v.providerName->startsWith(QLatin1String("Dr New"));
                           });
                       },
                       [](Database &db, const QString &id) {
                           return countIn(db, QStringLiteral("SELECT count(*) FROM visit v JOIN provider p ON "
                                                             "p.id = v.provider_id WHERE v.id = ?"),
                                          { id })
                               == 1;
                       } });
        kinds.append({ QStringLiteral("a dose"),
                       [this, today, profileId](int n) {
                           const QString hm = QStringLiteral("06:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
                           _store.logMedicationTaken(profileId, _medicine,
                                                     QDateTime(today, QTime::fromString(hm, QStringLiteral("HH:mm"))));
                           return hm;
                       },
                       [this, profileId](const QString &hm) {
                           const QList<MedicationDoseSlot> doses = _store.listTodaysDoses(profileId);
                           return std::any_of(doses.cbegin(), doses.cend(), [&hm](const MedicationDoseSlot &d) {
                               return d.hm == hm && d.status == QStringLiteral("taken");
                           });
                       },
                       [this, today](Database &db, const QString &hm) {
                           const QDateTime slot(today, QTime::fromString(hm, QStringLiteral("HH:mm")));
                           return countIn(db,
                                          QStringLiteral("SELECT count(*) FROM medication_log WHERE medication_id = ? "
                                                         "AND status = 'taken' AND deleted = 0 AND scheduled_for = ?"),
                                          { _medicine, slot.toMSecsSinceEpoch() })
                               == 1;
                       } });
        kinds.append({ QStringLiteral("a medicine"),
                       [this, profileId](int n) {
                           QString id;
                           // As the medicine editor saves: the medicine and its schedule together.
                           inStoreTransaction(_store, [&] {
                               id = _store.addMedication(profileId, { .name = QStringLiteral("Vitamin %1").arg(n),
                                                                      .kind = QStringLiteral("other") });
                               _store.addMedicationSchedule(id, { QStringLiteral("21:00") });
                           });
                           return id;
                       },
                       [this, profileId](const QString &id) {
                           const QList<MedicalItem> medicines = _store.listMedications(profileId);
                           return std::any_of(medicines.cbegin(), medicines.cend(),
                                              [&id](const MedicalItem &m) { return m.id == id; });
                       },
                       [](Database &db, const QString &id) {
                           return countIn(db, QStringLiteral("SELECT count(*) FROM medication_schedule WHERE "
                                                             "medication_id = ? AND deleted = 0"),
                                          { id })
                               == 1;
                       } });
        kinds.append({ QStringLiteral("a report Save"),
                       [this, profileId](int n) {
                           EditableMatch hgb { .code = QStringLiteral("hgb"), .value = QString::number(10 + n) };
                           EditableMatch ldl { .code = QStringLiteral("ldl"), .value = QString::number(100 + n) };
                           const QList<ReviewPanelGroup> groups {
                               { QStringLiteral("cbc"), QStringLiteral("Blood count"), { &hgb } },
                               { QStringLiteral("lipid"), QStringLiteral("Lipids"), { &ldl } },
                           };
                           const ReportFile pdf { QByteArray("%PDF-1.4 report ") + QByteArray::number(n),
                                                  QStringLiteral("application/pdf"), QStringLiteral("report.pdf") };
                           const SavedPanels saved = saveReviewedPanels(
                               _store, profileId, QDateTime(QDate(2024, 3, 2), QTime(8, n % 60)),
                               QStringLiteral("Save %1").arg(n), groups, pdf);
                           if (saved.count != 2 || !saved.fileKept)
                               throw StateError(QStringLiteral("the save stored less than it was given"));
                           return saved.first->id;
                       },
                       [this](const QString &id) {
                           const auto &reports = _store.reports();
                           const auto &readings = _store.observations();
                           return std::any_of(reports.cbegin(), reports.cend(),
                                              [&id](const ReportRecord &r) { return r.id == id; })
                               && std::any_of(readings.cbegin(), readings.cend(),
                                              [&id](const ObservationRecord &o) { return o.reportId == id; })
                               && !_store.listAttachments(QStringLiteral("report"), id).isEmpty();
                       },
                       [](Database &db, const QString &id) {
                           return countIn(db, QStringLiteral("SELECT count(*) FROM observation WHERE report_id = ? "
                                                             "AND deleted = 0"),
                                          { id })
                               == 1
                               && countIn(db, QStringLiteral("SELECT count(*) FROM attachment WHERE owner_id = ?"),
                                          { id })
                               == 1;
                       } });
    }

    // One save of the next kind in turn; a failure is recorded, not thrown.
    void saveOne()
    {
        const int kind = _next++ % int(kinds.size());
        try {
            made.append({ kind, kinds.at(kind).save(_next) });
        } catch (const std::exception &error) {
            failures.append(kinds.at(kind).name + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }

    // Every save made is on screen and in the database.
    void expectEveryOneShownAndStored(Database &db, const QList<Made> &which) const
    {
        for (const Made &save : which) {
            const Kind &kind = kinds.at(save.kind);
            EXPECT_TRUE(kind.shown(save.id)) << kind.name.toStdString() << " " << save.id.toStdString();
            EXPECT_TRUE(kind.stored(db, save.id)) << kind.name.toStdString() << " " << save.id.toStdString();
        }
    }

    QList<Kind> kinds;
    QList<Made> made;
    QStringList failures;

private:
    LocalStore &_store;
    QString _medicine;
    int _next = 0;
};

class VaultContentionTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        profile = addProfile(QStringLiteral("Asha")).id;
        saves = std::make_unique<UserSaves>(*store, clock, profile);
    }

    // The lists the screens read agree with the rows.
    void expectListsAgreeWithTheDatabase()
    {
        const StoreLists read = LocalStore::readLists(store->db(), store->listsQuery());
        EXPECT_EQ(store->profiles(), read.profiles);
        EXPECT_EQ(store->reports(), read.reports);
        EXPECT_EQ(store->observations(), read.observations);
    }

    bool waitIdle(VaultWorker &worker, int ms = 60'000)
    {
        return QTest::qWaitFor([&] { return !worker.isBusy(); }, ms);
    }

    // A job on the store's worker that runs `job` and hands back nothing;
    // true once the job itself has ended (its lists may still be read).
    template<typename Job>
    std::shared_ptr<std::atomic<bool>> runOnWorker(Job job,
                                                   VaultWorker::Reload reload = VaultWorker::Reload::AfterChange)
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        VaultWorker::of(*store).run<bool>(
            [job, ended](Database &db) mutable {
                const auto end = qScopeGuard([&ended] { *ended = true; });
                job(db);
                return true;
            },
            nullptr, {},
            [this](const std::exception_ptr &error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    workerFailure = QString::fromUtf8(e.what());
                }
            },
            reload);
        return ended;
    }

    QString profile;
    std::unique_ptr<UserSaves> saves;
    QString workerFailure;
};

TEST_F(VaultContentionTest, TheVaultKeepsAWriteAheadLogThatReadersAndTheWriterShareAndLeavesNoneAtClose)
{
    const QString path = QDir(documentsDir()).filePath(kUserDbFileName);
    EXPECT_EQ(firstRow(store->db(), QStringLiteral("PRAGMA journal_mode"))->values().at(0).toString(),
              QStringLiteral("wal"));

    // Another connection reads one snapshot throughout: the store writes
    // meanwhile without waiting, and the snapshot does not move.
    Database reader = openUserDb();
    reader.readTransaction([&] {
        const qint64 before = countIn(reader, QStringLiteral("SELECT count(*) FROM visit"));
        saves->kinds.first().save(1);
        EXPECT_EQ(countIn(reader, QStringLiteral("SELECT count(*) FROM visit")), before);
    });
    EXPECT_EQ(countIn(reader, QStringLiteral("SELECT count(*) FROM visit")), 1);
    reader.close();

    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
    store.reset();
    // Written back into the file, which stands alone.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")) && QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    reopen();
    EXPECT_EQ(store->listVisits(profile).size(), 1);
}

TEST_F(VaultContentionTest, AUserSaveWaitsForTheOtherConnectionsWriteThenSucceeds)
{
    // Each save, while the worker's connection holds a write it began before
    // the save: a read-then-write transaction used to fail at once, a plain
    // write to wait out the whole timeout.
    for (int kind = 0; kind < saves->kinds.size(); ++kind) {
        SCOPED_TRACE(saves->kinds.at(kind).name.toStdString());
        std::atomic<bool> holding = false;
        std::promise<void> release;
        Database db = openUserDb();
        std::thread other([&, gate = release.get_future()]() mutable {
            try {
                db.setBusyTimeout(30'000);
                db.transaction([&] {
                    db.execute(QStringLiteral("INSERT INTO provider (id, profile_id, name, created_at, updated_at, "
                                              "hlc) VALUES (?, ?, 'Held', 1, 1, '1-0-local')"),
                               { QStringLiteral("held-%1").arg(kind), profile });
                    holding = true;
                    gate.wait_for(300ms);
                });
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
                holding = true;
            }
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return holding.load(); }, 30'000));
        QString id;
        EXPECT_NO_THROW(id = saves->kinds.at(kind).save(kind + 1));
        // It could begin only once the other write had committed.
        EXPECT_EQ(countIn(store->db(), QStringLiteral("SELECT count(*) FROM provider WHERE id = ?"),
                          { QStringLiteral("held-%1").arg(kind) }),
                  1);
        release.set_value();
        other.join();
        EXPECT_FALSE(store->db().inTransaction());
        EXPECT_TRUE(saves->kinds.at(kind).shown(id));
        EXPECT_TRUE(saves->kinds.at(kind).stored(db, id));
        EXPECT_EQ(countIn(db, QStringLiteral("SELECT count(*) FROM provider WHERE id = ?"),
                          { QStringLiteral("held-%1").arg(kind) }),
                  1);
    }
}

TEST_F(VaultContentionTest, SavesMadeWhileAMergeWritesAndAnExportReadsAllSucceedAndStay)
{
    // A peer's vault of a few thousand readings, merged in steps.
    PeerStore peer;
    const QString peerProfile = peer->createProfile({ .name = QStringLiteral("Ben"), .relation = "partner" }).id;
    plantPanels(peer->db(), peerProfile, QStringLiteral("peer"), 300, 10);
    const QByteArray payload = VaultPayload(*peer).exportVaultMap().toCompactText().toUtf8();
    const VaultPayload::Context context = VaultPayload::Context::of(*store);

    // The merge holds its write lock at its third check (a step begun): the
    // user's save made then waits for that step, and another after it goes
    // in between two steps.
    std::atomic<int> checks = 0;
    std::atomic<int> heldAt = 0;
    const auto merged = runOnWorker([&, context](Database &db) {
        VaultPayload(context, db).mergeFromExportUtf8(payload, [&] {
            if (++checks == 3) {
                heldAt = 3;
                std::this_thread::sleep_for(200ms);
            }
        });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldAt.load() == 3; }, 60'000));
    saves->saveOne();
    EXPECT_GT(checks.load(), 3) << "the save did not wait for the merge's step";
    while (!*merged) {
        saves->saveOne();
        QTest::qWait(1);
    }
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));
    EXPECT_TRUE(workerFailure.isEmpty()) << workerFailure.toStdString();

    // The export reads one snapshot; saves made while it reads go in at once
    // and are not in it.
    std::promise<void> savedDuringExport;
    std::atomic<bool> reading = false;
    QByteArray exported;
    runOnWorker(
        [&, context, gate = savedDuringExport.get_future().share()](Database &db) {
            VaultPayload(context, db).writeVault([&](QByteArrayView piece) {
                if (!reading.exchange(true))
                    gate.wait();
                exported += piece;
            });
        },
        VaultWorker::Reload::Never);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 60'000));
    const QString visitDuringExport = saves->kinds.at(0).save(1000);
    saves->made.append({ 0, visitDuringExport });
    for (int i = 0; i < int(saves->kinds.size()); ++i)
        saves->saveOne();
    savedDuringExport.set_value();
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));
    EXPECT_TRUE(workerFailure.isEmpty()) << workerFailure.toStdString();
    EXPECT_GT(exported.size(), 0);
    EXPECT_FALSE(exported.contains(visitDuringExport.toUtf8()));

    EXPECT_TRUE(saves->failures.isEmpty()) << saves->failures.join(QLatin1Char('\n')).toStdString();
    Database db = openUserDb();
    saves->expectEveryOneShownAndStored(db, saves->made);
    EXPECT_EQ(countIn(db, QStringLiteral("SELECT count(*) FROM observation WHERE id LIKE 'peer-o%'")), 3000);
    expectListsAgreeWithTheDatabase();
}

TEST_F(VaultContentionTest, SavesMadeWhileARestoreRunsAllSucceedAndThoseAfterItsWriteStay)
{
    plantPanels(store->db(), profile, QStringLiteral("mine"), 300, 10);
    store->reload();
    const QByteArray backup = vaultBackupText(*store).toUtf8();
    // The vault goes on after the backup; the restore puts it back.
    plantPanels(store->db(), profile, QStringLiteral("later"), 20, 10);
    store->reload();

    auto restore = std::make_shared<VaultRestore>(*store, backup);
    std::atomic<bool> written = false;
    const auto restored = runOnWorker(
        [restore, &written](Database &db) {
            restore->run(db);
            written = true;
        },
        VaultWorker::Reload::AfterSuccess);
    QList<UserSaves::Made> afterTheWrite;
    while (!*restored) {
        const bool after = written.load();
        const qsizetype before = saves->made.size();
        saves->saveOne();
        if (after && saves->made.size() > before)
            afterTheWrite.append(saves->made.last());
        QTest::qWait(1);
    }
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));
    restore->finish(*store);
    EXPECT_TRUE(workerFailure.isEmpty()) << workerFailure.toStdString();
    for (int i = 0; i < int(saves->kinds.size()); ++i) {
        saves->saveOne();
        afterTheWrite.append(saves->made.last());
    }

    EXPECT_TRUE(saves->failures.isEmpty()) << saves->failures.join(QLatin1Char('\n')).toStdString();
    Database db = openUserDb();
    saves->expectEveryOneShownAndStored(db, afterTheWrite);
    EXPECT_EQ(countIn(db, QStringLiteral("SELECT count(*) FROM observation WHERE id LIKE 'later-%'")), 0);
    EXPECT_EQ(countIn(db, QStringLiteral("SELECT count(*) FROM observation WHERE id LIKE 'mine-%'")), 3000);
    expectListsAgreeWithTheDatabase();
}

TEST_F(VaultContentionTest, AListReadTakenWhileASaveIsOpenNeverReplacesWhatTheSaveStored)
{
    // The worker reads the lists while the store's transaction is open: its
    // read lacks the rows not yet committed, and must not be taken in after
    // the commit (the report would vanish from Records and Home), nor while
    // the transaction is still open.
    for (const bool deliveredInside : { false, true }) {
        SCOPED_TRACE(deliveredInside ? "delivered while the save is open" : "delivered after the commit");
        VaultWorker &worker = VaultWorker::of(*store);
        QString reportId;
        inStoreTransaction(*store, [&] {
            reportId = store->addManualPanel(clock.now(), profile, QStringLiteral("Open"),
                                             { line(QStringLiteral("HGB"), QStringLiteral("13.1")) })
                           ->id;
            runOnWorker([](Database &) { }, VaultWorker::Reload::Always);
            worker.waitForJobs(); // read on the worker, not yet delivered
            if (deliveredInside)
                ASSERT_TRUE(waitIdle(worker));
        });
        ASSERT_TRUE(waitIdle(worker));
        EXPECT_TRUE(std::any_of(store->reports().cbegin(), store->reports().cend(),
                                [&](const ReportRecord &r) { return r.id == reportId; }));
        expectListsAgreeWithTheDatabase();
    }
}

TEST_F(VaultContentionTest, ACommitThatFailsLeavesNoTransactionOpenAndTheNextSaveCommits)
{
    // The engine refuses the commit, and then the rollback too (as a disk
    // that fails would): the connection is opened again rather than left in
    // a transaction that would take every later save into it, uncommitted.
    const auto refuseEnding = [](void *, int action, const char *what, const char *, const char *, const char *) {
        const bool ending = action == SQLITE_TRANSACTION && what
            && (qstrcmp(what, "COMMIT") == 0 || qstrcmp(what, "ROLLBACK") == 0);
        return ending ? SQLITE_DENY : SQLITE_OK;
    };
    // The engine keeps the transaction open after the failed commit itself:
    // a deferred key check fails at COMMIT.
    const auto deferKeys = [this] {
        store->db().execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    };
    const struct
    {
        const char *name;
        std::function<void()> inject;
        std::function<void()> save;
    } cases[] = {
        { "commit and rollback refused",
          [&] { sqlite3_set_authorizer(store->db().nativeHandle(), refuseEnding, nullptr); },
          [this] { saves->kinds.at(2).save(90); } },
        { "a deferred key check fails at commit", deferKeys,
          [this] {
              store->addManualPanel(clock.now(), QStringLiteral("no-such-profile"), QStringLiteral("Lost"),
                                    { line(QStringLiteral("HGB"), QStringLiteral("12")) });
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 medicinesBefore = countIn(store->db(), QStringLiteral("SELECT count(*) FROM medication"));
        c.inject();
        EXPECT_ANY_THROW(c.save());
        EXPECT_FALSE(store->db().inTransaction());
        EXPECT_EQ(countIn(store->db(), QStringLiteral("SELECT count(*) FROM medication")), medicinesBefore);
        EXPECT_EQ(countIn(store->db(), QStringLiteral("SELECT count(*) FROM report WHERE title = 'Lost'")), 0);
        store->db().execute(QStringLiteral("PRAGMA defer_foreign_keys = OFF"));

        // The next save is committed: another connection sees it.
        const QString id = saves->kinds.at(2).save(91);
        Database other = openUserDb();
        EXPECT_TRUE(saves->kinds.at(2).stored(other, id));
        expectListsAgreeWithTheDatabase();
    }
}

TEST_F(VaultContentionTest, ARestoresCleanUpLeavesTheFilesOfAMergeQueuedBehindIt)
{
    const QByteArray backup = vaultBackupText(*store).toUtf8();
    PeerStore peer;
    const QString peerProfile = peer->createProfile({ .name = QStringLiteral("Ben"), .relation = "partner" }).id;
    const QByteArray scan = QByteArray("a scan that arrived by sync");
    const AttachmentRecord arrived = peer->addAttachmentBytes(scan, QStringLiteral("profile"), peerProfile,
                                                              QStringLiteral("image/png"), QStringLiteral("scan.png"));
    const QByteArray payload = VaultPayload(*peer).exportVaultMap().toCompactText().toUtf8();

    // The restore, then a sync's merge queued behind it; the restore's end
    // on this thread comes while the merge has stored its files and not yet
    // its rows.
    auto restore = std::make_shared<VaultRestore>(*store, backup);
    const VaultPayload::Context context = VaultPayload::Context::of(*store);
    std::atomic<bool> filesStored = false;
    std::promise<void> release;
    runOnWorker([restore](Database &db) { restore->run(db); }, VaultWorker::Reload::AfterSuccess);
    runOnWorker([&, context, payload, gate = release.get_future().share()](Database &db) {
        VaultPayload(context, db).mergeFromExportUtf8(payload, [&] {
            if (!filesStored.exchange(true))
                gate.wait();
        });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return filesStored.load(); }, 60'000));
    QTest::qWait(20); // the restore's result, delivered
    restore->finish(*store);
    release.set_value();
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));

    EXPECT_TRUE(workerFailure.isEmpty()) << workerFailure.toStdString();
    EXPECT_EQ(store->blobContent(arrived.sha256), scan);
}

// A start removes only the files the app recorded as its own leftovers (a
// Save stopped between its file and its row); a file that no row names for
// any other reason stays, since the vault that names it may come back.
TEST_F(VaultContentionTest, AtTheNextStartOnlyTheAppsOwnLeftoversAreRemoved)
{
    const StoredBlob interruptedSave = store->storeBlob(QByteArray("%PDF-1.4 never saved"));
    const AttachmentRecord kept = store->addAttachmentBytes(QByteArray("a kept scan"), QStringLiteral("profile"),
                                                            profile, QStringLiteral("image/png"), std::nullopt);
    const AttachmentRecord deleted = store->addAttachmentBytes(QByteArray("a removed scan"), QStringLiteral("profile"),
                                                               profile, QStringLiteral("image/png"), std::nullopt);
    store->softDeleteAttachment(deleted.id);
    // A file of another copy of the vault, which no row here names.
    const QByteArray elsewhere("a scan of a vault set aside");
    const QString foreign = shaOf(elsewhere);
    store->blobFolder().writeOnce(foreign, elsewhere);
    ASSERT_TRUE(store->storedBlobNames().contains(interruptedSave.sha256));

    DebugCapture log;
    reopen();
    const QSet<QString> left = store->storedBlobNames();
    EXPECT_FALSE(left.contains(interruptedSave.sha256));
    EXPECT_TRUE(left.contains(kept.sha256));
    // A deleted row still names its file: paired devices may send it back.
    EXPECT_TRUE(left.contains(deleted.sha256));
    EXPECT_TRUE(left.contains(foreign));
    EXPECT_EQ(store->blobContent(kept.sha256), QByteArray("a kept scan"));
    EXPECT_EQ(store->blobContent(foreign), elsewhere);
    EXPECT_EQ(log.linesWith({ QStringLiteral("attachment file(s) left by interrupted work") }).size(), 1);

    // What was recorded is settled: the next start removes nothing more.
    reopen();
    EXPECT_EQ(store->storedBlobNames(), left);
}

// An older copy of the vault put back, and then the newer one again: every
// attachment added in between still opens.
TEST_F(VaultContentionTest, AnOlderCopyOfTheVaultPutBackLosesNoAttachmentFile)
{
    const QString vault = QDir(documentsDir()).filePath(kUserDbFileName);
    const QString older = vault + QStringLiteral(".older");
    const QString newer = vault + QStringLiteral(".newer");
    store.reset();
    ASSERT_TRUE(QFile::copy(vault, older));
    reopen();
    const AttachmentRecord since = store->addAttachmentBytes(QByteArray("a scan added since"), QStringLiteral("profile"),
                                                             profile, QStringLiteral("image/png"), std::nullopt);
    store.reset();
    ASSERT_TRUE(QFile::rename(vault, newer));
    ASSERT_TRUE(QFile::copy(older, vault));

    reopen();
    EXPECT_TRUE(store->storedBlobNames().contains(since.sha256));
    store.reset();
    ASSERT_TRUE(QFile::remove(vault));
    ASSERT_TRUE(QFile::rename(newer, vault));
    reopen();
    EXPECT_EQ(store->blobContent(since.sha256), QByteArray("a scan added since"));
}

// A sync turned off after a merge stored its files and before their rows:
// the files wait for the rows of a later merge, whose peer may no longer
// send them.
TEST_F(VaultContentionTest, AMergeStoppedBeforeItsAttachmentRowsKeepsItsFilesForTheNextOne)
{
    PeerStore peer;
    const QString ben = peer->createProfile({ .name = QStringLiteral("Ben"), .relation = "partner" }).id;
    const QByteArray scan("a scan that arrived by sync");
    const AttachmentRecord arrived = peer->addAttachmentBytes(scan, QStringLiteral("profile"), ben,
                                                              QStringLiteral("image/png"), QStringLiteral("scan.png"));
    const QByteArray payload = VaultPayload(*peer).exportVaultMap().toCompactText().toUtf8();
    runOnWorker([context = VaultPayload::Context::of(*store), payload](Database &db) {
        VaultPayload(context, db).mergeFromExportUtf8(payload, [] {
            throw StateError(QStringLiteral("Sync is paused. Turn it on again in Devices & sync."));
        });
    });
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));
    ASSERT_FALSE(workerFailure.isEmpty());
    ASSERT_TRUE(store->storedBlobNames().contains(arrived.sha256));

    reopen();
    QJsonObject withoutFiles = QJsonDocument::fromJson(payload).object();
    withoutFiles.insert(QStringLiteral("blob_files"), QJsonObject());
    VaultPayload(*store).mergeFromExportJson(
        QString::fromUtf8(QJsonDocument(withoutFiles).toJson(QJsonDocument::Compact)));
    EXPECT_EQ(store->blobContent(arrived.sha256), scan);
}

// A restore that fails takes back the files it wrote, and only those: a file
// a Save stored and committed while the restore ran stays with its row.
TEST_F(VaultContentionTest, ARestoreThatFailsRemovesOnlyTheFilesItWroteItself)
{
    PeerStore source;
    const QString ben = source->createProfile({ .name = QStringLiteral("Ben"), .relation = "partner" }).id;
    const AttachmentRecord restored = source->addAttachmentBytes(
        QByteArray("the backup's scan"), QStringLiteral("profile"), ben, QStringLiteral("image/png"), std::nullopt);
    const auto restore = std::make_shared<VaultRestore>(*store, vaultBackupText(*source).toUtf8());
    // The backup's profiles are refused (a full disk, say): its write fails.
    store->db().execute(
        QStringLiteral("CREATE TRIGGER fault BEFORE INSERT ON profile BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    AttachmentRecord saved;
    bool restoreWaited = false;
    store->db().transaction([&] {
        // The Save holds the vault's write lock; the restore stores its
        // files and then waits for the lock.
        store->db().execute(QStringLiteral("UPDATE profile SET name = name WHERE id = ?"), { profile });
        runOnWorker([restore](Database &db) { restore->run(db); }, VaultWorker::Reload::AfterSuccess);
        restoreWaited = QTest::qWaitFor([&] { return store->storedBlobNames().contains(restored.sha256); }, 60'000);
        saved = store->addAttachmentBytes(QByteArray("a scan saved meanwhile"), QStringLiteral("profile"), profile,
                                          QStringLiteral("image/png"), std::nullopt);
    });
    ASSERT_TRUE(restoreWaited);
    ASSERT_TRUE(waitIdle(VaultWorker::of(*store)));

    EXPECT_TRUE(workerFailure.contains(QStringLiteral("disk full"))) << workerFailure.toStdString();
    EXPECT_FALSE(store->storedBlobNames().contains(restored.sha256));
    EXPECT_EQ(store->blobContent(saved.sha256), QByteArray("a scan saved meanwhile"));
    EXPECT_EQ(store->listAttachments(QStringLiteral("profile"), profile).size(), 1);
}

} // namespace
} // namespace corvane
