#pragma once

#include "data/models.h"
#include "json_writer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class Clock;
class Database;
class LocalStore;
class WriteClock;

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
// for anything but that format. Ends with the store's reload.
void importFromExportJson(LocalStore &store, const QString &json);

// importFromExportJson in three steps, so that the write can run away from
// the store's thread (VaultWorker).
class ArchiveRestore
{
public:
    // Anywhere: reads and checks the whole archive; StateError "Not a
    // lumenary export" for anything but that format. The rows it writes are
    // stamped by the store's write clock.
    ArchiveRestore(const QString &json, WriteClock &stamps);
    ~ArchiveRestore();
    Q_DISABLE_COPY_MOVE(ArchiveRestore)

    // On any thread, once, on a connection to the store's database: in one
    // transaction removes every record, then writes the archive's profiles
    // and reports; then removes the old vault's attachment files in
    // `blobsDir`, which no row names any more. When it throws, the vault is
    // as it was.
    void run(Database &db, const QString &blobsDir);
    // On the store's thread once it has read its lists again: the first
    // restored profile is the active one; the opened copies go.
    void finish(LocalStore &store);

private:
    // What the restore will write, read from the archive before anything is wiped.
    struct Profile
    {
        std::optional<QString> archiveId;
        QString name;
        QString relation;
        std::optional<QString> dob;
        std::optional<QString> sex;
    };
    struct Report
    {
        std::optional<QString> archiveProfileId;
        QDateTime collectedAt;
        QString title;
        QList<ManualObservationInput> lines;
    };

    WriteClock &_stamps;
    QList<Profile> _profiles;
    QList<Report> _reports;
    std::optional<QString> _firstProfileId;
};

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
