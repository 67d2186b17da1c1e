#pragma once

#include <QString>

namespace corvane {

// Where the files that ship beside the application are: the laboratory
// catalogue and the medicine-name library.
struct CatalogAssets
{
    QString catalogDbPath {};
    QString drugsJsonPath {};

    // <folder of the executable>/assets/catalog.db and …/assets/drugs.json.
    static CatalogAssets besideExecutable();
};

} // namespace corvane
