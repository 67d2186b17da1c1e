#include "data/local_store.h"

#include "dart_date.h"
#include "data/corvane_database.h"
#include "data/db_query.h"
#include "data/legacy_user_db.h"
#include "data/panel_rows.h"
#include "data/peer_stamps.h"
#include "data/private_temp_dir.h"
#include "data/record_row_readers.h"
#include "data/ref_bands_memo.h"
#include "data/sql_value.h"
#include "data/text_hash.h"
#include "data/user_database_open.h"
#include "data/vault_worker.h"
#include "number_text.h"
#include "observation_value.h"
#include "platform/clock.h"
#include "state_error.h"
#include "text_util.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

namespace {

const QString kManualSource = QStringLiteral("manual");

// The user database's page cache, in KiB: a vault of 50,000 readings fits.
constexpr int kPageCacheKib = 32 * 1024;

constexpr double kInchCm = 2.54;
constexpr double kMetreCm = 100.0;
constexpr double kBareMetresBelow = 3.0;
constexpr double kLowestHeightCm = 50.0;
constexpr double kHighestHeightCm = 280.0;
constexpr double kSmallestHeightChangeCm = 0.05;

const QString kAttachmentTable = QStringLiteral("CREATE TABLE IF NOT EXISTS attachment ("
                                                "id TEXT PRIMARY KEY, "
                                                "owner_type TEXT NOT NULL, "
                                                "owner_id TEXT NOT NULL, "
                                                "sha256 TEXT NOT NULL, "
                                                "mime TEXT NOT NULL, "
                                                "byte_size INTEGER NOT NULL, "
                                                "page_count INTEGER, "
                                                "file_name TEXT, "
                                                "created_at INTEGER NOT NULL, "
                                                "updated_at INTEGER NOT NULL, "
                                                "hlc TEXT NOT NULL, "
                                                "deleted INTEGER NOT NULL DEFAULT 0)");
const QString kAttachmentIndex
    = QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attachment_owner ON attachment(owner_type, owner_id)");

const QString kProfileSelect
    = QStringLiteral("SELECT * FROM profile WHERE deleted = 0 ORDER BY created_at ASC, rowid ASC");
// Only the columns the records read, so a reload of many rows copies no more than it needs.
// Both unsorted: the rows are put in order (time, then rowid) once read, which
// costs far less than the engine sorting whole rows in its temporary store.
const QString kReportSelect
    = QStringLiteral("SELECT id, profile_id, title, collected_at, rowid AS read_rowid "
                     "FROM report WHERE deleted = 0");
// saved_at orders the readings by their write stamps; a file of an older
// layout whose readings have none reads 0.
QString observationSelect(bool stamped)
{
    return QStringLiteral("SELECT id, profile_id, report_id, parameter_code, observed_at, value_reported, "
                          "unit_reported, value_num, ref_low, ref_high, ref_bands_json, flag, source, "
                          "%1 AS saved_at, rowid AS read_rowid FROM observation WHERE deleted = 0")
        .arg(stamped ? QStringLiteral("max(CAST(hlc AS INTEGER), updated_at)") : QStringLiteral("0"));
}

// Where a read row belongs: by its time, then by its place in the table.
struct ReadOrder
{
    qint64 at = 0;
    qint64 rowid = 0;

