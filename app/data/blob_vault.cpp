#include "data/blob_vault.h"

#include "data/aes_gcm.h"
#include "data/atomic_file.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/private_temp_dir.h"
#include "data/secure_keys.h"
#include "data/sql_value.h"
#include "dart_date.h"
#include "state_error.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace corvane {

namespace {

const QString kBlobsDirName = QStringLiteral("blobs");
const QString kBlobSuffix = QStringLiteral(".enc");
// Beside a blob file: the file is a leftover unless a row names it.
const QString kLeftoverSuffix = QStringLiteral(".leftover");

// Longest name of a materialised copy; well below the 255 bytes most file
// systems allow, even when every character takes several bytes in UTF-8.
constexpr qsizetype kMaxCopyNameLength = 120;
constexpr qsizetype kMaxKeptSuffixLength = 16;

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// One safe path component: no separators, no control or reserved
// characters, never "." or "..", and short enough for any file system.
// The suffix is kept so that the copy opens in the right program.
QString safeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool reserved
            = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe.append(reserved ? QLatin1Char('_') : c);
    }
    if (safe.size() > kMaxCopyNameLength) {
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        const qsizetype suffixLength = dot > 0 ? safe.size() - dot : 0;
        const QString suffix = suffixLength <= kMaxKeptSuffixLength ? safe.right(suffixLength) : QString();
        safe = safe.left(kMaxCopyNameLength - suffix.size()) + suffix;
        // Do not leave half of a surrogate pair at the cut.
        const qsizetype cut = kMaxCopyNameLength - suffix.size() - 1;
        if (cut >= 0 && safe.at(cut).isHighSurrogate())
            safe.remove(cut, 1);
    }
    if (safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        safe = QStringLiteral("_");
    return safe;
}

// A name for a copy of `plain` in `dir`: the name itself, or with " (2)",
// " (3)" … before its suffix while that is taken by other content. A copy
// already there with the same content is the one returned, so opening the
// same file again adds none.
QString copyPathIn(const QDir &dir, const QString &name, const QByteArray &plain)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString path
            = dir.filePath(n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        const QFileInfo there(path);
        if (!there.exists() && !there.isSymLink())
            return path;
        if (there.isFile() && !there.isSymLink() && there.size() == plain.size()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == plain)
                return path;
        }
    }
}

// The names of the files in `dir` that end in `suffix` and are otherwise a SHA-256.
QSet<QString> namesWithSuffix(const QString &dir, const QString &suffix)
{
    QSet<QString> names;
    for (const QString &file : QDir(dir).entryList({ QLatin1Char('*') + suffix }, QDir::Files | QDir::Hidden)) {
        const QString name = file.chopped(suffix.size());
        if (BlobVaultMixin::isSha256Name(name))
            names.insert(name);
    }
    return names;
}

} // namespace

