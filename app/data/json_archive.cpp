/*
 * Turns the store's laboratory records into an indented JSON archive and rebuilds a store from
 * such an archive. Export reads profiles, reports and observations from the store into one ordered
 * object, then text, then a temporary file. Restore parses and checks the text into plain lists in
 * the constructor, writes them in one transaction in run, and selects the first profile in finish.
 * The store has to reload between run and finish. Restore reads back profiles, reports and
 * observations; the medical lists and the active profile id are export only.
 */
#include "data/json_archive.h"

#include "dart_date.h"
#include "data/blob_vault.h"
#include "data/export_files.h"
#include "data/json_fields.h"
#include "data/local_store.h"
#include "data/medical_store.h"
#include "data/panel_rows.h"
#include "data/write_clock.h"
#include "platform/clock.h"
#include "ref_band.h"
#include "state_error.h"

#include <QDebug>

#include <exception>
#include <functional>

namespace corvane {

namespace {

// Written by the export and compared by the restore, so changing it makes archives written before
// the change be refused.
const QString kFormat = QStringLiteral("lumenary-export-v1");
const QString kId = QStringLiteral("id");
const QString kProfileId = QStringLiteral("profile_id");
const QString kReportId = QStringLiteral("report_id");

// An absent value is written as an explicit null, so the key stays in the object; optionalText
// reads null and a missing key alike.
OrderedJson optionalString(const std::optional<QString> &text)
{
    return text ? OrderedJson::string(*text) : OrderedJson::null();
}

OrderedJson optionalReal(const std::optional<double> &value)
{
    return value ? OrderedJson::number(*value) : OrderedJson::null();
}

// Shared by the three medical lists, which therefore have the same shape. An empty list gives an
// empty array, not null.
OrderedJson medicalItems(const QList<MedicalItem> &items)
{
    OrderedJson list = OrderedJson::array();
    for (const MedicalItem &item : items) {
        OrderedJson object = OrderedJson::object();
        object.insert(kId, OrderedJson::string(item.id));
        object.insert(QStringLiteral("title"), OrderedJson::string(item.title));
        object.insert(QStringLiteral("subtitle"), optionalString(item.subtitle));
        list.append(std::move(object));
    }
    return list;
}

} // namespace

// Keys are inserted in the order the file shows them, header first.
OrderedJson jsonArchive(LocalStore &store)
{
    OrderedJson archive = OrderedJson::object();
    // Read once, so the id in the header and the medical lists below belong to the same profile.
    const std::optional<QString> active = store.activeProfileId();
    archive.insert(QStringLiteral("exported_at"), OrderedJson::string(localIsoText(store.clock().now())));
    archive.insert(QStringLiteral("format"), OrderedJson::string(kFormat));
    archive.insert(QStringLiteral("active_profile_id"), optionalString(active));

    OrderedJson profiles = OrderedJson::array();
    for (const ProfileRecord &profile : store.profiles()) {
        OrderedJson object = OrderedJson::object();
        object.insert(kId, OrderedJson::string(profile.id));
        object.insert(QStringLiteral("name"), OrderedJson::string(profile.name));
        object.insert(QStringLiteral("relation"), OrderedJson::string(profile.relation));
        object.insert(QStringLiteral("sex"), optionalString(profile.sex));
        object.insert(QStringLiteral("dob"), optionalString(profile.dob));
        profiles.append(std::move(object));
    }
    archive.insert(QStringLiteral("profiles"), std::move(profiles));

    OrderedJson reports = OrderedJson::array();
    for (const ReportRecord &report : store.reports()) {
        OrderedJson object = OrderedJson::object();
        object.insert(kId, OrderedJson::string(report.id));
        object.insert(kProfileId, OrderedJson::string(report.profileId));
        object.insert(QStringLiteral("title"), OrderedJson::string(report.title));
        // Written as ISO text, which archiveCollectedAt parses again on the way back.
        object.insert(QStringLiteral("collected_at"), OrderedJson::string(localIsoText(report.collectedAt)));
        reports.append(std::move(object));
    }
    archive.insert(QStringLiteral("reports"), std::move(reports));

    OrderedJson observations = OrderedJson::array();
    for (const ObservationRecord &observation : store.observations()) {
        OrderedJson object = OrderedJson::object();
        object.insert(kId, OrderedJson::string(observation.id));
        object.insert(kProfileId, OrderedJson::string(observation.profileId));
        object.insert(kReportId, OrderedJson::string(observation.reportId));
        object.insert(QStringLiteral("parameter_code"), OrderedJson::string(observation.parameterCode));
        object.insert(QStringLiteral("parameter_name"), OrderedJson::string(observation.parameterName));
        object.insert(QStringLiteral("observed_at"),
                      OrderedJson::string(localIsoText(observation.observedAt)));
        object.insert(QStringLiteral("value_reported"), OrderedJson::string(observation.valueReported));
        object.insert(QStringLiteral("unit_reported"), OrderedJson::string(observation.unitReported));
        object.insert(QStringLiteral("value_num"), optionalReal(observation.valueNum));
        object.insert(QStringLiteral("ref_low"), optionalReal(observation.refLow));
        object.insert(QStringLiteral("ref_high"), optionalReal(observation.refHigh));
        // The bands travel as JSON text inside a string, not as a nested array; archiveLine reads
        // them as text and decodes them.
        object.insert(QStringLiteral("ref_bands_json"),
                      optionalString(encodeRefBandsJson(observation.refBands)));
        // The flag is for readers of the file: archiveLine does not take it back.
        object.insert(QStringLiteral("flag"),
                      observation.flag ? OrderedJson::string(flagToDb(*observation.flag))
                                       : OrderedJson::null());
        observations.append(std::move(object));
    }
    archive.insert(QStringLiteral("observations"), std::move(observations));

    // Without an active profile these three keys are missing from the archive altogether, rather
    // than present with empty arrays.
    if (active) {
        archive.insert(QStringLiteral("conditions"), medicalItems(store.listConditions(*active)));
        archive.insert(QStringLiteral("medications"), medicalItems(store.listMedications(*active)));
        archive.insert(QStringLiteral("allergies"), medicalItems(store.listAllergies(*active)));
    }
    return archive;
}

QString jsonArchiveText(LocalStore &store)
{
    return jsonArchive(store).toIndentedText();
}

// The clock's milliseconds go into the name: at 1700000000000 the file is
// "lumenary-export-1700000000000.json".
QString exportJsonArchive(LocalStore &store)
{
    return writeTempExportFile(QStringLiteral("lumenary-export-%1.json").arg(store.clock().nowMs()),
                               jsonArchiveText(store).toUtf8());
}

// An element that is not an object throws, while an observation whose report id is missing or not
// a string is left out, since no report could claim it.
QHash<QString, QList<QJsonObject>> archiveObservationsByReport(const QJsonArray &observations)
{
    QHash<QString, QList<QJsonObject>> byReport;
    for (const QJsonValue &value : observations) {
        const QJsonObject observation = requireObject(value, QStringLiteral("observations"));
        const QJsonValue reportId = observation.value(kReportId);
        if (reportId.isString())
            byReport[reportId.toString()].append(observation);
    }
    return byReport;
}

// Merge and Restore differ in three fields: value, external id and source. The other fields are
// read the same way, and a missing unit becomes an empty string.
ManualObservationInput archiveLine(const QJsonObject &observation, ArchiveLineUse use)
{
    const bool restoring = use == ArchiveLineUse::Restore;
    // A missing or null value throws on Restore but becomes an empty string on Merge.
    const QString value = restoring
        ? requireText(observation, QStringLiteral("value_reported"))
        : optionalText(observation, QStringLiteral("value_reported")).value_or(QString());
    return {
        .parameterCode = requireText(observation, QStringLiteral("parameter_code")),
        .valueReported = value,
        .unitReported = optionalText(observation, QStringLiteral("unit_reported")).value_or(QString()),
        .refLow = optionalNumber(observation, QStringLiteral("ref_low")),
        .refHigh = optionalNumber(observation, QStringLiteral("ref_high")),
        .refBands = decodeRefBandsJson(optionalText(observation, QStringLiteral("ref_bands_json"))),
        .externalId = restoring ? std::nullopt : optionalText(observation, QStringLiteral("external_id")),
        .source = restoring
            ? QStringLiteral("manual")
            : optionalText(observation, QStringLiteral("source")).value_or(QStringLiteral("sync")),
    };
}

// More lenient than the other readers: a number or an unparsable text here does not throw but
// falls back to the clock.
QDateTime archiveCollectedAt(const QJsonObject &report, const Clock &clock)
{
    const QJsonValue text = report.value(QStringLiteral("collected_at"));
    if (text.isString()) {
        if (const std::optional<QDateTime> parsed = parseIso8601(text.toString()))
            return *parsed;
    }
    return clock.now();
}

// The constructor throws on a bad archive before run touches the database. The reload has to come
// before finish, which works on the store's active profile and would otherwise see the state from
// before the restore.
void importFromExportJson(LocalStore &store, const QString &json)
{
    ArchiveRestore restore(json, store.writeClock());
    restore.run(store.db(), store.blobFolderPath());
    store.reload();
    restore.finish(store);
}

// Fills _profiles and _reports without any database access, so an exception here leaves the stored
// records alone.
ArchiveRestore::ArchiveRestore(const QString &json, WriteClock &stamps)
    : _stamps(stamps)
{
    const QString notAnExport = QStringLiteral("Not a Corvane export");
    const QJsonObject archive = parseJsonObject(json.toUtf8(), notAnExport);
    // Compares type as well as text: a missing format is undefined and a numeric one is no string,
    // so both are refused.
    if (archive.value(QStringLiteral("format")) != QJsonValue(kFormat))
        throw StateError(notAnExport);

    // Everything is read and checked before the first row goes: a damaged
    // archive must not leave the vault wiped and half restored.
    for (const QJsonValue &value : arrayOrEmpty(archive, QStringLiteral("profiles"))) {
        const QJsonObject profile = requireObject(value, QStringLiteral("profiles"));
        // A missing name or relation gets a default, but one of the wrong kind still throws.
        _profiles.append(Profile {
            .archiveId = optionalText(profile, kId),
            .name = optionalText(profile, QStringLiteral("name")).value_or(QStringLiteral("Restored")),
            .relation = optionalText(profile, QStringLiteral("relation")).value_or(QStringLiteral("self")),
            .dob = optionalText(profile, QStringLiteral("dob")),
            .sex = optionalText(profile, QStringLiteral("sex")),
        });
    }
    // Grouped once up front, so each report below finds its lines by lookup instead of scanning
    // all observations.
    const QHash<QString, QList<QJsonObject>> linesByReport
        = archiveObservationsByReport(arrayOrEmpty(archive, QStringLiteral("observations")));
    for (const QJsonValue &value : arrayOrEmpty(archive, QStringLiteral("reports"))) {
        const QJsonObject report = requireObject(value, QStringLiteral("reports"));
        const std::optional<QString> id = optionalText(report, kId);
        Report restored {
            .archiveProfileId = optionalText(report, kProfileId),
            .collectedAt = archiveCollectedAt(report, stamps.wall()),
            .title
            = optionalText(report, QStringLiteral("title")).value_or(QStringLiteral("Restored report")),
            .lines = {},
        };
        // A report without an id cannot be matched to observations and so gets no lines.
        // Observations naming a report that is not in the archive are not looked at here, so their
        // fields are not checked either.
        if (id) {
            for (const QJsonObject &observation : linesByReport.value(*id))
                restored.lines.append(archiveLine(observation, ArchiveLineUse::Restore));
        }
        // Reports that end up without lines are dropped: of three reports where one has no
        // observations, two are restored.
        if (!restored.lines.isEmpty())
            _reports.append(std::move(restored));
    }
}

ArchiveRestore::~ArchiveRestore() = default;

void ArchiveRestore::run(Database &db, const QString &blobsDir)
{
    const BlobFolder blobs(blobsDir, {});
    // Taken before the transaction, so it describes the folder as it was before the restore.
    const QHash<QString, QDateTime> filesBefore = blobs.writtenTimes();
    // One moment serves the whole restore: each row is written with this time, and the stamps are
    // drawn from it.
    const qint64 now = _stamps.wall().nowMs();
    std::optional<QString> first;
    QSet<QString> oldVaultFiles;
    db.transaction([&] {
        // The names have to be collected before the delete, because the rows that hold them go
        // with it.
        oldVaultFiles = namedBlobs(db);
        deleteAllUserRows(db);
        // Each archive profile keeps its own reports, also when two share a
        // name; a report of no known profile goes to the first, which
        // becomes the active one.
        QHash<QString, QString> mapping;
        for (const Profile &restored : std::as_const(_profiles)) {
            const ProfileRecord profile {
                .id = newRowId(),
                .name = restored.name,
                .relation = restored.relation,
                .sex = restored.sex,
                .dob = restored.dob,
            };
            insertProfileRow(db, profile, now, _stamps.stampFor(now));
            if (!first)
                first = profile.id;
            // If two profiles carry the same archive id, the later one replaces the earlier in the
            // map and receives the reports.
            if (restored.archiveId)
                mapping.insert(*restored.archiveId, profile.id);
        }
        ObservationInserter readings(db);
        for (const Report &report : std::as_const(_reports)) {
            // With archive profiles A and B, a report of B goes to B's new id; a report of X, or
            // of none, goes to A's.
            std::optional<QString> profileId = first;
            if (report.archiveProfileId && mapping.contains(*report.archiveProfileId))
                profileId = mapping.value(*report.archiveProfileId);
            // Empty only when the archive lists no profiles; a report then has no owner and is not
            // written.
            if (!profileId)
                continue;
            const QString reportId = newRowId();
            const qint64 collectedMs = toEpochMs(report.collectedAt);
            // One stamp is shared by the report row and all its lines.
            const QString hlc = _stamps.stampFor(now);
            insertReportRow(db, reportId, *profileId, report.title, collectedMs, QStringLiteral("manual"),
                            now, hlc);
            // Lines take the report's collection time; the archive's own "observed_at" is not read
            // back.
            for (const ManualObservationInput &line : report.lines)
                readings.insert(line, *profileId, reportId, collectedMs, now, hlc, line.source,
                                line.externalId);
        }
    });
    // Set only once the transaction has returned. If it throws, the member stays empty and finish
    // switches nothing.
    _firstProfileId = first;
    // The attachment rows are gone with the wipe; their files follow. The
    // records are restored already, so a failure here is only logged.
    try {
        // Runs after the transaction, because a rollback would bring back rows that still name
        // these files.
        removeOldVaultFiles(db, blobs, oldVaultFiles, filesBefore);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: restored; old files could not all be removed:")
                           << error.what();
    }
}

// Skips the switch when no profile was restored or the first one is already active; the opened
// copies are cleared either way.
void ArchiveRestore::finish(LocalStore &store)
{
    if (_firstProfileId && store.activeProfileId() != _firstProfileId) {
        store.switchProfile(*_firstProfileId);
        // Checked again after the switch, so the signal goes out only when the restored profile
        // really is the active one.
        if (store.activeProfileId() == _firstProfileId)
            Q_EMIT store.changed();
    }
    // The records are already committed, so a failure to clear copies is logged instead of making
    // the restore look failed.
    try {
        store.clearOpenedCopies();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: restored; old files could not all be removed:")
                           << error.what();
    }
}

} // namespace corvane
