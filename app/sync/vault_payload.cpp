#include "sync/vault_payload.h"

#include "dart_date.h"
#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/json_fields.h"
#include "data/local_store.h"
#include "data/store_transaction.h"
#include "data/sql_value.h"
#include "number_text.h"
#include "platform/clock.h"
#include "state_error.h"
#include "text_util.h"

#include <QDebug>

#include <algorithm>
#include <map>

namespace corvane {

namespace {

const QString kNotAnExport = QStringLiteral("Not a Corvane export");
// How far ahead of this device's clock a received write time may lie.
constexpr qint64 kFutureStampSlackMs = 24LL * 60 * 60 * 1000;
const QString kProfileId = QStringLiteral("profile_id");

// How a table's rows are re-pointed at local profiles.
enum class Remap {
    Always, // profile_id is always written (null when the row had none)
    WhenPresent, // only rows that carry profile_id
    Never,
};

struct SyncedTable
{
    QString key; // in the payload
    QString table;
    Remap remap;
};

// The care tables, merged in this order after reports and observations.
const QList<SyncedTable> &careTables()
{
    static const QList<SyncedTable> tables = {
        { QStringLiteral("providers"), QStringLiteral("provider"), Remap::Always },
        { QStringLiteral("visits"), QStringLiteral("visit"), Remap::Always },
        { QStringLiteral("medications"), QStringLiteral("medication"), Remap::Always },
        { QStringLiteral("medication_schedules"), QStringLiteral("medication_schedule"), Remap::Never },
        { QStringLiteral("reminders"), QStringLiteral("reminder"), Remap::Always },
        { QStringLiteral("conditions"), QStringLiteral("condition"), Remap::Always },
        { QStringLiteral("allergies"), QStringLiteral("allergy"), Remap::Always },
        { QStringLiteral("immunizations"), QStringLiteral("immunization"), Remap::WhenPresent },
        { QStringLiteral("procedures"), QStringLiteral("procedure_record"), Remap::WhenPresent },
        { QStringLiteral("family_history"), QStringLiteral("family_history"), Remap::WhenPresent },
        { QStringLiteral("emergency_contacts"), QStringLiteral("emergency_contact"), Remap::WhenPresent },
        { QStringLiteral("medication_logs"), QStringLiteral("medication_log"), Remap::WhenPresent },
    };
    return tables;
}

const SyncedTable kReports { QStringLiteral("reports"), QStringLiteral("report"), Remap::Always };
const SyncedTable kObservations { QStringLiteral("observations"), QStringLiteral("observation"),
                                  Remap::Always };
const SyncedTable kAttachments { QStringLiteral("attachments"), QStringLiteral("attachment"), Remap::Never };

const QList<SyncedTable> &habitTables()
{
    static const QList<SyncedTable> tables = {
        { QStringLiteral("habits"), QStringLiteral("habit"), Remap::Always },
        { QStringLiteral("habit_logs"), QStringLiteral("habit_log"), Remap::Always },
        { QStringLiteral("notes"), QStringLiteral("note"), Remap::Always },
    };
    return tables;
}

OrderedJson jsonOfSqlValue(const QVariant &value)
{
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
        return OrderedJson::integer(value.toLongLong());
    case DbRow::Kind::Real:
        return OrderedJson::number(value.toDouble());
    case DbRow::Kind::Text:
        return OrderedJson::string(value.toString());
    case DbRow::Kind::Blob:
        return OrderedJson::string(QString::fromLatin1(value.toByteArray().toBase64()));
    case DbRow::Kind::Null:
    case DbRow::Kind::Other:
        break;
    }
    return OrderedJson::null();
}

OrderedJson jsonOfRow(const DbRow &row)
{
    OrderedJson object = OrderedJson::object();
    for (qsizetype i = 0; i < row.size(); ++i)
        object.insert(row.columns().at(i), jsonOfSqlValue(row.values().at(i)));
    return object;
}

// A write time as the merge compares it: an integer as it is, a real cut to
// its integer part, anything else 0.
qint64 stampOf(const QJsonValue &value)
{
    return value.isDouble() ? integerPart(value.toDouble()) : 0;
}

qint64 stampOf(const QVariant &value)
{
    switch (DbRow::kindOf(value)) {
    case DbRow::Kind::Integer:
        return value.toLongLong();
    case DbRow::Kind::Real:
        return integerPart(value.toDouble());
    default:
        return 0;
    }
}

// A row's deleted flag: absent or null is 0; anything but an integer stops the merge.
qint64 deletedFlagOf(const QJsonObject &row, const QString &table)
{
    const QJsonValue value = row.value(QStringLiteral("deleted"));
    if (value.isUndefined() || value.isNull())
        return 0;
    const QVariant flag = jsonToSqlValue(value);
    if (flag.typeId() != QMetaType::LongLong)
        throw StateError(
            QStringLiteral("Unexpected value for \"deleted\" in %1: an integer expected.").arg(table));
    return flag.toLongLong();
}

QSet<QString> idsOf(Database &db, const QString &table)
{
    QSet<QString> ids;
    forEachDbRow(db, QStringLiteral("SELECT id FROM %1").arg(table), {},
                 [&ids](const DbRow &row) { ids.insert(row.value(QStringLiteral("id")).toString()); });
    return ids;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList columns;
    forEachDbRow(db, QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, [&columns](const DbRow &row) {
        columns.append(row.value(QStringLiteral("name")).toString());
    });
    return columns;
}

} // namespace

