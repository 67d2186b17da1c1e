#pragma once

#include "data/blob_vault.h"
#include "data/care_store.h"
#include "data/catalog_assets.h"
#include "data/catalog_cache.h"
#include "data/catalog_host.h"
#include "data/catalog_queries.h"
#include "data/database.h"
#include "data/habits_notes_store.h"
#include "data/lab_box_entry.h"
#include "data/lab_text_entry.h"
#include "data/medical_store.h"
#include "data/models.h"
#include "data/secure_keys.h"
#include "data/store_context.h"
#include "data/update_host.h"
#include "data/write_clock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Clock;
class SecureStorage;

// What the store needs from the machine it runs on.
struct StoreEnvironment
{
    SecureStorage &secureStorage;
    const Clock &clock;
    QString documentsDir; // user.db, the catalogue, blobs/
    QString appSupportDir; // key files of an older layout
    QString attachmentTempDir; // private (0700) folder for opened attachments
    CatalogAssets catalogAssets = CatalogAssets::besideExecutable();
    UpdateHost updateHost = UpdateHost::maker(); // catalogue updates
};

// The arguments of a new profile. Nothing is trimmed or checked.
struct NewProfile
{
    QString name {};
    QString relation {};
    std::optional<QString> dob {}; // "YYYY-MM-DD"
    std::optional<QString> sex {};
    std::optional<QString> bloodGroup {};
    std::optional<double> heightCm {};
    std::optional<QString> id {}; // a new id when none
};

// What a read of the store's lists needs from the store itself, taken on
// its thread, so that the read can run on any thread and connection.
struct StoreListsQuery
{
    QString path; // the user database, for further reading connections
    QString readerKey; // their raw key; empty: one connection reads all
    QHash<QString, QString> catalogNames; // code -> catalogue name
    // The sizes of the lists last read: about as many rows are expected.
    qsizetype profiles = 0;
    qsizetype reports = 0;
    qsizetype observations = 0;
    // Whether the readings carry write times (a file of an older layout may not).
    bool observationsStamped = true;
};

// The live rows as reload() reads them, not yet taken in by the store.
struct StoreLists
{
    QList<ProfileRecord> profiles;
    QList<ReportRecord> reports;
    QList<ObservationRecord> observations;
    // The store's listsGeneration() taken before the read began.
    quint64 generation = 0;
};

