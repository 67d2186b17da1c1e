#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace corvane {

// Writes a file through a temporary file beside it and a rename, flushed to
// the disk first: the file holds either its old content or all of the new,
// whenever the write stops. Throws StateError naming the file.
void writeFileAtomically(const QString &path, const QByteArray &data,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Moves a file over another in one step (the target is replaced, never
// missing or half-written). Throws StateError naming the files.
void replaceFile(const QString &from, const QString &to);

} // namespace corvane