const QString VaultPayload::kFormat = QStringLiteral("lumenary-export-v1");

VaultPayload::VaultPayload(LocalStore &store)
    : _store(store)
{ }

// ---- Export

OrderedJson VaultPayload::exportVaultMap()
{
    // One read transaction: rows written meanwhile cannot leave an
    // observation in the payload without its report. The blobs are read
    // after it: decrypting needs the blob key, whose read may wait on the
    // system keyring, and no such wait runs inside a transaction. Blobs are
    // named by their content, so reading them later gives the same bytes.
    QStringList blobNames;
    OrderedJson payload = _store.db().transaction([this, &blobNames] {
        OrderedJson payload = OrderedJson::object();
        payload.insert(QStringLiteral("exported_at"),
                       OrderedJson::string(localIsoText(_store.clock().now())));
        payload.insert(QStringLiteral("format"), OrderedJson::string(kFormat));
        const std::optional<QString> &active = _store.activeProfileId();
        payload.insert(QStringLiteral("active_profile_id"),
                       active ? OrderedJson::string(*active) : OrderedJson::null());

        OrderedJson profiles = OrderedJson::array();
        forEachDbRow(
            _store.db(),
            QStringLiteral("SELECT id, name, relation, sex, dob, blood_group, height_cm, updated_at, "
                           "deleted FROM profile"),
            {}, [&profiles](const DbRow &row) { profiles.append(jsonOfRow(row)); });
        payload.insert(QStringLiteral("profiles"), std::move(profiles));

        QList<SyncedTable> tables { kReports, kObservations };
        tables += careTables();
        tables.append(kAttachments);
        for (const SyncedTable &table : std::as_const(tables))
            payload.insert(table.key, _syncTableRows(table.table));
        payload.insert(QStringLiteral("blob_files"), OrderedJson::object());
        blobNames = _liveBlobNames();
        for (const SyncedTable &table : habitTables())
            payload.insert(table.key, _syncTableRows(table.table));
        return payload;
    });
    payload.insert(QStringLiteral("blob_files"), _exportBlobFiles(blobNames));
    return payload;
}

OrderedJson VaultPayload::_syncTableRows(const QString &table)
{
    // Each row becomes text as soon as it is read: a vault of many thousand
    // readings is held as text, not as a tree of values.
    QString rows = QStringLiteral("[");
    forEachDbRow(_store.db(), QStringLiteral("SELECT * FROM %1").arg(table), {}, [&rows](const DbRow &row) {
        if (rows.size() > 1)
            rows += QLatin1Char(',');
        rows += jsonOfRow(row).toCompactText();
    });
    rows += QLatin1Char(']');
    return OrderedJson::raw(rows);
}

QStringList VaultPayload::_liveBlobNames()
{
    QStringList names;
    forEachDbRow(_store.db(), QStringLiteral("SELECT sha256 FROM attachment WHERE deleted = 0"), {},
                 [&names](const DbRow &row) {
                     const QVariant sha = row.value(QStringLiteral("sha256"));
                     if (DbRow::kindOf(sha) == DbRow::Kind::Text && !names.contains(sha.toString()))
                         names.append(sha.toString());
                 });
    return names;
}

