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

class VaultWorkerTest : public StoreFixture
{
protected:
    static void insertProfile(Database &db, const QString &id, const QString &name)
    {
        db.execute(
            QStringLiteral("INSERT INTO profile (id, name, relation, created_at, updated_at, hlc, deleted) "
                           "VALUES (?, ?, 'self', 1, 1, '1-0-local', 0)"),
            { id, name });
    }

    bool waitIdle(VaultWorker &worker)
    {
        return QTest::qWaitFor([&] { return !worker.isBusy(); }, 10'000);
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
            profilesSeen = int(store->profiles().size());
        },
        [](std::exception_ptr) { ADD_FAILURE() << "the job failed"; });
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
                return 0;
            });
        },
        &receiver, [](int) { ADD_FAILURE() << "no result expected"; },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const StateError &state) {
                failure = state.message();
            }
        });
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_EQ(failure, QStringLiteral("stop here"));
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
    receiver.reset();
    ASSERT_TRUE(waitIdle(worker));
    EXPECT_FALSE(called);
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
        worker.run<int>(
            [&, i](Database &) {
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

TEST_F(VaultWorkerTest, AfterChangeReloadsOnlyWhenTheJobWroteAndTheStoreKeepsOneWorker)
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
    };
    for (const auto &c : cases) {
        changed.clear();
        worker.run<int>(c.job, nullptr, {}, {}, VaultWorker::Reload::AfterChange);
        ASSERT_TRUE(waitIdle(worker)) << c.name;
        EXPECT_EQ(changed.count(), c.reloads) << c.name;
    }
    EXPECT_EQ(store->profiles().size(), 1);
}

TEST_F(VaultWorkerTest, AWorkerDestroyedWhileAJobRunsWaitsForItAndDeliversNothing)
{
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
    QTest::qWait(20);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace corvane
