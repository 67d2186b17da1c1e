#include "platform/keychain_secure_storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane {

using Outcome = KeychainSecureStorage::Outcome;
using Unlock = SecretServiceUnlock;

// The answer of one queued job, waited for by the caller's thread.
struct KeychainSecureStorage::Pending
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool cancelled = false;
    Outcome outcome;
    std::optional<Unlock::Result> unlock;
    // Finished with the answer, for a caller that does not wait.
    QPromise<void> finished;

    Pending() { finished.start(); }

    void answer(Outcome given, std::optional<Unlock::Result> unlocked = std::nullopt)
    {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            if (done)
                return;
            outcome = std::move(given);
            unlock = std::move(unlocked);
            done = true;
        }
        answered.notify_all();
        finished.finish();
    }
    void cancel()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        cancelled = true;
    }
    bool isCancelled()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return cancelled;
    }
    bool isDone()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return done;
    }
};

namespace {

using Pending = KeychainSecureStorage::Pending;

enum class JobKind { Unlock, Read, Write, Remove };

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
    case JobKind::Unlock:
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
    if (outcome.failure)
        return outcome.failure;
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

// Why a job failed, for the debug output: the keyring's own words, or,
// where it gave none (the unlock step's closed prompt says nothing), the
// failure they stand for.
QString reasonOf(const Outcome &outcome)
{
    if (!outcome.errorString.trimmed().isEmpty())
        return outcome.errorString;
    return keyringFailureReason(failureOf(outcome).value_or(SecureStorageFailure::failed),
                                KeyringNamed::asTheKeyring);
}

// The failure an unlock step that did not open the keyring stands for.
std::optional<SecureStorageFailure> failureOf(const Unlock::Result &result)
{
    switch (result.outcome) {
    case Unlock::Outcome::unlocked:
    case Unlock::Outcome::notNeeded:
        return std::nullopt;
    case Unlock::Outcome::dismissed:
        return SecureStorageFailure::dismissed;
    case Unlock::Outcome::refused:
        return SecureStorageFailure::denied;
    case Unlock::Outcome::noAnswer:
        return SecureStorageFailure::noAnswer;
    case Unlock::Outcome::unavailable:
        return SecureStorageFailure::unavailable;
    }
    return SecureStorageFailure::failed;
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
        std::shared_ptr<Pending> pending;
        JobKind kind;
        QString service;
        QString key;
        QString value;
        QDeadlineTimer deadline;
        // The unlock step of the storage that sent the job: a job of a
        // storage whose keyring stayed shut never runs.
        std::shared_ptr<Pending> unlock;
        // The keyring may have locked since: it is opened first, by its
        // prompt, which waits for the user.
        bool unlockFirst = false;
    };

    void add(Entry entry)
    {
        _waiting.push_back(std::move(entry));
        _next();
    }

private:
    void _next()
    {
        while (!_running && !_waiting.empty()) {
            Entry entry = std::move(_waiting.front());
            _waiting.pop_front();
            if (entry.pending->isCancelled()) {
                entry.pending->answer(Outcome { QKeychain::OtherError, QStringLiteral("cancelled"), {} });
                continue;
            }
            if (entry.kind == JobKind::Unlock) {
                _unlock(entry);
                continue;
            }
            if (entry.unlock && entry.unlock->isDone() && failureOf(entry.unlock->outcome)) {
                entry.pending->answer(entry.unlock->outcome);
                continue;
            }
            if (entry.unlockFirst && !_reopen(entry))
                continue;
            try {
                QKeychain::Job *job = makeJob(entry.kind, entry.service, entry.key, entry.value);
                QObject::connect(job, &QKeychain::Job::finished, this,
                                 [this, entry](QKeychain::Job *done) { _finished(entry, done); });
                _running = true;
                job->start();
            } catch (...) {
                _running = false;
                entry.pending->answer(Outcome { QKeychain::OtherError, QStringLiteral("the keychain job failed"), {} });
            }
        }
    }

