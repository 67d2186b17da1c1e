/*
 * Keeps the entries in a hash and can throw a chosen failure in place of an answer. prepare() and
 * the entry calls fail independently, since each side consults its own optional.
 */
#include "platform/memory_secure_storage.h"

namespace corvane {

void MemorySecureStorage::prepare()
{
    ++_prepareCalls;
    if (_prepareFailure)
        throw SecureStorageError(*_prepareFailure);
}

std::optional<QString> MemorySecureStorage::read(const QString &key)
{
    _checkAvailable();
    // Tested after the failure, so a storage set to both throws instead of answering none.
    if (_lockedSilently)
        return std::nullopt;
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
