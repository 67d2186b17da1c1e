#pragma once

#include "platform/secure_storage.h"
#include "sync/hub_exchange.h"
#include "sync/pin_attempts.h"
#include "sync/sync_outcome.h"
#include "sync/sync_values.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QElapsedTimer;
class QTemporaryDir;

namespace corvane {

class HubServer;
class LanHttpClient;
class LocalStore;
class Preferences;
struct LanReply;
struct MergeCounts;

// Device sync on the local network. One device hosts a hub; others join it
// with its six-digit join PIN, and once the hub's user approves them they
// exchange their whole vault with it, sealed under the hub's vault secret.
// Runs on the UI thread without ever waiting on it: every network operation
// answers later to a receiver, and an answer for a receiver that is gone is
// dropped (the service keeps its own state either way).
class LanSyncService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAutoSyncIntervalMs = 40'000;
    static constexpr int kSyncSoonDelayMs = 2'000;
    static constexpr qint64 kQuietSyncGapMs = 8'000;
    static constexpr int kPinLifetimeS = 60;
    static constexpr qint64 kDecisionLifetimeMs = 120'000;
    static constexpr int kMaxPairBody = 4 * 1024;
    static constexpr int kMaxPending = 10;
    static constexpr qint64 kDefaultVaultBodyCap = 256LL * 1024 * 1024;
    static constexpr int kMaxSmallBody = 4 * 1024;
    // What a page shows for a failure that is not one of the service's own
    // sentences: no answer, a time-out, an answer that cannot be read.
    static const QString kSyncFailed;
    static const QString kSyncPaused;
    // Added to the failure of a merge that stopped after some of its steps
    // committed: those rows stay, and the lists show them.
    static const QString kStoppedPartWay;
    static const QString kKeyringWaiting;
    static const QString kKeyringBusy;
    static const QString kVaultSecretMissing;

    // The secure-storage entries init() reads, in its order.
    static QStringList secretKeysReadByInit();

    LanSyncService(LocalStore &store, SecureStorage &secrets, Preferences &preferences,
                   QObject *parent = nullptr);
    // A service that keeps its settings to itself (in memory and a private
    // temporary file): for screens and tools that never persist sync state.
    explicit LanSyncService(LocalStore &store, QObject *parent = nullptr);
    ~LanSyncService() override;

    // ---- Identity, PIN and settings

    const QString &deviceId() const { return _deviceId; }
    const QString &deviceName() const { return _deviceName; }
    const QString &platform() const { return _platform; }
    const std::optional<QString> &localIp() const { return _localIp; }
    // Whether the address to join by is one the hub accepts; without one,
    // joining needs a private network.
    bool hasJoinAddress() const { return _localIp.has_value(); }
    const QString &pairingPin() const { return _pairingPin; }
    bool isHosting() const { return _isHosting; }
    const std::optional<QString> &statusMessage() const { return _statusMessage; }
    const std::optional<QString> &lastError() const { return _lastError; }
    const QHash<QString, QDateTime> &lastSyncByDevice() const { return _lastSyncByDevice; }
    // A line for each paired or trusted device whose clock ran more than a
    // day ahead of this one's at the last exchange ("Alpha’s clock is 2 days
    // ahead of this device’s"): it dates what it saves wrongly, and every
    // device's write stamps run ahead with it, until it is set right.
    QStringList clockNotes() const;
    const QList<PairedHub> &pairedHubs() const { return _pairedHubs; }
    const QList<SyncPeer> &peers() const { return _peers; }
    const QList<PendingPairRequest> &pendingRequests() const { return _pendingRequests; }
    const QString &syncScope() const { return _syncScope; }
    const QStringList &syncProfileIds() const { return _syncProfileIds; }
    const std::optional<QString> &syncAsProfileId() const { return _syncAsProfileId; }
    int pinTick() const { return _pinTick; }
    // The vault the service syncs, and the time by its clock.
    LocalStore &store() const { return _store; }
    QDateTime now() const { return _now(); }
    // For tests and the tool: the vault secret this hub seals with.
    const QString &vaultSecret() const { return _vaultSecret; }

    void setDeviceName(const QString &name);
    void setFamilySyncPrefs(const QStringList &profileIds, const QString &scope,
                            const std::optional<QString> &syncAsProfileId);
    void refreshLocalIp();
    void refreshPairingPin(bool fromTimer = false);
    void rotatePin() { refreshPairingPin(false); }
    int pairingPinSecondsLeft() const;

