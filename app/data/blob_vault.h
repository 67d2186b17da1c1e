#pragma once

#include "data/models.h"
#include "data/store_row_writes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// A store's folder of blob files, for work away from the store's thread:
// the blob key is read when it is made, on the store's thread.
class BlobFolder
{
public:
    BlobFolder(QString path, QByteArray key);

    // Encrypts the content into the file of its name unless that file is
    // there already.
    void writeOnce(const QString &sha256, const QByteArray &plain) const;
    // The same for received content: a malformed name, or content whose
    // SHA-256 is not its name, is refused with a debug line.
    void ingest(const QByteArray &plain, const QString &sha256Name) const;
    // The decrypted content of the blob with this name, in memory only.
    // StateError "Missing blob <sha256>" when there is no such blob.
    QByteArray content(const QString &sha256) const;
    // The names of the blobs stored.
    QSet<QString> names() const;
    // Removes the blobs of these names. Tries every one; StateError
    // afterwards when one could not be removed.
    void remove(const QSet<QString> &names) const;

private:
    QString _path;
    QByteArray _key;
};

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
    // Newest first.
    QList<AttachmentRecord> listAttachments(const QString &ownerType, const QString &ownerId);
    // The attachments of a profile's live reports, visits and procedures, newest first.
    QList<AttachmentRecord> listAllAttachmentsForProfile(const QString &profileId);
    // Decrypts the attachment into the private temporary folder and returns
    // the path of the plain copy.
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
    // Whether any attachment row, deleted ones included, names the blob.
    bool isBlobReferenced(const QString &sha256);
    // Empties the private folder of opened attachment copies.
    void clearOpenedCopies();

    // True for 64 lower-case hexadecimal characters.
    static bool isSha256Name(const QString &text);

protected:
    // The private folder where opened attachments are written in clear.
    virtual QString attachmentTempDir() const = 0;

    // The blob directory, created when missing.
    QString _blobsDir() const;

private:
    QList<AttachmentRecord> _readAttachments(const QString &sql, const QVariantList &args);
};

} // namespace corvane
