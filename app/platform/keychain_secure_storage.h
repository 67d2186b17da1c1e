#pragma once

#include "platform/secret_service_lock_watch.h"
#include "platform/secret_service_unlock.h"
#include "platform/secure_storage.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane {

// Secure storage in the system keychain (Secret Service on Linux, Credential
// Store on Windows) through QtKeychain. Every keychain job runs on one
// keychain thread, one at a time; each call blocks until its job answers and
// dispatches nothing meanwhile. There is never a plaintext fallback: without
// a keyring every call throws.
//
// The first job of a storage is the unlock step (SecretServiceUnlock): until
// it has said the keyring is open no read is believed, and if it stays shut
// no other job runs, so one start shows one prompt at most. What a run has
// read or written is then held in memory and read again from there, so a
// keyring that locks later is never asked to read (which would prompt, and
// answer "no such item" once the prompt is closed). Whether it is still open
// is kept from the Secret Service's signals, delivered to the thread that
// prepared the storage.
//
// readLater and writeLater queue their jobs the same way and answer through
// the event loop. While the keyring is locked, such a job first opens it
// with its prompt, for as long as the user takes: a closed prompt is then
// told apart from an entry that does not exist. A job not yet done when
// the storage goes is dropped, so a prompt answered after the app quit
// writes nothing.
class KeychainSecureStorage : public SecureStorage
{
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Corvane"));
    ~KeychainSecureStorage() override;

    // Every call until the deadline is lifted (QDeadlineTimer::Forever) must
    // be answered before it, or it throws SecureStorageError (noAnswer): one
    // deadline for a whole start, not one per entry.
    void setDeadline(QDeadlineTimer deadline) { _deadline = deadline; }

    // Starts reading these entries at once, in this order (after the unlock
    // step), so that the reads of them that follow find their answers ready.
    void readAhead(const QStringList &keys);
    // Keeps the early answers that came, as if read, and cancels the reads
    // not yet started.
    void settleReadAhead();

    void prepare() override;
    bool knownOpen() override;
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void readLater(const QString &key, QObject *receiver, SecureStorageReply done) override;
    void writeLater(const QString &key, const QString &value, QObject *receiver, SecureStorageReply done) override;

    // What the unlock step came to; none before it has answered.
    const std::optional<SecretServiceUnlock::Result> &unlockResult() const { return _unlock; }

    // One keychain job: its QtKeychain error, or the failure of the unlock
    // step that kept it from running.
    struct Outcome
    {
        int error = 0; // QKeychain::Error
        QString errorString;
        QString text;
        std::optional<SecureStorageFailure> failure {};
    };
    struct Pending;

private:
    void _queueUnlock();
    // Whether a keyring job now could show a prompt: the unlock step applies
    // and the keyring is no longer known to be open.
    bool _couldPrompt() const;
    void _later(bool write, const QString &key, const QString &value, QObject *receiver, SecureStorageReply done);

    QString _service;
    QDeadlineTimer _deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    std::shared_ptr<Pending> _unlockJob;
    std::optional<SecretServiceUnlock::Result> _unlock;
    // Follows the collections the unlock opened, from the service's signals.
    std::unique_ptr<SecretServiceLockWatch> _lockWatch;
    QHash<QString, std::shared_ptr<Pending>> _early;
    // What this run read or wrote; none: the entry does not exist.
    QHash<QString, std::optional<QString>> _known;
    // Answers of the jobs that did not wait arrive here, on this storage's
    // thread, and go with it.
    std::unique_ptr<QObject> _answers;
    QList<std::shared_ptr<Pending>> _outstanding;
};

} // namespace corvane
