#pragma once

#include <QString>

namespace corvane {

// Where this user's vault lives: user.db, the catalogue and blobs/, in a
// folder of its own beside the user's documents. Created when missing.
QString vaultDocumentsDir();

// The application-support folder (a downloaded medicine library, key files
// of an older layout). Created when missing.
QString appSupportDir();

} // namespace corvane
