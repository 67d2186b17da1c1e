#include "platform/keychain_secure_storage.h"

#include "state_error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <memory>

namespace corvane {

namespace {

using Outcome = KeychainSecureStorage::Outcome;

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
    QObject _context;
};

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

Outcome waitFor(const QFuture<Outcome> &future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<Outcome> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A job dropped unrun (its thread had ended) leaves no result.
    if (future.resultCount() == 0)
        return Outcome { QKeychain::OtherError, QStringLiteral("the keychain job did not run"), QString() };
    return future.result();
}

// Sends a job to the keychain thread; the future holds its outcome.
QFuture<Outcome> startJob(JobKind kind, const QString &service, const QString &key, const QString &value = QString())
{
    QObject *context = KeychainThread::context();
    if (!context)
        throw StateError(QStringLiteral("Secure key storage is not available after the application has ended."));
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    // Started from the keychain thread's own loop and answered from its
    // signal: a job never waits inside another, so each answer comes as soon
    // as its own job ends (the keychain runs them one after another).
    QMetaObject::invokeMethod(
        context,
        [promise, kind, service, key, value] {
            const auto answer = [promise](Outcome outcome) {
                promise->addResult(std::move(outcome));
                promise->finish();
            };
            try {
                QKeychain::Job *job = makeJob(kind, service, key, value);
                QObject::connect(job, &QKeychain::Job::finished, job, [answer, kind](QKeychain::Job *done) {
                    Outcome outcome { done->error(), done->errorString(), QString() };
                    if (kind == JobKind::Read && done->error() == QKeychain::NoError)
                        outcome.text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
                    answer(std::move(outcome));
                });
                job->start();
            } catch (...) {
                answer(Outcome { QKeychain::OtherError, QStringLiteral("the keychain job failed"), QString() });
            }
        },
        Qt::QueuedConnection);
    return future;
}

[[noreturn]] void throwJobError(const Outcome &outcome)
{
    const QString &detail = outcome.errorString;
    switch (outcome.error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        throw StateError(QStringLiteral("Secure key storage is not available on this PC: ") + detail);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        throw StateError(QStringLiteral("Access to secure key storage was denied: ") + detail);
    default:
        throw StateError(QStringLiteral("Secure key storage failed: ") + detail);
    }
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : _service(std::move(service))
{ }

KeychainSecureStorage::~KeychainSecureStorage() = default;

void KeychainSecureStorage::readAhead(const QStringList &keys)
{
    for (const QString &key : keys) {
        if (!_early.contains(key))
            _early.insert(key, startJob(JobKind::Read, _service, key));
    }
}

void KeychainSecureStorage::dropReadAhead()
{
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
    _early.remove(key);
    const Outcome outcome = waitFor(startJob(JobKind::Write, _service, key, value));
    if (outcome.error != QKeychain::NoError)
        throwJobError(outcome);
}

void KeychainSecureStorage::remove(const QString &key)
{
    _early.remove(key);
    const Outcome outcome = waitFor(startJob(JobKind::Remove, _service, key));
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throwJobError(outcome);
}

} // namespace corvane
