#include "sync/vault_backup.h"

#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/json_fields.h"
#include "data/local_store.h"
#include "state_error.h"
#include "sync/json_bytes.h"
#include "sync/vault_payload.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

namespace {

const QString kNotAnExport = QStringLiteral("Not a Corvane export");

// The rows of one table as the backup holds them.
struct BackupTable
{
    QString table;
    QList<QByteArrayView> rows;
};

// A vault backup read and checked against this version's tables; its
// pieces point into the backup's text.
struct BackupContent
{
    QList<BackupTable> tables;
    QList<json_bytes::Member> blobs;
    std::optional<QString> activeProfileId;
};

QSet<QString> columnsOf(Database &db, const QString &table)
{
    Statement statement = db.prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table));
    QSet<QString> columns;
    for (int column = 0; column < statement.columnCount(); ++column)
        columns.insert(statement.columnName(column));
    return columns;
}

// A text member or null; anything else reads as none.
std::optional<QString> textValue(QByteArrayView value)
{
    if (value.isEmpty() || json_bytes::isNull(value))
        return std::nullopt;
    const QJsonValue decoded = QJsonDocument::fromJson("[" + value.toByteArray() + "]").array().at(0);
    return decoded.isString() ? std::optional(decoded.toString()) : std::nullopt;
}

// Reads every member and the names of every row's columns. Nothing the
// backup holds may be left out: a table or column this version does not
// know refuses the whole backup.
BackupContent readBackup(const json_bytes::ObjectReader &reader, Database &db)
{
    if (!reader.members())
        throw StateError(kNotAnExport);
    QHash<QString, QByteArrayView> members;
    for (const json_bytes::Member &member : *reader.members())
        members.insert(member.first, member.second);
    if (textValue(members.value(QStringLiteral("format"))) != VaultPayload::kFormat)
        throw StateError(kNotAnExport);

    QStringList known = VaultPayload::otherKeys();
    const QList<VaultPayload::TableKey> tables = VaultPayload::tableKeys();
    for (const VaultPayload::TableKey &table : tables)
        known.append(table.key);
    for (auto member = members.cbegin(); member != members.cend(); ++member) {
        if (!known.contains(member.key())) {
            qDebug().noquote() << QStringLiteral("Corvane: the backup holds an unknown member")
                               << member.key();
            throw StateError(kBackupFromNewerVersion);
        }
    }

    BackupContent content;
    content.activeProfileId = textValue(members.value(QStringLiteral("active_profile_id")));
    for (const VaultPayload::TableKey &table : tables) {
        BackupTable read { table.table, {} };
        const QByteArrayView value = members.value(table.key);
        if (!value.isEmpty() && !json_bytes::isNull(value)) {
            const std::optional<QList<QByteArrayView>> rows = json_bytes::arrayElements(value);
            if (!rows)
                throw StateError(kNotAnExport);
            read.rows = *rows;
        }
        const QSet<QString> columns = columnsOf(db, table.table);
        for (const QByteArrayView row : std::as_const(read.rows)) {
            const std::optional<QList<json_bytes::Member>> cells = json_bytes::objectMembers(row);
            if (!cells)
                throw StateError(kNotAnExport);
            for (const json_bytes::Member &cell : *cells) {
                if (!columns.contains(cell.first)) {
                    qDebug().noquote() << QStringLiteral("Corvane: the backup holds an unknown column")
                                       << table.table + QLatin1Char('.') + cell.first;
                    throw StateError(kBackupFromNewerVersion);
                }
            }
        }
        content.tables.append(std::move(read));
    }

    const QByteArrayView blobs = members.value(QStringLiteral("blob_files"));
    if (!blobs.isEmpty() && !json_bytes::isNull(blobs)) {
        const std::optional<QList<json_bytes::Member>> files = json_bytes::objectMembers(blobs);
        if (!files)
            throw StateError(kNotAnExport);
        content.blobs = *files;
    }
    return content;
}

// The backup's attachment files that are well formed, by name.
QList<std::pair<QString, QByteArray>> backupFiles(const QList<json_bytes::Member> &blobs)
{
    QList<std::pair<QString, QByteArray>> files;
    for (const json_bytes::Member &file : blobs) {
        if (!LocalStore::isSha256Name(file.first))
            continue;
        std::optional<QByteArray> content;
        if (const std::optional<QByteArrayView> plain = json_bytes::plainString(file.second))
            content = json_bytes::fromBase64(*plain);
        else if (const std::optional<QString> text = textValue(file.second))
            content = json_bytes::fromBase64(text->toLatin1());
        if (!content) {
            qDebug().noquote() << QStringLiteral("Corvane: a file of the backup is damaged and left out");
            continue;
        }
        files.append({ file.first, std::move(*content) });
    }
    return files;
}

// One table's rows as the backup holds them, read into values ready to bind.
struct PreparedTable
{
    QString table;
    QList<QStringList> columnSets; // the distinct column lists of its rows
    QList<QPair<int, QVariantList>> rows; // index into columnSets, values
};

