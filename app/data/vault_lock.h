#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace corvane {

// The lock file in a vault folder, held for as long as a process has the
// vault open: the app and the hub tool, in whatever session or runtime
// folder they start, never open one vault at once. Only the lock of a
// process that has ended is taken over.
class VaultLock
{
public:
    static inline const QString kFileName = QStringLiteral(".corvane.lock");

    // Takes the lock of the folder, made when missing. StateError with the
    // sentence for the user when another process holds it or it cannot be taken.
    explicit VaultLock(const QString &folder);
    ~VaultLock();
    VaultLock(const VaultLock &) = delete;
    VaultLock &operator=(const VaultLock &) = delete;

private:
    std::unique_ptr<QLockFile> _lock;
};

} // namespace corvane