    friend auto operator<=>(const ReadOrder &, const ReadOrder &) = default;
};

// Puts records in the order of their keys (one per record, all distinct).
template<typename Record> void sortByReadOrder(QList<Record> &records, const QList<ReadOrder> &keys)
{
    Q_ASSERT(records.size() == keys.size());
    if (std::is_sorted(keys.cbegin(), keys.cend()))
        return;
    std::vector<qsizetype> positions(std::size_t(keys.size()));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    std::sort(positions.begin(), positions.end(),
              [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<Record> sorted;
    sorted.reserve(records.size());
    for (const qsizetype at : positions)
        sorted.append(std::move(records[at]));
    records = std::move(sorted);
}

// The local time of each instant read in one reload, made once: a report's
// readings carry the report's time. Each is made in the zone in force when
// it is first read, as fromEpochMs makes it.
class LocalTimes
{
public:
    const QDateTime &at(qint64 ms)
    {
        auto known = _times.find(ms);
        if (known == _times.end())
            known = _times.emplace(ms, fromEpochMs(ms)).first;
        return known->second;
    }

private:
    std::unordered_map<qint64, QDateTime> _times;
};

// The catalogue name of each code read in one reload, looked up once; none
// for a code the catalogue lacks.
class CodeNames
{
public:
    explicit CodeNames(QHash<QString, QString> catalogue)
        : _catalogue(std::move(catalogue))
    { }

    const std::optional<QString> &of(const QString &code)
    {
        auto known = _known.find(code);
        if (known == _known.end()) {
            const auto name = _catalogue.constFind(code);
            known
                = _known.emplace(code, name == _catalogue.cend() ? std::nullopt : std::optional(*name)).first;
        }
        return known->second;
    }

private:
    QHash<QString, QString> _catalogue;
    std::unordered_map<QString, std::optional<QString>, TextHash> _known;
};

// Reads the rows of an unsorted query (with "rowid AS read_rowid") as
// readStatementRecords does, appending each record's place (its time column,
// then rowid) to `order`.
template<typename Record, typename MakeRead>
QList<Record> readWithReadOrder(Database &db, const QString &table, const QString &sql, const QVariantList &args,
                                const QString &timeColumn, MakeRead makeRead, qsizetype sizeHint,
                                QList<ReadOrder> &order)
{
    order.reserve(order.size() + sizeHint);
    return readStatementRecords<Record>(
        db, table, sql, args,
        [&](const StatementRow &columns) {
            return [read = makeRead(columns), at = columns.column(timeColumn),
                    rowid = columns.column(QStringLiteral("read_rowid")), &order](const StatementRow &row) {
                Record record = read(row);
                order.append({ row.integer(at), row.integer(rowid) });
                return record;
            };
        },
        sizeHint);
}

// The same, with the records put in read order.
template<typename Record, typename MakeRead>
QList<Record> readInReadOrder(Database &db, const QString &table, const QString &sql,
                              const QString &timeColumn, MakeRead makeRead, qsizetype sizeHint)
{
    QList<ReadOrder> order;
    QList<Record> records = readWithReadOrder<Record>(db, table, sql, {}, timeColumn, makeRead, sizeHint, order);
    sortByReadOrder(records, order);
    return records;
}

// What one read of readings keeps while it runs: the names of codes and the
// decoded bands, each made once.
class ObservationReadState
{
public:
    explicit ObservationReadState(const QHash<QString, QString> &catalogNames)
        : _names(catalogNames)
    { }

    // The reader maker readInReadOrder takes, giving each row its time through localTime.
    auto makeRead(const std::function<const QDateTime &(qint64)> &localTime)
    {
        return [this, &localTime](const StatementRow &columns) {
            return [reader = ObservationRowReader<StatementRow>(columns), this, &localTime](const StatementRow &row) {
                return reader.read(
                    row, [this](const QString &code) -> const std::optional<QString> & { return _names.of(code); },
                    [this](const std::optional<QString> &text) { return _bands.decode(text); }, localTime);
            };
        };
    }

private:
    CodeNames _names;
    RefBandsMemo _bands;
};

// Readings are most of a vault and most of what opening it costs: decrypting
// their pages and building their records. From this many rows on they are
// read by several connections at once, each taking one range of rowids.
constexpr qint64 kParallelReadRows = 20'000;
constexpr int kMaxParallelReaders = 8;
constexpr qint64 kMaxReserve = 1'000'000;
// How long the store's connection waits for another connection's write
// (the vault worker's merge or restore) to end, rather than failing at once.
constexpr int kOtherConnectionWaitMs = 30'000;

// The live readings, read in ranges of rowid on connections of their own
// keyed with the vault's raw key, each on a thread of its own, while the
// caller's thread reads the rest of the lists; then put in read order.
class ParallelObservationRead
{
public:
    ParallelObservationRead(const StoreListsQuery &query, int readers, qint64 lastRowid, qsizetype sizeHint)
        : _path(query.path)
        , _key(query.readerKey)
        , _catalogNames(query.catalogNames)
        , _select(observationSelect(query.observationsStamped))
        , _lastRowid(lastRowid)
        , _sizeHint(sizeHint)
        , _ranges(std::size_t(readers))
    {
        _threads.reserve(_ranges.size());
        for (std::size_t index = 0; index < _ranges.size(); ++index) {
            try {
                _threads.emplace_back([this, index] { _read(index); });
            } catch (const std::system_error &) {
                // Out of threads: the caller reads on one connection instead.
                _allStarted = false;
                break;
            }
        }
    }

    ~ParallelObservationRead()
    {
        for (std::thread &thread : _threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    ParallelObservationRead(const ParallelObservationRead &) = delete;
    ParallelObservationRead &operator=(const ParallelObservationRead &) = delete;

    // The records in read order, once every range is read. None when a
    // range failed or could not start: the caller reads again on its own
    // connection, which reports the failure as a single read would.
    std::optional<QList<ObservationRecord>> take()
    {
        if (!_allStarted)
            return std::nullopt;
        QList<ObservationRecord> records;
        QList<ReadOrder> order;
        records.reserve(_sizeHint);
        order.reserve(_sizeHint);
        // Each range is taken as soon as it is read, while later ones may still be reading.
        for (std::size_t index = 0; index < _ranges.size(); ++index) {
            _threads[index].join();
            Range &range = _ranges[index];
            if (range.failed)
                return std::nullopt;
            for (ObservationRecord &record : range.records)
                records.append(std::move(record));
            order.append(range.order);
            range = Range {};
        }
        sortByReadOrder(records, order);
        return records;
    }

private:
    struct Range
    {
        QList<ObservationRecord> records;
        QList<ReadOrder> order;
        bool failed = false;
    };

    void _read(std::size_t index)
    {
        Range &range = _ranges[index];
        const auto readers = qint64(_ranges.size());
        const auto at = qint64(index);
        // The first and last ranges are open-ended, so every row falls in one.
        const qint64 from = at == 0 ? std::numeric_limits<qint64>::min() : _lastRowid * at / readers;
        const qint64 to
            = at == readers - 1 ? std::numeric_limits<qint64>::max() : _lastRowid * (at + 1) / readers;
        try {
            Database connection = openCorvaneDatabase(_path, { .readOnly = true }, _key);
            ObservationReadState state(_catalogNames);
            LocalTimes times;
            const std::function<const QDateTime &(qint64)> localTime
                = [&times](qint64 ms) -> const QDateTime & { return times.at(ms); };
            range.records = readWithReadOrder<ObservationRecord>(
                connection, QStringLiteral("observation"),
                _select + QStringLiteral(" AND rowid > ? AND rowid <= ?"), { from, to },
                QStringLiteral("observed_at"), state.makeRead(localTime), _sizeHint / readers, range.order);
        } catch (...) {
            range.failed = true;
        }
    }

    const QString _path;
    const QString _key;
    const QHash<QString, QString> _catalogNames;
    const QString _select;
    const qint64 _lastRowid;
    const qsizetype _sizeHint;
    std::vector<Range> _ranges;
    std::vector<std::thread> _threads;
    bool _allStarted = true;
};

// The vault in write-ahead-log mode (kept in the file): readers see the
// last commit and never wait for a writer, nor a writer for them; only
// writers take turns. SQLCipher encrypts the log's pages as the file's.
void useWriteAheadLog(Database &db)
{
    const QList<DbRow> mode = db.queryRows(QStringLiteral("PRAGMA journal_mode = WAL"));
    const QString set = mode.isEmpty() ? QString() : mode.first().values().value(0).toString();
    // A file system without shared memory keeps the old journal; the vault
    // works, with writers and readers waiting for each other.
    if (set.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qDebug().noquote() << QStringLiteral("Corvane: the vault stays in journal mode") << set;
}

// text.toLower() == lowered, without a copy for ASCII text (every catalogue code).
// An ASCII prefix lowers unit for unit and no unit lowers to nothing, so the
// first ASCII mismatch, or a text longer than lowered, settles it.
bool lowersTo(const QString &text, const QString &lowered)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x80)
            return text.toLower() == lowered;
        if (i >= lowered.size() || c.toLower() != lowered.at(i))
            return false;
    }
    return text.size() == lowered.size();
}

} // namespace

LocalStore::LocalStore(const StoreEnvironment &environment, QObject *parent)
    : QObject(parent)
    , _env(environment)
    , _writeClock(environment.clock)
    , _secureKeys(environment.secureStorage, environment.appSupportDir)
    , _catalogHost(environment.documentsDir, environment.catalogAssets.catalogDbPath, environment.updateHost)
{ }

LocalStore::~LocalStore()
{
    // The worker's jobs end first: they work on connections of their own.
    delete findChild<VaultWorker *>(QString(), Qt::FindDirectChildrenOnly);
    if (!_db.isOpen())
        return;
    try {
        // The log's pages go back into the file, which then stands alone.
        _db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: the vault's log was not written back at close:")
                           << error.what();
    }
    _db.close();
}

Database &LocalStore::db()
{
    if (!_db.isOpen())
        throw StateError(QStringLiteral("The local vault is not open."));
    return _db;
}

Database *LocalStore::catalogDb()
{
    return _catalogDb.isOpen() ? &_catalogDb : nullptr;
}

const Clock &LocalStore::clock() const
{
    return _env.clock;
}

QString LocalStore::documentsDir() const
{
    return _env.documentsDir;
}

SecureKeys &LocalStore::secureKeys()
{
    return _secureKeys;
}

QString LocalStore::attachmentTempDir() const
{
    return _env.attachmentTempDir;
}

// ---- Opening

void LocalStore::open()
{
    // The vault is the owner's alone; a vault left open by an older run is shut here.
    makeTreePrivate(_env.documentsDir);
    migrateLegacyPlaintextUserDb(_env.documentsDir, _secureKeys, _env.clock);

    DatabaseOpenOptions options;
    options.version = kUserSchemaVersion;
    // Run again when the connection is reopened.
    options.onConfigure = [turns = _writeTurns](Database &db) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Every write ends in a reload that reads every live row again: with the
        // pages kept decrypted in memory (up to a bound) it skips the file and the
        // cipher. The setting lives with the connection, not in the file.
        db.execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kPageCacheKib));
        db.setBusyTimeout(kOtherConnectionWaitMs, turns);
    };
    options.onCreate = [](Database &db, int) { _createUserSchema(db); };
    options.onUpgrade = [](Database &db, int oldVersion, int) { _migrateUserSchema(db, oldVersion); };
    _db = openUserDatabase(QDir(_env.documentsDir).filePath(kUserDbFileName), options, _secureKeys,
                           { _env.secureStorage, _env.appSupportDir }, &_readerKey);
    useWriteAheadLog(_db);
    _db.setTransactionEndObserver([this](bool committed) {
        // Reports written in a transaction that was rolled back are not there to take in.
        if (!committed && !_toTakeIn.isEmpty()) {
            _toTakeIn.clear();
            _reloadAsked = true;
        }
        _transactionEnded();
        _attachmentWritesEnded(committed);
    });

    _ensureProfileHeightColumn();
    _openCatalogStep();
    _ensureExtensionTables();
    // What work stopped part way recorded as its leftovers goes now, before
    // anything writes. Only tidying, so a failure is logged.
    try {
        removeLeftoverBlobs();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: unused attachment files not removed:") << error.what();
    }
    // The files just made follow the process mask; the folder already keeps others out.
    makeTreePrivate(_env.documentsDir);
    reload();
}