OrderedJson VaultPayload::_exportBlobFiles(const QStringList &names)
{
    OrderedJson files = OrderedJson::object();
    for (const QString &name : std::as_const(names)) {
        // Decrypted in memory: plain copies of every attachment must not
        // pile up on disk at each sync.
        try {
            files.insert(name, OrderedJson::string(QString::fromLatin1(_store.blobContent(name).toBase64())));
        } catch (const StateError &error) {
            // A blob whose file is gone stays behind; its row still travels.
            // Any other failure (the key cannot be read) fails the export
            // rather than sending a vault that quietly lacks its files.
            if (!error.message().startsWith(QLatin1String("Missing blob")))
                throw;
            qDebug().noquote() << QStringLiteral("Corvane: a blob is missing; its attachment row is sent alone");
        }
    }
    return files;
}

// ---- Merge

MergeCounts VaultPayload::mergeFromExportJson(const QString &json)
{
    const QJsonObject payload = parseJsonObject(json.toUtf8(), kNotAnExport);
    if (payload.value(QStringLiteral("format")) != QJsonValue(kFormat))
        throw StateError(kNotAnExport);

    // Blobs before their rows, so that a merged attachment opens at once;
    // and before the transaction, since storing them reads the blob key,
    // which may wait on the system keyring. A blob left by a merge that
    // then fails is harmless: it is named by its content.
    _ingestBlobFiles(payload);
    const MergeCounts counts = inStoreTransaction(_store, [&] { return _merge(payload); });
    _store.reload();
    return counts;
}

MergeCounts VaultPayload::_merge(const QJsonObject &payload)
{
    MergeCounts counts;
    ProfileMapping mapping;
    _mergeProfiles(arrayOrEmpty(payload, QStringLiteral("profiles")), mapping, counts);

    const auto remapped = [&mapping](Remap remap) -> RowTouch {
        if (remap == Remap::Never)
            return {};
        return [&mapping, remap](QJsonObject &row) {
            if (remap == Remap::WhenPresent && !row.contains(kProfileId))
                return;
            row.insert(kProfileId, _mapProfileId(mapping, row.value(kProfileId)));
        };
    };

    const QJsonArray reports = arrayOrEmpty(payload, kReports.key);
    const QJsonArray observations = arrayOrEmpty(payload, kObservations.key);
    if (_isDbReportRow(reports)) {
        counts.reportsAdded = _mergeTableById(reports, kReports.table, remapped(kReports.remap));
        _mergeTableById(observations, kObservations.table, remapped(kObservations.remap));
    } else {
        counts.reportsAdded = _mergeArchiveReports(reports, observations, mapping);
    }

    for (const SyncedTable &table : careTables())
        counts.careRowsAdded
            += _mergeTableById(arrayOrEmpty(payload, table.key), table.table, remapped(table.remap));
    counts.careRowsAdded += _mergeTableById(arrayOrEmpty(payload, kAttachments.key), kAttachments.table);
    for (const SyncedTable &table : habitTables())
        counts.careRowsAdded
            += _mergeTableById(arrayOrEmpty(payload, table.key), table.table, remapped(table.remap));
    return counts;
}

