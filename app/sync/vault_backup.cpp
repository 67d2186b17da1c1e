#include "sync/vault_backup.h"

#include "data/json_archive.h"
#include "data/local_store.h"
#include "data/store_transaction.h"
#include "state_error.h"
#include "sync/vault_payload.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

const QString kNotAnExport = QStringLiteral("Not a lumenary export");

} // namespace

QString vaultBackupText(LocalStore &store)
{
    return VaultPayload(store).exportVaultMap().toCompactText();
}

BackupShape backupShape(const QString &backupText)
{
    const QJsonDocument document = QJsonDocument::fromJson(backupText.toUtf8());
    const QJsonObject object = document.object();
    if (!document.isObject() || object.value(QStringLiteral("format")) != QJsonValue(VaultPayload::kFormat))
        throw StateError(kNotAnExport);
    // Only the sync payload carries the attachments' content.
    return object.contains(QStringLiteral("blob_files")) ? BackupShape::Vault : BackupShape::Archive;
}

void restoreBackupText(LocalStore &store, const QString &backupText)
{
    if (backupShape(backupText) == BackupShape::Archive) {
        importFromExportJson(store, backupText);
        return;
    }
    inStoreTransaction(store, [&] {
        store.deleteAllUserData();
        VaultPayload(store).mergeFromExportJson(backupText);
    });
    store.reload();
}

} // namespace corvane