    // ---- Hub

    // Where the hub listens: every IPv4 interface on 17843 unless changed
    // (tests use 127.0.0.1 and port 0).
    void setListenAddress(const QHostAddress &address, quint16 port);
    // The port the running hub is bound to; 0 when not hosting.
    quint16 hubPort() const;
    // The largest vault a device may push, in bytes.
    void setVaultBodyCap(qint64 bytes) { _vaultBodyCap = bytes; }
    qint64 vaultBodyCap() const { return _vaultBodyCap; }
    // The limit of a vault pull or push (60 s unless changed).
    void setVaultTimeout(int ms) { _vaultTimeoutMs = ms; }
    // The hub's transport while hosting (tests look at its connections).
    HubServer *hubServer() const { return _server.get(); }

    void startHub();
    void stopHub() { _shutdownServer(true); }
    void approvePending(const QString &requestId);
    void denyPending(const QString &requestId);
    void revokePeer(const QString &deviceId);
    // The hub's routes, one request to one answer, all made here on the
    // store's own connection (tests and tools drive the routes this way).
    HubResponse handle(const HubRequest &request);
    // The same answers as the server gives them: a vault is read and sealed,
    // or opened and merged, on the store's worker, and answered from the
    // event loop when that is done; every other route at once.
    void respond(HubRequest request, HubRespond answer);
    // The same checks on a request's head before its body is read: an
    // answer refuses it; otherwise bodyLimit is the most its body may hold.
    std::optional<HubResponse> admit(const HubRequest &head, qint64 &bodyLimit);

    // ---- Joining and syncing

    // Each operation below answers `done` from the event loop, if
    // `receiver` still exists then; a failure comes as its sentence.
    virtual void init();
    void probeHub(const QString &address, QObject *receiver, SyncReply<HubHello> done);
    void pairWithHub(const QString &address, const QString &pin, QObject *receiver,
                     SyncReply<PairedHub> done);
    void forgetHub(const PairedHub &hub);
    void fetchPeers(const PairedHub &hub, QObject *receiver, SyncReply<QList<SyncPeer>> done);
    void syncWithHub(const PairedHub &hub, QObject *receiver, SyncReply<QString> done);
    // Never fails: each hub's failure is its line.
    void syncAllHubs(QObject *receiver, std::function<void(QString)> done);
    // Starts a background sync from the event loop unless one runs or one
    // ended less than 8 s ago; never fails.
    virtual void syncQuietly();
    bool quietSyncRunning() const { return _syncing; }
    virtual void scheduleSyncSoon();
    virtual void startAutoSync();
    virtual void stopAutoSync();
    bool autoSyncActive() const { return _autoSyncTimer.isActive(); }

    // After all local data was deleted, paired hubs would hand every record
    // back at the next sync: sync stays off, across restarts, until the user
    // turns it on. Meanwhile the hub refuses vault pulls and pushes, and an
    // exchange already under way is dropped before it merges.
    virtual void pauseHubSync();
    virtual void resumeHubSync();
    bool hubSyncPaused() const { return _hubSyncPaused; }

    // A write that background work needed found the keyring locked: the
    // value waits in memory and background sync waits with it, so no prompt
    // shows that the user did not ask for. The devices page says so.
    bool keyringWaiting() const { return _keyringWaiting; }
    // The user's answer: writes what waits (which may show the keyring's
    // prompt now) and lets background sync run again once it is stored. A
    // failure leaves both waiting and says so in the status line.
    void resumeAfterKeyring();

    // What the user asked for that waits for the keyring now (its unlock
    // prompt may be up for as long as the user likes): approving a request
    // (by its id), removing a trusted device (by its id), forgetting a
    // paired hub (by its device id), storing a pairing, a new join PIN, or
    // going on after a lock. The change takes effect once it is stored.
    enum class KeyringTask { approve, remove, forget, pair, newPin, resume };
    bool waitsForKeyring(KeyringTask task, const QString &subject = QString()) const;
    bool waitsForKeyring() const { return !_keyringTasks.isEmpty(); }

    // Runs after a background sync that merged something (alerts follow
    // what arrived); its failures are swallowed.
    void setAfterQuietMerge(std::function<void()> hook) { _afterQuietMerge = std::move(hook); }

