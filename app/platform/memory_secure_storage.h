#pragma once

#include "platform/secure_storage.h"

#include <QHash>

namespace corvane {

// Secure storage held in memory, for tests and tools. It can be switched to
// behave like a machine without a keyring.
class MemorySecureStorage : public SecureStorage
{
public:
    MemorySecureStorage() = default;

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // While unavailable every call throws, as a missing keyring does.
    void setAvailable(bool available) { _available = available; }

private:
    void _checkAvailable() const;

    QHash<QString, QString> _entries;
    bool _available = true;
};

} // namespace corvane