    // Runs here, blocking this thread (its prompt is awaited in a local
    // loop); jobs added meanwhile wait behind it.
    void _unlock(const Entry &entry)
    {
        _running = true;
        Unlock::Result result;
        try {
            result = Unlock(QDBusConnection::sessionBus(), entry.service).run(entry.deadline);
        } catch (...) {
            result.outcome = Unlock::Outcome::refused;
            result.detail = QStringLiteral("the unlock step failed");
        }
        _running = false;
        const std::optional<SecureStorageFailure> failure = failureOf(result);
        const Outcome outcome { failure ? int(QKeychain::OtherError) : int(QKeychain::NoError), result.detail,
                                QString(), failure };
        entry.pending->answer(outcome, result);
        if (failure)
            _refuseWaiting(outcome);
    }

    // Whether the keyring is open for the job now. Its prompt may stay up as
    // long as the user likes; this thread waits, the caller's does not.
    bool _reopen(const Entry &entry)
    {
        _running = true;
        Unlock::Result result;
        try {
            result = Unlock(QDBusConnection::sessionBus(), entry.service).run(QDeadlineTimer(QDeadlineTimer::Forever));
        } catch (...) {
            result.outcome = Unlock::Outcome::refused;
            result.detail = QStringLiteral("the unlock step failed");
        }
        _running = false;
        // Its caller went while the prompt was up (the app quit): the answer
        // at the prompt writes nothing.
        if (entry.pending->isCancelled()) {
            entry.pending->answer(Outcome { QKeychain::OtherError, QStringLiteral("cancelled"), {} });
            return false;
        }
        const std::optional<SecureStorageFailure> failure = failureOf(result);
        if (!failure)
            return true;
        const Outcome refusal { QKeychain::OtherError, result.detail, QString(), failure };
        entry.pending->answer(refusal);
        _refuseWaiting(refusal);
        return false;
    }

    void _finished(const Entry &entry, QKeychain::Job *done)
    {
        Outcome outcome { done->error(), done->errorString(), QString() };
        if (entry.kind == JobKind::Read && done->error() == QKeychain::NoError)
            outcome.text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        _running = false;
        const std::optional<SecureStorageFailure> failure = failureOf(outcome);
        entry.pending->answer(outcome);
        if (failure && *failure != SecureStorageFailure::failed)
            _refuseWaiting(Outcome { outcome.error, outcome.errorString, QString(), failure });
        _next();
    }

    void _refuseWaiting(const Outcome &refusal)
    {
        while (!_waiting.empty()) {
            _waiting.front().pending->answer(refusal);
            _waiting.pop_front();
        }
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
            // A keyring that never answered holds the thread in its call;
            // the process may end without it.
            context->thread()->wait(QDeadlineTimer(2000));
        }
    }

    QThread _thread;
    JobQueue _context;
};

// Blocks until the keychain thread answers, or the deadline passes. Nothing
// is dispatched meanwhile: the job runs on its own thread, so the caller's
// handler is never re-entered and no widget can go away under it.
Outcome waitFor(const std::shared_ptr<Pending> &pending, const QDeadlineTimer &deadline)
{
    std::unique_lock<std::mutex> hold(pending->mutex);
    const auto isDone = [&pending] { return pending->done; };
    if (deadline.isForever()) {
        pending->answered.wait(hold, isDone);
    } else if (!pending->answered.wait_until(hold, deadline.deadline<std::chrono::steady_clock>(), isDone)) {
        // Never started later: the keyring has had its chance.
        pending->cancelled = true;
        return Outcome { QKeychain::OtherError, QStringLiteral("no answer before the deadline"), {},
                         SecureStorageFailure::noAnswer };
    }
    return pending->outcome;
}

// Sends a job to the keychain thread; `pending` receives its outcome.
std::shared_ptr<Pending> startJob(JobKind kind, const QString &service, const QString &key,
                                  const std::shared_ptr<Pending> &unlock, const QString &value = QString(),
                                  QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                                  bool unlockFirst = false)
{
    QObject *context = KeychainThread::context();
    if (!context)
        throw SecureStorageError(
            SecureStorageFailure::unavailable,
            QStringLiteral("Secure key storage is not available after the application has ended."));
    auto pending = std::make_shared<Pending>();
    auto *queue = static_cast<JobQueue *>(context);
    QMetaObject::invokeMethod(
        queue,
        [queue, entry = JobQueue::Entry { pending, kind, service, key, value, deadline, unlock, unlockFirst }]() mutable {
            queue->add(std::move(entry));
        },
        Qt::QueuedConnection);
    return pending;
}

