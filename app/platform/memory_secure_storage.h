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

    void prepare() override;
    bool knownOpen() override { return !_failure && !_lockedSilently; }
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
    // While set, behaves as a desktop keyring that is locked: every read
    // answers "no such item" without an error (its prompt closed), and every
    // write and removal goes through (its prompt answered), so only a caller
    // that asks knownOpen() first keeps what is stored.
    void setLockedSilently(bool locked) { _lockedSilently = locked; }
    // prepare() fails this way until cleared.
    void setPrepareFailure(std::optional<SecureStorageFailure> failure) { _prepareFailure = failure; }
    int prepareCalls() const { return _prepareCalls; }
    const QHash<QString, QString> &entries() const { return _entries; }

private:
    void _checkAvailable() const;

    QHash<QString, QString> _entries;
    std::optional<SecureStorageFailure> _failure;
    std::optional<SecureStorageFailure> _prepareFailure;
    bool _lockedSilently = false;
    int _prepareCalls = 0;
};

} // namespace corvane
