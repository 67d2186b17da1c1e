#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Text secrets kept by the operating system's secure key storage.
// Calls are synchronous; a backend failure (no keyring, access denied)
// throws StateError. An entry that does not exist reads as absent.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    // Removing an entry that does not exist is not an error.
    virtual void remove(const QString &key) = 0;

    bool containsKey(const QString &key) { return read(key).has_value(); }

protected:
    SecureStorage() = default;
    Q_DISABLE_COPY_MOVE(SecureStorage)
};

} // namespace corvane