void LocalStore::_createUserSchema(Database &db)
{
    db.execute(QStringLiteral("CREATE TABLE profile ("
                              "id TEXT PRIMARY KEY, "
                              "name TEXT NOT NULL, "
                              "relation TEXT NOT NULL DEFAULT 'self', "
                              "sex TEXT, "
                              "dob TEXT, "
                              "blood_group TEXT, "
                              "height_cm REAL, "
                              "color TEXT, "
                              "is_primary INTEGER NOT NULL DEFAULT 0, "
                              "notes TEXT, "
                              "created_at INTEGER NOT NULL, "
                              "updated_at INTEGER NOT NULL, "
                              "hlc TEXT NOT NULL, "
                              "deleted INTEGER NOT NULL DEFAULT 0)"));
    db.execute(QStringLiteral("CREATE TABLE report ("
                              "id TEXT PRIMARY KEY, "
                              "profile_id TEXT NOT NULL REFERENCES profile(id), "
                              "lab_id TEXT, "
                              "visit_id TEXT, "
                              "title TEXT, "
                              "collected_at INTEGER NOT NULL, "
                              "reported_at INTEGER, "
                              "source TEXT NOT NULL, "
                              "status TEXT NOT NULL DEFAULT 'draft', "
                              "notes TEXT, "
                              "created_at INTEGER NOT NULL, "
                              "updated_at INTEGER NOT NULL, "
                              "hlc TEXT NOT NULL, "
                              "deleted INTEGER NOT NULL DEFAULT 0)"));
    db.execute(QStringLiteral("CREATE TABLE observation ("
                              "id TEXT PRIMARY KEY, "
                              "profile_id TEXT NOT NULL REFERENCES profile(id), "
                              "report_id TEXT REFERENCES report(id), "
                              "parameter_code TEXT NOT NULL, "
                              "observed_at INTEGER NOT NULL, "
                              "value_reported TEXT NOT NULL, "
                              "unit_reported TEXT, "
                              "comparator TEXT, "
                              "value_num REAL, "
                              "value_text TEXT, "
                              "value_canonical REAL, "
                              "unit_canonical TEXT, "
                              "ref_low REAL, "
                              "ref_high REAL, "
                              "ref_text TEXT, "
                              "ref_bands_json TEXT, "
                              "ref_source TEXT NOT NULL DEFAULT 'none', "
                              "flag TEXT, "
                              "flag_source TEXT, "
                              "source TEXT NOT NULL, "
                              "external_id TEXT, "
                              "ocr_confidence REAL, "
                              "verified INTEGER NOT NULL DEFAULT 0, "
                              "group_id TEXT, "
                              "note TEXT, "
                              "created_at INTEGER NOT NULL, "
                              "updated_at INTEGER NOT NULL, "
                              "hlc TEXT NOT NULL, "
                              "deleted INTEGER NOT NULL DEFAULT 0)"));
    db.execute(
        QStringLiteral("CREATE INDEX idx_obs_trend ON observation(profile_id, parameter_code, observed_at)"));
    db.execute(kAttachmentTable);
    db.execute(kAttachmentIndex);
    db.execute(
        QStringLiteral("CREATE TABLE local_device (device_id TEXT PRIMARY KEY, hlc_last TEXT NOT NULL)"));
}

