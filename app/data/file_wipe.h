#pragma once

#include <QString>

class QFile;

namespace corvane {

// Overwrites the whole file with zero bytes, flushes it to the disk and
// deletes it, so that a secret or plaintext record it held does not stay
// readable in its old blocks. Nothing happens when the file does not exist;
// a file-system failure throws StateError.
void wipeFile(const QString &path);

// Writes the file's buffered data through to the disk; false on failure.
bool flushToDisk(QFile &file);

} // namespace corvane
