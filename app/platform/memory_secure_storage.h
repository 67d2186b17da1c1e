#pragma once

#include "platform/secure_storage.h"

#include <QHash>

#include <optional>

namespace corvane {

// Secure storage held in memory, for tests and tools. It can be switched to
// behave like a machine without a keyring, or with a locked or refusing one.
class MemorySecureStorage : public SecureStorage
{
public:
    MemorySecureStorage() = default;

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // While unavailable every call throws, as a missing keyring does.
    void setAvailable(bool available)
    {
        _failure = available ? std::nullopt : std::optional(SecureStorageFailure::unavailable);
    }
    // Every call fails this way until cleared with none.
    void setFailure(std::optional<SecureStorageFailure> failure) { _failure = failure; }

private:
    void _checkAvailable() const;

    QHash<QString, QString> _entries;
    std::optional<SecureStorageFailure> _failure;
};

} // namespace corvane
