#pragma once

#include <QString>

namespace corvane {

// Where this user's vault lives: user.db, the catalogue and blobs/, in a
// folder of its own beside the user's documents. Only the path: a vault
// that is away (its drive not mounted) must not find an empty folder in its
// place, so the start makes it only for a new vault.
QString vaultDocumentsDir();

// The application-support folder (a downloaded medicine library, key files
// of an older layout). Only the path; what writes there makes it.
QString appSupportDir();

} // namespace corvane
