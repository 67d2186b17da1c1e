#pragma once

#include <QHash>
#include <QString>

namespace corvane {

class Database;

// Every catalogue parameter's body system, read in one pass: the code's first
// `parameter` row when it names a system, else its first `parameter_system`
// link. Answers what CatalogQueries::systemForParameter answers per code, for
// a page that needs many codes at once. Empty without a catalogue; a table
// that cannot be read maps nothing.
QHash<QString, QString> parameterSystems(Database *catalog);

} // namespace corvane