void LocalStore::_migrateUserSchema(Database &db, int oldVersion)
{
    if (oldVersion < 2) {
        db.execute(kAttachmentTable);
        db.execute(kAttachmentIndex);
    }
}

void LocalStore::_ensureProfileHeightColumn()
{
    _addColumnIfMissing(QStringLiteral("profile"), QStringLiteral("height_cm"), QStringLiteral("REAL"));
}

void LocalStore::_openCatalogStep()
{
    _catalogHost.ensureLocalCatalog();
    _openCatalogHandle();
}

void LocalStore::_openCatalogHandle()
{
    _catalogCache.clear();
    _catalogDb = openCorvaneDatabase(_catalogHost.cacheFile(), { .readOnly = true });
}

CatalogUpdateResult LocalStore::updateCatalogFromHost()
{
    return finishCatalogUpdate(CatalogHost::download(beginCatalogUpdate()));
}

CatalogUpdateQuery LocalStore::beginCatalogUpdate()
{
    // Closed first: making sure of the local catalogue may rewrite catalog.db.
    _catalogDb.close();
    _catalogCache.clear();
    try {
        return _catalogHost.updateQuery();
    } catch (...) {
        _reopenCatalogAfterFailure();
        throw;
    }
}

CatalogUpdateResult LocalStore::finishCatalogUpdate(const CatalogDownload &download)
{
    _catalogDb.close();
    _catalogCache.clear();
    CatalogUpdateResult result;
    try {
        result = _catalogHost.install(download);
    } catch (...) {
        _reopenCatalogAfterFailure();
        throw;
    }
    _openCatalogHandle();
    return result;
}

void LocalStore::_reopenCatalogAfterFailure()
{
    // The first error is the one passed on; this one is only logged.
    try {
        _openCatalogHandle();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: catalogue not reopened: ")
                + QString::fromUtf8(error.what());
    }
}

void LocalStore::_ensureExtensionTables()
{
    // The medical, care, then habit and note tables are ensured here, in that
    // order; then the write clock goes past every stamp the vault holds.
    ensureMedicalTables();
    ensureCareTables();
    ensureHabitsNotesTables();
    const QStringList readingColumns = _tableColumns(QStringLiteral("observation"));
    _observationsStamped = readingColumns.contains(QStringLiteral("hlc"))
        && readingColumns.contains(QStringLiteral("updated_at"));
    retirePeerStampTable(db());
    _writeClock.observe(highestStoredStamp(db(), userRecordTables()));
}

// ---- Reloading

