#pragma once

#include "data/blob_vault.h"
#include "data/db_row.h"
#include "data/write_clock.h"
#include "json_writer.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace corvane {

class Clock;
class Database;
class LocalStore;

// What one merge wrote, record by record: records that were new here, and
// reports and care records that were here already and took the newer version
// sent (an edit made on the other device). A report's readings and a
// medicine's schedule rows are parts of their record and count for it, once,
// however many of them changed.
struct MergeCounts
{
    int careRowsAdded = 0;
    int profilesAdded = 0;
    int reportsAdded = 0;
    int careRowsUpdated = 0;
    int reportsUpdated = 0;

    int rowsUpdated() const { return careRowsUpdated + reportsUpdated; }
    int rowsWritten() const { return careRowsAdded + profilesAdded + reportsAdded + rowsUpdated(); }

    friend bool operator==(const MergeCounts &, const MergeCounts &) = default;
};

// A merge in steps stopped by `cause` after some of its steps had committed:
// the rows those steps wrote stay in the vault.
class MergeStoppedPartWay : public std::runtime_error
{
public:
    explicit MergeStoppedPartWay(std::exception_ptr cause);
    const std::exception_ptr &cause() const { return _cause; }

private:
    std::exception_ptr _cause;
};

// The whole vault of one device as the sync payload "lumenary-export-v1",
// and the merge of such a payload (or of a JSON archive) from another device.
class VaultPayload
{
public:
    static const QString kFormat;

    // A table as the payload carries it: its rows under this key.
    struct TableKey
    {
        QString key;
        QString table;
    };
    // Every table of the payload, profiles first, in an order in which a
    // row only points at rows of tables before it.
    static QList<TableKey> tableKeys();
    // The payload's members that hold no rows.
    static QStringList otherKeys();

    // Which profile columns go out: the nine a peer merges and the write
    // stamp, or every column (a backup gives back the profiles as they were).
    enum class ProfileColumns { Synced, All };

    // What the payload needs of the store besides a connection, taken on
    // the store's thread (reading the blob key may wait on the system
    // keyring), so that the work itself can run on any thread.
    struct Context
    {
        BlobFolder blobs;
        const Clock *clock = nullptr;
        // The store's write clock: merged stamps raise it.
        WriteClock *stamps = nullptr;
        std::optional<QString> activeProfileId;

        static Context of(LocalStore &store);
    };

    // On the store's thread and its own connection; a merge ends with the
    // store's reload.
    explicit VaultPayload(LocalStore &store);
    // On any thread, on a connection of its own to the store's database; a
    // merge leaves the store's reload to the caller. Reports in the shape of
    // an archive are refused here: only the store's own panels can take them.
    VaultPayload(Context context, Database &db);

    using Sink = std::function<void(QByteArrayView)>;

    // Every row of every synced table, tombstones included, and the content
    // of every live attachment. Writes nothing.
    OrderedJson exportVaultMap(ProfileColumns profileColumns = ProfileColumns::Synced);
    // The same payload as compact UTF-8 JSON, handed to sink in pieces of a
    // few hundred kilobytes as it is read: a vault is never held whole.
    void writeVault(const Sink &sink, ProfileColumns profileColumns = ProfileColumns::Synced);
    // The payload sealed under the key text as the compact envelope of
    // SealedEnvelope, sealed while it is read.
    QByteArray exportSealed(const QString &keyText);
    // Merges a payload or an archive by id, the later version winning (see
    // judge); rows keep the stamps they were sent with, and the store's
    // write clock goes past them. On the store's thread everything is
    // written in one transaction: a failure writes no row. Ends with the
    // store's reload. Received attachment files are stored first and stay,
    // whatever follows, for a later merge's rows. StateError "Not a Corvane
    // export" for anything but that format.
    //
    // On a connection of its own (the worker) the rows are written in short
    // steps, each its own transaction, tables in an order in which a row only
    // points at rows before it: a merge that stops leaves the steps committed
    // before it, a whole vault as far as it went, and throws
    // MergeStoppedPartWay when there were any; the caller then reloads the
    // store.
    MergeCounts mergeFromExportJson(const QString &json);
    // The same for the payload's UTF-8 bytes, read row by row without a
    // tree of the whole document.
    MergeCounts mergeFromExportUtf8(const QByteArray &utf8);
    // The same as mergeFromExportUtf8, with a check that runs before the
    // first row is written and in every transaction before it commits: when
    // it throws, the merge stops there.
    MergeCounts mergeFromExportUtf8(const QByteArray &utf8, const std::function<void()> &stillWanted);

    // A received row ready to merge, and the write stamp and deleted flag
    // of a stored one.
    struct IncomingRow
    {
        QString id;
        QJsonObject cells;
        qint64 deleted = 0;
        RowStamp stamp;
    };
    struct StoredStamp
    {
        RowStamp stamp;
        qint64 deleted = 0;
    };
    // Which version of a row stands on every device that has both: the later
    // write stamp; on equal stamps a deletion; on equal stamps and flags the
    // greater content (Content: the stored row must be read to tell).
    enum class Verdict { Incoming, Stored, Content };
    static Verdict judge(const IncomingRow &row, const std::optional<StoredStamp> &stored);
    // The order of two versions with equal stamps: their cells compared
    // column by column, in the order of the column names, the id aside.
    static int compareContent(const QJsonObject &incoming, const DbRow &stored);

    // The sender's clock at the export, as its "exported_at" says; none
    // before a merge or when the payload does not tell it.
    const std::optional<QDateTime> &exportedAt() const { return _exportedAt; }

private:
    struct Payload;
    struct Rows;
    class Pieces;
    class TableMerge;
    class Tally;
    using ProfileMapping = QHash<QString, QString>;

    qsizetype _estimatedSize();
    void _writeRows(Pieces &out, const QString &sql);
    QStringList _liveBlobNames();
    void _writeBlobFiles(Pieces &out, const QStringList &names);
    MergeCounts _merge(const Payload &payload);
    // Off the store's thread: checked whole first, then written in short
    // transactions, so that another connection's writes wait for one step.
    MergeCounts _mergeInSteps(const Payload &payload, const std::function<void()> &stillWanted);
    // The rows of a table with their stamps; the write clock goes past them.
    QList<IncomingRow> _incomingRows(const Rows &rows, const QString &table);
    // Notes each row written in the tally; adds the rows each committed step
    // changed to `committed`.
    void _mergeRowsInSteps(const QList<IncomingRow> &rows, const QString &table, Tally &tally,
                           const std::function<void()> &check, qint64 &committed);
    void _mergeProfiles(const QJsonArray &profiles, ProfileMapping &mapping, MergeCounts &counts);
    int _mergeArchiveReports(const QJsonArray &reports, const QJsonArray &observations,
                             const ProfileMapping &mapping);
    void _ingestBlobFiles(const Payload &payload);
    static bool _isDbReportRow(const Rows &reports);

    LocalStore *_store = nullptr; // only on the store's own thread
    Database &_db;
    Context _context;
    std::optional<QDateTime> _exportedAt;
};

} // namespace corvane
