#pragma once

#include <QString>

namespace corvane {

class LocalStore;

// What an encrypted backup holds once it is opened.
enum class BackupShape {
    Vault, // every table and attachment, as the sync payload carries them
    Archive, // an older backup: the readable archive of the laboratory records
};

// The text a new encrypted backup seals: the whole vault as the sync
// payload, attachments included, built in memory.
QString vaultBackupText(LocalStore &store);

// The shape of an opened backup; StateError "Not a lumenary export" for
// anything that is neither.
BackupShape backupShape(const QString &backupText);

// Replaces all data on this device with the backup's content. A vault
// backup empties every table and brings back its rows with their ids in one
// transaction, so a failure changes nothing; an older backup goes through
// the archive restore.
void restoreBackupText(LocalStore &store, const QString &backupText);

} // namespace corvane
