/*
 * Writes the given JSON into a temporary folder and builds a DrugIndex on that file; a failed
 * write is recorded as a test failure, and the index is still built.
 */
#include "support/test_drug_library.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvane {

TestDrugLibrary::TestDrugLibrary(const QByteArray &libraryJson)
{
    const QString path = _folder.filePath(QStringLiteral("medicine-library.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(libraryJson) != libraryJson.size())
        ADD_FAILURE() << "could not write the medicine library " << path.toStdString();
    file.close();
    _index = std::make_unique<DrugIndex>(path, _folder.path(), UpdateHost::fromBaseUrl(QUrl()));
}

} // namespace corvane
