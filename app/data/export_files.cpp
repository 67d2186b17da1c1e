/*
 * Joins the file name to the temporary directory and writes there atomically, so exports of one
 * name share one path.
 */
#include "data/export_files.h"

#include "data/atomic_file.h"

#include <QDir>

namespace corvane {

QString writeTempExportFile(const QString &fileName, const QByteArray &content)
{
    const QString path = QDir(QDir::tempPath()).filePath(fileName);
    writeFileAtomically(path, content, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace corvane
