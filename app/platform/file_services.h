#pragma once

#include "platform/file_picker.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace corvane {

// Opens a file with the program the desktop associates with it.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    // False when no program took the file.
    virtual bool open(const QString &path) = 0;
};

// Hands one file to the user to pass on elsewhere.
class FileSharer
{
public:
    virtual ~FileSharer() = default;
    // `subject` names the file; cancelling is not a failure. False when the
    // file could not be handed on.
    virtual bool share(QWidget *context, const QString &path, const QString &mime, const QString &subject)
        = 0;
    // share() in two steps, so that a large copy can be written away from
    // the UI thread: where the user wants the copy (empty when cancelled),
    // then copyTo() on any thread, false when the copy could not be written.
    virtual QString chooseCopyTarget(QWidget *context, const QString &path, const QString &subject) = 0;
    virtual bool copyTo(const QString &path, const QString &target) = 0;
    // Hands on content that exists only in memory, under the file name, so
    // that no copy is left anywhere but where the user puts it (owner-only).
    virtual bool shareContent(QWidget *context, const QByteArray &content, const QString &fileName,
                              const QString &mime, const QString &subject)
        = 0;
};

// The file services a screen works with; screens pass them on to the views
// they open.
struct FileServices
{
    std::shared_ptr<FilePicker> picker;
    std::shared_ptr<FileOpener> opener;
    std::shared_ptr<FileSharer> sharer;

    // The desktop's: an in-window open dialog, the default application, and
    // "Save a copy…" for sharing (the desktop has no share sheet).
    static FileServices system();
};

} // namespace corvane
