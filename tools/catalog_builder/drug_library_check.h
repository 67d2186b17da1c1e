#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Checks the shipped medicine-name library: the file shape the app accepts
// (an object with "items", a numeric "version" and a text "updated"), every
// entry with a text name, one of the medicine kinds and comma-separated brand
// names, and no generic name twice. Returns one line per problem.
QStringList checkDrugLibrary(const QString &path, int *entryCount = nullptr);

} // namespace corvane
