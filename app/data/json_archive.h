#pragma once

#include "data/models.h"
#include "json_writer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvane {

class Clock;
class LocalStore;

// The readable JSON archive "lumenary-export-v1" of the laboratory records:
// live profiles, reports and observations, and the active profile's
// conditions, medications and allergies.
OrderedJson jsonArchive(LocalStore &store);
// The archive as the file holds it: two-space indented JSON.
QString jsonArchiveText(LocalStore &store);
// Writes the archive to "lumenary-export-<ms>.json" in the temporary
// directory (owner-only) and returns its path.
QString exportJsonArchive(LocalStore &store);

// The destructive restore: checks the whole archive first, then, in one
// transaction, removes every record and rebuilds profiles and reports with
// new ids. A bad archive changes nothing; StateError "Not a lumenary export"
// for anything but that format.
void importFromExportJson(LocalStore &store, const QString &json);

// ---- Reading archive observations back, for the restore and for merges.

enum class ArchiveLineUse {
    Merge, // value may be absent; external id and source are kept ("sync" when none)
    Restore, // value required; no external id; source "manual"
};

// The archive's observations by their "report_id", in archive order.
QHash<QString, QList<QJsonObject>> archiveObservationsByReport(const QJsonArray &observations);
// One archive observation as a line to store again; StateError for a
// missing parameter code (or value, on restore) or a value of the wrong kind.
ManualObservationInput archiveLine(const QJsonObject &observation, ArchiveLineUse use);
// A report's "collected_at" read as ISO 8601 text; now when absent or unreadable.
QDateTime archiveCollectedAt(const QJsonObject &report, const Clock &clock);

} // namespace corvane
