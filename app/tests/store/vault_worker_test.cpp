/*
 * Exercises running database jobs on a worker thread next to a store that keeps its lists in
 * memory. A test hands run() a job, a receiver, a result handler, a failure handler and a reload
 * mode; the job gets a Database on the worker's side, and handlers arrive once the test's event
 * loop turns. The usual sequence is therefore run(), then waitIdle(), then the checks, because
 * nothing is delivered while the test thread stays in straight-line code. Several tests rely on
 * that gap to delete the receiver or write to the store between the job and its delivery.
 */
#include "support/debug_capture.h"
#include "support/store_fixture.h"

#include "data/database.h"
#include "data/vault_worker.h"
#include "state_error.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace corvane {
namespace {

// Adds raw-SQL helpers that write through whichever connection they are given, so they work inside
// a job as well as on the test thread. Rows planted this way bypass the store, whose lists show
// them only after a reload.
class VaultWorkerTest : public StoreFixture
{
protected:
    // Only id and name vary; the remaining columns are fixed and deleted is 0, so each row counts
    // as a live profile. Callers choose distinct ids because rows from earlier steps of a test
    // stay in place.
    static void insertProfile(Database &db, const QString &id, const QString &name)
    {
        db.execute(
            QStringLiteral("INSERT INTO profile (id, name, relation, created_at, updated_at, hlc, deleted) "
                           "VALUES (?, ?, 'self', 1, 1, '1-0-local', 0)"),
            { id, name });
    }