PreparedTable prepareRows(const BackupTable &table)
{
    PreparedTable prepared { table.table, {}, {} };
    prepared.rows.reserve(table.rows.size());
    for (const QByteArrayView row : table.rows) {
        const QJsonObject cells
            = parseJsonObject(QByteArray::fromRawData(row.data(), row.size()), kNotAnExport);
        const QStringList columns = cells.keys();
        if (columns.isEmpty())
            continue;
        qsizetype set = prepared.columnSets.indexOf(columns);
        if (set < 0) {
            set = prepared.columnSets.size();
            prepared.columnSets.append(columns);
        }
        QVariantList values;
        values.reserve(columns.size());
        for (auto cell = cells.constBegin(); cell != cells.constEnd(); ++cell)
            values.append(jsonToSqlValue(cell.value()));
        prepared.rows.append({ int(set), std::move(values) });
    }
    return prepared;
}

// Writes the rows as they stand in the backup: a restore brings back the
// vault it was made from, ids, times and tombstones included.
void insertRows(Database &db, const PreparedTable &table)
{
    std::vector<std::optional<Statement>> inserts(std::size_t(table.columnSets.size()));
    for (const auto &[set, values] : table.rows) {
        std::optional<Statement> &insert = inserts[std::size_t(set)];
        if (!insert) {
            const QStringList &columns = table.columnSets.at(set);
            const QString placeholders = QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?");
            insert.emplace(db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table.table, columns.join(QStringLiteral(", ")), placeholders)));
        }
        insert->reset();
        insert->bindAll(values);
        insert->step();
    }
}

void logCleanUpFailure(const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("Corvane: restored; old files could not all be removed:")
                       << error.what();
}

} // namespace

VaultRestore::VaultRestore(LocalStore &store, QByteArray backupUtf8)
    : _utf8(std::move(backupUtf8))
    , _blobs(store.blobFolder())
{ }

void VaultRestore::run(Database &db)
{
    const QHash<QString, QDateTime> filesBefore = _blobs.writtenTimes();
    const json_bytes::ObjectReader reader(_utf8);
    const BackupContent content = readBackup(reader, db);
    // Read whole before the write, which holds the vault's write lock and
    // only writes.
    QList<PreparedTable> tables;
    for (const BackupTable &table : content.tables)
        tables.append(prepareRows(table));
    const QList<std::pair<QString, QByteArray>> files = backupFiles(content.blobs);

    // The files go first, in place before their rows; a file is named by its
    // content, so one the vault has already stays as it is. Those this
    // restore writes are its leftovers until its rows are in.
    QSet<QString> toWrite;
    for (const auto &[name, bytes] : files) {
        if (!_blobs.contains(name))
            toWrite.insert(name);
    }
    _blobs.recordLeftovers(toWrite);
    // Each file this restore wrote, with the time it was written: a Save
    // that reuses one meanwhile marks it anew.
    QHash<QString, QDateTime> written;
    QSet<QString> oldVaultFiles;
    try {
        for (const auto &[name, bytes] : files) {
            // A file that cannot be written fails the restore before any row changes.
            if (_blobs.ingest(bytes, name))
                written.insert(name, _blobs.writtenAt(name));
        }
        db.transaction([&] {
            oldVaultFiles = namedBlobs(db);
            deleteAllUserRows(db);
            for (const PreparedTable &table : std::as_const(tables))
                insertRows(db, table);
        });
    } catch (...) {
        // The vault stays as it was: the files this restore wrote go again,
        // unless a row names one or a Save reused it meanwhile.
        QSet<QString> own;
        for (auto file = written.cbegin(); file != written.cend(); ++file) {
            if (_blobs.writtenAt(file.key()) == file.value())
                own.insert(file.key());
        }
        try {
            own.intersect(unreferencedBlobs(db, _blobs));
            _blobs.dismissLeftovers(toWrite - own);
            _blobs.remove(own);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: files of a failed restore could not be removed:")
                               << error.what();
        }
        throw;
    }
    _blobs.dismissLeftovers(toWrite);
    _activeProfileId = content.activeProfileId;
    // The old vault's files that no row names now, removed in this job: a
    // job queued behind it may store files whose rows are not in yet, and a
    // file written meanwhile on the store's thread may be one too. The rows
    // are in already, so a failure is only logged; what is left goes at the
    // next start.
    try {
        removeOldVaultFiles(db, _blobs, oldVaultFiles, filesBefore);
    } catch (const std::exception &error) {
        logCleanUpFailure(error);
    }
}

void VaultRestore::finish(LocalStore &store)
{
    if (_activeProfileId && store.activeProfileId() != _activeProfileId) {
        store.switchProfile(*_activeProfileId);
        if (store.activeProfileId() == _activeProfileId)
            Q_EMIT store.changed();
    }
    // Opened copies of the old vault's attachments.
    try {
        store.clearOpenedCopies();
    } catch (const std::exception &error) {
        logCleanUpFailure(error);
    }
}

const QString kBackupFromNewerVersion = QStringLiteral(
    "This backup holds data this version of Corvane does not know. Update Corvane, then restore it.");

QString vaultBackupText(LocalStore &store)
{
    return VaultPayload(store).exportVaultMap(VaultPayload::ProfileColumns::All).toCompactText();
}

QString vaultBackupText(VaultPayload::Context context, Database &db)
{
    return VaultPayload(std::move(context), db)
        .exportVaultMap(VaultPayload::ProfileColumns::All)
        .toCompactText();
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
    VaultRestore restore(store, backupText.toUtf8());
    restore.run(store.db());
    store.reload();
    restore.finish(store);
}

} // namespace corvane
