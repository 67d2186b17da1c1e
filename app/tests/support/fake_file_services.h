#pragma once

#include "platform/file_services.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>

#include <atomic>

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
    std::optional<PickedFile> pickOne(const QStringList &extensions) override
    {
        offered = extensions;
        ++dialogs;
        return queuedOne.isEmpty() ? std::nullopt : queuedOne.takeFirst();
    }

    QList<QStringList> queued;
    QList<std::optional<PickedFile>> queuedOne;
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

    // Every share is "chosen" (to saveTo when set); the copy is written
    // there, on whatever thread asks.
    QString chooseCopyTarget(QWidget *, const QString &path, const QString &subject) override
    {
        shares.append({ path, QString(), subject });
        return saveTo.isEmpty() ? path : saveTo;
    }
    bool copyTo(const QString &path, const QString &target) override
    {
        copiedOn = QThread::currentThread();
        if (target != path) {
            QFile::remove(target);
            if (!QFile::copy(path, target))
                return false;
        }
        return succeeds;
    }

    // In-memory content is written to saveTo (when set), as the user's
    // chosen file.
    bool shareContent(QWidget *, const QByteArray &content, const QString &fileName, const QString &mime,
                      const QString &subject) override
    {
        shares.append({ fileName, mime, subject });
        contents.append(content);
        if (!saveTo.isEmpty()) {
            QFile file(saveTo);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return false;
        }
        return succeeds;
    }

    bool succeeds = true;
    QString saveTo;
    QList<Share> shares;
    std::atomic<QThread *> copiedOn = nullptr;
    QList<QByteArray> contents;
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