namespace {

// A read of the readings on several connections, started now, or none:
// with few rows, no key for more connections, or writes not yet committed
// (which other connections cannot see), one read on this connection serves.
std::unique_ptr<ParallelObservationRead> startParallelObservationRead(Database &db, const StoreListsQuery &query)
{
    const int readers = std::min(QThread::idealThreadCount(), kMaxParallelReaders);
    if (readers <= 1 || query.readerKey.isEmpty() || db.inTransaction())
        return nullptr;
    const QList<DbRow> last = db.queryRows(QStringLiteral("SELECT max(rowid) AS last FROM observation"));
    const qint64 lastRowid = last.isEmpty() ? 0 : last.first().value(QStringLiteral("last")).toLongLong();
    if (lastRowid < kParallelReadRows)
        return nullptr;
    // The first reload has no list to go by; rowids tell about how many rows
    // there are (bounded, as deleted rows leave gaps).
    const qsizetype sizeHint
        = query.observations == 0 ? qsizetype(std::min<qint64>(lastRowid, kMaxReserve)) : query.observations;
    return std::make_unique<ParallelObservationRead>(query, readers, lastRowid, sizeHint);
}

// Puts each record after every record of the list (kept in read order)
// whose time is not later: where a whole read puts a row written after them.
template<typename Record, typename TimeOf>
void insertInReadOrder(QList<Record> &list, QList<Record> added, TimeOf timeOf)
{
    for (Record &record : added) {
        const qint64 at = timeOf(record).toMSecsSinceEpoch();
        const auto place = std::upper_bound(list.begin(), list.end(), at, [&timeOf](qint64 ms, const Record &r) {
            return ms < timeOf(r).toMSecsSinceEpoch();
        });
        list.insert(place, std::move(record));
    }
}

QList<ObservationRecord> readObservations(Database &db, const StoreListsQuery &query,
                                          ParallelObservationRead *parallel,
                                          const std::function<const QDateTime &(qint64)> &localTime)
{
    if (parallel) {
        if (std::optional<QList<ObservationRecord>> records = parallel->take())
            return std::move(*records);
    }
    ObservationReadState state(query.catalogNames);
    return readInReadOrder<ObservationRecord>(
        db, QStringLiteral("observation"), observationSelect(query.observationsStamped),
        QStringLiteral("observed_at"), state.makeRead(localTime), query.observations);
}

} // namespace

StoreListsQuery LocalStore::listsQuery()
{
    return {
        .path = QDir(_env.documentsDir).filePath(kUserDbFileName),
        .readerKey = _readerKey,
        .catalogNames = _catalogParameterNames(),
        .profiles = _profiles.size(),
        .reports = _reports.size(),
        .observations = _observations.size(),
        .observationsStamped = _observationsStamped,
    };
}

StoreLists LocalStore::readLists(Database &db, const StoreListsQuery &query)
{
    StoreLists lists;
    // The readings, most of the work, are read on connections of their own meanwhile.
    const std::unique_ptr<ParallelObservationRead> parallel = startParallelObservationRead(db, query);
    lists.profiles = readRecords<ProfileRecord>(db, QStringLiteral("profile"), kProfileSelect, {},
                                                &ProfileRecord::fromRow, query.profiles);
    // The many report and reading rows go straight from the statement into
    // their records; the bands JSON is decoded once per distinct text.
    LocalTimes times;
    const auto localTime = [&times](qint64 ms) -> const QDateTime & { return times.at(ms); };
    lists.reports = readInReadOrder<ReportRecord>(
        db, QStringLiteral("report"), kReportSelect, QStringLiteral("collected_at"),
        [&localTime](const StatementRow &columns) {
            return [reader = ReportRowReader<StatementRow>(columns), &localTime](const StatementRow &row) {
                return reader.read(row, localTime);
            };
        },
        query.reports);
    lists.observations = readObservations(db, query, parallel.get(), localTime);
    return lists;
}

void LocalStore::reload()
{
    // Everything is read before anything is replaced, so a failure leaves the
    // old lists and a reader never sees a half-filled one.
    const quint64 generation = listsGeneration();
    StoreLists lists = readLists(db(), listsQuery());
    lists.generation = generation;
    _reloadAsked = false;
    _toTakeIn.clear();
    _adopt(std::move(lists));
}

void LocalStore::reloadIfWritesAsked()
{
    if (_db.inTransaction())
        return;
    if (_reloadAsked)
        reload();
    else if (!_toTakeIn.isEmpty())
        _takeIn(std::exchange(_toTakeIn, {}));
}

void LocalStore::_takeInAfterWrite(const WrittenReport &report)
{
    if (!_db.inTransaction()) {
        _takeIn({ report });
        return;
    }
    // As _reloadAfterWrite: nothing is read before the rows are committed.
    _listsChangedInTransaction = true;
    if (!_reloadAsked)
        _toTakeIn.append(report);
}

void LocalStore::_takeIn(const QList<WrittenReport> &written)
{
    // Read as a whole reload reads them, and put where it would put them:
    // after every row of the same time or earlier, their rowids being the
    // largest. Everything is read before anything changes.
    const StoreListsQuery query = listsQuery();
    LocalTimes times;
    const std::function<const QDateTime &(qint64)> localTime
        = [&times](qint64 ms) -> const QDateTime & { return times.at(ms); };
    ObservationReadState readings(query.catalogNames);
    QList<ReportRecord> reports;
    QList<ObservationRecord> observations;
    for (const WrittenReport &report : written) {
        QList<ReadOrder> reportOrder;
        reports += readWithReadOrder<ReportRecord>(
            _db, QStringLiteral("report"), kReportSelect + QStringLiteral(" AND id = ?"), { report.id },
            QStringLiteral("collected_at"),
            [&localTime](const StatementRow &columns) {
                return [reader = ReportRowReader<StatementRow>(columns), &localTime](const StatementRow &row) {
                    return reader.read(row, localTime);
                };
            },
            1, reportOrder);
        QList<ReadOrder> order;
        QList<ObservationRecord> read = readWithReadOrder<ObservationRecord>(
            _db, QStringLiteral("observation"),
            observationSelect(_observationsStamped) + QStringLiteral(" AND rowid > ? AND report_id = ?"),
            { report.readingsAfter, report.id }, QStringLiteral("observed_at"), readings.makeRead(localTime),
            0, order);
        sortByReadOrder(read, order);
        observations += read;
    }
    _listsChanged();
    insertInReadOrder(_reports, std::move(reports), [](const ReportRecord &r) { return r.collectedAt; });
    insertInReadOrder(_observations, std::move(observations),
                      [](const ObservationRecord &o) { return o.observedAt; });
    syncProfileHeightFromObservations();
    Q_EMIT changed();
}

