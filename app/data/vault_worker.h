#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Database;
class LocalStore;
struct StoreListsQuery;

// Runs long work on the vault (export, sealing, merge, restore) away from the
// UI thread, one job after the other, each on a database connection of its
// own. The result, or the failure, comes back on the thread that started the
// job, to a receiver that may be gone by then: its callback is then dropped.
// When the job wrote, the store's lists are read again on the job's
// connection after it, and taken in by the store once before delivery.
class VaultWorker : public QObject
{
    Q_OBJECT

public:
    // AfterChange: whenever the job's connection committed rows, also when the
    // job failed after some of its steps had committed.
    enum class Reload { Never, AfterSuccess, AfterChange, Always };
    using Failed = std::function<void(std::exception_ptr)>;
    // Opens the connection a job runs on; called on the worker thread.
    using Connect = std::function<Database()>;

    // Jobs run on connections keyed as the store's own (it must be open).
    explicit VaultWorker(LocalStore &store, QObject *parent = nullptr);
    // A worker whose jobs run on connections from `connect` (tests, tools).
    VaultWorker(LocalStore &store, Connect connect, QObject *parent = nullptr);
    // Waits for the running job; results not yet delivered are dropped.
    ~VaultWorker() override;

    // The store's own worker, made on first use and owned by the store:
    // whoever runs vault work through it (backup, restore, sync) runs one
    // job at a time with the others.
    static VaultWorker &of(LocalStore &store);

    // Runs job(connection) on the worker thread; then, on this object's
    // thread, reloads the store as asked and calls done(result) or
    // failed(error) if `receiver` still exists.
    template<typename Result>
    void run(std::function<Result(Database &)> job, QObject *receiver, std::function<void(Result)> done,
             Failed failed, Reload reload = Reload::AfterSuccess)
    {
        auto result = std::make_shared<std::optional<Result>>();
        _start([job = std::move(job), result](Database &db) { result->emplace(job(db)); }, receiver,
               [done = std::move(done), result] {
                   if (done)
                       done(std::move(**result));
               },
               std::move(failed), reload);
    }

    // Jobs started and not yet delivered.
    int pending() const { return _pending; }
    bool isBusy() const { return _pending > 0; }
    // Blocks until every started job has run on the worker thread (its
    // delivery still waits for the event loop). For shutdown and tests.
    void waitForJobs();

Q_SIGNALS:
    // After each delivery (or drop), on this object's thread.
    void idle();

private:
    void _start(std::function<void(Database &)> work, QObject *receiver, std::function<void()> deliver,
                Failed failed, Reload reload);
    Connect _storeConnection() const;
    // The lists read on the worker after the job, or why they were not.
    struct ListsRead;
    static std::shared_ptr<ListsRead> _readLists(Database &connection, const StoreListsQuery &query,
                                                 quint64 generation);
    void _finish(const QPointer<QObject> &receiver, bool hadReceiver, const std::function<void()> &deliver,
                 const Failed &failed, std::exception_ptr error, bool reload,
                 const std::shared_ptr<ListsRead> &read);

    LocalStore &_store;
    Connect _connect;
    QThreadPool _pool;
    int _pending = 0;
};

} // namespace corvane
