#include "data/vault_worker.h"

#include "data/database.h"
#include "data/local_store.h"

#include <QDebug>

namespace corvane {

VaultWorker::VaultWorker(LocalStore &store, QObject *parent)
    // The key is read here, on the store's thread: a new vault has only its
    // passphrase, which no other thread may read from the keychain.
    : VaultWorker(store, store.connectionMaker(), parent)
{ }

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
    _pool.waitForDone();
}

void VaultWorker::waitForJobs()
{
    _pool.waitForDone();
}

void VaultWorker::_start(std::function<void(Database &)> work, QObject *receiver,
                         std::function<void()> deliver, Failed failed, Reload reload)
{
    ++_pending;
    const QPointer<QObject> guard(receiver);
    const bool hadReceiver = receiver != nullptr;
    _pool.start([this, work = std::move(work), deliver = std::move(deliver), failed = std::move(failed),
                 guard, hadReceiver, reload] {
        std::exception_ptr error;
        try {
            Database connection = _connect();
            work(connection);
        } catch (...) {
            error = std::current_exception();
        }
        // Queued to this object: dropped by Qt when the worker is gone.
        QMetaObject::invokeMethod(
            this,
            [this, deliver, failed, guard, hadReceiver, error, reload] {
                _finish(guard, hadReceiver, deliver, failed, error, reload);
            },
            Qt::QueuedConnection);
    });
}

void VaultWorker::_finish(const QPointer<QObject> &receiver, bool hadReceiver,
                          const std::function<void()> &deliver, const Failed &failed,
                          std::exception_ptr error, Reload reload)
{
    --_pending;
    try {
        if (reload == Reload::Always || (reload == Reload::AfterSuccess && !error))
            _store.reload();
    } catch (const std::exception &reloadError) {
        qDebug().noquote() << QStringLiteral("Corvane: reload after vault work failed:")
                           << reloadError.what();
    }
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