bool BlobVaultMixin::isSha256Name(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

AttachmentRecord BlobVaultMixin::addAttachment(const QString &ownerType, const QString &ownerId,
                                               const QString &path, const QString &mime,
                                               const std::optional<QString> &fileName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    const QByteArray plain = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return addAttachmentBytes(plain, ownerType, ownerId, mime, fileName);
}

AttachmentRecord BlobVaultMixin::addAttachmentBytes(const QByteArray &plain, const QString &ownerType,
                                                    const QString &ownerId, const QString &mime,
                                                    const std::optional<QString> &fileName)
{
    return addAttachmentRow(storeBlob(plain), ownerType, ownerId, mime, fileName);
}

StoredBlob BlobVaultMixin::storeBlob(const QByteArray &plain)
{
    const QString sha256 = sha256Hex(plain);
    const BlobFolder folder = blobFolder();
    // Until its row commits the file is this save's leftover, should the
    // save stop in between.
    if (!folder.contains(sha256))
        folder.recordLeftovers({ sha256 });
    folder.writeOnce(sha256, plain);
    return { sha256, plain.size() };
}

AttachmentRecord BlobVaultMixin::addAttachmentRow(const StoredBlob &blob, const QString &ownerType,
                                                  const QString &ownerId, const QString &mime,
                                                  const std::optional<QString> &fileName)
{
    const qint64 now = nowMs();
    const AttachmentRecord record {
        .id = newId(),
        .ownerType = ownerType,
        .sha256 = blob.sha256,
        .mime = mime,
        .byteSize = blob.byteSize,
        .fileName = fileName,
        .createdAt = fromEpochMs(now),
    };
    db().execute(QStringLiteral("INSERT INTO attachment (id, owner_type, owner_id, sha256, mime, byte_size, "
                                "page_count, file_name, created_at, updated_at, hlc, deleted) "
                                "VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, 0)"),
                 { record.id, ownerType, ownerId, blob.sha256, mime, record.byteSize, nullableValue(fileName),
                   now, now, stampFor(now) });
    if (db().inTransaction())
        _leftoversAwaitingCommit.insert(blob.sha256);
    else
        BlobFolder(blobFolderPath(), {}).dismissLeftovers({ blob.sha256 });
    return record;
}

void BlobVaultMixin::_attachmentWritesEnded(bool committed)
{
    const QSet<QString> named = std::exchange(_leftoversAwaitingCommit, {});
    // Rolled back, the files are still without rows: the saves take them
    // back, or the next start does.
    if (committed && !named.isEmpty())
        BlobFolder(blobFolderPath(), {}).dismissLeftovers(named);
}

QList<AttachmentRecord> BlobVaultMixin::listAttachments(const QString &ownerType, const QString &ownerId)
{
    return _readAttachments(QStringLiteral("SELECT * FROM attachment "
                                           "WHERE owner_type = ? AND owner_id = ? AND deleted = 0 "
                                           "ORDER BY created_at DESC"),
                            { ownerType, ownerId });
}

QList<AttachmentRecord> BlobVaultMixin::listAllAttachmentsForProfile(const QString &profileId)
{
    return _readAttachments(
        QStringLiteral("SELECT a.* FROM attachment a WHERE a.deleted = 0 AND ("
                       "(a.owner_type = 'report' AND a.owner_id IN "
                       "(SELECT id FROM report WHERE profile_id = ? AND deleted = 0)) OR "
                       "(a.owner_type = 'visit' AND a.owner_id IN "
                       "(SELECT id FROM visit WHERE profile_id = ? AND deleted = 0)) OR "
                       "(a.owner_type = 'procedure' AND a.owner_id IN "
                       "(SELECT id FROM procedure_record WHERE profile_id = ? AND deleted = 0))) "
                       "ORDER BY a.created_at DESC"),
        { profileId, profileId, profileId });
}

QString BlobVaultMixin::materializeAttachment(const AttachmentRecord &attachment)
{
    const QByteArray plain = blobContent(attachment.sha256);

    const QString tempDir = attachmentTempDir();
    ensurePrivateDir(tempDir);
    // The viewer shows the copy's name in its title: it is the file's own.
    const QString given = attachment.fileName.value_or(QString());
    const QString path = copyPathIn(
        QDir(tempDir), safeFileName(given.isEmpty() ? QStringLiteral("attachment") : given), plain);
    if (!QFileInfo::exists(path))
        writeFileAtomically(path, plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QByteArray BlobVaultMixin::blobContent(const QString &sha256)
{
    return blobFolder().content(sha256);
}

void BlobVaultMixin::softDeleteAttachment(const QString &attachmentId)
{
    _softDeleteRow(QStringLiteral("attachment"), attachmentId);
}

void BlobVaultMixin::ingestPlainBlob(const QByteArray &plain, const QString &sha256Name)
{
    if (!isSha256Name(sha256Name)) {
        qDebug().noquote() << QStringLiteral("Corvane: refused a received blob with a malformed name");
        return;
    }
    blobFolder().ingest(plain, sha256Name);
}

void BlobVaultMixin::wipeBlobs()
{
    QDir dir(QDir(documentsDir()).filePath(kBlobsDirName));
    if (dir.exists() && !dir.removeRecursively())
        throw StateError(QStringLiteral("Could not delete %1.").arg(dir.path()));
}

BlobFolder BlobVaultMixin::blobFolder()
{
    const QString blobs = _blobsDir();
    return BlobFolder(blobs, secureKeys().blobKeyBytes(blobs));
}

QSet<QString> BlobVaultMixin::storedBlobNames() const
{
    return BlobFolder(blobFolderPath(), {}).names();
}

QString BlobVaultMixin::blobFolderPath() const
{
    return QDir(documentsDir()).filePath(kBlobsDirName);
}

bool BlobVaultMixin::isBlobReferenced(const QString &sha256)
{
    return !db().queryRows(QStringLiteral("SELECT 1 FROM attachment WHERE sha256 = ? LIMIT 1"), { sha256 })
                .isEmpty();
}

void BlobVaultMixin::discardUnsavedBlob(const QString &sha256)
{
    const BlobFolder folder(blobFolderPath(), {});
    if (isBlobReferenced(sha256))
        folder.dismissLeftovers({ sha256 });
    else
        folder.remove({ sha256 });
}

void BlobVaultMixin::clearOpenedCopies()
{
    const QString dir = attachmentTempDir();
    if (!dir.isEmpty())
        resetPrivateTempDir(dir);
}

void BlobVaultMixin::removeLeftoverBlobs()
{
    const BlobFolder folder(blobFolderPath(), {});
    const QSet<QString> recorded = folder.recordedLeftovers();
    if (recorded.isEmpty())
        return;
    QSet<QString> left = recorded - namedBlobs(db());
    left.intersect(folder.names());
    if (!left.isEmpty())
        qDebug().noquote()
            << QStringLiteral("Corvane: removing %1 attachment file(s) left by interrupted work").arg(left.size());
    folder.remove(left);
    folder.dismissLeftovers(recorded);
}

QSet<QString> unreferencedBlobs(Database &db, const BlobFolder &folder)
{
    const QSet<QString> names = folder.names();
    if (names.isEmpty())
        return names;
    return names - namedBlobs(db);
}

QSet<QString> namedBlobs(Database &db)
{
    QSet<QString> names;
    Statement named = db.prepare(QStringLiteral("SELECT DISTINCT sha256 FROM attachment"));
    while (named.step()) {
        if (!named.isNull(0) && named.columnType(0) == Statement::Type::Text)
            names.insert(named.columnText(0));
    }
    return names;
}

void removeOldVaultFiles(Database &db, const BlobFolder &folder, const QSet<QString> &oldVaultFiles,
                         const QHash<QString, QDateTime> &before)
{
    QSet<QString> stale = unreferencedBlobs(db, folder);
    stale.intersect(oldVaultFiles);
    // Compared with the file's own earlier time, never with the clock: a
    // file written a moment before the restore began may carry the same
    // millisecond, and the clock may have been set back since.
    stale.removeIf([&](const QString &name) {
        const auto taken = before.constFind(name);
        return taken == before.cend() || folder.writtenAt(name) != *taken;
    });
    if (stale.isEmpty())
        return;
    // Should the removal stop part way, the next start finishes it.
    folder.recordLeftovers(stale);
    folder.remove(stale);
}

QString BlobVaultMixin::_blobsDir() const
{
    const QString path = QDir(documentsDir()).filePath(kBlobsDirName);
    if (!QDir(path).exists())
        ensurePrivateDir(path);
    return path;
}

// ---- Blob folder

BlobFolder::BlobFolder(QString path, QByteArray key)
    : _path(std::move(path))
    , _key(std::move(key))
{ }

bool BlobFolder::writeOnce(const QString &sha256, const QByteArray &plain) const
{
    const QByteArray sealed = aesGcmSeal(_key, plain);
    const QString path = QDir(_path).filePath(sha256 + kBlobSuffix);
    QFile existing(path);
    if (existing.exists()) {
        // A clean-up under way keeps a file whose time moved since it
        // began: a reuse always moves it, also within the millisecond of
        // the last write or when that time lies ahead of the clock.
        const QDateTime last = QFileInfo(path).lastModified();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!existing.open(QIODevice::ReadWrite)
            || !existing.setFileTime(now > last ? now : last.addMSecs(1), QFileDevice::FileModificationTime))
            qDebug().noquote() << QStringLiteral("Corvane: could not mark a reused attachment file:")
                               << existing.errorString();
        return false;
    }
    // Written under a temporary name and renamed, so a blob file is never half written.
    writeFileAtomically(path, sealed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QDateTime BlobFolder::writtenAt(const QString &sha256) const
{
    return QFileInfo(QDir(_path).filePath(sha256 + kBlobSuffix)).lastModified();
}

QHash<QString, QDateTime> BlobFolder::writtenTimes() const
{
    QHash<QString, QDateTime> times;
    for (const QString &name : names())
        times.insert(name, writtenAt(name));
    return times;
}

bool BlobFolder::ingest(const QByteArray &plain, const QString &sha256Name) const
{
    if (!BlobVaultMixin::isSha256Name(sha256Name)) {
        qDebug().noquote() << QStringLiteral("Corvane: refused a received blob with a malformed name");
        return false;
    }
    // A blob file is never rewritten, so content that does not match its
    // name would stand in for the genuine content of every later attachment.
    if (sha256Hex(plain) != sha256Name) {
        qDebug().noquote() << QStringLiteral("Corvane: refused received blob %1: its content does not match")
                                  .arg(sha256Name);
        return false;
    }
    return writeOnce(sha256Name, plain);
}

QByteArray BlobFolder::content(const QString &sha256) const
{
    // The hash comes from a row, which may have arrived from another device:
    // only a well-formed one may become part of a path.
    const QString missing = QStringLiteral("Missing blob ") + sha256;
    if (!BlobVaultMixin::isSha256Name(sha256))
        throw StateError(missing);
    QFile blob(QDir(_path).filePath(sha256 + kBlobSuffix));
    if (!blob.exists())
        throw StateError(missing);
    if (!blob.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(blob.fileName(), blob.errorString()));
    return aesGcmOpen(_key, blob.readAll());
}

QSet<QString> BlobFolder::names() const
{
    return namesWithSuffix(_path, kBlobSuffix);
}

bool BlobFolder::contains(const QString &sha256) const
{
    return BlobVaultMixin::isSha256Name(sha256) && QFile::exists(QDir(_path).filePath(sha256 + kBlobSuffix));
}

void BlobFolder::remove(const QSet<QString> &names) const
{
    QStringList kept;
    QSet<QString> removed;
    for (const QString &name : names) {
        if (!BlobVaultMixin::isSha256Name(name))
            continue;
        const QString path = QDir(_path).filePath(name + kBlobSuffix);
        if (QFile::exists(path) && !QFile::remove(path))
            kept.append(path);
        else
            removed.insert(name);
    }
    // A file that could not be removed stays recorded, for the next start.
    dismissLeftovers(removed);
    if (!kept.isEmpty())
        throw StateError(QStringLiteral("Could not delete %1.").arg(kept.join(QStringLiteral(", "))));
}

void BlobFolder::recordLeftovers(const QSet<QString> &names) const
{
    if (names.isEmpty())
        return;
    ensurePrivateDir(_path);
    for (const QString &name : names) {
        if (!BlobVaultMixin::isSha256Name(name))
            continue;
        QFile record(QDir(_path).filePath(name + kLeftoverSuffix));
        if (!record.open(QIODevice::WriteOnly))
            throw StateError(QStringLiteral("Could not write %1: %2").arg(record.fileName(), record.errorString()));
    }
}

void BlobFolder::dismissLeftovers(const QSet<QString> &names) const
{
    for (const QString &name : names) {
        if (!BlobVaultMixin::isSha256Name(name))
            continue;
        const QString path = QDir(_path).filePath(name + kLeftoverSuffix);
        if (QFile::exists(path) && !QFile::remove(path))
            qDebug().noquote() << QStringLiteral("Corvane: could not dismiss a leftover record:") << path;
    }
}

QSet<QString> BlobFolder::recordedLeftovers() const
{
    return namesWithSuffix(_path, kLeftoverSuffix);
}

QList<AttachmentRecord> BlobVaultMixin::_readAttachments(const QString &sql, const QVariantList &args)
{
    return readRecords<AttachmentRecord>(db(), QStringLiteral("attachment"), sql, args,
                                         &AttachmentRecord::fromRow);
}

} // namespace corvane
