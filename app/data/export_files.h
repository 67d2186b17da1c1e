#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// Writes an export file of the given name into the system temporary
// directory, readable by the owner only (it holds health data in clear or a
// backup), flushed and complete before it returns. Returns its path; throws
// StateError when it cannot be written.
QString writeTempExportFile(const QString &fileName, const QByteArray &content);

} // namespace corvane