[[noreturn]] void throwJobError(const Outcome &outcome)
{
    const SecureStorageFailure failure = failureOf(outcome).value_or(SecureStorageFailure::failed);
    // The backend's own words go to the debug output only: they name buses and
    // interfaces the user cannot act on.
    qDebug().noquote() << QStringLiteral("Corvane: secure key storage: ") + reasonOf(outcome);
    throw SecureStorageError(failure);
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : _service(std::move(service))
    , _answers(std::make_unique<QObject>())
{ }

KeychainSecureStorage::~KeychainSecureStorage()
{
    // Jobs not yet started never start, so no prompt comes after the end.
    for (const std::shared_ptr<Pending> &pending : std::as_const(_early))
        pending->cancel();
    for (const std::shared_ptr<Pending> &pending : std::as_const(_outstanding))
        pending->cancel();
}

void KeychainSecureStorage::_queueUnlock()
{
    if (!_unlockJob)
        _unlockJob = startJob(JobKind::Unlock, _service, QString(), nullptr, QString(), _deadline);
}

void KeychainSecureStorage::prepare()
{
    _queueUnlock();
    if (!_unlock) {
        // The step keeps to the deadline itself, with the user's time at its
        // prompt on top, so it is waited for whole.
        const Outcome outcome = waitFor(_unlockJob, QDeadlineTimer(QDeadlineTimer::Forever));
        if (_unlockJob->isDone() && _unlockJob->unlock) {
            _unlock = _unlockJob->unlock;
            if (!_deadline.isForever())
                _deadline.setRemainingTime(_deadline.remainingTime() + _unlock->promptMs);
            qDebug().noquote() << QStringLiteral("Corvane: keyring unlock step: %1 (%2 prompt)")
                                      .arg(int(_unlock->outcome))
                                      .arg(_unlock->prompts);
            if (_unlock->outcome == Unlock::Outcome::unlocked && !_unlock->collections.isEmpty())
                _lockWatch
                    = std::make_unique<SecretServiceLockWatch>(QDBusConnection::sessionBus(), _unlock->collections);
        }
        if (failureOf(outcome)) {
            if (!_unlock) {
                // Not answered in time: nothing queued behind it may run.
                _unlock = Unlock::Result { Unlock::Outcome::noAnswer, {}, 0, 0, outcome.errorString };
            }
            throwJobError(outcome);
        }
    }
    if (const std::optional<SecureStorageFailure> failure = failureOf(*_unlock))
        throw SecureStorageError(*failure);
}

bool KeychainSecureStorage::knownOpen()
{
    try {
        prepare();
    } catch (const std::exception &) {
        return false;
    }
    return !_couldPrompt();
}

bool KeychainSecureStorage::_couldPrompt() const
{
    if (!_unlock || _unlock->outcome != Unlock::Outcome::unlocked || _unlock->collections.isEmpty())
        return false;
    return !_lockWatch || !_lockWatch->open();
}

void KeychainSecureStorage::readAhead(const QStringList &keys)
{
    _queueUnlock();
    for (const QString &key : keys) {
        if (!_early.contains(key) && !_known.contains(key))
            _early.insert(key, startJob(JobKind::Read, _service, key, _unlockJob));
    }
}

void KeychainSecureStorage::settleReadAhead()
{
    for (auto it = _early.cbegin(); it != _early.cend(); ++it) {
        const std::shared_ptr<Pending> &pending = it.value();
        if (pending->isDone()) {
            const Outcome &outcome = pending->outcome;
            if (outcome.error == QKeychain::NoError)
                _known.insert(it.key(), outcome.text);
            else if (outcome.error == QKeychain::EntryNotFound && _unlock && !failureOf(*_unlock))
                _known.insert(it.key(), std::nullopt);
        } else {
            pending->cancel();
        }
    }
    _early.clear();
}

std::optional<QString> KeychainSecureStorage::read(const QString &key)
{
    prepare();
    if (const auto known = _known.constFind(key); known != _known.cend())
        return *known;
    std::shared_ptr<Pending> early = _early.take(key);
    // An entry not read at the start is read only while that asks the user
    // nothing: a locked keyring would prompt, then say it has no such entry.
    if (!early && _couldPrompt())
        throw SecureStorageError(SecureStorageFailure::locked);
    const Outcome outcome = waitFor(early ? early : startJob(JobKind::Read, _service, key, _unlockJob), _deadline);
    if (outcome.error == QKeychain::EntryNotFound && !outcome.failure) {
        _known.insert(key, std::nullopt);
        return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError || outcome.failure)
        throwJobError(outcome);
    _known.insert(key, outcome.text);
    return outcome.text;
}

void KeychainSecureStorage::write(const QString &key, const QString &value)
{
    prepare();
    if (const std::shared_ptr<Pending> early = _early.take(key))
        early->cancel();
    const Outcome outcome = waitFor(startJob(JobKind::Write, _service, key, _unlockJob, value), _deadline);
    if (outcome.error != QKeychain::NoError || outcome.failure) {
        // What is stored now is not known; the next read asks again.
        _known.remove(key);
        throwJobError(outcome);
    }
    _known.insert(key, value);
}

void KeychainSecureStorage::remove(const QString &key)
{
    prepare();
    if (const std::shared_ptr<Pending> early = _early.take(key))
        early->cancel();
    const Outcome outcome = waitFor(startJob(JobKind::Remove, _service, key, _unlockJob), _deadline);
    if ((outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) || outcome.failure) {
        _known.remove(key);
        throwJobError(outcome);
    }
    _known.insert(key, std::nullopt);
}

} // namespace corvane

