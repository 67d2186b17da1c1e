// Builds the laboratory catalogue database from the readable sources of
// assets/catalog, and checks the medicine-name library that ships beside it.
//
//   catalog_builder <source folder> <output catalog.db>

#include "catalog_source_reader.h"
#include "catalog_writer.h"
#include "drug_library_check.h"

#include <QDir>
#include <QString>

#include <cstdio>

using namespace corvane;

namespace {

// Prints to stderr, one line per message, each with the program name in front.
void report(const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(stderr, "catalog_builder: %s\n", line.toUtf8().constData());
}

} // namespace

// Exits with 0 when the catalogue was written, 1 when a check or the writing failed, and 2 for a
// wrong number of arguments.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalog_builder <source folder> <output catalog.db>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);

    CatalogSourceReader reader(folder);
    const std::optional<CatalogContent> content = reader.read();
    QStringList errors = reader.errors();
    // Runs even when the reader failed, so one run shows the problems of both sources. A fault in
    // drugs.json alone also stops the build.
    errors << checkDrugLibrary(QDir(folder).filePath(QStringLiteral("drugs.json")));
    if (!content || !errors.isEmpty()) {
        report(errors);
        std::fprintf(stderr, "catalog_builder: %lld problem(s); the catalogue was not built\n",
                     static_cast<long long>(errors.size()));
        return 1;
    }
    QString error;
    // content holds a value here, because the test above returned otherwise. Nothing has touched
    // the output path until this call.
    if (!writeCatalogDatabase(*content, output, error)) {
        report({error});
        return 1;
    }
    return 0;
}
