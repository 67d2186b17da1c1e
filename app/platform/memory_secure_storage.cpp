#include "platform/memory_secure_storage.h"

namespace corvane {

std::optional<QString> MemorySecureStorage::read(const QString &key)
{
    _checkAvailable();
    const auto it = _entries.constFind(key);
    if (it == _entries.cend())
        return std::nullopt;
    return *it;
}

void MemorySecureStorage::write(const QString &key, const QString &value)
{
    _checkAvailable();
    _entries.insert(key, value);
}

void MemorySecureStorage::remove(const QString &key)
{
    _checkAvailable();
    _entries.remove(key);
}

void MemorySecureStorage::_checkAvailable() const
{
    if (_failure)
        throw SecureStorageError(*_failure);
}

} // namespace corvane