    // Turns the event loop while polling, which lets pending deliveries reach this thread; a plain
    // sleep would not. Returns false after ten seconds, so callers wrap it in ASSERT_TRUE instead
    // of checking half-finished state.
    bool waitIdle(VaultWorker &worker)
    {
        return QTest::qWaitFor([&] { return !worker.isBusy(); }, 10'000);
    }

    // A report and `count` readings planted in one statement: codes, units,
    // bands and flags vary, times repeat (so rowid settles the order), and
    // every tenth reading is deleted.
    static void plantReadings(Database &db, const QString &profileId, int count)
    {
        db.execute(
            QStringLiteral("INSERT INTO report (id, profile_id, title, collected_at, source, created_at, "
                           "updated_at, hlc) VALUES ('r-bulk', ?, 'Bulk', 5000, 'manual', 1, 1, '1-0-t')"),
            { profileId });
        // The recursive part counts i from 1 to count, which is why count is bound before
        // profileId. For example, i = 12 belongs to r-bulk, has code HGB, time 313000, value
        // '12.5' g/dL, range 1.5 to 70 and flag H; i = 10 is 'trace' with no numeric value and is
        // deleted. The time is taken modulo 997, so it starts repeating only beyond 997 readings.
        db.execute(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO observation (id, profile_id, report_id, parameter_code, observed_at, "
                "value_reported, unit_reported, value_num, ref_low, ref_high, ref_bands_json, flag, source, "
                "created_at, updated_at, hlc, deleted) "
                "SELECT 'o-' || i, ?, CASE WHEN i % 2 = 0 THEN 'r-bulk' END, "
                "CASE i % 4 WHEN 0 THEN 'HGB' WHEN 1 THEN 'height' WHEN 2 THEN 'LDL' ELSE 'x-' || (i % 7) "
                "END, "
                "(i * 7919) % 997 * 1000, CASE WHEN i % 5 = 0 THEN 'trace' ELSE (i % 90) || '.5' END, "
                "CASE WHEN i % 3 = 0 THEN 'g/dL' END, CASE WHEN i % 5 <> 0 THEN (i % 90) + 0.5 END, "
                "CASE WHEN i % 6 = 0 THEN 1.5 END, CASE WHEN i % 6 = 0 THEN 70 END, "
                "CASE WHEN i % 11 = 0 THEN '[{\"label\":\"High\",\"low\":70}]' END, "
                "CASE WHEN i % 6 = 0 THEN 'H' END, 'manual', 1, 1, '1-0-t', CASE WHEN i % 10 = 0 THEN 1 "
                "ELSE 0 END FROM n"),
            { count, profileId });
    }

    // The lists as the store's own connection reads them now.
    StoreLists listsInDatabase() { return LocalStore::readLists(store->db(), store->listsQuery()); }

    // Compares what the store holds in memory with a fresh read of the same query. Call it after
    // waitIdle(), since a reload still on its way would make the two sides differ.
    void expectListsAgreeWithTheDatabase()
    {
        const StoreLists read = listsInDatabase();
        EXPECT_EQ(store->profiles(), read.profiles);
        EXPECT_EQ(store->reports(), read.reports);
        EXPECT_EQ(store->observations(), read.observations);
    }
};

TEST_F(VaultWorkerTest, AJobWritesOnItsOwnThreadAndTheStoreReloadsBeforeTheResultArrives)
{
    addProfile(QStringLiteral("Asha"));
    VaultWorker worker(*store);
    QObject receiver;
    QSignalSpy changed(store.get(), &LocalStore::changed);
    std::optional<int> profilesSeen;
    const QThread *uiThread = QThread::currentThread();
    // Atomic because the job writes it on the worker's thread while the test reads it on this one.
    std::atomic<bool> offUiThread = false;
    worker.run<int>(
        [&](Database &db) {
            offUiThread = QThread::currentThread() != uiThread;
            insertProfile(db, QStringLiteral("p-2"), QStringLiteral("Ben"));
            return 7;
        },
        &receiver,
        [&](int value) {
            EXPECT_EQ(value, 7);
            // Counting inside the handler proves the order: 2 here means Ben's row was already in
            // the store's lists when the result arrived. Left empty, the optional would also fail
            // the check below.
            profilesSeen = int(store->profiles().size());
        },
        [](std::exception_ptr) { ADD_FAILURE() << "the job failed"; });
    // Holds however fast the job is, because the event loop has not turned since run() and the
    // result cannot have been delivered.
    EXPECT_TRUE(worker.isBusy());
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_TRUE(offUiThread);
    EXPECT_EQ(profilesSeen, 2);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(VaultWorkerTest, AFailureRollsNothingInAndReachesTheReceiverAsItsError)
{
    VaultWorker worker(*store);
    QObject receiver;
    QString failure;
    worker.run<int>(
        [](Database &db) {
            return db.transaction([&] {
                insertProfile(db, QStringLiteral("p-1"), QStringLiteral("Ben"));
                throw StateError(QStringLiteral("stop here"));
                // Never reached, but it gives the lambda its int return type, which the job passes
                // on as its own result.
                return 0;
            });
        },
        &receiver, [](int) { ADD_FAILURE() << "no result expected"; },
        [&](std::exception_ptr error) {
            try {
                // The exception crosses threads as an exception_ptr; rethrowing it is the way to
                // get back its type and message.
                std::rethrow_exception(error);
            } catch (const StateError &state) {
                failure = state.message();
            }
        });
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(failure, QStringLiteral("stop here"));
    // Asks the database itself, as the store's lists could lack the row merely because no reload
    // took place.
    EXPECT_TRUE(openUserDb().queryRows(QStringLiteral("SELECT id FROM profile WHERE id = 'p-1'")).isEmpty());
}

TEST_F(VaultWorkerTest, AReceiverGoneBeforeTheResultGetsNothingButTheStoreStillReloads)
{
    VaultWorker worker(*store);
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    worker.run<int>(
        [](Database &db) {
            insertProfile(db, QStringLiteral("p-9"), QStringLiteral("Cleo"));
            return 1;
        },
        receiver.get(), [&](int) { called = true; }, [&](std::exception_ptr) { called = true; });
    // Deleted before the event loop turns, so the receiver is gone by delivery time whether or not
    // the job has already finished.
    receiver.reset();
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_FALSE(called);
    // The job's row is in the store although neither handler ran, so the reload does not depend on
    // the receiver.
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Cleo"));
}

TEST_F(VaultWorkerTest, JobsRunOneAfterTheOtherInTheOrderStarted)
{
    VaultWorker worker(*store);
    QObject receiver;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    QList<int> order;
    for (int i = 0; i < 4; ++i) {
        // The job copies i because it may run after the loop has moved on; a reference would give
        // it a later value or a dead variable.
        worker.run<int>(
            [&, i](Database &) {
                // If two jobs overlapped, running would reach 2 and most would keep that peak; the
                // sleep holds each job open long enough for an overlap to show.
                most = std::max(most.load(), ++running);
                QThread::msleep(20);
                --running;
                return i;
            },
            &receiver, [&](int value) { order.append(value); }, {}, VaultWorker::Reload::Never);
    }
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(most, 1);
    EXPECT_EQ(order, (QList<int> { 0, 1, 2, 3 }));
}

TEST_F(VaultWorkerTest, AfterChangeReloadsWhenTheJobCommittedARowAndTheStoreKeepsOneWorker)
{
    VaultWorker &worker = VaultWorker::of(*store);
    EXPECT_EQ(&VaultWorker::of(*store), &worker);
    QSignalSpy changed(store.get(), &LocalStore::changed);
    const struct
    {
        const char *name;
        std::function<int(Database &)> job;
        int reloads;
    } cases[] = {
        { "read only",
          [](Database &db) { return int(db.queryRows(QStringLiteral("SELECT id FROM profile")).size()); },
          0 },
        { "wrote a row",
          [](Database &db) {
              insertProfile(db, QStringLiteral("p-3"), QStringLiteral("Dana"));
              return 1;
          },
          1 },
        // A job that stops after one of its steps committed leaves that step's rows.
        { "committed a step, then failed",
          [](Database &db) -> int {
              db.transaction([&] { insertProfile(db, QStringLiteral("p-4"), QStringLiteral("Eli")); });
              // With no return statement the lambda needs its explicit int; a deduced void would
              // not convert to the std::function in the table.
              throw StateError(QStringLiteral("stopped"));
          },
          1 },
        { "failed before anything committed",
          [](Database &db) -> int {
              db.transaction([&] {
                  insertProfile(db, QStringLiteral("p-5"), QStringLiteral("Fay"));
                  throw StateError(QStringLiteral("stopped"));
              });
              return 0;
          },
          0 },
    };
    for (const auto &c : cases) {
        // The spy adds up over the whole loop, so it is emptied to let each case count its own
        // reloads.
        changed.clear();
        worker.run<int>(c.job, nullptr, {}, {}, VaultWorker::Reload::AfterChange);
        ASSERT_TRUE(waitIdle(worker)) << c.name;
        EXPECT_EQ(changed.count(), c.reloads) << c.name;
    }
    // The two are p-3 and p-4; p-5 was rolled back with its transaction.
    EXPECT_EQ(store->profiles().size(), 2);
    expectListsAgreeWithTheDatabase();
}

TEST_F(VaultWorkerTest, AWorkerDestroyedWhileAJobRunsWaitsForItAndDeliversNothing)
{
    // Both this flag and the receiver are declared outside the inner block so that they outlive
    // the worker, and a late delivery would still have somewhere to land.
    bool called = false;
    QObject receiver;
    {
        VaultWorker worker(*store);
        worker.run<int>(
            [](Database &) {
                QThread::msleep(50);
                return 1;
            },
            &receiver, [&](int) { called = true; }, {});
    }
    // Turns the event loop once the worker is gone, so a result still queued would be delivered
    // here and set the flag.
    QTest::qWait(20);
    EXPECT_FALSE(called);
}

TEST_F(VaultWorkerTest, TheWorkersReadGivesWhatAReloadOnTheStoresConnectionGives)
{
    // The larger vault is read in ranges by several connections.
    const ProfileRecord asha = addProfile(QStringLiteral("Asha"));
    addProfile(QStringLiteral("Ben"));
    store->addManualPanel(clock.now(), asha.id, QStringLiteral("Lipids"),
                          { line(QStringLiteral("LDL"), QStringLiteral("99"), QStringLiteral("mg/dL")) });
    for (const int readings : { 40, 20'500 }) {
        SCOPED_TRACE(readings);
        {
            // Clears the previous round first, since both sizes plant the same ids from o-1
            // upward. The block closes this extra connection before the store reloads.
            Database other = openUserDb();
            other.execute(
                QStringLiteral("DELETE FROM observation WHERE report_id = 'r-bulk' OR id LIKE 'o-%'"));
            other.execute(QStringLiteral("DELETE FROM report WHERE id = 'r-bulk'"));
            other.transaction([&] { plantReadings(other, asha.id, readings); });
        }
        store->reload();
        // One in ten planted readings is deleted, leaving 36 of 40 or 18450 of 20500. It is a
        // lower bound because the Lipids panel can add a reading of its own.
        ASSERT_GE(store->observations().size(), readings * 9 / 10);

        VaultWorker worker(*store);
        std::optional<StoreLists> read;
        // Reload::Never keeps the store's lists as its own connection read them; if it took in the
        // worker's, the comparison would prove nothing. The query is copied into the job, so the
        // job does not touch the store from the worker's thread.
        worker.run<StoreLists>(
            [query = store->listsQuery()](Database &db) { return LocalStore::readLists(db, query); }, nullptr,
            [&read](StoreLists lists) { read = std::move(lists); }, {}, VaultWorker::Reload::Never);
        ASSERT_TRUE(waitIdle(worker));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->profiles, store->profiles());
        EXPECT_EQ(read->reports, store->reports());
        EXPECT_EQ(read->observations, store->observations());
    }
}

TEST_F(VaultWorkerTest, ListsReadOnTheWorkerAfterTheJobAreTheOnesTheStoreTakesIn)
{
    const ProfileRecord asha = addProfile(QStringLiteral("Asha"));
    VaultWorker worker(*store);
    QSignalSpy changed(store.get(), &LocalStore::changed);
    std::optional<qsizetype> seenAtDelivery;
    worker.run<int>(
        [id = asha.id](Database &db) {
            db.transaction([&] {
                insertProfile(db, QStringLiteral("p-2"), QStringLiteral("Ben"));
                plantReadings(db, id, 30);
            });
            return 0;
        },
        nullptr, [&](int) { seenAtDelivery = store->observations().size(); }, {},
        VaultWorker::Reload::AfterChange);
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(changed.count(), 1);
    // Of the 30 planted readings, numbers 10, 20 and 30 are deleted, which leaves 27. Seeing them
    // in the handler shows the lists were swapped in before delivery.
    EXPECT_EQ(seenAtDelivery, 27);
    EXPECT_EQ(store->profiles().size(), 2);
    expectListsAgreeWithTheDatabase();
}

TEST_F(VaultWorkerTest, AWriteOnTheStoresThreadAfterTheWorkersReadIsNotUndoneByIt)
{
    // The worker has read its lists; before they arrive, the store's thread
    // writes: the older read must not replace the newer lists.
    const ProfileRecord asha = addProfile(QStringLiteral("Asha"));
    const struct
    {
        const char *name;
        std::function<void()> write;
        std::function<bool()> kept;
    } cases[] = {
        { "a profile added",
          [&] { store->createProfile({ .name = QStringLiteral("Cleo"), .relation = "other" }); },
          [&] {
              return std::any_of(store->profiles().cbegin(), store->profiles().cend(),
                                 [](const ProfileRecord &p) { return p.name == QLatin1String("Cleo"); });
          } },
        { "a profile renamed", [&] { store->updateProfile(asha.id, QStringLiteral("Asha K")); },
          [&] {
              return std::any_of(store->profiles().cbegin(), store->profiles().cend(),
                                 [](const ProfileRecord &p) { return p.name == QLatin1String("Asha K"); });
          } },
        { "a panel added (its write reloads)",
          [&] {
              store->addManualPanel(clock.now(), asha.id, QStringLiteral("Blood"),
                                    { line(QStringLiteral("HGB"), QStringLiteral("13.1")) });
          },
          [&] {
              return std::any_of(store->reports().cbegin(), store->reports().cend(),
                                 [](const ReportRecord &r) { return r.title == QLatin1String("Blood"); });
          } },
    };
    int job = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VaultWorker worker(*store);
        // The cases share one store, so each job needs a fresh id: p-job-1, p-job-2, p-job-3.
        const QString id = QStringLiteral("p-job-%1").arg(++job);
        worker.run<int>(
            [id](Database &db) {
                insertProfile(db, id, QStringLiteral("From the worker"));
                return 0;
            },
            nullptr, {}, {}, VaultWorker::Reload::AfterSuccess);
        worker.waitForJobs(); // read, not yet delivered
        c.write();
        ASSERT_TRUE(waitIdle(worker));
        EXPECT_TRUE(c.kept());
        // Keeping the newer write is not enough: the job's own row must show up too, so ignoring
        // the worker's outcome altogether would fail here.
        EXPECT_TRUE(std::any_of(store->profiles().cbegin(), store->profiles().cend(),
                                [&id](const ProfileRecord &p) { return p.id == id; }));
        expectListsAgreeWithTheDatabase();
    }
}

TEST_F(VaultWorkerTest, AReadThatFailsOnTheWorkerKeepsTheOldListsLogsAndStillDelivers)
{
    addProfile(QStringLiteral("Asha"));
    const QList<ProfileRecord> before = store->profiles();
    VaultWorker worker(*store);
    QSignalSpy changed(store.get(), &LocalStore::changed);
    // Must exist before the job starts, or the logged line could be missed.
    DebugCapture log;
    bool delivered = false;
    worker.run<int>(
        [](Database &db) {
            insertProfile(db, QStringLiteral("p-2"), QStringLiteral("Ben"));
            // The job itself succeeds; the renamed table only breaks the list read that follows
            // it, which separates a failed reload from a failed job.
            db.execute(QStringLiteral("ALTER TABLE report RENAME TO report_away"));
            return 0;
        },
        nullptr, [&delivered](int) { delivered = true; }, {}, VaultWorker::Reload::AfterSuccess);
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(store->profiles(), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(log.linesWith({ QStringLiteral("reload after vault work failed") }).size(), 1);

    // Puts the table back so a reload can work again. The count of 2 then shows that Ben's row was
    // committed all along and only the lists were behind.
    store->db().execute(QStringLiteral("ALTER TABLE report_away RENAME TO report"));
    store->reload();
    EXPECT_EQ(store->profiles().size(), 2);
}

} // namespace
} // namespace corvane