    // Host and port of an address text; StateError "Enter the host IP shown
    // on the other device." for a blank one.
    static QPair<QString, int> parseHostPort(const QString &address);

Q_SIGNALS:
    // Every change of the sync status.
    void changed();
    void pinTickChanged();

private:
    void _connectTimers();
    struct AllRun;
    template<typename Fn> void _guarded(const char *what, Fn &&fn);
    struct PulledAndSealed;
    void _exchange(const PairedHub &hub, SyncReply<QString> finish);
    void _push(const PairedHub &hub, PulledAndSealed step, quint64 epoch, const SyncReply<QString> &finish);
    void _syncNext(const std::shared_ptr<AllRun> &run);
    void _pollApproval(const QString &host, int port, const QString &requestId,
                       const std::shared_ptr<QElapsedTimer> &waited, SyncReply<QJsonObject> finish);
    void _finishPairing(const QString &host, int port, const QJsonObject &answer,
                        const SyncReply<PairedHub> &done);
    bool _exchangeStillWanted(quint64 epoch) const { return !_hubSyncPaused && epoch == _syncEpoch; }
    // The same check for vault work on the worker: throws kSyncPaused once
    // sync was paused after `epoch`.
    std::function<void()> _stillWantedCheck(quint64 epoch) const;
    void _noteSyncGate();
    // The sentence for a failure; anything but the service's own sentences
    // is logged and shown as kSyncFailed. A merge that stopped part way adds
    // kStoppedPartWay.
    static QString _sentenceOf(std::exception_ptr error, const char *what);
    struct Decision
    {
        QString value; // the issued token, or "denied"
        std::optional<QString> clientKey; // the address allowed to read it
        QDateTime decidedAt;
    };

    void _runQuietSync();
    // A join PIN in `_pairingPin`, and a vault secret unless one is missing
    // that paired devices rely on (StateError kVaultSecretMissing).
    void _ensurePin();
    void _ensureVaultSecret();
    // The value of a secret as it is to be stored.
    QString _secretValue(const QString &key) const;
    bool _isStored(const QString &key) const;
    // Start-up's own write, before the first frame, under its deadline.
    void _storeAtStart(const QString &key);
    // Writes the value of a secret unless the storage holds it already;
    // background work writes only while the keyring is known open, and
    // otherwise leaves it waiting for the user.
    void _storeSecret(const QString &key, bool background);
    // Whether work the user did not ask for may write the keyring now: it
    // is known open and sync is not waiting for the user to unlock it.
    bool _backgroundMayWriteSecrets();
    void _waitForTheUser(const QString &key);
    using Stored = std::function<void(const std::optional<SecureStorageError> &failure)>;
    // Writes the secret's value as it is when its write starts: one write
    // of a key at a time, so the last change is what ends up stored.
    // `stored` hears of the first write that carries the change just made.
    void _persist(const QString &key, Stored stored);
    void _startWrite(const QString &key);
    // A user's task that waits for the keyring: the page shows it.
    void _setKeyringTask(KeyringTask task, const QString &subject, bool waiting);
    // Why the keyring did not store something, for a status line.
    static QString _keyringReason(const SecureStorageError &failure);
    void _startPinRotation();
    void _stopPinRotation();
    void _loadSessions();
    void _refreshPeerList();
    void _shutdownServer(bool userStopped);
    int _sessionIndexForToken(const std::optional<QString> &token) const;
    // Notes that the session's device was just seen; a new token used for
    // the first time ends the device's earlier sessions (the index moves).
    void _touch(int &sessionIndex);
    QDateTime _now() const;
    MergeCounts _mergeSerialised(const QByteArray &payload, std::optional<QDateTime> &peerClock);
    // The payload of a vault envelope; StateError when it cannot be opened.
    static QByteArray _openVault(QByteArray body, const QString &keyText);

