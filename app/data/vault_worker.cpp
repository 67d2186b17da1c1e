#include "data/vault_worker.h"

#include "data/corvane_database.h"
#include "data/database.h"
#include "data/legacy_user_db.h"
#include "data/local_store.h"
#include "data/secure_keys.h"
#include "data/sqlcipher_raw_key.h"
#include "security/secure_random.h"
#include "state_error.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

namespace corvane {

namespace {

// How long a further connection waits for another connection's write to end.
constexpr int kOtherConnectionWaitMs = 30'000;

const char *const kStoreWorkerName = "corvaneVaultWorker";

} // namespace

struct VaultWorker::ListsRead
{
    std::optional<StoreLists> lists; // none: read on the store's thread
    std::exception_ptr failure;
};

VaultWorker::VaultWorker(LocalStore &store, QObject *parent)
    : QObject(parent)
    , _store(store)
{
    // One thread: jobs never overlap, so two merges never nest.
    _pool.setMaxThreadCount(1);
    _pool.setExpiryTimeout(30'000);
}

VaultWorker::VaultWorker(LocalStore &store, Connect connect, QObject *parent)
    : QObject(parent)
    , _store(store)
    , _connect(std::move(connect))
{
    // One thread: jobs never overlap, so two merges never nest.
    _pool.setMaxThreadCount(1);
    _pool.setExpiryTimeout(30'000);
}

VaultWorker::~VaultWorker()
{
    // Jobs leave the database cipher's and the sealing's per-thread state on
    // the pool's thread; free it there last, before the pool lets the thread go.
    _pool.start(&releaseThreadCryptoState);
    _pool.waitForDone();
}

VaultWorker &VaultWorker::of(LocalStore &store)
{
    if (auto *worker
        = store.findChild<VaultWorker *>(QLatin1String(kStoreWorkerName), Qt::FindDirectChildrenOnly))
        return *worker;
    auto *worker = new VaultWorker(store, &store);
    worker->setObjectName(QLatin1String(kStoreWorkerName));
    return *worker;
}

void VaultWorker::waitForJobs()
{
    _pool.waitForDone();
}

VaultWorker::Connect VaultWorker::_storeConnection() const
{
    // The key the store's own connection was opened with, found here on the
    // calling thread (reading it may wait on the system keyring), so that a
    // job's connection skips both the keyring and the key derivation.
    const StoreEnvironment &env = _store.environment();
    const QString path = QDir(env.documentsDir).filePath(kUserDbFileName);
    SecureKeys keys(env.secureStorage, env.appSupportDir);
    const QByteArray salt = sqlCipherFileSalt(path);
    QString key;
    for (const DatabaseRawKey &kept : keys.cachedDatabaseRawKeys()) {
        if (!salt.isEmpty() && kept.salt == salt)
            key = sqlCipherRawKey(kept.keyHex);
    }
    // The store has opened this vault, so its passphrase is stored: a new
    // one would never open it.
    if (key.isEmpty())
        key = keys.storedDatabasePassword();
    return [path, key] {
        DatabaseOpenOptions options;
        options.onConfigure = [](Database &db) { db.execute(QStringLiteral("PRAGMA foreign_keys = ON")); };
        Database connection = openCorvaneDatabase(path, options, key);
        connection.execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(kOtherConnectionWaitMs));
        return connection;
    };
}

void VaultWorker::_start(std::function<void(Database &)> work, QObject *receiver,
                         std::function<void()> deliver, Failed failed, Reload reload)
{
    ++_pending;
    const QPointer<QObject> guard(receiver);
    const bool hadReceiver = receiver != nullptr;
    if (!_connect) {
        try {
            _connect = _storeConnection();
        } catch (...) {
            // Reported as the job's own failure, from the event loop.
            const std::exception_ptr error = std::current_exception();
            QMetaObject::invokeMethod(
                this,
                [this, deliver, failed, guard, hadReceiver, error] {
                    _finish(guard, hadReceiver, deliver, failed, error, false, nullptr);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // What the read of the lists needs from the store (its catalogue
    // connection among it) is taken here, on the store's thread.
    std::optional<StoreListsQuery> query;
    if (reload != Reload::Never) {
        try {
            query = _store.listsQuery();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: the lists will be read on the UI thread:")
                               << error.what();
        }
    }
    _pool.start([this, work = std::move(work), deliver = std::move(deliver), failed = std::move(failed),
                 guard, hadReceiver, reload, query = std::move(query), turns = _store.writeTurns()] {
        std::exception_ptr error;
        std::optional<Database> connection;
        // The rows the job committed, a failed job's earlier steps included;
        // counted as each transaction ends, and for writes outside one at the end.
        qint64 committed = 0;
        qint64 counted = 0;
        const auto countSince = [&connection, &counted](bool keep) {
            qint64 changes = counted;
            try {
                if (connection && connection->isOpen())
                    changes = connection->totalChanges();
            } catch (...) {
            }
            // A connection opened anew starts counting from nothing.
            const qint64 made = std::max<qint64>(0, changes - counted);
            counted = changes;
            return keep ? made : 0;
        };
        try {
            connection.emplace(_connect());
            // A long write here commits in steps and lets the store's writes in between.
            connection->setBusyTimeout(kOtherConnectionWaitMs);
            connection->shareWriteTurns(turns);
            countSince(false);
            connection->setTransactionEndObserver(
                [&committed, &countSince](bool wasCommitted) { committed += countSince(wasCommitted); });
            work(*connection);
        } catch (...) {
            error = std::current_exception();
        }
        if (connection && connection->isOpen() && !connection->inTransaction())
            committed += countSince(true);
        const bool changed = reload == Reload::AfterChange && committed > 0;
        const bool reloadStore
            = reload == Reload::Always || (reload == Reload::AfterSuccess && !error) || changed;
        // A job that left a transaction open has nothing committed to read.
        std::shared_ptr<ListsRead> read;
        if (reloadStore && query && connection && connection->isOpen() && !connection->inTransaction())
            read = _readLists(*connection, *query, _store.listsGeneration());
        connection.reset();
        // Queued to this object: dropped by Qt when the worker is gone.
        QMetaObject::invokeMethod(
            this,
            [this, deliver, failed, guard, hadReceiver, error, reloadStore, read] {
                _finish(guard, hadReceiver, deliver, failed, error, reloadStore, read);
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<VaultWorker::ListsRead>
VaultWorker::_readLists(Database &connection, const StoreListsQuery &query, quint64 generation)
{
    auto read = std::make_shared<ListsRead>();
    try {
        read->lists = LocalStore::readLists(connection, query);
        read->lists->generation = generation;
    } catch (...) {
        read->lists.reset();
        read->failure = std::current_exception();
    }
    return read;
}

void VaultWorker::_finish(const QPointer<QObject> &receiver, bool hadReceiver,
                          const std::function<void()> &deliver, const Failed &failed,
                          std::exception_ptr error, bool reload, const std::shared_ptr<ListsRead> &read)
{
    --_pending;
    try {
        if (reload && read && read->failure)
            std::rethrow_exception(read->failure);
        if (reload && read && read->lists) {
            // Lists the store's thread changed meanwhile may be newer than
            // the worker's read: they are read there again, behind this job;
            // while a transaction of the store's is open (its rows in no
            // other read), here.
            if (!_store.adoptLists(std::move(*read->lists))) {
                if (_store.db().inTransaction())
                    _store.reload();
                else
                    _start([](Database &) { }, nullptr, [] { }, {}, Reload::Always);
            }
        } else if (reload) {
            _store.reload();
        }
    } catch (const std::exception &reloadError) {
        qDebug().noquote() << QStringLiteral("Corvane: reload after vault work failed:")
                           << reloadError.what();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Corvane: reload after vault work failed");
    }
    if (read)
        read->lists.reset();
    // A receiver that was given and is gone gets nothing.
    if (!hadReceiver || receiver) {
        try {
            if (error) {
                if (failed)
                    failed(error);
            } else {
                deliver();
            }
        } catch (const std::exception &callbackError) {
            qDebug().noquote() << QStringLiteral("Corvane: vault work result could not be taken:")
                               << callbackError.what();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Corvane: vault work result could not be taken");
        }
    }
    Q_EMIT idle();
}

} // namespace corvane
