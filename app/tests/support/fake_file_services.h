#pragma once

#include "platform/file_services.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <memory>

namespace corvane {

// Hands out the picks a test queued, one list per dialog; a dialog with
// nothing queued is cancelled.
class FakeFilePicker : public FilePicker
{
public:
    QStringList pickFiles(QWidget *, const QStringList &extensions) override
    {
        offered = extensions;
        ++dialogs;
        return queued.isEmpty() ? QStringList() : queued.takeFirst();
    }
    std::optional<PickedFile> pickOne(const QStringList &) override { return std::nullopt; }

    QList<QStringList> queued;
    QStringList offered;
    int dialogs = 0;
};

// Remembers what it was asked to open, and the content it found there.
class FakeFileOpener : public FileOpener
{
public:
    bool open(const QString &path) override
    {
        opened.append(path);
        QFile file(path);
        contents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return succeeds;
    }

    bool succeeds = true;
    QStringList opened;
    QList<QByteArray> contents;
};

class FakeFileSharer : public FileSharer
{
public:
    struct Share
    {
        QString path;
        QString mime;
        QString subject;
    };

    bool share(QWidget *, const QString &path, const QString &mime, const QString &subject) override
    {
        shares.append({ path, mime, subject });
        return succeeds;
    }

    bool succeeds = true;
    QList<Share> shares;
};

// The three fakes, and the services that hand them to a screen.
struct FakeFileServices
{
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeFileOpener> opener = std::make_shared<FakeFileOpener>();
    std::shared_ptr<FakeFileSharer> sharer = std::make_shared<FakeFileSharer>();

    FileServices services() const { return { picker, opener, sharer }; }
};

} // namespace corvane