    HubResponse _routeHello();
    HubResponse _routePair(const HubRequest &request);
    HubResponse _routePairStatus(const HubRequest &request);
    HubResponse _routePeers(int sessionIndex);
    // The checks every route shares, and every route but the vault's: an
    // answer, or none for a vault request that passed them (its session in
    // sessionIndex).
    std::optional<HubResponse> _routeUnlessVault(const HubRequest &request, int &sessionIndex);
    HubResponse _routeVaultGet();
    HubResponse _routeVaultPost(const HubRequest &request, int sessionIndex);
    void _serveVaultGet(const HubRespond &answer);
    void _serveVaultPost(HubRequest request, int sessionIndex, const HubRespond &answer);
    // peerClock: the device's time at its export, as its payload says;
    // arrived: this device's time when the payload came; updatedThere: the
    // updates the device took from this vault in the pull before, when it
    // says.
    HubResponse _mergedAnswer(const QString &deviceId, const MergeCounts &counts,
                              const std::optional<QDateTime> &peerClock, const QDateTime &arrived,
                              std::optional<int> updatedThere);
    // Keeps how far the device's clock, at the time it sent, ran ahead of
    // this one's when its payload arrived (a long merge after it is no part
    // of the gap).
    void _noteClockOf(const QString &deviceId, const std::optional<QDateTime> &peerClock,
                      const QDateTime &arrived);
    // The name of a paired device with a session; none once it is gone.
    std::optional<QString> _peerName(const QString &deviceId) const;
    OrderedJson _approvedAnswer(const QString &token) const;

    static QString _reachFailure(const LanReply &reply, const QString &host, int port, bool pairing);

    LocalStore &_store;
    std::unique_ptr<SecureStorage> _ownSecrets;
    std::unique_ptr<QTemporaryDir> _ownPreferencesDir;
    std::unique_ptr<Preferences> _ownPreferences;
    SecureStorage &_secrets;
    Preferences &_preferences;
    std::unique_ptr<LanHttpClient> _client;

    QString _deviceId;
    QString _deviceName = QStringLiteral("Corvane");
    QString _platform = QStringLiteral("device");
    std::optional<QString> _localIp;
    QString _pairingPin;
    std::optional<QDateTime> _pinIssuedAt;
    QString _vaultSecret;
    bool _isHosting = false;
    std::optional<QString> _statusMessage;
    std::optional<QString> _lastError;
    QHash<QString, QDateTime> _lastSyncByDevice;
    QHash<QString, qint64> _clockAheadMs; // by device id; behind counts below 0
    QList<PairedHub> _pairedHubs;
    QList<SyncPeer> _peers;
    QList<PendingPairRequest> _pendingRequests;
    QList<HubSession> _sessions; // in insertion order
    QHash<QString, Decision> _pairDecisions;
    PinAttempts _pinAttempts;
    std::unique_ptr<HubServer> _server;
    QString _syncScope = QStringLiteral("full");
    QStringList _syncProfileIds;
    std::optional<QString> _syncAsProfileId;
    int _pinTick = 0;
    QTimer _pinRotationTimer;
    QTimer _pinTickTimer;
    QTimer _autoSyncTimer;
    QTimer _syncSoonTimer;
    bool _syncing = false;
    std::optional<QDateTime> _lastQuietSyncAt;
    bool _hubSyncPaused = false;
    quint64 _syncEpoch = 0; // moves on at every pause: older exchanges are dropped
    // The pause and epoch as jobs on the worker thread read them.
    struct SyncGate;
    std::shared_ptr<SyncGate> _gate;
    bool _merging = false;
    bool _pulledSomething = false; // during a background sync
    QHostAddress _listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 _listenPort = kHubPort;
    qint64 _vaultBodyCap = kDefaultVaultBodyCap;
    int _vaultTimeoutMs = 60'000;
    std::function<void()> _afterQuietMerge;
    // Writes of each secret under way, and the changes waiting for the next.
    struct SecretWrites
    {
        bool inFlight = false;
        QList<Stored> waiting;
    };
    QHash<QString, SecretWrites> _secretWrites;
    // What the storage holds of each secret, as read at start or written since.
    QHash<QString, QString> _storedSecrets;
    QSet<QString> _deferredSecrets;
    bool _keyringWaiting = false;
    QSet<QString> _keyringTasks;
    // Changes that take effect once stored: a new join PIN, the paired hubs
    // as they will be, sessions of approvals (by token hash; not admitted
    // yet) and devices being removed (still admitted).
    std::optional<QString> _pinToStore;
    std::optional<QList<PairedHub>> _hubsToStore;
    QSet<QString> _sessionsBeingStored;
    QSet<QString> _devicesBeingRemoved;
};

} // namespace corvane
