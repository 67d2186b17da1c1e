#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Writes a catalogue database with every table the app reads, the given
// version in catalog_meta (none when empty) and the rows of the given SQL
// statements. Replaces an existing file.
void writeCatalogFile(const QString &path, const QString &version, const QStringList &statements = {});

} // namespace corvane
