#pragma once

#include "json_writer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class LocalStore;

// What one merge wrote.
struct MergeCounts
{
    int careRowsAdded = 0;
    int profilesAdded = 0;
    int reportsAdded = 0;

    friend bool operator==(const MergeCounts &, const MergeCounts &) = default;
};

// The whole vault of one device as the sync payload "lumenary-export-v1",
// and the merge of such a payload (or of a JSON archive) from another device.
class VaultPayload
{
public:
    static const QString kFormat;

    explicit VaultPayload(LocalStore &store);

    // Every row of every synced table, tombstones included, and the content
    // of every live attachment. Writes nothing.
    OrderedJson exportVaultMap();
    // Merges a payload or an archive by id, the newer row winning, in one
    // transaction: a failure writes nothing. Ends with the store's reload.
    // StateError "Not a Corvane export" for anything but that format.
    MergeCounts mergeFromExportJson(const QString &json);

private:
    using ProfileMapping = QHash<QString, QString>;
    using RowTouch = std::function<void(QJsonObject &)>;

    OrderedJson _syncTableRows(const QString &table);
    QStringList _liveBlobNames();
    OrderedJson _exportBlobFiles(const QStringList &names);
    MergeCounts _merge(const QJsonObject &payload);
    void _mergeProfiles(const QJsonArray &profiles, ProfileMapping &mapping, MergeCounts &counts);
    int _mergeArchiveReports(const QJsonArray &reports, const QJsonArray &observations,
                             const ProfileMapping &mapping);
    void _ingestBlobFiles(const QJsonObject &payload);
    int _mergeTableById(const QJsonArray &rows, const QString &table, const RowTouch &touch = {});
    static bool _isDbReportRow(const QJsonArray &reports);
    static QJsonValue _mapProfileId(const ProfileMapping &mapping, const QJsonValue &id);

    LocalStore &_store;
};

} // namespace corvane