void VaultPayload::_mergeProfiles(const QJsonArray &profiles, ProfileMapping &mapping, MergeCounts &counts)
{
    for (const QJsonValue &value : profiles) {
        const QJsonObject profile = requireObject(value, QStringLiteral("profiles"));
        const std::optional<QString> id = optionalText(profile, QStringLiteral("id"));
        if (!id)
            continue;
        const std::optional<QString> rawName = optionalText(profile, QStringLiteral("name"));
        const QString name = rawName ? trim(*rawName) : QStringLiteral("Shared");
        const bool deleted = optionalNumber(profile, QStringLiteral("deleted")).value_or(0) == 1;
        const std::optional<QString> relation = optionalText(profile, QStringLiteral("relation"));
        const std::optional<QString> sex = optionalText(profile, QStringLiteral("sex"));
        const std::optional<QString> dob = optionalText(profile, QStringLiteral("dob"));
        const std::optional<QString> bloodGroup = optionalText(profile, QStringLiteral("blood_group"));
        const std::optional<double> heightCm = optionalNumber(profile, QStringLiteral("height_cm"));

        const QList<ProfileRecord> &live = _store.profiles();
        const QString lowerName = name.toLower();
        const auto found = std::find_if(live.cbegin(), live.cend(), [&](const ProfileRecord &local) {
            return local.id == *id || local.name.toLower() == lowerName;
        });
        const std::optional<ProfileRecord> match
            = found == live.cend() ? std::nullopt : std::optional<ProfileRecord>(*found);
        const std::optional<DbRow> stored = firstRow(
            _store.db(), QStringLiteral("SELECT updated_at, deleted FROM profile WHERE id = ?"), { *id });

        if (deleted) {
            if (match) {
                if (live.size() >= 2) {
                    try {
                        _store.softDeleteProfile(match->id);
                    } catch (const std::exception &) {
                        // The profile stays; the deletion may arrive again later.
                    }
                }
                mapping.insert(*id, match->id);
            } else if (!stored) {
                // Rows of a profile deleted before this device ever saw it
                // still name it; keep it as a tombstone so that they can be stored.
                const qint64 now = _store.clock().nowMs();
                _store.db().execute(
                    QStringLiteral(
                        "INSERT INTO profile (id, name, relation, sex, dob, blood_group, height_cm, "
                        "created_at, updated_at, hlc, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    { *id, name, relation.value_or(QStringLiteral("other")), nullableValue(sex),
                      nullableValue(dob), nullableValue(bloodGroup), nullableValue(heightCm), now,
                      stampOf(profile.value(QStringLiteral("updated_at"))),
                      QString(QString::number(now) + QStringLiteral("-0-local")) });
            }
            continue;
        }

        if (!match) {
            if (stored) {
                // Deleted here, still live there: the deletion stands and
                // reaches the other device with the next push.
                mapping.insert(*id, *id);
                continue;
            }
            _store.createProfile({
                .name = name,
                .relation = relation.value_or(QStringLiteral("other")),
                .dob = dob,
                .sex = sex,
                .bloodGroup = bloodGroup,
                .heightCm = heightCm,
                .id = *id,
            });
            ++counts.profilesAdded;
            mapping.insert(*id, *id);
            continue;
        }

        mapping.insert(*id, match->id);
        const bool differs = name != match->name
            || (bloodGroup && !bloodGroup->isEmpty() && bloodGroup != match->bloodGroup)
            || (heightCm && heightCm != match->heightCm) || (sex && sex != match->sex)
            || (dob && dob != match->dob) || (relation && *relation != match->relation);
        if (!differs)
            continue;
        // A profile edited here after the sender's version must keep the
        // edit; an archive carries no write time and always applies.
        const QJsonValue incomingStamp = profile.value(QStringLiteral("updated_at"));
        if (incomingStamp.isDouble()) {
            const std::optional<DbRow> local = firstRow(
                _store.db(), QStringLiteral("SELECT updated_at FROM profile WHERE id = ?"), { match->id });
            if (local && stampOf(incomingStamp) <= stampOf(local->value(QStringLiteral("updated_at"))))
                continue;
        }
        _store.updateProfile(
            match->id, name,
            { .relation = relation, .sex = sex, .dob = dob, .bloodGroup = bloodGroup, .heightCm = heightCm });
    }
}

int VaultPayload::_mergeArchiveReports(const QJsonArray &reports, const QJsonArray &observations,
                                       const ProfileMapping &mapping)
{
    QSet<QString> known;
    for (const ReportRecord &report : _store.reports())
        known.insert(report.id);
    const QHash<QString, QList<QJsonObject>> linesByReport = archiveObservationsByReport(observations);

    int added = 0;
    for (const QJsonValue &value : reports) {
        const QJsonObject report = requireObject(value, kReports.key);
        const std::optional<QString> id = optionalText(report, QStringLiteral("id"));
        if (!id || known.contains(*id))
            continue;
        const std::optional<QString> sentProfile = optionalText(report, kProfileId);
        std::optional<QString> profileId = _store.activeProfileId();
        if (sentProfile && mapping.contains(*sentProfile))
            profileId = mapping.value(*sentProfile);
        if (!profileId)
            continue;

        QList<ManualObservationInput> lines;
        for (const QJsonObject &observation : linesByReport.value(*id))
            lines.append(archiveLine(observation, ArchiveLineUse::Merge));
        if (lines.isEmpty())
            continue;
        const std::optional<ReportRecord> stored = _store.addManualPanel(
            archiveCollectedAt(report, _store.clock()), *profileId,
            optionalText(report, QStringLiteral("title")).value_or(QStringLiteral("Synced report")), lines,
            *id, QStringLiteral("sync"));
        if (stored) {
            known.insert(*id);
            ++added;
        }
    }
    return added;
}

