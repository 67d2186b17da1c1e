#include "data/vault_lock.h"

#include "state_error.h"

#include <QDir>
#include <QLockFile>

namespace corvane {

VaultLock::VaultLock(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Could not create the vault folder ") + folder + QLatin1Char('.'));
    // Held on the vault folder itself, so that two starts that cannot reach
    // each other (other sessions, other runtime folders) never both open it.
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kFileName));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw StateError(QStringLiteral("Corvane is already open with this vault, in another window or "
                                            "another session. Close it there, then open Corvane again."));
        throw StateError(QStringLiteral("Could not lock the vault folder ") + folder
                         + QStringLiteral(". Check that you can write to it, then open Corvane again."));
    }
    _lock = std::move(lock);
}

VaultLock::~VaultLock() = default;

} // namespace corvane
