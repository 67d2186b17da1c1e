#pragma once

#include "data/models.h"
#include "data/store_row_writes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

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

    // True for 64 lower-case hexadecimal characters.
    static bool isSha256Name(const QString &text);

protected:
    // The private folder where opened attachments are written in clear.
    virtual QString attachmentTempDir() const = 0;

    QByteArray _encrypt(const QByteArray &plain);
    QByteArray _decrypt(const QByteArray &sealed);
    // The blob directory, created when missing.
    QString _blobsDir() const;

private:
    QString _blobPath(const QString &sha256) const;
    void _writeBlobOnce(const QString &sha256, const QByteArray &plain);
    QList<AttachmentRecord> _readAttachments(const QString &sql, const QVariantList &args);
};

} // namespace corvane
