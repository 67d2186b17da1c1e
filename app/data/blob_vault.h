#pragma once

#include "data/models.h"
#include "data/store_row_writes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class Database;

// A store's folder of blob files, for work away from the store's thread:
// the blob key is read when it is made, on the store's thread.
class BlobFolder
{
public:
    BlobFolder(QString path, QByteArray key);

    const QString &path() const { return _path; }

    // Encrypts the content into the file of its name unless that file is
    // there already; then its time is that of the write. True when it wrote
    // the file.
    bool writeOnce(const QString &sha256, const QByteArray &plain) const;
    // The time a blob's file was last written, or reused by writeOnce.
    QDateTime writtenAt(const QString &sha256) const;
    // writtenAt of every blob stored, by name.
    QHash<QString, QDateTime> writtenTimes() const;
    // The same for received content: a malformed name, or content whose
    // SHA-256 is not its name, is refused with a debug line. True when it
    // wrote the file.
    bool ingest(const QByteArray &plain, const QString &sha256Name) const;
    // The decrypted content of the blob with this name, in memory only.
    // StateError "Missing blob <sha256>" when there is no such blob.
    QByteArray content(const QString &sha256) const;
    // The names of the blobs stored.
    QSet<QString> names() const;
    bool contains(const QString &sha256) const;
    // Removes the blobs of these names, and their leftover records. Tries
    // every one; StateError afterwards when one could not be removed.
    void remove(const QSet<QString> &names) const;

    // Files that work is about to leave without a row (a save writes its
    // file before its row; a restore removes the old vault's files after
    // its rows) are recorded as leftovers before it begins, and the record
    // dismissed once the work is done. A start removes the recorded files
    // that no row names; no other file is ever removed for want of a row.
    // StateError when a record cannot be written.
    void recordLeftovers(const QSet<QString> &names) const;
    // Logs what it cannot dismiss: a record left behind only makes the
    // next start look at that file again.
    void dismissLeftovers(const QSet<QString> &names) const;
    QSet<QString> recordedLeftovers() const;

private:
    QString _path;
    QByteArray _key;
};

// A content stored in the blob folder, not yet named by a row. A file the
// store wrote for it stays recorded as a leftover until its row commits.
struct StoredBlob
{
    QString sha256;
    qint64 byteSize = 0;
};

// The names of the blob files that no attachment row names, deleted rows
// included.
QSet<QString> unreferencedBlobs(Database &db, const BlobFolder &folder);
// The names the attachment rows give, deleted rows included.
QSet<QString> namedBlobs(Database &db);
// A restore's clean-up once its rows are in: of the files the old vault's
// rows named, those no row names now and whose time is still the one taken
// in `before` (writtenTimes() as the restore began) are recorded as
// leftovers, then removed. A write stores its file before its row, so a
// file written or reused since may be one whose row is on its way.
// StateError when one stays.
void removeOldVaultFiles(Database &db, const BlobFolder &folder, const QSet<QString> &oldVaultFiles,
                         const QHash<QString, QDateTime> &before);

// The store's attachments: each content is kept once, encrypted under the
// blob key, as blobs/<sha256>.enc (nonce ‖ tag ‖ ciphertext), and an
// `attachment` row ties it to its owner. Nothing here notifies.
class BlobVaultMixin : protected virtual StoreRowWrites
{
public:
    AttachmentRecord addAttachment(const QString &ownerType, const QString &ownerId, const QString &path,
                                   const QString &mime, const std::optional<QString> &fileName);
    AttachmentRecord addAttachmentBytes(const QByteArray &plain, const QString &ownerType,
                                        const QString &ownerId, const QString &mime,
                                        const std::optional<QString> &fileName);
    // addAttachmentBytes in two steps, so that the encryption (and the key's
    // read) runs before a transaction and only the row inside it.
    StoredBlob storeBlob(const QByteArray &plain);
    AttachmentRecord addAttachmentRow(const StoredBlob &blob, const QString &ownerType, const QString &ownerId,
                                      const QString &mime, const std::optional<QString> &fileName);
    // Newest first.
    QList<AttachmentRecord> listAttachments(const QString &ownerType, const QString &ownerId);
    // The attachments of a profile's live reports, visits and procedures, newest first.
    QList<AttachmentRecord> listAllAttachmentsForProfile(const QString &profileId);
    // Decrypts the attachment into the private temporary folder, under its
    // own file name made safe (numbered while another content holds that
    // name), and returns the path of the plain copy.
    QString materializeAttachment(const AttachmentRecord &attachment);
    // The decrypted content of the blob with this name, kept in memory only.
    // StateError "Missing blob <sha256>" when there is no such blob.
    QByteArray blobContent(const QString &sha256);
    void softDeleteAttachment(const QString &attachmentId);
    // Stores received content under its SHA-256 name; content whose hash is
    // not the name is refused.
    void ingestPlainBlob(const QByteArray &plain, const QString &sha256Name);
    void wipeBlobs();
    // The blob folder with the blob key, for work on another thread.
    BlobFolder blobFolder();
    // The names of the blobs stored on this device.
    QSet<QString> storedBlobNames() const;
    // Where the blob files are; it may not exist yet.
    QString blobFolderPath() const;
    // Whether any attachment row, deleted ones included, names the blob.
    bool isBlobReferenced(const QString &sha256);
    // For a save that stored a blob and then kept no row of it: the file
    // goes unless a row names it, and it is no longer a leftover.
    void discardUnsavedBlob(const QString &sha256);
    // Empties the private folder of opened attachment copies.
    void clearOpenedCopies();
    // Removes the files recorded as leftovers that no row names, then the
    // records. Only while nothing else writes the vault (at open).
    void removeLeftoverBlobs();

    // True for 64 lower-case hexadecimal characters.
    static bool isSha256Name(const QString &text);

protected:
    // The private folder where opened attachments are written in clear.
    virtual QString attachmentTempDir() const = 0;

    // The blob directory, created when missing.
    QString _blobsDir() const;
    // After the outermost transaction of the store's connection: the
    // attachment rows written in it name their files for good once it
    // committed.
    void _attachmentWritesEnded(bool committed);

private:
    QList<AttachmentRecord> _readAttachments(const QString &sql, const QVariantList &args);

    // Files whose rows wait for the outermost transaction to commit.
    QSet<QString> _leftoversAwaitingCommit;
};

} // namespace corvane