void LocalStore::_reloadAfterWrite(const std::optional<QString> &profileId)
{
    if (_db.inTransaction()) {
        // The rows are not committed yet: a list read elsewhere meanwhile
        // lacks them, and must not be taken in once they are.
        _reloadAsked = true;
        _listsChangedInTransaction = true;
        return;
    }
    reload();
    if (profileId)
        syncProfileHeightFromObservations(profileId);
}

void LocalStore::_listsChanged()
{
    if (_db.inTransaction())
        _listsChangedInTransaction = true;
    else
        ++_generation;
}

void LocalStore::_transactionEnded()
{
    // Committed or not, the lists in memory may have changed with it; a read
    // taken while it was open is older than they are.
    if (std::exchange(_listsChangedInTransaction, false))
        ++_generation;
}

bool LocalStore::adoptLists(StoreLists lists)
{
    if (_db.inTransaction())
        return false;
    return _adopt(std::move(lists));
}

bool LocalStore::_adopt(StoreLists lists)
{
    if (lists.generation != listsGeneration())
        return false;
    _listsChanged();
    _profiles = std::move(lists.profiles);
    _reports = std::move(lists.reports);
    _observations = std::move(lists.observations);
    const bool activeIsLive = _activeProfileId
        && std::any_of(_profiles.cbegin(), _profiles.cend(),
                       [this](const ProfileRecord &profile) { return profile.id == *_activeProfileId; });
    if (!activeIsLive)
        _activeProfileId = _profiles.isEmpty() ? std::nullopt : std::optional(_profiles.first().id);

    syncProfileHeightFromObservations();
    Q_EMIT changed();
    return true;
}

std::optional<ObservationRecord> LocalStore::latestObservation(const QString &parameterCode,
                                                               const QString &profileId) const
{
    const QString code = parameterCode.toLower();
    const ObservationRecord *latest = nullptr;
    for (const ObservationRecord &observation : _observations) {
        if (observation.profileId != profileId || !lowersTo(observation.parameterCode, code))
            continue;
        if (!latest || observation.observedAt > latest->observedAt)
            latest = &observation;
    }
    return latest ? std::optional(*latest) : std::nullopt;
}

std::optional<ObservationRecord> LocalStore::lastSavedObservation(const QString &parameterCode,
                                                                  const QString &profileId) const
{
    const ObservationRecord *last = corvane::lastSavedObservation(_observations, profileId, parameterCode);
    return last ? std::optional(*last) : std::nullopt;
}

QList<ObservationRecord> LocalStore::trendFor(const QString &profileId, const QString &parameterCode) const
{
    QList<ObservationRecord> trend;
    std::copy_if(_observations.cbegin(), _observations.cend(), std::back_inserter(trend),
                 [&](const ObservationRecord &observation) {
                     return observation.profileId == profileId && observation.parameterCode == parameterCode;
                 });
    std::stable_sort(trend.begin(), trend.end(), [](const ObservationRecord &a, const ObservationRecord &b) {
        return a.observedAt < b.observedAt;
    });
    return trend;
}

// ---- Profiles

ProfileRecord LocalStore::createProfile(const NewProfile &profile)
{
    const qint64 now = nowMs();
    const ProfileRecord record {
        .id = profile.id.value_or(newId()),
        .name = profile.name,
        .relation = profile.relation,
        .sex = profile.sex,
        .dob = profile.dob,
        .bloodGroup = profile.bloodGroup,
        .heightCm = profile.heightCm,
    };
    insertProfileRow(db(), record, now, stampFor(now));

    _listsChanged();
    _profiles.append(record);
    if (!_activeProfileId)
        _activeProfileId = record.id;
    return record;
}

ProfileRecord LocalStore::updateProfile(const QString &profileId, const std::optional<QString> &name,
                                        const ProfileChanges &changes)
{
    const auto at = std::find_if(_profiles.cbegin(), _profiles.cend(),
                                 [&](const ProfileRecord &profile) { return profile.id == profileId; });
    if (at == _profiles.cend())
        throw StateError(QStringLiteral("Profile not found"));
    const qsizetype index = std::distance(_profiles.cbegin(), at);
    const QString trimmedName = name ? trim(*name) : QString();
    const ProfileRecord updated = at->copyWith(trimmedName.isEmpty() ? at->name : trimmedName, changes);

    const qint64 now = nowMs();
    db().execute(
        QStringLiteral("UPDATE profile SET name = ?, relation = ?, sex = ?, dob = ?, blood_group = ?, "
                       "height_cm = ?, updated_at = ?, hlc = ? WHERE id = ?"),
        { updated.name, updated.relation, nullableValue(updated.sex), nullableValue(updated.dob),
          nullableValue(updated.bloodGroup), nullableValue(updated.heightCm), now, stampFor(now),
          profileId });

    _listsChanged();
    _profiles[index] = updated;
    return updated;
}

