/*
 * Asks for one image through the platform's open-file dialog and loads the whole chosen file into
 * memory.
 */
#include "features/import/image_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace corvane {

DialogImagePicker::DialogImagePicker(QWidget *parent)
    : _parent(parent)
{ }

std::optional<PickedFile> DialogImagePicker::pickOne(const QStringList &extensions)
{
    // The extensions "png" and "jpg" become the filter "Images (*.png *.jpg)".
    QStringList globs;
    for (const QString &extension : extensions)
        globs << QStringLiteral("*.") + extension;
    const QString filter = QStringLiteral("Images (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString path = QFileDialog::getOpenFileName(_parent, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;

    PickedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    QFile in(path);
    // A file that cannot be opened is still returned, with empty bytes, unlike a cancelled dialog.
    if (in.open(QIODevice::ReadOnly))
        file.bytes = in.readAll();
    return file;
}

} // namespace corvane
