#pragma once

#include <QString>

namespace corvane {

// The folder where opened attachments are written in clear: a folder of the
// user's own cache location, not the shared temporary directory.
QString defaultPrivateTempDir();

// Creates the folder when missing, limits it to the owner (0700) and
// removes everything in it. Start-up calls it at start and at exit. Throws
// StateError when the folder cannot be made private and empty.
void resetPrivateTempDir(const QString &path);

// Creates the folder when missing and limits it to the owner; keeps its files.
void ensurePrivateDir(const QString &path);

// Creates the folder when missing and limits it and everything under it to
// the owner: folders 0700, files 0600. Links are left alone. Throws
// StateError when the folder cannot be made private.
void makeTreePrivate(const QString &path);

} // namespace corvane
