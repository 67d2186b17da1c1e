#pragma once

#include "catalog_content.h"

#include <QString>

namespace corvane {

// Writes the catalogue as a plain (unencrypted) SQLite database. The file is
// written beside the target and renamed over it, so a failed build never
// leaves a half-written catalogue behind.
bool writeCatalogDatabase(const CatalogContent &content, const QString &path, QString &error);

} // namespace corvane
