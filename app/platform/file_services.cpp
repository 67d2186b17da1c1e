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
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString target = QFileDialog::getSaveFileName(
            context, QStringLiteral("Save a copy…"), QDir(folder).filePath(QFileInfo(subject).fileName()),
            QString(), nullptr, kDialogOptions);
        if (target.isEmpty())
            return true;
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << "Corvane: could not read the copy to share:" << source.errorString();
            return false;
        }
        try {
            writeFileAtomically(target, source.readAll());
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
    return { std::make_shared<DialogFilePicker>(nullptr, QStringLiteral("PDF or image")), std::make_shared<DesktopFileOpener>(),
             std::make_shared<SaveCopySharer>() };
}

} // namespace corvane
