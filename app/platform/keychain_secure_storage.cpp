#include "platform/keychain_secure_storage.h"

#include "state_error.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace corvane {

namespace {

// Runs a job to completion; the job must not delete itself.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void throwJobError(const QKeychain::Job &job)
{
    const QString detail = job.errorString();
    switch (job.error()) {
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

std::optional<QString> KeychainSecureStorage::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(_service);
    job.setKey(key);
    runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throwJobError(job);
    return job.textData();
}

void KeychainSecureStorage::write(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(_service);
    job.setKey(key);
    job.setTextData(value);
    runJob(job);
    if (job.error() != QKeychain::NoError)
        throwJobError(job);
}

void KeychainSecureStorage::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(_service);
    job.setKey(key);
    runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throwJobError(job);
}

} // namespace corvane
