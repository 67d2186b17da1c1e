/*
 * Opens files through the desktop and shares them by saving a copy where the user chooses. Sharing
 * first asks for a target and then writes to it; share() does both in one call, while
 * chooseCopyTarget() and copyTo() let the caller do them apart. Content already in memory goes
 * through the same dialog and the same write.
 */
#include "platform/file_services.h"

#include "data/atomic_file.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace corvane {

namespace {

// Qt's own dialogs: a portal dialog would take the focus from the window,
// which the lock reads as the app going to the background.
constexpr QFileDialog::Options kDialogOptions = QFileDialog::DontUseNativeDialog;

class DesktopFileOpener final : public FileOpener
{
public:
    bool open(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

class SaveCopySharer final : public FileSharer
{
public:
    bool share(QWidget *context, const QString &path, const QString &, const QString &subject) override
    {
        const QString target = chooseCopyTarget(context, path, subject);
        // A cancelled dialog gives an empty target, which is tested first: it returns true with
        // nothing read or written, and false is left for a failed copy.
        return target.isEmpty() || copyTo(path, target);
    }

    QString chooseCopyTarget(QWidget *context, const QString &path, const QString &subject) override
    {
        // A subject without a file type is a title ("Corvane encrypted
        // backup"): the copy keeps the file's own name and type.
        const QString subjectName = QFileInfo(subject).fileName();
        // Subject "report.pdf" is suggested as it stands, while subject "Backup" for the path
        // "/tmp/data.zip" suggests "data.zip".
        const QString suggested
            = QFileInfo(subjectName).suffix().isEmpty() ? QFileInfo(path).fileName() : subjectName;
        return _askTarget(context, suggested);
    }

    bool copyTo(const QString &path, const QString &target) override
    {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << "Corvane: could not read the copy to share:" << source.errorString();
            return false;
        }
        // The source is read whole before the write begins, so memory must hold the entire file.
        return _write(target, source.readAll());
    }

    bool shareContent(QWidget *context, const QByteArray &content, const QString &fileName, const QString &,
                      const QString &) override
    {
        const QString target = _askTarget(context, fileName);
        return target.isEmpty() || _write(target, content);
    }

private:
    static QString _askTarget(QWidget *context, const QString &suggestedName)
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(context, QStringLiteral("Save a copy…"),
                                            QDir(folder).filePath(suggestedName), QString(), nullptr,
                                            kDialogOptions);
    }

    static bool _write(const QString &target, const QByteArray &content)
    {
        // A failed write arrives as an exception and leaves as false, the one failure signal that
        // callers of copyTo() and shareContent() test.
        try {
            writeChosenFile(target, content);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Corvane: could not save a copy:" << error.what();
            return false;
        }
        return true;
    }
};

} // namespace

FileServices FileServices::system()
{
    // The picker gets no parent, so its single-file dialogs open without one; pickFiles() can
    // still use the context it is given.
    return { std::make_shared<DialogFilePicker>(nullptr, QStringLiteral("PDF or image")), std::make_shared<DesktopFileOpener>(),
             std::make_shared<SaveCopySharer>() };
}

} // namespace corvane
