#pragma once

#include "platform/secure_storage.h"

namespace corvane {

// Secure storage in the system keychain (Secret Service on Linux, Credential
// Store on Windows) through QtKeychain. Each call runs one keychain job and
// waits for it in a local event loop that does not deliver user input.
// There is never a plaintext fallback: without a keyring every call throws.
class KeychainSecureStorage : public SecureStorage
{
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Corvane"));

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString _service;
};

} // namespace corvane
