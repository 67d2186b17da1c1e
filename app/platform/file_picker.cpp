#include "platform/file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace corvane {

DialogFilePicker::DialogFilePicker(QWidget *parent, const QString &kind)
    : _parent(parent)
    , _kind(kind)
{ }

std::optional<PickedFile> DialogFilePicker::pickOne(const QStringList &extensions)
{
    QStringList globs;
    for (const QString &extension : extensions)
        globs << QStringLiteral("*.") + extension;
    const QString filter = _kind + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    const QString path = QFileDialog::getOpenFileName(_parent, QString(), QString(), filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return std::nullopt;

    PickedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    QFile in(path);
    if (in.open(QIODevice::ReadOnly))
        file.bytes = in.readAll();
    return file;
}

} // namespace corvane