void LocalStore::softDeleteProfile(const QString &profileId)
{
    if (_profiles.size() < 2)
        throw StateError(QStringLiteral("Cannot delete the only profile"));
    const qsizetype index
        = std::distance(_profiles.cbegin(),
                        std::find_if(_profiles.cbegin(), _profiles.cend(),
                                     [&](const ProfileRecord &profile) { return profile.id == profileId; }));
    if (index == _profiles.size())
        throw StateError(QStringLiteral("Profile not found"));

    const qint64 now = nowMs();
    db().execute(QStringLiteral(
                     "UPDATE profile SET deleted = 1, updated_at = ?, hlc = ? WHERE id = ? AND deleted = 0"),
                 { now, stampFor(now), profileId });
    _listsChanged();
    _profiles.removeAt(index);
    if (_activeProfileId == profileId)
        _activeProfileId = _profiles.first().id;
}

void LocalStore::switchProfile(const QString &profileId)
{
    const bool known = std::any_of(_profiles.cbegin(), _profiles.cend(),
                                   [&](const ProfileRecord &profile) { return profile.id == profileId; });
    if (known)
        _activeProfileId = profileId;
}

std::optional<double> LocalStore::heightCmFromObservation(const ObservationRecord &observation)
{
    const std::optional<double> value
        = observation.valueNum ? observation.valueNum : parseDouble(trim(observation.valueReported));
    if (!value || !(*value > 0))
        return std::nullopt;
    const QString unit = trim(observation.unitReported).toLower();
    static const QStringList inches
        = { QStringLiteral("in"), QStringLiteral("inch"), QStringLiteral("inches"), QStringLiteral("\"") };
    static const QStringList metres
        = { QStringLiteral("m"), QStringLiteral("meter"), QStringLiteral("meters"), QStringLiteral("metre"),
            QStringLiteral("metres") };
    if (inches.contains(unit))
        return *value * kInchCm;
    if (metres.contains(unit))
        return *value * kMetreCm;
    if (unit.isEmpty() && *value < kBareMetresBelow)
        return *value * kMetreCm;
    return *value;
}

void LocalStore::syncProfileHeightFromObservations(const std::optional<QString> &profileId)
{
    QStringList ids;
    if (profileId) {
        ids.append(*profileId);
    } else {
        for (const ProfileRecord &profile : std::as_const(_profiles))
            ids.append(profile.id);
    }
    // The height reading of each profile saved last (as lastSavedObservation
    // finds it), all in one pass over the readings: a reading dated later by
    // a clock that ran ahead does not hide a height saved since.
    const QString heightCode = QStringLiteral("height");
    QList<const ObservationRecord *> lastSaved(ids.size(), nullptr);
    for (const ObservationRecord &observation : std::as_const(_observations)) {
        if (!lowersTo(observation.parameterCode, heightCode))
            continue;
        const qsizetype at = ids.indexOf(observation.profileId);
        if (at < 0)
            continue;
        const ObservationRecord *&kept = lastSaved[at];
        if (!kept || savedLater(observation, *kept))
            kept = &observation;
    }
    for (const QString &id : std::as_const(ids)) {
        const ObservationRecord *reading = lastSaved.at(ids.indexOf(id));
        const std::optional<double> height = reading ? heightCmFromObservation(*reading) : std::nullopt;
        if (!height || *height < kLowestHeightCm || *height > kHighestHeightCm)
            continue;
        const auto profile = std::find_if(_profiles.cbegin(), _profiles.cend(),
                                          [&](const ProfileRecord &p) { return p.id == id; });
        if (profile == _profiles.cend())
            continue;
        if (profile->heightCm && std::abs(*profile->heightCm - *height) < kSmallestHeightChangeCm)
            continue;
        updateProfile(id, std::nullopt, { .heightCm = *height });
    }
}

// ---- Report and observation writes

std::optional<ReportRecord> LocalStore::addManualPanel(const QDateTime &collectedAt, const QString &profileId,
                                                       const QString &title,
                                                       const QList<ManualObservationInput> &lines,
                                                       const std::optional<QString> &reportId,
                                                       const QString &source)
{
    const qint64 now = nowMs();
    const qint64 collectedMs = toEpochMs(collectedAt);
    const QString id = reportId.value_or(newId());

    QList<const ManualObservationInput *> kept;
    kept.reserve(lines.size());
    {
        Statement stored = db().prepare(
            QStringLiteral("SELECT id FROM observation WHERE external_id = ? AND deleted = 0 LIMIT 1"));
        for (const ManualObservationInput &line : lines) {
            if (line.externalId && !line.externalId->isEmpty()) {
                stored.reset();
                stored.bindText(1, *line.externalId);
                if (stored.step())
                    continue;
            }
            kept.append(&line);
        }
    }
    if (kept.isEmpty())
        return std::nullopt;

    const QString hlc = stampFor(now);
    WrittenReport written { id };
    db().transaction([&] {
        // Rowids only grow: the new readings are found above the largest one now.
        const QList<DbRow> last = db().queryRows(QStringLiteral("SELECT max(rowid) AS last FROM observation"));
        written.readingsAfter = last.isEmpty() ? 0 : last.first().value(QStringLiteral("last")).toLongLong();
        insertReportRow(db(), id, profileId, title, collectedMs, source, now, hlc);
        ObservationInserter readings(db());
        for (const ManualObservationInput *line : std::as_const(kept))
            readings.insert(*line, profileId, id, collectedMs, now, hlc, line->source, line->externalId);
    });

    _takeInAfterWrite(written);

    // A reload elsewhere may already have dropped the report again, or the
    // reload waits for the transaction around this one; the caller still
    // gets the report it stored.
    const auto stored = std::find_if(_reports.cbegin(), _reports.cend(),
                                     [&](const ReportRecord &report) { return report.id == id; });
    if (stored != _reports.cend())
        return *stored;
    return ReportRecord {
        .id = id, .profileId = profileId, .title = title, .collectedAt = fromEpochMs(collectedMs)
    };
}

