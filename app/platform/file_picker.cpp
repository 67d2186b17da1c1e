/*
 * Shows Qt's open-file dialog and turns the user's choice into paths or a PickedFile. The
 * single-file calls share one dialog: pickOne() builds on pickOneToRead() and adds the contents,
 * while pickFiles() returns paths alone.
 */
#include "platform/file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace corvane {

DialogFilePicker::DialogFilePicker(QWidget *parent, const QString &kind)
    : _parent(parent)
    , _kind(kind)
{ }

QString DialogFilePicker::_filter(const QStringList &extensions) const
{
    // "*" asks for every file, also those without an extension, which
    // "*.*" would hide.
    if (extensions.contains(QStringLiteral("*")))
        return QStringLiteral("All files (*)");
    // Kind "Images" with png and jpg gives "Images (*.png *.jpg)".
    QStringList globs;
    for (const QString &extension : extensions)
        globs << QStringLiteral("*.") + extension;
    return _kind + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList DialogFilePicker::pickFiles(QWidget *context, const QStringList &extensions)
{
    // The stored parent is a QPointer, so it reads as null once that widget is destroyed, and the
    // dialog then opens without a parent.
    return QFileDialog::getOpenFileNames(context ? context : _parent.data(), QStringLiteral("Attach files"),
                                         QString(), _filter(extensions), nullptr,
                                         QFileDialog::DontUseNativeDialog);
}

std::optional<PickedFile> DialogFilePicker::pickOne(const QStringList &extensions)
{
    std::optional<PickedFile> file = pickOneToRead(extensions);
    if (file) {
        QFile in(file->path);
        // A file that cannot be opened is still returned, with its name and path but empty bytes.
        if (in.open(QIODevice::ReadOnly))
            file->bytes = in.readAll();
    }
    return file;
}

std::optional<PickedFile> DialogFilePicker::pickOneToRead(const QStringList &extensions)
{
    const QString path = QFileDialog::getOpenFileName(_parent, QString(), QString(), _filter(extensions),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return std::nullopt;
    return PickedFile { .name = QFileInfo(path).fileName(), .path = path, .bytes = {} };
}

} // namespace corvane
