#pragma once

#include "data/models.h"

#include <QList>
#include <QString>

namespace corvane {

class LocalStore;

// Every observation as one CSV line after a fixed header; LF line ends, no
// byte-order mark.
QString observationsCsvText(const QList<ObservationRecord> &observations);
// Writes the store's live observations to "lumenary-observations-<ms>.csv"
// in the temporary directory (owner-only) and returns its path.
QString exportObservationsCsv(LocalStore &store);

} // namespace corvane
