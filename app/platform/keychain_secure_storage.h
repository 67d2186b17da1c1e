#pragma once

#include "platform/secure_storage.h"

#include <QFuture>
#include <QHash>
#include <QStringList>

namespace corvane {

// Secure storage in the system keychain (Secret Service on Linux, Credential
// Store on Windows) through QtKeychain. Every keychain job runs on one
// keychain thread, one at a time; each call blocks until its job answers and
// dispatches nothing meanwhile. There is never a plaintext fallback: without
// a keyring every call throws.
class KeychainSecureStorage : public SecureStorage
{
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Corvane"));
    ~KeychainSecureStorage() override;

    // Starts reading these entries at once, in this order, so that the reads
    // of them that follow find their answers ready instead of waiting one
    // after another. Each early answer serves one read; a write or removal of
    // the entry drops it, as it would be stale.
    void readAhead(const QStringList &keys);
    // Forgets the early answers no read took, so no secret stays in memory,
    // and cancels the reads not yet started, so they show no prompt.
    void dropReadAhead();

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // The answer of one keychain job.
    struct Outcome
    {
        int error = 0; // QKeychain::Error
        QString errorString;
        QString text;
    };

private:
    QString _service;
    QHash<QString, QFuture<Outcome>> _early;
};

} // namespace corvane