void VaultPayload::_ingestBlobFiles(const QJsonObject &payload)
{
    const QJsonValue value = payload.value(QStringLiteral("blob_files"));
    if (value.isUndefined() || value.isNull())
        return;
    const QJsonObject files = requireObject(value, QStringLiteral("blob_files"));
    for (auto member = files.constBegin(); member != files.constEnd(); ++member) {
        if (!LocalStore::isSha256Name(member.key()))
            continue;
        const QString text
            = member.value().isString() ? member.value().toString() : jsonValueText(member.value());
        const auto decoded
            = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        try {
            _store.ingestPlainBlob(decoded.decoded, member.key());
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: could not store a received blob:") << error.what();
        }
    }
}

int VaultPayload::_mergeTableById(const QJsonArray &rows, const QString &table, const RowTouch &touch)
{
    Database &db = _store.db();
    QSet<QString> existing = idsOf(db, table);
    const QStringList schema = columnsOf(db, table);

    // A payload's rows of one table share their columns: each statement is
    // prepared once and bound for every row.
    std::map<QString, Statement> writers;
    const auto write = [&](const QJsonObject &row, bool update) {
        QStringList columns;
        QVariantList values;
        for (auto member = row.constBegin(); member != row.constEnd(); ++member) {
            if (!schema.contains(member.key()))
                continue;
            columns.append(member.key());
            values.append(jsonToSqlValue(member.value()));
        }
        QString sql;
        if (update) {
            values.append(row.value(QStringLiteral("id")).toString());
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, columns.join(QStringLiteral(" = ?, ")));
        } else {
            const QString placeholders = QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), placeholders);
        }
        auto writer = writers.find(sql);
        if (writer == writers.end())
            writer = writers.emplace(sql, db.prepare(sql)).first;
        writer->second.reset();
        writer->second.bindAll(values);
        writer->second.step();
    };
    Statement lookup = db.prepare(QStringLiteral("SELECT updated_at, deleted FROM %1 WHERE id = ?").arg(table));

    const qint64 nowStamp = _store.clock().nowMs();
    const qint64 latestAcceptedStamp = nowStamp + kFutureStampSlackMs;
    int written = 0;
    for (const QJsonValue &value : rows) {
        QJsonObject row = requireObject(value, table);
        const QJsonValue idValue = row.value(QStringLiteral("id"));
        if (!idValue.isString())
            continue;
        const QString id = idValue.toString();
        if (touch)
            touch(row);
        // A peer whose clock runs far ahead would win every later edit; its
        // time is brought back to now.
        const QJsonValue rowStamp = row.value(QStringLiteral("updated_at"));
        if (rowStamp.isDouble() && stampOf(rowStamp) > latestAcceptedStamp)
            row.insert(QStringLiteral("updated_at"), QJsonValue(nowStamp));
        const qint64 incomingDeleted = deletedFlagOf(row, table);

        if (!existing.contains(id)) {
            write(row, false);
            existing.insert(id);
            ++written;
            continue;
        }
        lookup.reset();
        lookup.bindAll({ id });
        if (!lookup.step()) {
            write(row, false);
            ++written;
            continue;
        }
        const QVariant localStamp = lookup.columnValue(0);
        const QVariant localDeleted = lookup.columnValue(1);
        const qint64 incoming = stampOf(row.value(QStringLiteral("updated_at")));
        const qint64 stored = stampOf(localStamp);
        if (incoming < stored)
            continue;
        // On a tie the deletion wins, so both sides settle on the same row
        // whichever pulls first.
        if (incoming == stored
            && (incomingDeleted == stampOf(localDeleted) || incomingDeleted == 0))
            continue;
        write(row, true);
        ++written;
    }
    return written;
}

bool VaultPayload::_isDbReportRow(const QJsonArray &reports)
{
    return !reports.isEmpty() && reports.first().isObject()
        && reports.first().toObject().value(QStringLiteral("collected_at")).isDouble();
}

QJsonValue VaultPayload::_mapProfileId(const ProfileMapping &mapping, const QJsonValue &id)
{
    if (id.isString()) {
        const auto mapped = mapping.constFind(id.toString());
        if (mapped != mapping.cend())
            return *mapped;
    }
    // Null stays null; an unmapped id is kept as it was sent.
    return id.isUndefined() ? QJsonValue(QJsonValue::Null) : id;
}

} // namespace corvane
