#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvane {

// A file the user chose, with its contents when they could be read.
struct PickedFile
{
    QString name;
    QString path;
    QByteArray bytes;
};

// Lets the user choose existing files. `extensions` are without dots ("pdf");
// "*" offers every file.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // One file with its contents; none when the user cancels.
    virtual std::optional<PickedFile> pickOne(const QStringList &extensions) = 0;
    // One file, its contents perhaps left for the caller to read from its
    // path (away from the UI thread); none when the user cancels.
    virtual std::optional<PickedFile> pickOneToRead(const QStringList &extensions) { return pickOne(extensions); }
    // Several files, their paths in the order chosen; empty when the user cancels.
    virtual QStringList pickFiles(QWidget *context, const QStringList &extensions) = 0;
};

// The open-file dialog. Qt's own rather than the desktop's: it keeps the
// application active, so the lock does not engage while the user picks.
class DialogFilePicker final : public FilePicker
{
public:
    // `kind` names the files in the type filter ("Images", "PDF").
    DialogFilePicker(QWidget *parent, const QString &kind);
    std::optional<PickedFile> pickOne(const QStringList &extensions) override;
    std::optional<PickedFile> pickOneToRead(const QStringList &extensions) override;
    QStringList pickFiles(QWidget *context, const QStringList &extensions) override;

private:
    QString _filter(const QStringList &extensions) const;

    QPointer<QWidget> _parent;
    QString _kind;
};

} // namespace corvane
