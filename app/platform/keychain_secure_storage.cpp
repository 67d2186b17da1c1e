#include "platform/keychain_secure_storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <deque>
#include <memory>
#include <optional>

namespace corvane {

namespace {

using Outcome = KeychainSecureStorage::Outcome;

enum class JobKind { Read, Write, Remove };

// Makes the job of this kind on the keychain thread; it frees itself once finished.
QKeychain::Job *makeJob(JobKind kind, const QString &service, const QString &key, const QString &value)
{
    QKeychain::Job *job = nullptr;
    switch (kind) {
    case JobKind::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case JobKind::Write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setTextData(value);
        job = write;
        break;
    }
    case JobKind::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

std::optional<SecureStorageFailure> failureOf(const Outcome &outcome)
{
    switch (outcome.error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return std::nullopt;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStorageFailure::unavailable;
    case QKeychain::AccessDeniedByUser:
        return SecureStorageFailure::dismissed;
    case QKeychain::AccessDenied:
        return outcome.errorString.contains(QLatin1String("lock"), Qt::CaseInsensitive)
            ? SecureStorageFailure::locked
            : SecureStorageFailure::denied;
    default:
        return outcome.errorString.contains(QLatin1String("locked"), Qt::CaseInsensitive)
            ? SecureStorageFailure::locked
            : SecureStorageFailure::failed;
    }
}

// The jobs of every storage, run one at a time on the keychain thread. A
// job whose caller no longer wants it is dropped before it starts, and an
// answer the user has to act on (a locked or refusing keyring, a closed
// prompt) is given to every job already waiting, so one start shows one
// prompt and not one per queued read.
class JobQueue : public QObject
{
public:
    struct Entry
    {
        std::shared_ptr<QPromise<Outcome>> promise;
        JobKind kind;
        QString service;
        QString key;
        QString value;
    };

    void add(Entry entry)
    {
        _waiting.push_back(std::move(entry));
        _next();
    }

private:
    static void answer(const Entry &entry, Outcome outcome)
    {
        entry.promise->addResult(std::move(outcome));
        entry.promise->finish();
    }

    void _next()
    {
        while (!_running && !_waiting.empty()) {
            Entry entry = std::move(_waiting.front());
            _waiting.pop_front();
            if (entry.promise->isCanceled()) {
                entry.promise->finish();
                continue;
            }
            try {
                QKeychain::Job *job = makeJob(entry.kind, entry.service, entry.key, entry.value);
                QObject::connect(job, &QKeychain::Job::finished, this,
                                 [this, entry](QKeychain::Job *done) { _finished(entry, done); });
                _running = true;
                job->start();
            } catch (...) {
                _running = false;
                answer(entry,
                       Outcome { QKeychain::OtherError, QStringLiteral("the keychain job failed"), {} });
            }
        }
    }

    void _finished(const Entry &entry, QKeychain::Job *done)
    {
        Outcome outcome { done->error(), done->errorString(), QString() };
        if (entry.kind == JobKind::Read && done->error() == QKeychain::NoError)
            outcome.text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        _running = false;
        const std::optional<SecureStorageFailure> failure = failureOf(outcome);
        answer(entry, outcome);
        if (failure && *failure != SecureStorageFailure::failed) {
            const Outcome refusal { outcome.error, outcome.errorString, QString() };
            while (!_waiting.empty()) {
                answer(_waiting.front(), refusal);
                _waiting.pop_front();
            }
        }
        _next();
    }

    std::deque<Entry> _waiting;
    bool _running = false;
};

// QtKeychain queues its jobs on an object that belongs to the thread that ran
// the first job, so all jobs of the process run on this one thread. It lives
// until the application object goes; after that no job can run.
class KeychainThread
{
public:
    // The object jobs are sent to, or none once the thread has ended.
    static QObject *context()
    {
        static KeychainThread *keychain = new KeychainThread; // outlives every storage
        return keychain->_thread.isFinished() ? nullptr : &keychain->_context;
    }

private:
    KeychainThread()
    {
        _thread.setObjectName(QStringLiteral("keychain"));
        _context.moveToThread(&_thread);
        _thread.start();
        qAddPostRoutine(stop);
    }

    static void stop()
    {
        if (QObject *context = KeychainThread::context()) {
            context->thread()->quit();
            context->thread()->wait();
        }
    }

    QThread _thread;
    JobQueue _context;
};

// Blocks until the keychain thread answers. Nothing is dispatched meanwhile:
// the job runs on its own thread, so the caller's handler is never re-entered
// and no widget can go away under it.
Outcome waitFor(QFuture<Outcome> future)
{
    future.waitForFinished();
    // A job dropped unrun (its thread had ended) leaves no result.
    if (future.isCanceled() || future.resultCount() == 0)
        return Outcome { QKeychain::OtherError, QStringLiteral("the keychain job did not run"), QString() };
    return future.result();
}

// Sends a job to the keychain thread; the future holds its outcome.
QFuture<Outcome> startJob(JobKind kind, const QString &service, const QString &key, const QString &value = QString())
{
    QObject *context = KeychainThread::context();
    if (!context)
        throw SecureStorageError(
            SecureStorageFailure::unavailable,
            QStringLiteral("Secure key storage is not available after the application has ended."));
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    auto *queue = static_cast<JobQueue *>(context);
    QMetaObject::invokeMethod(
        queue,
        [queue, entry = JobQueue::Entry { promise, kind, service, key, value }]() mutable {
            queue->add(std::move(entry));
        },
        Qt::QueuedConnection);
    return future;
}

[[noreturn]] void throwJobError(const Outcome &outcome)
{
    const SecureStorageFailure failure = failureOf(outcome).value_or(SecureStorageFailure::failed);
    // The backend's own words go to the debug output only: they name buses and
    // interfaces the user cannot act on.
    qDebug().noquote() << QStringLiteral("Corvane: secure key storage: ") + outcome.errorString;
    throw SecureStorageError(failure);
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : _service(std::move(service))
{ }

KeychainSecureStorage::~KeychainSecureStorage()
{
    dropReadAhead();
}

void KeychainSecureStorage::readAhead(const QStringList &keys)
{
    for (const QString &key : keys) {
        if (!_early.contains(key))
            _early.insert(key, startJob(JobKind::Read, _service, key));
    }
}

void KeychainSecureStorage::dropReadAhead()
{
    // Reads not yet started never start, so no prompt comes after the boot.
    for (QFuture<Outcome> &future : _early)
        future.cancel();
    _early.clear();
}

std::optional<QString> KeychainSecureStorage::read(const QString &key)
{
    const QFuture<Outcome> early = _early.take(key);
    const Outcome outcome = waitFor(early.isValid() ? early : startJob(JobKind::Read, _service, key));
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        throwJobError(outcome);
    return outcome.text;
}

void KeychainSecureStorage::write(const QString &key, const QString &value)
{
    _early.take(key).cancel();
    const Outcome outcome = waitFor(startJob(JobKind::Write, _service, key, value));
    if (outcome.error != QKeychain::NoError)
        throwJobError(outcome);
}

void KeychainSecureStorage::remove(const QString &key)
{
    _early.take(key).cancel();
    const Outcome outcome = waitFor(startJob(JobKind::Remove, _service, key));
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throwJobError(outcome);
}

} // namespace corvane