// The one data object: the open user database and catalogue, the live
// profiles, reports and observations of every profile, and the active
// profile. All calls are synchronous; failures throw (StateError with a
// sentence for the user, DatabaseError from the engine). Only reload()
// notifies.
class LocalStore
    : public QObject
    , public BlobVaultMixin
    , public MedicalStoreMixin
    , public CareStoreMixin
    , public HabitsNotesStoreMixin
    , public CatalogQueries
    , public LabTextMatcher
    , public LabBoxEntry
{
    Q_OBJECT

public:
    static constexpr int kUserSchemaVersion = 2;

    explicit LocalStore(const StoreEnvironment &environment, QObject *parent = nullptr);
    ~LocalStore() override;

    // Opens the user database (creating or migrating its schema), the
    // catalogue and the extension tables, then reloads. Called once.
    void open();
    bool isOpen() const { return _db.isOpen(); }

    // Reads the live rows again, fixes the active profile, brings heights up
    // to date and emits changed() once. A row that cannot be read is skipped.
    // The same as adoptLists(readLists(db(), listsQuery())).
    void reload();

    // reload() in two steps, so that the read can run away from this thread.
    // listsQuery() is taken on the store's thread; readLists() runs on any
    // thread, on a connection to the user database that has committed what
    // it wrote (further connections, which cannot see uncommitted rows, read
    // large tables alongside); its generation must be set from
    // listsGeneration() before the read starts.
    StoreListsQuery listsQuery();
    static StoreLists readLists(Database &db, const StoreListsQuery &query);
    // Moves on whenever the lists change, and for changes made inside a
    // transaction of the store's connection, when its outermost one has
    // ended; safe to read from any thread.
    quint64 listsGeneration() const { return _generation.load(); }
    // On the store's thread: takes the lists in as reload() does (active
    // profile, heights, changed()). False, with nothing changed, when the
    // lists changed after the read began (they may be newer than what it
    // read), or while a transaction of the store's connection is open (its
    // rows are not in the read).
    bool adoptLists(StoreLists lists);
    // After the outermost transaction of the store's connection: the one
    // reload that the writes inside it left for the end (see addManualPanel).
    void reloadIfWritesAsked();
    // Shared with the vault worker's connections: a long write there lets
    // this store's waiting writes in between its steps.
    const std::shared_ptr<WriteTurns> &writeTurns() const { return _writeTurns; }

    const QList<ProfileRecord> &profiles() const { return _profiles; }
    const QList<ReportRecord> &reports() const { return _reports; }
    const QList<ObservationRecord> &observations() const override { return _observations; }
    const std::optional<QString> &activeProfileId() const override { return _activeProfileId; }

    // The newest reading of a test for a profile; the code's letter case is ignored.
    std::optional<ObservationRecord> latestObservation(const QString &parameterCode,
                                                       const QString &profileId) const;
    // The reading of a test for a profile that was saved last (by write
    // stamp, across devices), whatever its date; the code's letter case is
    // ignored. What a profile's height and weight are.
    std::optional<ObservationRecord> lastSavedObservation(const QString &parameterCode,
                                                          const QString &profileId) const;
    // A profile's readings of a test (exact code), oldest first.
    QList<ObservationRecord> trendFor(const QString &profileId, const QString &parameterCode) const;

    // Profiles. None of these notifies.
    ProfileRecord createProfile(const NewProfile &profile);
    // A blank or missing name keeps the old one.
    ProfileRecord updateProfile(const QString &profileId, const std::optional<QString> &name,
                                const ProfileChanges &changes = {});
    void softDeleteProfile(const QString &profileId);
    void switchProfile(const QString &profileId);
    void syncProfileHeightFromObservations(const std::optional<QString> &profileId = std::nullopt);
    static std::optional<double> heightCmFromObservation(const ObservationRecord &observation);

    // Report and observation writes; each ends with reload(), or, inside a
    // transaction of the store's connection, leaves it to
    // reloadIfWritesAsked() once the outermost one has committed: the lists
    // are never read while the write lock is held.
    // None, with nothing written, when every line was stored already.
    std::optional<ReportRecord> addManualPanel(const QDateTime &collectedAt, const QString &profileId,
                                               const QString &title,
                                               const QList<ManualObservationInput> &lines,
                                               const std::optional<QString> &reportId = std::nullopt,
                                               const QString &source = QStringLiteral("manual"));
    void updateManualPanel(const QDateTime &collectedAt, const QString &reportId,
                           const QList<ManualObservationInput> &lines);
    void deleteReport(const QString &reportId);
    void recordVital(const QString &code, const QString &profileId, const QString &title, const QString &unit,
                     const QString &value);

    // Removes every record of every profile and every attachment file
    // (opened copies included), leaving the store open and empty; the keys and the device row stay.
    // The lists are reloaded (and listeners notified) even when the
    // attachment files cannot be removed; that failure is thrown afterwards.
    void wipeEverything();
    // wipeEverything() in two steps, so that the first can run on the vault
    // worker, behind the work queued there: on any connection, every record
    // in one transaction (a failure removes nothing), then the attachment
    // files in `blobsDir` (false when that failed, which is logged); then,
    // on the store's thread, the rest.
    static bool wipeRowsAndFiles(Database &db, const QString &blobsDir);
    void finishWipe();
    // Replaces the catalogue with the hosted one when that is newer. The
    // catalogue is closed meanwhile, and stays closed when the file cannot be
    // opened again.
    CatalogUpdateResult updateCatalogFromHost();
    // The two halves of updateCatalogFromHost(), so the download
    // (CatalogHost::download) can run away from the UI thread in between.
    // beginCatalogUpdate() closes the catalogue and makes sure the local
    // file is there; it reopens the catalogue when it throws. Every begun
    // update must be finished: finishCatalogUpdate() installs what was
    // downloaded (nothing for a download that came back with an outcome)
    // and opens the catalogue again, also when the install throws.
    CatalogUpdateQuery beginCatalogUpdate();
    CatalogUpdateResult finishCatalogUpdate(const CatalogDownload &download);
    CatalogHost &catalogHost() { return _catalogHost; }

    // The store's databases, for the services that work on rows directly.
    Database &db() override;
    Database *catalogDb() override;
    // The clock the store stamps its writes with; screens read "now" from it.
    const Clock &clock() const override;
    // The order of this vault's writes, recovered from its rows at open;
    // merges raise it to every stamp they bring.
    WriteClock &writeClock() override { return _writeClock; }
    // The machine services and folders the store was made with.
    const StoreEnvironment &environment() const { return _env; }

Q_SIGNALS:
    void changed();

protected:
    CatalogCache &catalogCache() override { return _catalogCache; }
    QString documentsDir() const override;
    SecureKeys &secureKeys() override;
    QString attachmentTempDir() const override;

private:
    static void _createUserSchema(Database &db);
    static void _migrateUserSchema(Database &db, int oldVersion);
    void _ensureProfileHeightColumn();
    void _openCatalogStep();
    void _ensureExtensionTables();
    void _openCatalogHandle();
    void _reopenCatalogAfterFailure();
    // Every change of the lists outside a read goes through here.
    void _listsChanged();
    void _transactionEnded();
    bool _adopt(StoreLists lists);
    // The end of a report write: reload() now, or after the outermost transaction.
    void _reloadAfterWrite(const std::optional<QString> &profileId = std::nullopt);
    // A new report and its readings, written with rowids above `readingsAfter`.
    struct WrittenReport
    {
        QString id;
        qint64 readingsAfter = 0;
    };
    // The end of a write that only added reports: they are read and put in
    // their places in the lists, now or after the outermost transaction,
    // rather than every row read again; a whole reload asked for covers them.
    void _takeInAfterWrite(const WrittenReport &report);
    void _takeIn(const QList<WrittenReport> &reports);

    StoreEnvironment _env;
    WriteClock _writeClock;
    SecureKeys _secureKeys;
    Database _db;
    // The raw page key the user database was opened with, for the readers
    // that read its readings in parallel; empty when it was keyed otherwise.
    QString _readerKey;
    Database _catalogDb;
    CatalogCache _catalogCache;
    CatalogHost _catalogHost;
    QList<ProfileRecord> _profiles;
    QList<ReportRecord> _reports;
    QList<ObservationRecord> _observations;
    std::optional<QString> _activeProfileId;
    std::atomic<quint64> _generation = 0;
    bool _listsChangedInTransaction = false;
    bool _observationsStamped = true;
    bool _reloadAsked = false;
    QList<WrittenReport> _toTakeIn;
    std::shared_ptr<WriteTurns> _writeTurns = std::make_shared<WriteTurns>();
};

} // namespace corvane