void LocalStore::updateManualPanel(const QDateTime &collectedAt, const QString &reportId,
                                   const QList<ManualObservationInput> &lines)
{
    const auto report = std::find_if(_reports.cbegin(), _reports.cend(),
                                     [&](const ReportRecord &r) { return r.id == reportId; });
    if (report == _reports.cend())
        throw StateError(QStringLiteral("Report not found"));
    const QString profileId = report->profileId;
    const qint64 now = nowMs();
    const QString hlc = stampFor(now);
    const qint64 collectedMs = toEpochMs(collectedAt);

    // By code; of two observations with one code the later one is rewritten.
    QHash<QString, QString> existingByCode;
    QList<QPair<QString, QString>> existing; // code, id
    for (const ObservationRecord &observation : std::as_const(_observations)) {
        if (observation.reportId == reportId) {
            existingByCode.insert(observation.parameterCode, observation.id);
            existing.append({ observation.parameterCode, observation.id });
        }
    }
    QSet<QString> codes;
    for (const ManualObservationInput &line : lines)
        codes.insert(line.parameterCode);

    db().transaction([&] {
        db().execute(QStringLiteral("UPDATE report SET collected_at = ?, updated_at = ?, hlc = ? "
                                    "WHERE id = ? AND deleted = 0"),
                     { collectedMs, now, hlc, reportId });
        for (const auto &[code, id] : std::as_const(existing)) {
            if (!codes.contains(code)) {
                db().execute(QStringLiteral("UPDATE observation SET deleted = 1, updated_at = ?, hlc = ? "
                                            "WHERE id = ? AND deleted = 0"),
                             { now, hlc, id });
            }
        }
        Statement update = db().prepare(QStringLiteral(
            "UPDATE observation SET observed_at = ?, value_reported = ?, unit_reported = ?, comparator = ?, "
            "value_num = ?, value_text = ?, value_canonical = ?, unit_canonical = ?, ref_low = ?, ref_high = "
            "?, "
            "ref_bands_json = ?, ref_source = ?, flag = ?, flag_source = ?, verified = 1, updated_at = ?, "
            "hlc = ? WHERE id = ?"));
        ObservationInserter readings(db());
        for (const ManualObservationInput &line : lines) {
            const auto target = existingByCode.constFind(line.parameterCode);
            if (target == existingByCode.cend()) {
                readings.insert(line, profileId, reportId, collectedMs, now, hlc, kManualSource,
                                std::nullopt);
                continue;
            }
            update.reset();
            update.bindAll(QVariantList { collectedMs } + observationLineColumns(line)
                           + QVariantList { now, hlc, *target });
            update.step();
        }
    });

    _reloadAfterWrite(profileId);
}

void LocalStore::deleteReport(const QString &reportId)
{
    const qint64 now = nowMs();
    const QString hlc = stampFor(now);
    db().transaction([&] {
        db().execute(
            QStringLiteral(
                "UPDATE report SET deleted = 1, updated_at = ?, hlc = ? WHERE id = ? AND deleted = 0"),
            { now, hlc, reportId });
        db().execute(QStringLiteral("UPDATE observation SET deleted = 1, updated_at = ?, hlc = ? "
                                    "WHERE report_id = ? AND deleted = 0"),
                     { now, hlc, reportId });
        db().execute(QStringLiteral("UPDATE attachment SET deleted = 1, updated_at = ?, hlc = ? "
                                    "WHERE owner_type = 'report' AND owner_id = ? AND deleted = 0"),
                     { now, hlc, reportId });
    });
    _reloadAfterWrite();
}

void LocalStore::recordVital(const QString &code, const QString &profileId, const QString &title,
                             const QString &unit, const QString &value)
{
    const ManualObservationInput line {
        .parameterCode = code,
        .valueReported = value,
        .unitReported = unit,
        .source = kManualSource,
    };
    addManualPanel(clock().now(), profileId, title, { line }, std::nullopt, kManualSource);
}

// ---- Full wipe

void LocalStore::wipeEverything()
{
    deleteAllUserData();
    // The rows are gone already: whatever fails next, the lists must not keep
    // showing them. The first failure is the one passed on.
    std::exception_ptr failure;
    try {
        wipeBlobs();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        finishWipe();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool LocalStore::wipeRowsAndFiles(Database &db, const QString &blobsDir)
{
    deleteAllUserRows(db);
    QDir blobs(blobsDir);
    if (blobs.exists() && !blobs.removeRecursively()) {
        qDebug().noquote() << QStringLiteral("Corvane: could not delete %1.").arg(blobsDir);
        return false;
    }
    return true;
}

void LocalStore::finishWipe()
{
    std::exception_ptr failure;
    const auto attempt = [&failure](const std::function<void()> &step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // Opened attachments lie there in clear.
    attempt([this] { clearOpenedCopies(); });
    // The passphrase stays with the vault; the keys derived from it do not outlive a wipe.
    attempt([this] { _secureKeys.forgetDatabaseRawKeys(); });
    _activeProfileId.reset();
    reload();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace corvane