namespace corvane {

void KeychainSecureStorage::readLater(const QString &key, QObject *receiver, SecureStorageReply done)
{
    _later(Later::read, key, QString(), receiver, std::move(done));
}

void KeychainSecureStorage::writeLater(const QString &key, const QString &value, QObject *receiver,
                                       SecureStorageReply done)
{
    _later(Later::write, key, value, receiver, std::move(done));
}

void KeychainSecureStorage::removeLater(const QString &key, QObject *receiver, SecureStorageReply done)
{
    _later(Later::remove, key, QString(), receiver, std::move(done));
}

void KeychainSecureStorage::_later(Later call, const QString &key, const QString &value, QObject *receiver,
                                   SecureStorageReply done)
{
    const JobKind kind = call == Later::read ? JobKind::Read
        : call == Later::write               ? JobKind::Write
                                             : JobKind::Remove;
    const QPointer<QObject> target(receiver);
    std::shared_ptr<Pending> pending;
    try {
        _queueUnlock();
        if (const std::shared_ptr<Pending> early = _early.take(key))
            early->cancel();
        pending = startJob(kind, _service, key, _unlockJob, value, QDeadlineTimer(QDeadlineTimer::Forever),
                           _couldPrompt());
    } catch (const SecureStorageError &error) {
        QTimer::singleShot(0, receiver, [error, done = std::move(done)] { done({ std::nullopt, error }); });
        return;
    }
    _outstanding.append(pending);
    auto *watcher = new QFutureWatcher<void>(_answers.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [this, watcher, pending, call, key, value, target, done = std::move(done)] {
                         watcher->deleteLater();
                         _outstanding.removeOne(pending);
                         const Outcome &outcome = pending->outcome;
                         SecureStorageAnswer answer;
                         if (const std::optional<SecureStorageFailure> failure = failureOf(outcome)) {
                             qDebug().noquote()
                                 << QStringLiteral("Corvane: secure key storage: ") + reasonOf(outcome);
                             answer.error = SecureStorageError(*failure);
                             // What is stored now is not known; the next read asks again.
                             _known.remove(key);
                         } else {
                             if (call == Later::write)
                                 answer.value = value;
                             else if (call == Later::read && outcome.error != QKeychain::EntryNotFound)
                                 answer.value = outcome.text;
                             _known.insert(key, answer.value);
                         }
                         if (target)
                             done(answer);
                     });
    watcher->setFuture(pending->finished.future());
}

} // namespace corvane
