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

// Lets the user choose one existing file.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // `extensions` without dots ("pdf"); none when the user cancels.
    virtual std::optional<PickedFile> pickOne(const QStringList &extensions) = 0;
};

// The open-file dialog. Qt's own rather than the desktop's: it keeps the
// application active, so the lock does not engage while the user picks.
class DialogFilePicker final : public FilePicker
{
public:
    // `kind` names the files in the type filter ("Images", "PDF").
    DialogFilePicker(QWidget *parent, const QString &kind);
    std::optional<PickedFile> pickOne(const QStringList &extensions) override;

private:
    QPointer<QWidget> _parent;
    QString _kind;
};

} // namespace corvane
