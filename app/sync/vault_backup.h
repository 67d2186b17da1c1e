#pragma once

#include "data/blob_vault.h"
#include "data/database.h"
#include "sync/vault_payload.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// What an encrypted backup holds once it is opened.
enum class BackupShape {
    Vault, // every table and attachment, as the sync payload carries them
    Archive, // an older backup: the readable archive of the laboratory records
};

// Why a backup made by a newer version is refused.
extern const QString kBackupFromNewerVersion;

// The text a new encrypted backup seals: the whole vault as the sync
// payload, attachments included, built in memory.
QString vaultBackupText(LocalStore &store);
// The same text on any thread, read on a connection of its own (VaultWorker)
// with what VaultPayload::Context::of took on the store's thread.
QString vaultBackupText(VaultPayload::Context context, Database &db);

// The shape of an opened backup; StateError "Not a lumenary export" for
// anything that is neither.
BackupShape backupShape(const QString &backupText);

// Replaces all data on this device with the backup's content. A vault
// backup empties every table and brings back its rows as they were, in one
// transaction, so a failure changes no row; its attachment files are stored
// before (a failure takes back only those it wrote) and the old vault's
// files it lacks removed after (a failure of that removal is only logged). One with a table or column this version
// does not know is refused with kBackupFromNewerVersion before anything
// changes. An older backup goes through the archive restore.
void restoreBackupText(LocalStore &store, const QString &backupText);

// The restore of a whole-vault backup in three steps, so that the long one
// runs away from the UI thread (VaultWorker).
class VaultRestore
{
public:
    // On the store's thread: takes the attachment files' key.
    VaultRestore(LocalStore &store, QByteArray backupUtf8);
    // On any thread, once, on a connection to the store's database: checks
    // and reads the whole backup, stores its attachment files, then empties
    // every table and writes the backup's rows in one transaction, then
    // removes the old vault's attachment files no row names now. When it
    // throws, the vault is as it was: of the files, it takes back only those
    // it wrote itself.
    void run(Database &db);
    // On the store's thread after run() returned and the store read its
    // lists again (the worker's reload, or reload()): the backup's active
    // profile, and the removal of the old vault's opened copies.
    void finish(LocalStore &store);

private:
    QByteArray _utf8;
    BlobFolder _blobs;
    std::optional<QString> _activeProfileId;
};

} // namespace corvane
