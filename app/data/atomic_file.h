#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Writes a file through a temporary file beside it and a rename, flushed to
// the disk first: the file holds either its old content or all of the new,
// whenever the write stops. Throws StateError naming the file.
void writeFileAtomically(const QString &path, const QByteArray &data,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Writes, as above, a file where the user chose to keep it. Health data is
// readable by the owner only where the file system keeps permissions; one
// that refuses them (a FAT or exFAT stick) gets the file all the same.
// `limitToOwner` is the step that limits the file, given for tests.
void writeChosenFile(const QString &path, const QByteArray &data,
                     const std::function<bool(QFileDevice &)> &limitToOwner = {});

// Moves a file over another in one step (the target is replaced, never
// missing or half-written). Throws StateError naming the files.
void replaceFile(const QString &from, const QString &to);

} // namespace corvane
