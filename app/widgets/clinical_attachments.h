#pragma once

#include "data/models.h"
#include "platform/file_services.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;

// A file the user chose for a record that is not saved yet.
struct PendingClinicalFile
{
    QString path {};
    QString mime {};
    QString name {}; // with its extension

    friend bool operator==(const PendingClinicalFile &, const PendingClinicalFile &) = default;
};

// A file in a list of a record's files, as far as it tells the file apart
// from others of its name.
struct ListedFile
{
    QString name {};
    qint64 byteSize = 0;
    std::optional<QDate> addedOn {}; // none while it waits to be saved
};

// What tells a listed file apart from the others of its name: its size, and
// where that is the same too, the day it was added; those alike in all of it
// by their place among them.
struct ListedFileFacts
{
    QString rowName; // what the row's controls are named after
    bool showsSize = false; // its name is not the only one
    bool showsDay = false; // nor is its size
};
QList<ListedFileFacts> listedFileFacts(const QList<ListedFile> &files);

// The extensions the attach dialog offers.
const QStringList &clinicalFileExtensions();

// "pdf" → "application/pdf", compared in lower case; unknown ones are
// "application/octet-stream".
QString mimeForExtension(const QString &extension);

// The MIME type of a file name by the text after its last "." (the whole
// name when it has none).
QString mimeForFileName(const QString &name);

// A byte size in whole kilobytes, halves rounded up: 511 → 0, 512 → 1.
qint64 roundedKilobytes(qint64 bytes);

// The files the user picks, nothing stored; empty when cancelled.
QList<PendingClinicalFile> pickClinicalFiles(QWidget *context, FilePicker &picker);

// Stores the files, one after another, for an owner that now has an id. A
// failure stops the loop and is thrown; the files stored before it stay.
void attachPendingFiles(const QList<PendingClinicalFile> &files, const QString &ownerId,
                        const QString &ownerType, LocalStore &store);

// Lets the user pick files and stores them for the owner. False when none
// was picked or one could not be stored (logged; those before it stay).
bool attachPickedFiles(QWidget *context, FilePicker &picker, LocalStore &store, const QString &ownerType,
                       const QString &ownerId);

// Writes the decrypted copy into the private folder and opens it. False,
// with a debug line, on any failure.
bool openAttachment(LocalStore &store, FileOpener &opener, const AttachmentRecord &attachment);

// The stored files of one record (a report, visit, procedure or doctor):
// attach more, open, share or remove them. Every attach and removal runs
// onChanged and then lists the files again.
class ClinicalAttachmentsSection : public QWidget
{
    Q_OBJECT

public:
    ClinicalAttachmentsSection(LocalStore &store, const QString &ownerType, const QString &ownerId,
                               std::function<void()> onChanged, const QString &title, const QString &subtitle,
                               FileServices files = FileServices::system(), QWidget *parent = nullptr);

    // Lists the files again when the owner is another.
    void setOwner(const QString &ownerType, const QString &ownerId);

    const QList<AttachmentRecord> &attachments() const { return _attachments; }
    bool isLoading() const { return _loading; }

private:
    void _load();
    void _render();
    QWidget *_row(const AttachmentRecord &attachment, const QString &rowName, bool showsDay);
    void _attach();
    void _open(const AttachmentRecord &attachment);
    void _share(const AttachmentRecord &attachment);
    void _remove(const AttachmentRecord &attachment);

    LocalStore &_store;
    QString _ownerType;
    QString _ownerId;
    std::function<void()> _onChanged;
    FileServices _files;
    QList<AttachmentRecord> _attachments;
    bool _loading = true;
    QVBoxLayout *_column;
    QPointer<QWidget> _body;
};

} // namespace corvane
