/*
 * Runs vault sync between devices on a local network from both ends: as a hub that pairs devices
 * and serves its vault, and as a device that joins hubs and exchanges vaults with them. A hub
 * request is judged by admit on its head, then respond either answers it or hands a vault request
 * to the store's worker. The joined side pulls, merges, seals and pushes in _exchange, hub after
 * hub. Secrets pass through a write queue per key, and a pairing made or removed counts only once
 * its write succeeded. Pausing raises _syncEpoch, which stops exchanges under way. init comes
 * first: it reads the identity and secrets the rest relies on.
 */
#include "sync/lan_sync_service.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "data/vault_worker.h"
#include "json_writer.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "platform/this_device.h"
#include "security/secure_random.h"
#include "state_error.h"
#include "sync/hub_server.h"
#include "sync/lan_http_client.h"
#include "sync/sealed_envelope.h"
#include "sync/vault_payload.h"
#include "text_util.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

// The kPref texts are keys in the preferences, the kSecret texts keys in the secure storage. They
// name what earlier runs stored, so a changed text leaves the old value behind unread.
const QString kPrefDeviceId = QStringLiteral("lan_device_id");
const QString kPrefDeviceName = QStringLiteral("lan_device_name");
const QString kPrefPreferHub = QStringLiteral("lan_prefer_hub");
const QString kPrefScope = QStringLiteral("lan_sync_scope");
const QString kPrefProfileIds = QStringLiteral("lan_sync_profile_ids");
const QString kPrefSyncAs = QStringLiteral("lan_sync_as_profile");
const QString kSecretPin = QStringLiteral("lan_pairing_pin");
const QString kSecretVault = QStringLiteral("lan_vault_secret");
const QString kSecretHubs = QStringLiteral("lan_paired_hubs");
const QString kSecretSessions = QStringLiteral("lan_hub_sessions");
const QString kPrefSyncPaused = QStringLiteral("lan_sync_paused");
// Serves twice: as the status sent to a refused device, and in a Decision in the place where an
// approval holds its token. Tokens are UUIDs, so the two cannot be confused.
const QString kDenied = QStringLiteral("denied");
const QString kNotAnObject = QStringLiteral("The answer was not a JSON object.");

// A failure of the network or of the other side's answer: the user sees
// the general sentence, the log its detail.
class TransportFailure : public std::runtime_error
{
public:
    explicit TransportFailure(const QString &detail)
        : std::runtime_error(detail.toStdString())
    { }
};

// Limits in milliseconds. The approval wait covers the whole series of polls, while the poll
// timeout applies to a single one.
constexpr int kHelloTimeoutMs = 5'000;
constexpr int kPairTimeoutMs = 8'000;
constexpr int kPollTimeoutMs = 5'000;
constexpr int kPollPauseMs = 1'000;
constexpr qint64 kApprovalWaitMs = 120'000;
constexpr int kPeersTimeoutMs = 8'000;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Digits and hex drawn uniformly: bytes that would bias the digit are drawn again.
QString randomDigits(int count)
{
    QString digits;
    while (digits.size() < count) {
        // Draws as many bytes as digits are wanted and repeats while rejected ones leave the text
        // short; what is left over from the last draw is dropped.
        for (const char byte : secureRandomBytes(count)) {
            // 250 is the largest multiple of ten that fits in a byte. 249 gives 9, while 250 to
            // 255 would make the digits 0 to 5 likelier and are skipped.
            const auto value = static_cast<unsigned char>(byte);
            if (value < 250 && digits.size() < count)
                digits.append(QChar(u'0' + value % 10));
        }
    }
    return digits;
}

// An odd count is rounded up to whole bytes and the extra digit cut off: 32 digits need 16 bytes,
// 5 digits need 3.
QString randomHex(int count)
{
    return QString::fromLatin1(secureRandomBytes((count + 1) / 2).toHex()).left(count);
}

// The time taken must not tell how many leading characters of a guess were right, so the bytes are
// compared without stopping at the first difference. With unequal lengths the expected value is
// compared with itself before the refusal.
bool sameSecret(const QString &given, const QString &expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    if (a.size() != b.size()) {
        CRYPTO_memcmp(b.constData(), b.constData(), size_t(b.size()));
        return false;
    }
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

HubResponse jsonAnswer(int status, const OrderedJson &body)
{
    return HubResponse { status, body.toCompactText().toUtf8(), true };
}

// The body is the same JSON text either way; `json` only sets the last field of the response.
HubResponse errorObject(int status, const QString &error, bool json)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("error"), OrderedJson::string(error));
    return HubResponse { status, body.toCompactText().toUtf8(), json };
}

HubResponse plain(int status, const QByteArray &text)
{
    return HubResponse { status, text, false };
}

// One fixed text for every internal failure, so the other side learns nothing of the cause.
HubResponse serverError()
{
    return plain(500, QByteArrayLiteral("Internal Server Error"));
}

// The hub serves only the local network: loopback, private and link-local ranges.
bool isLocalNetworkAddress(const QString &text)
{
    return corvane::isLocalNetworkAddress(QHostAddress(text));
}

// An address other devices can join by: one of the private ranges.
bool isPrivateAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (!isV4)
        return false;
    const QHostAddress plainV4(v4);
    for (const QString &range : { QStringLiteral("10.0.0.0/8"), QStringLiteral("172.16.0.0/12"),
                                  QStringLiteral("192.168.0.0/16") }) {
        if (plainV4.isInSubnet(QHostAddress::parseSubnet(range)))
            return true;
    }
    return false;
}

// Parameters behind the semicolon and letter case are ignored, so application/json; charset=utf-8
// passes. A missing header does not.
bool isJsonContentType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return false;
    const QString mime = contentType->section(QLatin1Char(';'), 0, 0).trimmed();
    return mime.compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

// A member in its text form: null or missing gives the fallback.
QString memberText(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return jsonValueText(value);
}

// Throws when the body is not a JSON object. On the hub that ends as a general server error, on
// the joining side as the general sync sentence with the detail in the log.
QJsonObject bodyObject(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw TransportFailure(kNotAnObject);
    return document.object();
}

// Stricter than memberText: a number or a boolean gives the fallback and is not turned into text.
QString optionalString(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// The headers of a vault pull or push.
LanHttpClient::Headers vaultHeaders(const PairedHub &hub)
{
    return {
        { QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json") },
        { QByteArrayLiteral("x-corvane-token"), hub.token.toUtf8() },
    };
}

// How a hub of this version answers a vault request while sync is paused there.
bool pausedThere(const LanReply &reply)
{
    return reply.status == 503 && reply.body.contains("sync_paused");
}

// A count a hub answered, fractions dropped; none when it sent none. Kept
// within what a vault can hold, whatever the hub sent.
std::optional<int> sentCount(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // Clamped while it is still a double, so the conversion to int cannot overflow: 12.9 gives 12,
    // -3 gives 0 and 5e12 gives 1,000,000,000.
    return int(std::clamp(std::trunc(value.toDouble()), 0.0, 1e9));
}

int countOf(const QJsonObject &object, const QString &key)
{
    return sentCount(object, key).value_or(0);
}

// The header by which a device tells the hub how many updates its pull
// brought; a device without it says nothing.
const QByteArray kPulledUpdatesHeader = QByteArrayLiteral("x-corvane-pulled-updates");

// A header that is missing, not a number or negative counts as not said, which makes updatesNote
// leave out the other side instead of showing 0.
std::optional<int> pulledUpdatesOf(const HubRequest &request)
{
    if (!request.pulledUpdates)
        return std::nullopt;
    bool ok = false;
    const int count = request.pulledUpdates->toInt(&ok);
    return ok && count >= 0 ? std::optional(count) : std::nullopt;
}

// What an exchange updated on this device and on the other, told beside the
// new rows on both devices' lines (an edit is no new row on either side);
// "there" is left out when the other device does not say.
QString updatesNote(int here, std::optional<int> there)
{
    // Two updates here and three there give "; updated 2 here, 3 there". Nothing on either side
    // gives an empty note, and so does 0 here with no word from there.
    if (here + there.value_or(0) == 0)
        return {};
    QString note = QStringLiteral("; updated ") + QString::number(here) + QStringLiteral(" here");
    if (there)
        note += QStringLiteral(", ") + QString::number(*there) + QStringLiteral(" there");
    return note;
}

// Whether a merge stopped after some of its steps had committed.
bool stoppedPartWay(const std::exception_ptr &error)
{
    // What an exception_ptr holds can be examined only by throwing it again; the exception does
    // not leave this function.
    try {
        std::rethrow_exception(error);
    } catch (const MergeStoppedPartWay &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// What the worker hands back from the middle of an exchange.
struct LanSyncService::PulledAndSealed
{
    MergeCounts counts;
    std::optional<QDateTime> hubClock; // the hub's time at its export
    QByteArray push; // this vault, sealed for the hub
};

// The copy of the pause state that code on the store's worker reads, hence the atomics. It is held
// by shared pointer so that a merge still running can read it after the service has gone.
struct LanSyncService::SyncGate
{
    std::atomic<bool> paused = false;
    std::atomic<quint64> epoch = 0;
};

const QString LanSyncService::kSyncFailed = QStringLiteral("Sync failed. Check Wi\u2011Fi and try again.");
// resumeHubSync compares the status line with this text to decide whether to clear it.
const QString LanSyncService::kSyncPaused
    = QStringLiteral("Sync is paused. Turn it on again in Devices & sync.");
// Added by _sentenceOf behind the sentence for the cause, so it has to read well as a second
// sentence.
const QString LanSyncService::kStoppedPartWay
    = QStringLiteral("The sync stopped part way; what it merged before that is kept.");
const QString LanSyncService::kKeyringWaiting = QStringLiteral(
    "The desktop's keyring was locked, so sync is waiting: nothing has been sent or saved since. Choose "
    "Continue sync and unlock the keyring when it asks.");
const QString LanSyncService::kKeyringBusy = QStringLiteral(
    "Corvane is still waiting for the keyring to save an earlier change. Answer its prompt, then try again.");
const QString LanSyncService::kVaultSecretMissing = QStringLiteral(
    "This device's sync key is missing from the keyring, and paired devices still use it. Remove them "
    "and pair again.");

// ---- Construction

LanSyncService::LanSyncService(LocalStore &store, SecureStorage &secrets, Preferences &preferences,
                               QObject *parent)
    : QObject(parent)
    , _store(store)
    , _secrets(secrets)
    , _preferences(preferences)
    , _client(std::make_unique<LanHttpClient>())
{
    _connectTimers();
}

// Works without the device's keyring or settings: secrets and preferences are objects of its own,
// the latter in a temporary directory that is deleted with the service. The references used by the
// rest of the class are bound to these, so the other methods need no special case.
LanSyncService::LanSyncService(LocalStore &store, QObject *parent)
    : QObject(parent)
    , _store(store)
    , _ownSecrets(std::make_unique<MemorySecureStorage>())
    , _ownPreferencesDir(std::make_unique<QTemporaryDir>())
    , _ownPreferences(std::make_unique<Preferences>(_ownPreferencesDir->filePath(QStringLiteral("sync.ini"))))
    , _secrets(*_ownSecrets)
    , _preferences(*_ownPreferences)
    , _client(std::make_unique<LanHttpClient>())
{
    _connectTimers();
}

void LanSyncService::_connectTimers()
{
    // Both constructors come through here, so the gate exists before an exchange can ask for it.
    _gate = std::make_shared<SyncGate>();
    // Nothing a timer runs may end the app: each catches what it calls.
    // The timers are children by name, for tests to drive.
    for (auto [timer, name] :
         { std::pair { &_autoSyncTimer, "autoSync" }, std::pair { &_syncSoonTimer, "syncSoon" },
           std::pair { &_pinRotationTimer, "pinRotation" }, std::pair { &_pinTickTimer, "pinTick" } }) {
        // The timers are members as well as children. Members are destroyed before the QObject
        // base, and each then leaves the child list, so none is deleted twice.
        timer->setParent(this);
        timer->setObjectName(QLatin1String(name));
    }
    // Shared by the regular timer and the single-shot one; syncQuietly itself decides whether a
    // run may start.
    const auto quietly = [this] { _guarded("background sync", [this] { syncQuietly(); }); };
    connect(&_autoSyncTimer, &QTimer::timeout, this, quietly);
    _syncSoonTimer.setSingleShot(true);
    connect(&_syncSoonTimer, &QTimer::timeout, this, quietly);
    connect(&_pinRotationTimer, &QTimer::timeout, this, [this] {
        _guarded("join PIN rotation", [this] {
            if (_isHosting)
                refreshPairingPin(true);
        });
    });
    connect(&_pinTickTimer, &QTimer::timeout, this, [this] {
        _guarded("join PIN countdown", [this] {
            if (!_isHosting)
                return;
            // The counter changes every second while hosting, so that a listener to the signal
            // reads the remaining time again.
            ++_pinTick;
            Q_EMIT pinTickChanged();
        });
    });
}

// The server goes first, since its callbacks call into this object. This does not go through
// _shutdownServer with userStopped, which would clear the stored preference to host.
LanSyncService::~LanSyncService()
{
    // Hosting stays preferred: it comes back at the next start.
    _server.reset();
    _autoSyncTimer.stop();
    _syncSoonTimer.stop();
    _stopPinRotation();
}

// PIN ages, decision lifetimes, last-seen times and clock gaps are all measured on the store's
// clock. The wait for an approval is the exception: it uses an elapsed timer.
QDateTime LanSyncService::_now() const
{
    return _store.clock().now();
}

// ---- Identity, PIN, vault secret

void LanSyncService::setDeviceName(const QString &name)
{
    // A blank name keeps the current one, which is then written and announced all the same.
    const QString trimmed = trim(name);
    if (!trimmed.isEmpty())
        _deviceName = trimmed;
    _preferences.setString(kPrefDeviceName, _deviceName);
    Q_EMIT changed();
}

void LanSyncService::setFamilySyncPrefs(const QStringList &profileIds, const QString &scope,
                                        const std::optional<QString> &syncAsProfileId)
{
    _syncProfileIds = profileIds;
    _syncScope = scope;
    _syncAsProfileId = syncAsProfileId;
    // No profile is stored as a missing key, not as an empty text, so init reads it back as none.
    if (syncAsProfileId)
        _preferences.setString(kPrefSyncAs, *syncAsProfileId);
    else
        _preferences.remove(kPrefSyncAs);
    _preferences.setString(kPrefScope, scope);
    _preferences.setStringList(kPrefProfileIds, profileIds);
    Q_EMIT changed();
}

void LanSyncService::refreshLocalIp()
{
    // Only an address the hub accepts is shown to join by: the one it is
    // bound to when that is one, else a private address, Wi-Fi first.
    std::optional<QString> found;
    // Bound to every interface, the listen address says nothing that another device could join by,
    // so the interfaces are searched instead.
    const bool anyAddress = _listenAddress == QHostAddress(QHostAddress::AnyIPv4)
        || _listenAddress == QHostAddress(QHostAddress::Any);
    if (!anyAddress && corvane::isLocalNetworkAddress(_listenAddress))
        found = _listenAddress.toString();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // The first pass looks at Wi-Fi interfaces only, the second at all of them; the first match
    // stops both. Interfaces that are down are skipped. Without a match the address is none, and
    // startHub then writes "this device" in its line.
    for (const bool wifiOnly : { true, false }) {
        for (const QNetworkInterface &interface : interfaces) {
            if (found || (wifiOnly && interface.type() != QNetworkInterface::Wifi)
                || !interface.flags().testFlag(QNetworkInterface::IsUp))
                continue;
            for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
                if (!found && isPrivateAddress(entry.ip()))
                    found = entry.ip().toString();
            }
        }
    }
    _localIp = found;
    Q_EMIT changed();
}

void LanSyncService::refreshPairingPin(bool fromTimer)
{
    // A new PIN is used once it is stored: until then, and when the storage
    // refuses it, the old one stays. One new PIN waits at a time.
    if (_pinToStore)
        return;
    if (fromTimer && !_backgroundMayWriteSecrets()) {
        // Nothing changes until the keyring is open again.
        _waitForTheUser(kSecretPin);
        return;
    }
    const QString fresh = randomDigits(6);
    // Must be set before _persist, because _secretValue hands out the waiting PIN for this key. It
    // also keeps a second refresh from starting while this one is under way.
    _pinToStore = fresh;
    if (!fromTimer)
        _setKeyringTask(KeyringTask::newPin, QString(), true);
    _persist(kSecretPin, [this, fresh, fromTimer](const std::optional<SecureStorageError> &failure) {
        // Cleared on success and on failure alike; otherwise no later refresh would get past the
        // check at the top.
        _pinToStore.reset();
        if (!fromTimer)
            _setKeyringTask(KeyringTask::newPin, QString(), false);
        if (failure) {
            qDebug().noquote() << QStringLiteral("Corvane: could not store a new join PIN; the old one stays:")
                               << failure->what();
            // A rotation has no one in front of the screen, so it marks the key as waiting. A
            // refresh the user asked for explains the failure in the status line.
            if (fromTimer)
                _waitForTheUser(kSecretPin);
            else
                _statusMessage = QStringLiteral("The join PIN stays as it was: the keyring did not save a new one (")
                    + _keyringReason(*failure) + QStringLiteral(").");
            Q_EMIT changed();
            return;
        }
        // Only now does the hub compare against the new PIN, and its lifetime counts from here,
        // not from when it was drawn.
        _pairingPin = fresh;
        _pinIssuedAt = _now();
        if (!fromTimer)
            _statusMessage = QStringLiteral("Join PIN refreshed — trusted devices stay paired");
        Q_EMIT changed();
    });
}

// Whole seconds, rounded in the holder's favour: 61.5 seconds after issue count as 61. Without an
// issue time the full lifetime is given, and past the end 0, not a negative number.
int LanSyncService::pairingPinSecondsLeft() const
{
    if (!_pinIssuedAt)
        return kPinLifetimeS;
    const qint64 elapsed = _pinIssuedAt->msecsTo(_now()) / 1000;
    return int(std::max<qint64>(0, kPinLifetimeS - elapsed));
}

// A PIN that does not have six characters is replaced. One read from the storage comes without an
// issue time, so its lifetime begins now. Storing it is left to the caller.
void LanSyncService::_ensurePin()
{
    if (_pairingPin.size() != 6) {
        _pairingPin = randomDigits(6);
        _pinIssuedAt = _now();
    } else if (!_pinIssuedAt) {
        _pinIssuedAt = _now();
    }
}

void LanSyncService::_ensureVaultSecret()
{
    // The same minimum that _finishPairing asks of a key from a hub; a shorter one would be
    // refused by every device that joins.
    if (_vaultSecret.size() >= 16)
        return;
    // Devices paired with this one seal with the stored secret; a new one
    // would lock them out, so one is made only when none is paired and the
    // keyring's "no such entry" can be believed.
    const bool othersUseIt = !_sessions.isEmpty() || !_pairedHubs.isEmpty();
    if (othersUseIt || !_secrets.knownOpen()) {
        // A short secret that paired devices may already use is kept as it is. Only an empty one
        // is an error, since there is nothing to seal with.
        if (_vaultSecret.isEmpty())
            throw StateError(kVaultSecretMissing);
    } else {
        _vaultSecret = randomHex(32);
    }
}

// The text that should be in the storage, which can differ from what is in use: a waiting PIN or
// hub list comes before the current one, and devices being removed are left out already. _persist
// depends on this to write a change before it takes effect in memory.
QString LanSyncService::_secretValue(const QString &key) const
{
    if (key == kSecretPin)
        return _pinToStore.value_or(_pairingPin);
    if (key == kSecretVault)
        return _vaultSecret;
    if (key == kSecretSessions) {
        QList<HubSession> kept = _sessions;
        kept.removeIf([this](const HubSession &session) { return _devicesBeingRemoved.contains(session.peer.deviceId); });
        return sessionsToJson(kept);
    }
    // The last case takes whatever key was not named above, so a new secret needs a branch of its
    // own or it would be written as the hub list.
    return pairedHubsToJson(_hubsToStore.value_or(_pairedHubs));
}

// A key marked as waiting counts as not stored even when the texts match, so it gets written when
// the user resumes.
bool LanSyncService::_isStored(const QString &key) const
{
    const auto stored = _storedSecrets.constFind(key);
    return stored != _storedSecrets.cend() && *stored == _secretValue(key) && !_deferredSecrets.contains(key);
}

// Written directly and not through the queue, because init needs the answer before it goes on. The
// value is noted as stored only after the write returned.
void LanSyncService::_storeAtStart(const QString &key)
{
    if (_isStored(key))
        return;
    const QString value = _secretValue(key);
    _secrets.write(key, value);
    _storedSecrets.insert(key, value);
}

// `background` says that no one asked for this write. Such a write does not start while the
// keyring is not known to be open; the key is marked instead. A write that fails is marked too,
// whoever asked for it.
void LanSyncService::_storeSecret(const QString &key, bool background)
{
    if (_isStored(key))
        return;
    if (background && !_backgroundMayWriteSecrets()) {
        _waitForTheUser(key);
        return;
    }
    _persist(key, [this, key](const std::optional<SecureStorageError> &failure) {
        if (failure) {
            qDebug().noquote() << QStringLiteral("Corvane: could not store %1:").arg(key) << failure->what();
            _waitForTheUser(key);
        }
    });
}

bool LanSyncService::_backgroundMayWriteSecrets()
{
    return !_keyringWaiting && _secrets.knownOpen();
}

void LanSyncService::_waitForTheUser(const QString &key)
{
    // A locked keyring would show its prompt to nobody in particular: the
    // value waits in memory, and so does background sync, until the user
    // acts on the devices page.
    _deferredSecrets.insert(key);
    // Further keys join the set without another log line or signal; the state was announced with
    // the first.
    if (_keyringWaiting)
        return;
    _keyringWaiting = true;
    qDebug().noquote() << QStringLiteral("Corvane: the keyring is locked; background sync waits");
    Q_EMIT changed();
}

void LanSyncService::resumeAfterKeyring()
{
    if (waitsForKeyring(KeyringTask::resume))
        return;
    const QStringList keys(_deferredSecrets.cbegin(), _deferredSecrets.cend());
    // Counts the writes still unanswered. It is shared by the callbacks, which outlive this call.
    auto left = std::make_shared<qsizetype>(keys.size());
    auto refused = std::make_shared<std::optional<SecureStorageError>>();
    const auto finish = [this, left, refused] {
        if (--*left > 0)
            return;
        _setKeyringTask(KeyringTask::resume, QString(), false);
        // One refusal is enough to go on waiting. Keys that did get written have left the set by
        // then, so the next attempt covers only the rest.
        if (*refused) {
            _statusMessage = QStringLiteral("Sync still waits: the keyring did not save what waits (")
                + _keyringReason(**refused) + QStringLiteral(").");
        } else {
            _keyringWaiting = false;
        }
        Q_EMIT changed();
    };
    _setKeyringTask(KeyringTask::resume, QString(), true);
    // With two keys the count starts at 3, so it cannot reach 0 while the loop runs, even if a
    // write is answered inside the call. With no keys the finish() behind the loop alone takes it
    // from 1 to 0 and ends the waiting.
    ++*left; // held until every write is under way
    for (const QString &key : keys) {
        _persist(key, [this, key, refused, finish](const std::optional<SecureStorageError> &failure) {
            if (failure)
                *refused = failure;
            else
                _deferredSecrets.remove(key);
            finish();
        });
    }
    finish();
}

// While a write of the same key is in flight the caller only joins the queue: that write took its
// value earlier and may lack the caller's change. The next write takes it along and answers it.
void LanSyncService::_persist(const QString &key, Stored stored)
{
    SecretWrites &writes = _secretWrites[key];
    writes.waiting.append(std::move(stored));
    if (!writes.inFlight)
        _startWrite(key);
}

void LanSyncService::_startWrite(const QString &key)
{
    SecretWrites &writes = _secretWrites[key];
    // Everyone who asked before this point is covered by the value read next, so one write answers
    // them all.
    const QList<Stored> waiters = std::exchange(writes.waiting, {});
    const QString value = _secretValue(key);
    const auto answered = [this, key, value, waiters](const std::optional<SecureStorageError> &failure) {
        // Cleared before the waiters run, so a waiter that changes the same secret can start its
        // own write at once. This is why the flag is tested again after them.
        _secretWrites[key].inFlight = false;
        if (!failure) {
            _storedSecrets.insert(key, value);
            _deferredSecrets.remove(key);
        }
        // Each waiter is guarded separately: one that throws must not keep the others from their
        // answer or the queue from moving on.
        for (const Stored &waiter : waiters)
            _guarded("storing a sync secret", [&] { waiter(failure); });
        if (!_secretWrites[key].inFlight && !_secretWrites[key].waiting.isEmpty())
            _startWrite(key);
    };
    writes.inFlight = true;
    const auto stored = _storedSecrets.constFind(key);
    // What the storage already holds is not written again, which saves a keyring prompt. The
    // waiters are then called before _persist returns, so callers set their state up before they
    // call it.
    if (stored != _storedSecrets.cend() && *stored == value && !_deferredSecrets.contains(key)) {
        answered(std::nullopt);
        return;
    }
    _secrets.writeLater(key, value, this,
                        [answered](const SecureStorageAnswer &answer) { answered(answer.error); });
}

bool LanSyncService::waitsForKeyring(KeyringTask task, const QString &subject) const
{
    // The number of the task, a colon and its subject, such as "2:abc". _setKeyringTask builds the
    // same text, and the two must stay alike. The subject lets several requests or devices wait at
    // the same time.
    return _keyringTasks.contains(QString::number(int(task)) + QLatin1Char(':') + subject);
}

void LanSyncService::_setKeyringTask(KeyringTask task, const QString &subject, bool waiting)
{
    const QString key = QString::number(int(task)) + QLatin1Char(':') + subject;
    if (waiting)
        _keyringTasks.insert(key);
    else
        _keyringTasks.remove(key);
}

QString LanSyncService::_keyringReason(const SecureStorageError &failure)
{
    return keyringFailureReason(failure.failure(), KeyringNamed::asIt);
}

void LanSyncService::_startPinRotation()
{
    // Stopping first gives both timers a fresh full interval when the hub is started again while
    // it runs.
    _stopPinRotation();
    _pinRotationTimer.start(kPinLifetimeS * 1000);
    _pinTickTimer.start(1000);
}

void LanSyncService::_stopPinRotation()
{
    _pinRotationTimer.stop();
    _pinTickTimer.stop();
}

// ---- Sessions and hubs

void LanSyncService::_loadSessions()
{
    _sessions.clear();
    const std::optional<QString> stored = _secrets.read(kSecretSessions);
    // What was read is noted even when it is empty, so the same text is not written back.
    if (stored)
        _storedSecrets.insert(kSecretSessions, *stored);
    if (!stored || stored->isEmpty())
        return;
    _sessions = sessionsFromJson(*stored);
    _refreshPeerList();
}

void LanSyncService::_refreshPeerList()
{
    // One line per device: a device pairing again keeps its earlier session
    // for a while, and a session waiting for the keyring is not in use yet.
    _peers.clear();
    QSet<QString> listed;
    for (const HubSession &session : std::as_const(_sessions)) {
        // The first session of a device decides what is shown. When it pairs again, its earlier
        // session stands before the new one and is the one listed.
        if (_sessionsBeingStored.contains(session.tokenHash) || listed.contains(session.peer.deviceId))
            continue;
        listed.insert(session.peer.deviceId);
        _peers.append(session.peer);
    }
    Q_EMIT changed();
}

// Sessions hold a hash of the token, not the token, so the given one is hashed first. The result
// is an index into _sessions, valid until that list changes, or -1.
int LanSyncService::_sessionIndexForToken(const std::optional<QString> &token) const
{
    if (!token)
        return -1;
    const QByteArray hash = tokenHash(*token).toLatin1();
    int found = -1;
    // Every stored hash is compared in full, so the time taken does not tell
    // how close a guess came.
    for (int i = 0; i < _sessions.size(); ++i) {
        // The loop does not stop at a match, for the reason given above.
        const QByteArray stored = _sessions.at(i).tokenHash.toLatin1();
        if (stored.size() == hash.size() && CRYPTO_memcmp(stored.constData(), hash.constData(), size_t(hash.size())) == 0)
            found = i;
    }
    // A token is handed out only once the storage holds it.
    if (found >= 0 && _sessionsBeingStored.contains(_sessions.at(found).tokenHash))
        return -1;
    return found;
}

// Notes that a device was heard from. The index is taken by reference because ending older
// sessions can move this one: with the old session at 0 and the new one at 1, the old one goes and
// the index becomes 0.
void LanSyncService::_touch(int &sessionIndex)
{
    HubSession &session = _sessions[sessionIndex];
    session.peer.lastSeen = _now();
    if (session.unconfirmed) {
        // The device holds its new token: the ones before it end.
        session.unconfirmed = false;
        // A copy, since removing from the list makes the reference above invalid.
        const HubSession used = session;
        // Other tokens not yet used stay, because the device may have been given one it has still
        // to try.
        _sessions.removeIf([&used](const HubSession &other) {
            return other.peer.deviceId == used.peer.deviceId && !other.unconfirmed && other.tokenHash != used.tokenHash;
        });
        sessionIndex = int(std::find_if(_sessions.cbegin(), _sessions.cend(),
                                        [&used](const HubSession &other) { return other.tokenHash == used.tokenHash; })
                           - _sessions.cbegin());
    }
    _refreshPeerList();
    // Written as background work. With a keyring that is not known open it waits in memory, and
    // the request that led here is still answered.
    _storeSecret(kSecretSessions, true);
}

// ---- Hub

void LanSyncService::setListenAddress(const QHostAddress &address, quint16 port)
{
    _listenAddress = address;
    _listenPort = port;
}

// The port actually bound, or 0 while no server exists.
quint16 LanSyncService::hubPort() const
{
    return _server ? _server->port() : 0;
}

// Safe to call again while the hub runs: the server is kept and only the PIN timers restart. A
// failure ends up in _lastError and is not thrown.
void LanSyncService::startHub()
{
    _lastError.reset();
    try {
        refreshLocalIp();
        _ensurePin();
        // Hosting does not wait for this write: if it fails, the PIN still works for this run and
        // is marked as waiting.
        _storeSecret(kSecretPin, false);
        _ensureVaultSecret();
        if (!_isStored(kSecretVault)) {
            // Devices that pair get this secret: it is stored first.
            _persist(kSecretVault, [this](const std::optional<SecureStorageError> &failure) {
                if (!failure) {
                    // The second pass finds the secret stored and goes on to open the port. A
                    // refused write ends the attempt, so no device is given a key that the next
                    // start would not know.
                    startHub();
                    return;
                }
                _lastError = QStringLiteral("Could not start hub: ") + QString::fromUtf8(failure->what());
                Q_EMIT changed();
            });
            return;
        }
        // The trusted devices were read at start and kept since.
        if (!_server) {
            auto server = std::make_unique<HubServer>(
                [this](HubRequest request, HubRespond answer) {
                    respond(std::move(request), std::move(answer));
                },
                [this](const HubRequest &head, qint64 &bodyLimit) { return admit(head, bodyLimit); });
            // The server becomes a member only after it listens; when the port cannot be bound,
            // the throw destroys it and _server stays empty.
            if (!server->listen(_listenAddress, _listenPort))
                throw StateError(server->errorText());
            _server = std::move(server);
            _isHosting = true;
            _startPinRotation();
            _statusMessage = QStringLiteral("Hosting on ") + _localIp.value_or(QStringLiteral("this device"))
                + QLatin1Char(':') + QString::number(_server->port());
            // Remembered for the next start, where init starts the hub by itself. Only a stop by
            // the user clears it.
            _preferences.setBool(kPrefPreferHub, true);
        } else {
            _isHosting = true;
            _startPinRotation();
        }
    } catch (const std::exception &error) {
        _lastError = QStringLiteral("Could not start hub: ") + QString::fromUtf8(error.what());
        _isHosting = false;
    }
    Q_EMIT changed();
}

// Requests waiting for approval are dropped with the server, while trusted sessions stay.
// `userStopped` separates a stop that should last beyond this run from one that should not.
void LanSyncService::_shutdownServer(bool userStopped)
{
    _server.reset();
    _pendingRequests.clear();
    _isHosting = false;
    _stopPinRotation();
    if (userStopped) {
        _statusMessage = QStringLiteral("Hub stopped");
        _preferences.setBool(kPrefPreferHub, false);
    }
    _refreshPeerList();
}

void LanSyncService::approvePending(const QString &requestId)
{
    const auto index = std::find_if(_pendingRequests.cbegin(), _pendingRequests.cend(),
                                    [&](const PendingPairRequest &r) { return r.requestId == requestId; });
    if (index == _pendingRequests.cend())
        return;
    if (waitsForKeyring(KeyringTask::approve, requestId))
        return;
    // A copy, because the list can change before the keyring answers.
    const PendingPairRequest request = *index;
    // The token is handed out once the storage holds it, and a keyring that
    // refuses it leaves the request waiting. A device that paired before
    // keeps its earlier session until it has used the new token: one that
    // cannot store it goes on syncing. Tokens it never used go now.
    const auto waitsToBeStored = [this](const HubSession &session) {
        return _sessionsBeingStored.contains(session.tokenHash);
    };
    _sessions.removeIf([&](const HubSession &session) {
        return session.peer.deviceId == request.deviceId && session.unconfirmed && !waitsToBeStored(session);
    });
    // Becomes the `unconfirmed` mark of the new session. For a device with an earlier session,
    // _touch ends that one when the new token is first used; for a new device there is nothing to
    // end.
    const bool pairedBefore = std::any_of(_sessions.cbegin(), _sessions.cend(), [&](const HubSession &session) {
        return session.peer.deviceId == request.deviceId && !waitsToBeStored(session);
    });
    const QString token = newUuid();
    const QString hash = tokenHash(token);
    _sessions.append(HubSession { hash, SyncPeer { request.deviceId, request.name, request.platform, _now(), request.clientKey },
                                  pairedBefore });
    // The session is in the list so that _secretValue writes it, but while its hash is in this set
    // _sessionIndexForToken refuses the token and _refreshPeerList does not show it.
    _sessionsBeingStored.insert(hash);
    _setKeyringTask(KeyringTask::approve, requestId, true);
    Q_EMIT changed();
    _persist(kSecretSessions, [this, request, token, hash](const std::optional<SecureStorageError> &failure) {
        _sessionsBeingStored.remove(hash);
        _setKeyringTask(KeyringTask::approve, request.requestId, false);
        if (failure) {
            // Taken out by its hash, so sessions added or removed in the meantime do not matter.
            // The request itself stays in the list and can be approved again.
            _sessions.removeIf([&hash](const HubSession &session) { return session.tokenHash == hash; });
            _statusMessage = request.name + QStringLiteral(" is not approved yet: the keyring did not save the pairing (")
                + _keyringReason(*failure) + QStringLiteral("). Unlock the keyring and approve again.");
            Q_EMIT changed();
            return;
        }
        _pendingRequests.removeIf([&](const PendingPairRequest &r) { return r.requestId == request.requestId; });
        // The session keeps only the hash, so the token itself has to wait here until the device
        // asks for it. The client key ties the answer to the address that sent the request.
        _pairDecisions.insert(request.requestId, Decision { token, request.clientKey, _now() });
        _refreshPeerList();
        _statusMessage = QStringLiteral("Approved ") + request.name;
        Q_EMIT changed();
    });
}

void LanSyncService::denyPending(const QString &requestId)
{
    // Once approved, it is the keyring's answer that decides.
    if (waitsForKeyring(KeyringTask::approve, requestId))
        return;
    std::optional<PendingPairRequest> request;
    for (const PendingPairRequest &pending : std::as_const(_pendingRequests)) {
        if (pending.requestId == requestId)
            request = pending;
    }
    _pendingRequests.removeIf([&](const PendingPairRequest &r) { return r.requestId == requestId; });
    // Recorded so that the next poll hears "denied" and not that the request is unknown. No
    // address is attached, so unlike an approval it is not tied to the one that asked.
    _pairDecisions.insert(requestId, Decision { kDenied, std::nullopt, _now() });
    if (request)
        _statusMessage = QStringLiteral("Denied ") + request->name;
    Q_EMIT changed();
}

// Removes every session of the device. The order is the reverse of an approval: the storage drops
// the sessions first, and the list in memory follows only when that worked.
void LanSyncService::revokePeer(const QString &deviceId)
{
    if (waitsForKeyring(KeyringTask::remove, deviceId))
        return;
    // The device stays admitted until the storage has forgotten it.
    const QString name = _peerName(deviceId).value_or(QStringLiteral("The device"));
    // Makes _secretValue leave the device out, so it has to come before _persist. A write of the
    // sessions for another reason in the meantime leaves it out too.
    _devicesBeingRemoved.insert(deviceId);
    _setKeyringTask(KeyringTask::remove, deviceId, true);
    Q_EMIT changed();
    _persist(kSecretSessions, [this, deviceId, name](const std::optional<SecureStorageError> &failure) {
        _devicesBeingRemoved.remove(deviceId);
        _setKeyringTask(KeyringTask::remove, deviceId, false);
        if (failure) {
            _statusMessage = name + QStringLiteral(" stays trusted: the keyring did not save its removal (")
                + _keyringReason(*failure) + QStringLiteral("). Unlock the keyring and try again.");
            Q_EMIT changed();
            return;
        }
        _sessions.removeIf([&deviceId](const HubSession &session) { return session.peer.deviceId == deviceId; });
        _refreshPeerList();
        _statusMessage = QStringLiteral("Removed paired device");
        Q_EMIT changed();
    });
}

// The form that returns its answer: export and merge run inside the call. respond takes the same
// routes but runs the vault part on the store's worker.
HubResponse LanSyncService::handle(const HubRequest &request)
{
    try {
        int session = -1;
        if (std::optional<HubResponse> answer = _routeUnlessVault(request, session))
            return std::move(*answer);
        return request.method == QLatin1String("GET") ? _routeVaultGet() : _routeVaultPost(request, session);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane hub: request failed:") << error.what();
        return serverError();
    } catch (...) {
        return serverError();
    }
}

// `answer` is called either before this returns or later from a worker callback. What is thrown up
// to the hand-over to the worker becomes a server error here; failures on the worker have
// callbacks of their own.
void LanSyncService::respond(HubRequest request, HubRespond answer)
{
    try {
        int session = -1;
        if (std::optional<HubResponse> early = _routeUnlessVault(request, session)) {
            answer(std::move(*early));
            return;
        }
        if (request.method == QLatin1String("GET"))
            _serveVaultGet(answer);
        else
            _serveVaultPost(std::move(request), session, answer);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane hub: request failed:") << error.what();
        answer(serverError());
    } catch (...) {
        answer(serverError());
    }
}

// Answers everything that needs no vault work. None means an admitted vault request, and then
// sessionIndex is set for the caller. The checks on address, origin and content type come before a
// route is chosen, so they hold for the routes without a token too.
std::optional<HubResponse> LanSyncService::_routeUnlessVault(const HubRequest &request, int &sessionIndex)
{
    if (!isLocalNetworkAddress(request.remoteAddress))
        return plain(403, QByteArrayLiteral("forbidden"));
    // A web page can reach the hub from the user's browser; browsers
    // always say where they come from, and cannot send JSON without asking.
    if (request.origin)
        return plain(403, QByteArrayLiteral("forbidden"));
    if (request.method == QLatin1String("POST") && !isJsonContentType(request.contentType))
        return plain(415, QByteArrayLiteral("content-type"));

    const QString &path = request.path;
    const bool get = request.method == QLatin1String("GET");
    // These three routes ask for no token, since a device has none before it is paired; _routePair
    // checks the PIN instead.
    if (get && path == QLatin1String("/v1/hello"))
        return _routeHello();
    if (!get && path == QLatin1String("/v1/pair"))
        return _routePair(request);
    if (get && path == QLatin1String("/v1/pair/status"))
        return _routePairStatus(request);
    const bool peers = get && path == QLatin1String("/v1/peers");
    const bool vault = path == QLatin1String("/v1/vault");
    if (!peers && !vault)
        return plain(404, {});
    // From here on a token in use is required. An unknown path was turned away above with 404,
    // whatever token came with it.
    int session = _sessionIndexForToken(request.token);
    if (session < 0)
        return plain(403, QByteArrayLiteral("auth"));
    // After all data was deleted nothing travels either way until the
    // user turns sync on again; the peer shows why.
    if (vault && _hubSyncPaused)
        return errorObject(503, QStringLiteral("sync_paused"), true);
    // Comes after the check for a pause, so a refused vault request neither renews the last-seen
    // time nor ends an older token. It may move the session, hence the variable passed by
    // reference.
    _touch(session);
    if (peers)
        return _routePeers(session);
    sessionIndex = session;
    return std::nullopt;
}

// Decides from the head alone whether the body may be sent and how large it may be. It repeats
// checks that _routeUnlessVault makes, so that a refused sender is turned away before its body is
// taken in; the route still checks for itself.
std::optional<HubResponse> LanSyncService::admit(const HubRequest &head, qint64 &bodyLimit)
{
    // Starts at nothing, so the limit has a defined value on the paths that refuse.
    bodyLimit = 0;
    try {
        if (!isLocalNetworkAddress(head.remoteAddress) || head.origin)
            return plain(403, QByteArrayLiteral("forbidden"));
        const bool post = head.method == QLatin1String("POST");
        if (post && !isJsonContentType(head.contentType))
            return plain(415, QByteArrayLiteral("content-type"));
        if (post && head.path == QLatin1String("/v1/vault")) {
            // Only a trusted device may send a vault, so only it gets the
            // room for one.
            if (_sessionIndexForToken(head.token) < 0)
                return plain(403, QByteArrayLiteral("auth"));
            if (_hubSyncPaused)
                return errorObject(503, QStringLiteral("sync_paused"), true);
            bodyLimit = _vaultBodyCap;
            return std::nullopt;
        }
        // A pairing request is a POST and carries a small object; requests by other methods get
        // the limit for small bodies.
        bodyLimit = post ? kMaxPairBody : kMaxSmallBody;
        return std::nullopt;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane hub: request failed:") << error.what();
        return serverError();
    } catch (...) {
        return serverError();
    }
}

HubResponse LanSyncService::_routeHello()
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("deviceId"), OrderedJson::string(_deviceId));
    body.insert(QStringLiteral("name"), OrderedJson::string(_deviceName));
    body.insert(QStringLiteral("platform"), OrderedJson::string(_platform));
    body.insert(QStringLiteral("port"), OrderedJson::integer(kHubPort));
    // This is the member probeHub looks for to tell a hub from another web server that answers at
    // the address.
    body.insert(QStringLiteral("hub"), OrderedJson::boolean(true));
    return jsonAnswer(200, body);
}

// The counterpart of _finishPairing, which reads these names on the joining device. The vault
// secret goes along because both sides seal and open vaults with it.
OrderedJson LanSyncService::_approvedAnswer(const QString &token) const
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("status"), OrderedJson::string(QStringLiteral("approved")));
    body.insert(QStringLiteral("token"), OrderedJson::string(token));
    body.insert(QStringLiteral("deviceId"), OrderedJson::string(_deviceId));
    body.insert(QStringLiteral("name"), OrderedJson::string(_deviceName));
    body.insert(QStringLiteral("platform"), OrderedJson::string(_platform));
    body.insert(QStringLiteral("vaultKey"), OrderedJson::string(_vaultSecret));
    return body;
}

HubResponse LanSyncService::_routePair(const HubRequest &request)
{
    const QString clientKey = request.remoteAddress;
    const QDateTime now = _now();
    // Tested before the PIN is looked at, so an address that has used up its tries does not learn
    // whether the next guess was right.
    if (_pinAttempts.rateLimited(clientKey, now))
        return errorObject(429, QStringLiteral("rate_limited"), true);
    if (request.body.size() > kMaxPairBody)
        return serverError();
    const QJsonObject body = bodyObject(request.body);

    const QString pin = memberText(body, QStringLiteral("pin"), QString());
    if (!sameSecret(pin, _pairingPin)) {
        if (_pinAttempts.noteBad(clientKey, now)) {
            qDebug().noquote() << QStringLiteral("Corvane hub: too many wrong PINs; pairing paused, PIN renewed");
            // Renewed as background work: when the keyring is not known open, the old PIN stays
            // and the key is marked as waiting.
            refreshPairingPin(true);
        }
        return errorObject(403, QStringLiteral("bad_pin"), false);
    }
    _pinAttempts.noteGood(clientKey);

    // A device that sends no id gets a new one, so it is treated as a device not seen before. The
    // id is cut to 64 characters, as it will be stored.
    const QString deviceId = memberText(body, QStringLiteral("deviceId"), newUuid()).left(64);
    QString name = cleanPeerText(memberText(body, QStringLiteral("name"), QStringLiteral("Device")));
    if (name.isEmpty())
        name = QStringLiteral("Device");
    QString platform = cleanPeerText(memberText(body, QStringLiteral("platform"), QStringLiteral("device")));
    if (platform.isEmpty())
        platform = QStringLiteral("device");

    // A device that asks again replaces its earlier request, so the user sees one line for it. A
    // request whose approval waits for the keyring stays, because its callback still needs it.
    _pendingRequests.removeIf([&](const PendingPairRequest &r) {
        return r.deviceId == deviceId && !waitsForKeyring(KeyringTask::approve, r.requestId);
    });
    // Counted after the device's own earlier request was removed, so asking again works even when
    // the list was full with it included.
    if (_pendingRequests.size() >= kMaxPending)
        return plain(503, QByteArrayLiteral("busy"));
    const PendingPairRequest pending { newUuid(), deviceId, name, platform, clientKey };
    _pendingRequests.append(pending);
    // A trusted device is let in again without asking the user only when it
    // shows its current token; its id alone is public and proves nothing.
    // Its new token is stored first, so it comes with the answer to a poll,
    // and a keyring that is not known open is not asked from here: then the
    // user approves it, as a new device.
    const int session = _sessionIndexForToken(request.token);
    if (session >= 0 && _sessions.at(session).peer.deviceId == deviceId && _backgroundMayWriteSecrets()) {
        approvePending(pending.requestId);
    } else {
        _statusMessage = QStringLiteral("Approve “") + name + QStringLiteral("” to allow sync");
        Q_EMIT changed();
    }

    // The answer is "pending" even for a device approved just above; it learns its new token when
    // it polls with the request id.
    OrderedJson answer = OrderedJson::object();
    answer.insert(QStringLiteral("status"), OrderedJson::string(QStringLiteral("pending")));
    answer.insert(QStringLiteral("requestId"), OrderedJson::string(pending.requestId));
    answer.insert(QStringLiteral("hubName"), OrderedJson::string(_deviceName));
    answer.insert(QStringLiteral("hubDeviceId"), OrderedJson::string(_deviceId));
    return jsonAnswer(202, answer);
}

HubResponse LanSyncService::_routePairStatus(const HubRequest &request)
{
    const QString requestId = request.requestId.value_or(QString());
    if (requestId.isEmpty())
        return plain(400, QByteArrayLiteral("requestId"));

    // Decisions are looked up before the waiting requests, as a request leaves that list when it
    // is approved or denied.
    const auto decision = _pairDecisions.constFind(requestId);
    if (decision != _pairDecisions.cend()) {
        // A decision answers for two minutes, and an approval only the
        // address that asked: the request id travels in clear.
        if (decision->decidedAt.msecsTo(_now()) > kDecisionLifetimeMs) {
            _pairDecisions.erase(decision);
            return errorObject(404, QStringLiteral("unknown"), false);
        }
        // The same answer as for an unknown id, so another address cannot tell that an approval
        // exists.
        if (decision->clientKey && *decision->clientKey != request.remoteAddress)
            return errorObject(404, QStringLiteral("unknown"), false);
        if (decision->value == kDenied) {
            OrderedJson body = OrderedJson::object();
            body.insert(QStringLiteral("status"), OrderedJson::string(kDenied));
            return jsonAnswer(200, body);
        }
        return jsonAnswer(200, _approvedAnswer(decision->value));
    }
    // Tells the device to go on polling. Once the request is in neither place, the 404 below ends
    // its wait.
    for (const PendingPairRequest &pending : std::as_const(_pendingRequests)) {
        if (pending.requestId == requestId) {
            OrderedJson body = OrderedJson::object();
            body.insert(QStringLiteral("status"), OrderedJson::string(QStringLiteral("pending")));
            body.insert(QStringLiteral("hubName"), OrderedJson::string(_deviceName));
            return jsonAnswer(200, body);
        }
    }
    return errorObject(404, QStringLiteral("unknown"), false);
}

HubResponse LanSyncService::_routePeers(int sessionIndex)
{
    Q_UNUSED(sessionIndex)
    OrderedJson hub = OrderedJson::object();
    hub.insert(QStringLiteral("deviceId"), OrderedJson::string(_deviceId));
    hub.insert(QStringLiteral("name"), OrderedJson::string(_deviceName));
    hub.insert(QStringLiteral("platform"), OrderedJson::string(_platform));
    OrderedJson peers = OrderedJson::array();
    // The list kept by _refreshPeerList, with one entry for each device. The one that asks is in
    // it, and its last-seen time was renewed just before.
    for (const SyncPeer &trusted : std::as_const(_peers)) {
        OrderedJson peer = OrderedJson::object();
        peer.insert(QStringLiteral("deviceId"), OrderedJson::string(trusted.deviceId));
        peer.insert(QStringLiteral("name"), OrderedJson::string(trusted.name));
        peer.insert(QStringLiteral("platform"), OrderedJson::string(trusted.platform));
        peer.insert(QStringLiteral("lastSeen"),
                    trusted.lastSeen ? OrderedJson::string(localIsoText(*trusted.lastSeen)) : OrderedJson::null());
        peers.append(std::move(peer));
    }
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("hub"), std::move(hub));
    body.insert(QStringLiteral("peers"), std::move(peers));
    return jsonAnswer(200, body);
}

HubResponse LanSyncService::_routeVaultGet()
{
    return HubResponse { 200, VaultPayload(_store).exportSealed(_vaultSecret), true };
}

HubResponse LanSyncService::_routeVaultPost(const HubRequest &request, int sessionIndex)
{
    if (request.body.size() > _vaultBodyCap)
        return serverError();
    const QString deviceId = _sessions.at(sessionIndex).peer.deviceId;
    // Taken before the merge, so the time the merge needs is not mistaken for a difference between
    // the clocks.
    const QDateTime arrived = _now();
    std::optional<QDateTime> peerClock;
    const MergeCounts counts = _mergeSerialised(_openVault(request.body, _vaultSecret), peerClock);
    return _mergedAnswer(deviceId, counts, peerClock, arrived, pulledUpdatesOf(request));
}

void LanSyncService::_serveVaultGet(const HubRespond &answer)
{
    // The pause state at the start; the callback compares it when the vault is ready, which can be
    // much later.
    const quint64 epoch = _syncEpoch;
    // The worker gets copies of the context and the secret and touches no member of the service.
    // An export changes nothing, so the lists need no reload afterwards.
    VaultWorker::of(_store).run<QByteArray>(
        [context = VaultPayload::Context::of(_store), secret = _vaultSecret](Database &db) {
            return VaultPayload(context, db).exportSealed(secret);
        },
        this,
        [this, answer, epoch](QByteArray sealed) {
            // Sync paused while the vault was read: nothing leaves.
            if (!_exchangeStillWanted(epoch)) {
                answer(errorObject(503, QStringLiteral("sync_paused"), true));
                return;
            }
            answer(HubResponse { 200, std::move(sealed), true });
        },
        [answer](const std::exception_ptr &error) {
            qDebug().noquote() << QStringLiteral("Corvane hub: request failed:")
                               << _sentenceOf(error, "vault pull");
            answer(serverError());
        },
        VaultWorker::Reload::Never);
}

// Same outcome as _routeVaultPost, with opening and merging on the worker. Here a second push gets
// the server error itself instead of an exception that leads to it.
void LanSyncService::_serveVaultPost(HubRequest request, int sessionIndex, const HubRespond &answer)
{
    if (request.body.size() > _vaultBodyCap) {
        answer(serverError());
        return;
    }
    // One push is merged at a time: another one arriving meanwhile is
    // refused and tried again by its sender at its next sync, so pushed
    // vaults never pile up in memory.
    if (_merging) {
        qDebug().noquote() << QStringLiteral("Corvane hub: a push came while another was merged");
        answer(serverError());
        return;
    }
    // The id is kept, not the index: sessions may be added or removed before the merge ends.
    const QString deviceId = _sessions.at(sessionIndex).peer.deviceId;
    const QDateTime arrived = _now();
    const std::optional<int> updatedThere = pulledUpdatesOf(request);
    const quint64 epoch = _syncEpoch;
    VaultPayload::Context context = VaultPayload::Context::of(_store);
    // Set until the worker answers; the success and the failure callback each clear it first, or
    // later pushes would be refused for the rest of the run.
    _merging = true;
    using Merged = std::pair<MergeCounts, std::optional<QDateTime>>;
    VaultWorker::of(_store).run<Merged>(
        [context = std::move(context), body = std::exchange(request.body, {}), secret = _vaultSecret,
         stillWanted = _stillWantedCheck(epoch)](Database &db) mutable {
            VaultPayload payload(context, db);
            // The body is moved through opening into the merge, so a large vault is not held twice
            // on the way. stillWanted lets the merge end itself when sync is paused in the
            // meantime.
            const MergeCounts counts
                = payload.mergeFromExportUtf8(_openVault(std::move(body), secret), stillWanted);
            return Merged { counts, payload.exportedAt() };
        },
        this,
        [this, answer, deviceId, arrived, updatedThere](Merged merged) {
            _merging = false;
            answer(_mergedAnswer(deviceId, merged.first, merged.second, arrived, updatedThere));
        },
        [this, answer, epoch, deviceId](const std::exception_ptr &error) {
            _merging = false;
            const QString sentence = _sentenceOf(error, "vault push");
            // Rows committed before the stop stay (the lists are read again):
            // the page says so.
            if (stoppedPartWay(error)) {
                _statusMessage = QStringLiteral("Merge from ") + _peerName(deviceId).value_or(QStringLiteral("peer"))
                    + QStringLiteral(": ") + sentence;
                Q_EMIT changed();
            }
            // A merge ended by a pause is reported to the sender as a pause, so it can tell its
            // user the reason instead of a general failure.
            if (!_exchangeStillWanted(epoch)) {
                answer(errorObject(503, QStringLiteral("sync_paused"), true));
                return;
            }
            qDebug().noquote() << QStringLiteral("Corvane hub: request failed:") << sentence;
            answer(serverError());
        },
        VaultWorker::Reload::AfterChange);
}

std::optional<QString> LanSyncService::_peerName(const QString &deviceId) const
{
    for (const HubSession &session : std::as_const(_sessions)) {
        if (session.peer.deviceId == deviceId)
            return session.peer.name;
    }
    return std::nullopt;
}

HubResponse LanSyncService::_mergedAnswer(const QString &deviceId, const MergeCounts &counts,
                                          const std::optional<QDateTime> &peerClock, const QDateTime &arrived,
                                          std::optional<int> updatedThere)
{
    // The session may have been revoked while the merge ran.
    const std::optional<QString> peerName = _peerName(deviceId);
    // For a device no longer trusted nothing is recorded, but the rows are merged, so the answer
    // and the status line still tell of them.
    if (peerName) {
        _lastSyncByDevice.insert(deviceId, _now());
        _noteClockOf(deviceId, peerClock, arrived);
    }
    _statusMessage = QStringLiteral("Merged from ") + peerName.value_or(QStringLiteral("peer"))
        + QStringLiteral(": ") + QString::number(counts.reportsAdded) + QStringLiteral(" reports, ")
        + QString::number(counts.careRowsAdded) + QStringLiteral(" care rows")
        + updatesNote(counts.rowsUpdated(), updatedThere);
    Q_EMIT changed();

    // The three counts are the rows written, as every device reads them, an
    // edit among them; how many of those were updates goes beside them.
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("ok"), OrderedJson::boolean(true));
    body.insert(QStringLiteral("profilesAdded"), OrderedJson::integer(counts.profilesAdded));
    // Three reports added and two updated are sent as 5. _push on the other side takes rowsUpdated
    // off again to get back to the new rows.
    body.insert(QStringLiteral("reportsAdded"),
                OrderedJson::integer(counts.reportsAdded + counts.reportsUpdated));
    body.insert(QStringLiteral("careRowsAdded"),
                OrderedJson::integer(counts.careRowsAdded + counts.careRowsUpdated));
    body.insert(QStringLiteral("rowsUpdated"), OrderedJson::integer(counts.rowsUpdated()));
    return jsonAnswer(200, body);
}

// Merges in place for handle. It uses the same flag as _serveVaultPost, so the two paths cannot
// merge at the same time.
MergeCounts LanSyncService::_mergeSerialised(const QByteArray &payload, std::optional<QDateTime> &peerClock)
{
    // One merge at a time: a second one arriving while a merge waits is
    // refused and tried again by its sender at its next sync.
    if (_merging)
        throw StateError(QStringLiteral("Another sync is being merged. Try again."));
    _merging = true;
    // Clears the flag also when the merge throws.
    const auto done = qScopeGuard([this] { _merging = false; });
    VaultPayload merge(_store);
    const MergeCounts counts = merge.mergeFromExportUtf8(payload);
    peerClock = merge.exportedAt();
    return counts;
}

// Positive when the other clock is ahead: an export stamped 10:05 that arrives at 10:00 gives
// +300,000 ms. An export without a time leaves the earlier measurement in place.
void LanSyncService::_noteClockOf(const QString &deviceId, const std::optional<QDateTime> &peerClock,
                                  const QDateTime &arrived)
{
    if (peerClock)
        _clockAheadMs.insert(deviceId, arrived.msecsTo(*peerClock));
}

QStringList LanSyncService::clockNotes() const
{
    constexpr qint64 kDayMs = 24LL * 3600 * 1000;
    QStringList notes;
    for (auto ahead = _clockAheadMs.cbegin(); ahead != _clockAheadMs.cend(); ++ahead) {
        // A clock that is behind, or ahead by a day or less, gives no note.
        if (ahead.value() <= kDayMs)
            continue;
        std::optional<QString> name = _peerName(ahead.key());
        for (const PairedHub &hub : _pairedHubs) {
            // The name of a paired hub comes before that of a session with the same id. A device
            // that is in neither list is no longer known and is passed over.
            if (hub.deviceId == ahead.key())
                name = hub.name;
        }
        if (!name)
            continue;
        // To the nearest day: the time in transit takes a little off the gap.
        const qint64 days = (ahead.value() + kDayMs / 2) / kDayMs;
        notes.append(QStringLiteral("%1\u2019s clock is %2 %3 ahead of this device\u2019s")
                         .arg(*name)
                         .arg(days)
                         .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days")));
    }
    // Sorted by text so the notes keep a fixed order from one call to the next.
    notes.sort();
    return notes;
}

// Also runs on the store's worker, so it uses only its arguments. The body is taken by value so
// that the caller can give its buffer away.
QByteArray LanSyncService::_openVault(QByteArray body, const QString &keyText)
{
    std::optional<QByteArray> payload = SealedEnvelope::openCompact(std::move(body), keyText);
    if (!payload)
        throw TransportFailure(kNotAnObject);
    return std::move(*payload);
}

// ---- Joining

QStringList LanSyncService::secretKeysReadByInit()
{
    // The keys init reads, in the order it reads them; a secret added there belongs in this list
    // as well.
    return { kSecretHubs, kSecretPin, kSecretVault, kSecretSessions };
}

// Reads the identity, then the secrets, then the sync choices, and writes secrets only after the
// storage proved to be open. When it throws because the keyring is locked, neither the hub nor
// background sync has been started.
void LanSyncService::init()
{
    _deviceId = _preferences.getString(kPrefDeviceId).value_or(QString());
    if (_deviceId.isEmpty())
        _deviceId = newUuid();
    // Written at once, so a newly made id is the same at the next start; hubs recognise this
    // device by it.
    _preferences.setString(kPrefDeviceId, _deviceId);
    _deviceName = _preferences.getString(kPrefDeviceName).value_or(thisDeviceDefaultName());
    _platform = thisPlatformWord();

    _pairedHubs.clear();
    _storedSecrets.clear();
    const std::optional<QString> storedHubs = _secrets.read(kSecretHubs);
    if (storedHubs && !storedHubs->isEmpty())
        _pairedHubs = pairedHubsFromJson(*storedHubs);
    const std::optional<QString> storedPin = _secrets.read(kSecretPin);
    _pairingPin = storedPin.value_or(QString());
    const std::optional<QString> storedVaultSecret = _secrets.read(kSecretVault);
    _vaultSecret = storedVaultSecret.value_or(QString());
    _loadSessions();
    // A locked keyring reads as empty: a new vault secret and PIN, and the
    // shortened lists written back later, would go over what paired devices
    // rely on. What was read is believed only from a storage known to be open.
    if (!_secrets.knownOpen())
        throw SecureStorageError(SecureStorageFailure::locked);
    for (const auto &[key, stored] : { std::pair { kSecretHubs, storedHubs }, std::pair { kSecretPin, storedPin },
                                       std::pair { kSecretVault, storedVaultSecret } }) {
        // Filled only with what was really read. _isStored compares against these texts, so an
        // unchanged secret causes no write later.
        if (stored)
            _storedSecrets.insert(key, *stored);
    }

    _syncAsProfileId = _preferences.getString(kPrefSyncAs);
    _syncScope = _preferences.getString(kPrefScope).value_or(QStringLiteral("full"));
    _syncProfileIds = _preferences.getStringList(kPrefProfileIds).value_or(QStringList());
    // Put into the gate before something can start an exchange, so a pause from an earlier run
    // holds from the beginning.
    _hubSyncPaused = _preferences.getBool(kPrefSyncPaused).value_or(false);
    _noteSyncGate();

    refreshLocalIp();
    if (!storedPin && (!_sessions.isEmpty() || !_pairedHubs.isEmpty())) {
        // Made for this run only: a PIN is made anew in the keyring only
        // when nothing paired is stored beside it.
        _pairingPin = randomDigits(6);
        _pinIssuedAt = _now();
    } else {
        // Start-up's writes, like its reads, come before the first frame.
        _ensurePin();
        _storeAtStart(kSecretPin);
    }
    // A missing vault secret does not stop the app from starting. startHub meets the same error
    // again and shows it, because hosting needs the secret.
    try {
        _ensureVaultSecret();
        _storeAtStart(kSecretVault);
    } catch (const StateError &error) {
        qDebug().noquote() << QStringLiteral("Corvane: ") + error.message();
    }

    // Runs from the event loop once init has returned.
    if (_preferences.getBool(kPrefPreferHub).value_or(false))
        QTimer::singleShot(0, this, &LanSyncService::startHub);
    startAutoSync();
    Q_EMIT changed();
}

QPair<QString, int> LanSyncService::parseHostPort(const QString &address)
{
    QString text = trim(address);
    if (text.isEmpty())
        throw StateError(QStringLiteral("Enter the host IP shown on the other device."));
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    text.remove(scheme);
    text = trim(text.section(QLatin1Char('/'), 0, 0));

    // Brackets mark an IPv6 address that may have a port behind it: [fe80::1]:8080 gives fe80::1
    // and 8080.
    if (text.startsWith(QLatin1Char('[')) && text.contains(QLatin1Char(']'))) {
        const int close = int(text.indexOf(QLatin1Char(']')));
        const QString host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':'))) {
            bool ok = false;
            const int port = rest.mid(1).toInt(&ok);
            if (ok)
                return { host, port };
        }
        return { host, kHubPort };
    }
    const int colon = int(text.indexOf(QLatin1Char(':')));
    // Exactly one colon separates host and port. More than one means an IPv6 address without
    // brackets, which is kept whole with the default port.
    if (text.count(QLatin1Char(':')) == 1 && colon > 0) {
        bool ok = false;
        const int port = text.mid(colon + 1).toInt(&ok);
        if (ok)
            return { text.left(colon), port };
    }
    return { text, kHubPort };
}

// Words a failure for a reply that has no status, when the hub was not reached at all. `pairing`
// adds advice for a first contact, such as checking the firewall.
QString LanSyncService::_reachFailure(const LanReply &reply, const QString &host, int port, bool pairing)
{
    const QString where = host + QLatin1Char(':') + QString::number(port);
    switch (reply.failure) {
    case LanReply::Failure::Timeout:
        return QStringLiteral("Timed out reaching ") + where
            + QStringLiteral(". Is hosting on, and are both devices on the same Wi\u2011Fi?");
    case LanReply::Failure::Socket:
        if (pairing)
            return QStringLiteral("Cannot reach ") + where + QStringLiteral(" (") + reply.message
                + QStringLiteral("). Check the IP, same Wi\u2011Fi, and that the host firewall allows port ")
                + QString::number(port) + QLatin1Char('.');
        return QStringLiteral("Cannot reach ") + where + QStringLiteral(" (") + reply.message + QStringLiteral(").");
    case LanReply::Failure::Other:
    case LanReply::Failure::None:
        break;
    }
    if (pairing)
        return QStringLiteral("Cannot reach ") + where + QStringLiteral(" (") + reply.message
            + QStringLiteral("). Same Wi\u2011Fi? Host still running?");
    return QStringLiteral("Cannot reach ") + where + QStringLiteral(" (") + reply.message + QStringLiteral(").");
}

// For code called from timers and storage callbacks, where an exception would otherwise reach the
// event loop. It is logged under the given name and goes no further.
template<typename Fn> void LanSyncService::_guarded(const char *what, Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: %1 failed:").arg(QLatin1String(what)) << error.what();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Corvane: %1 failed").arg(QLatin1String(what));
    }
}

// Decides what the user reads. The message of a StateError is written for the user and passes
// unchanged; other exceptions go to the log and give the general sentence. For a merge stopped
// part way the cause is worded first: a pause gives the paused sentence followed by the one about
// what was kept.
QString LanSyncService::_sentenceOf(std::exception_ptr error, const char *what)
{
    try {
        std::rethrow_exception(error);
    } catch (const MergeStoppedPartWay &stopped) {
        return _sentenceOf(stopped.cause(), what) + QLatin1Char(' ') + kStoppedPartWay;
    } catch (const StateError &state) {
        return state.message();
    } catch (const std::exception &other) {
        qDebug().noquote() << QStringLiteral("Corvane: %1 failed:").arg(QLatin1String(what)) << other.what();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Corvane: %1 failed").arg(QLatin1String(what));
    }
    return kSyncFailed;
}

void LanSyncService::probeHub(const QString &address, QObject *receiver, SyncReply<HubHello> reply)
{
    const SyncReply<HubHello> done = guardedReply(receiver, std::move(reply));
    const auto fail = [done](std::exception_ptr error) {
        done(SyncOutcome<HubHello>::failed(_sentenceOf(error, "probing a hub")));
    };
    QPair<QString, int> where;
    // An address that cannot be read is reported through the reply like the later failures, so
    // callers handle one way of failing.
    try {
        where = parseHostPort(address);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const auto [host, port] = where;
    _client->get(host, port, QStringLiteral("/v1/hello"), {}, kHelloTimeoutMs, this,
                 [host, port, done, fail](const LanReply &reply) {
                     try {
                         if (!reply.status)
                             throw StateError(_reachFailure(reply, host, port, false));
                         if (*reply.status != 200)
                             throw StateError(QStringLiteral("No Corvane host at ") + host + QLatin1Char(':')
                                              + QString::number(port) + QLatin1Char('.'));
                         const QJsonObject body = bodyObject(reply.body);
                         // Another web server may also answer this path with 200, so the body has
                         // to say that it is a hub.
                         if (body.value(QStringLiteral("hub")) != QJsonValue(true))
                             throw StateError(QStringLiteral("That address is not a Corvane host."));
                         const QString name = cleanPeerText(
                             optionalString(body, QStringLiteral("name"), QStringLiteral("Desktop")));
                         done(SyncOutcome<HubHello>::success(
                             HubHello { optionalString(body, QStringLiteral("deviceId"), host),
                                        name.isEmpty() ? QStringLiteral("Desktop") : name,
                                        cleanPeerText(optionalString(body, QStringLiteral("platform"),
                                                                     QStringLiteral("device"))) }));
                     } catch (...) {
                         fail(std::current_exception());
                     }
                 });
}

// Sends the PIN and takes one of two ways: an answer of 200 already holds the token, 202 means the
// user of the host has to decide first, and then _pollApproval asks until there is a decision.
// Both ways end in _finishPairing.
void LanSyncService::pairWithHub(const QString &address, const QString &pin, QObject *receiver,
                                 SyncReply<PairedHub> reply)
{
    const SyncReply<PairedHub> done = guardedReply(receiver, std::move(reply));
    const auto fail = [done](std::exception_ptr error) {
        done(SyncOutcome<PairedHub>::failed(_sentenceOf(error, "pairing")));
    };
    _lastError.reset();
    QPair<QString, int> where;
    QString trimmedPin;
    try {
        where = parseHostPort(address);
        trimmedPin = trim(pin);
        if (trimmedPin.size() != 6)
            throw StateError(QStringLiteral("Enter the 6-digit pairing PIN from the host."));
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const auto [host, port] = where;
    OrderedJson request = OrderedJson::object();
    request.insert(QStringLiteral("pin"), OrderedJson::string(trimmedPin));
    request.insert(QStringLiteral("deviceId"), OrderedJson::string(_deviceId));
    request.insert(QStringLiteral("name"), OrderedJson::string(_deviceName));
    request.insert(QStringLiteral("platform"), OrderedJson::string(_platform));
    _client->post(
        host, port, QStringLiteral("/v1/pair"),
        { { QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json") } },
        request.toCompactText().toUtf8(), kPairTimeoutMs, this,
        [this, host, port, done, fail](const LanReply &reply) {
            try {
                if (!reply.status)
                    throw StateError(_reachFailure(reply, host, port, true));
                switch (*reply.status) {
                // The hub in this code answers 202 even when it approves at once; a host that
                // approves directly is served by this case.
                case 200:
                    _finishPairing(host, port, bodyObject(reply.body), done);
                    return;
                case 202: {
                    const QJsonObject pending = bodyObject(reply.body);
                    const QJsonValue requestId = pending.value(QStringLiteral("requestId"));
                    if (!requestId.isString())
                        throw StateError(QStringLiteral("Host did not return a pairing request id."));
                    _statusMessage = QStringLiteral("Waiting for approval on ")
                        + cleanPeerText(optionalString(pending, QStringLiteral("hubName"),
                                                       QStringLiteral("host")))
                        + QStringLiteral("…");
                    Q_EMIT changed();
                    // Measures the whole wait and is shared by all polls. An elapsed timer is not
                    // moved by a change of the system clock.
                    auto waited = std::make_shared<QElapsedTimer>();
                    waited->start();
                    _pollApproval(host, port, requestId.toString(), waited,
                                  [this, host, port, done](SyncOutcome<QJsonObject> answer) {
                                      if (!answer.ok()) {
                                          done(SyncOutcome<PairedHub>::failed(answer.failure));
                                          return;
                                      }
                                      // This runs long after the outer try has been left, so what
                                      // _finishPairing throws has to be caught here.
                                      try {
                                          _finishPairing(host, port, *answer.value, done);
                                      } catch (...) {
                                          done(SyncOutcome<PairedHub>::failed(
                                              _sentenceOf(std::current_exception(), "pairing")));
                                      }
                                  });
                    return;
                }
                case 403:
                    throw StateError(QStringLiteral("Wrong PIN — check the 6 digits on the host."));
                case 429:
                    throw StateError(
                        QStringLiteral("Too many wrong PIN tries — wait a minute and try again."));
                default:
                    throw StateError(QStringLiteral("Pairing failed (HTTP ") + QString::number(*reply.status)
                                     + QStringLiteral("). Check Wi\u2011Fi and try again."));
                }
            } catch (...) {
                fail(std::current_exception());
            }
        });
}

void LanSyncService::_finishPairing(const QString &host, int port, const QJsonObject &answer,
                                    const SyncReply<PairedHub> &done)
{
    // Checks come first and throw before something is changed. A denied request arrives here as an
    // ordinary answer, because _pollApproval passes on whatever is not pending.
    if (answer.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("denied")))
        throw StateError(QStringLiteral("The host denied this device."));
    const QJsonValue token = answer.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw StateError(QStringLiteral("Host did not return a session token."));
    const QJsonValue vaultKey = answer.value(QStringLiteral("vaultKey"));
    // A key shorter than the hub's own minimum could be a PIN that anyone
    // who saw the screen can try offline.
    if (!vaultKey.isString() || trim(vaultKey.toString()).size() < 16)
        throw StateError(
            QStringLiteral("Host did not share a vault key. Update Corvane on the host and pair again."));

    PairedHub hub;
    hub.deviceId = optionalString(answer, QStringLiteral("deviceId"), host);
    hub.name = cleanPeerText(optionalString(answer, QStringLiteral("name"), QStringLiteral("Desktop")));
    if (hub.name.isEmpty())
        hub.name = QStringLiteral("Desktop");
    hub.host = host;
    hub.port = port;
    hub.token = token.toString();
    // Despite its name this member holds the vault key that the hub shared, not the six digits;
    // _exchange opens and seals vaults with it.
    hub.pin = trim(vaultKey.toString());

    // The waiting list is a complete copy of the hubs, so a second change made beside it would
    // overwrite the first. One change at a time is let through.
    if (_hubsToStore)
        throw StateError(kKeyringBusy);
    // The same device at a new address and a new device at a known address both replace the old
    // entry, so a host is not listed twice.
    const auto sameHub = [&hub](const PairedHub &other) {
        return other.deviceId == hub.deviceId || other.host == hub.host;
    };
    const bool pairedBefore = std::any_of(_pairedHubs.cbegin(), _pairedHubs.cend(), sameHub);
    QList<PairedHub> hubs = _pairedHubs;
    hubs.removeIf(sameHub);
    hubs.append(hub);
    // The pairing this device has stays in use until the new one is stored:
    // a keyring that refuses it, or an app that quits before its prompt is
    // answered, leaves the device syncing as before (the hub keeps the old
    // session until the new token is used).
    _hubsToStore = hubs;
    _setKeyringTask(KeyringTask::pair, QString(), true);
    Q_EMIT changed();
    // The list in memory changes only in this callback. The caller hears of success after that, so
    // it can use the new pairing at once.
    _persist(kSecretHubs, [this, hub, hubs, pairedBefore, done](const std::optional<SecureStorageError> &failure) {
        _hubsToStore.reset();
        _setKeyringTask(KeyringTask::pair, QString(), false);
        if (failure) {
            const QString why = QStringLiteral(" (") + _keyringReason(*failure) + QStringLiteral(")");
            const QString line = pairedBefore
                ? hub.name + QStringLiteral(" approved this device again, but the keyring did not save the new pairing")
                    + why
                    + QStringLiteral(". This device goes on syncing with its earlier pairing; unlock the keyring "
                                     "and pair again to renew it.")
                : hub.name + QStringLiteral(" approved this device, but the keyring did not save the pairing") + why
                    + QStringLiteral(", so it is not paired. Unlock the keyring and pair again.");
            _statusMessage = line;
            Q_EMIT changed();
            done(SyncOutcome<PairedHub>::failed(line));
            return;
        }
        _pairedHubs = hubs;
        _statusMessage = QStringLiteral("Paired with ") + hub.name;
        Q_EMIT changed();
        done(SyncOutcome<PairedHub>::success(hub));
    });
}

void LanSyncService::_pollApproval(const QString &host, int port, const QString &requestId,
                                   const std::shared_ptr<QElapsedTimer> &waited,
                                   SyncReply<QJsonObject> finish)
{
    // Checked at the start of each round, so a request already sent may still run to its own
    // timeout after the two minutes are over.
    if (waited->elapsed() >= kApprovalWaitMs) {
        finish(SyncOutcome<QJsonObject>::failed(
            QStringLiteral("Timed out waiting for the host to approve this device.")));
        return;
    }
    QTimer::singleShot(kPollPauseMs, this, [this, host, port, requestId, waited, finish] {
        _client->get(
            host, port, QStringLiteral("/v1/pair/status"), {}, kPollTimeoutMs, this,
            [this, host, port, requestId, waited, finish](const LanReply &reply) {
                try {
                    // The host no longer knows the request, so asking further would not help. This
                    // is the only status that ends the wait with a failure.
                    if (reply.status && *reply.status == 404) {
                        finish(SyncOutcome<QJsonObject>::failed(
                            QStringLiteral("Pairing request expired on the host.")));
                        return;
                    }
                    if (reply.status && *reply.status == 200) {
                        QJsonObject answer;
                        bool read = true;
                        // An answer that cannot be read counts as no answer: the next round asks
                        // again instead of giving up the pairing.
                        try {
                            answer = bodyObject(reply.body);
                        } catch (const std::exception &) {
                            read = false;
                        }
                        if (read
                            && answer.value(QStringLiteral("status"))
                                != QJsonValue(QStringLiteral("pending"))) {
                            // Approved and denied both come back as a success of the polling;
                            // _finishPairing tells them apart.
                            finish(SyncOutcome<QJsonObject>::success(answer));
                            return;
                        }
                    }
                    // Reached when the request is still pending and also when a poll timed out or
                    // got another status, so a short loss of the network does not end the wait.
                    _pollApproval(host, port, requestId, waited, finish);
                } catch (...) {
                    finish(
                        SyncOutcome<QJsonObject>::failed(_sentenceOf(std::current_exception(), "pairing")));
                }
            },
            QPair<QString, QString>(QStringLiteral("requestId"), requestId));
    });
}

// Removes the pairing on this device only; the hub is not told. It throws to the caller when
// another change of the hub list is still waiting for the keyring, as it has no reply to report
// through.
void LanSyncService::forgetHub(const PairedHub &hub)
{
    if (_hubsToStore)
        throw StateError(kKeyringBusy);
    // Forgotten once the storage has forgotten it too.
    QList<PairedHub> hubs = _pairedHubs;
    // Asks for both id and address to match, narrower than the test in _finishPairing, so just the
    // chosen entry goes.
    hubs.removeIf([&hub](const PairedHub &other) { return other.deviceId == hub.deviceId && other.host == hub.host; });
    _hubsToStore = hubs;
    _setKeyringTask(KeyringTask::forget, hub.deviceId, true);
    Q_EMIT changed();
    _persist(kSecretHubs, [this, hub, hubs](const std::optional<SecureStorageError> &failure) {
        _hubsToStore.reset();
        _setKeyringTask(KeyringTask::forget, hub.deviceId, false);
        if (failure)
            _statusMessage = hub.name + QStringLiteral(" stays paired: the keyring did not save its removal (")
                + _keyringReason(*failure) + QStringLiteral("). Unlock the keyring and try again.");
        else
            _pairedHubs = hubs;
        Q_EMIT changed();
    });
}

void LanSyncService::fetchPeers(const PairedHub &hub, QObject *receiver, SyncReply<QList<SyncPeer>> reply)
{
    const SyncReply<QList<SyncPeer>> done = guardedReply(receiver, std::move(reply));
    _client->get(
        hub.host, hub.port, QStringLiteral("/v1/peers"),
        { { QByteArrayLiteral("x-corvane-token"), hub.token.toUtf8() } }, kPeersTimeoutMs, this,
        [this, hub, done](const LanReply &reply) {
            try {
                if (!reply.status)
                    throw TransportFailure(reply.message);
                if (*reply.status != 200)
                    throw StateError(QStringLiteral("Not connected to ") + hub.name);
                const QJsonObject body = bodyObject(reply.body);
                const QJsonObject hubInfo = body.value(QStringLiteral("hub")).toObject();
                QList<SyncPeer> peers;
                // The hub itself heads the list. It has just answered, so its last-seen time is
                // now; what it leaves out is filled from the stored pairing.
                peers.append(
                    SyncPeer { optionalString(hubInfo, QStringLiteral("deviceId"), hub.deviceId),
                               cleanPeerText(optionalString(hubInfo, QStringLiteral("name"), hub.name)),
                               cleanPeerText(optionalString(hubInfo, QStringLiteral("platform"),
                                                            QStringLiteral("desktop"))),
                               _now(), hub.host });
                // Missing members get fallbacks and an absent lastSeen stays none, so one
                // incomplete entry does not spoil the list.
                for (const QJsonValue &element : body.value(QStringLiteral("peers")).toArray()) {
                    const QJsonObject peer = element.toObject();
                    std::optional<QDateTime> lastSeen;
                    if (peer.value(QStringLiteral("lastSeen")).isString())
                        lastSeen = parseIso8601(peer.value(QStringLiteral("lastSeen")).toString());
                    peers.append(SyncPeer {
                        optionalString(peer, QStringLiteral("deviceId"), QString()),
                        cleanPeerText(optionalString(peer, QStringLiteral("name"), QStringLiteral("Device"))),
                        cleanPeerText(
                            optionalString(peer, QStringLiteral("platform"), QStringLiteral("device"))),
                        lastSeen, hub.host });
                }
                done(SyncOutcome<QList<SyncPeer>>::success(peers));
            } catch (...) {
                done(SyncOutcome<QList<SyncPeer>>::failed(
                    _sentenceOf(std::current_exception(), "listing a hub's devices")));
            }
        });
}

// For a sync with one chosen hub. A failure is written to the status line here, whereas _syncNext
// puts failures into its combined line; _exchange itself leaves that to them.
void LanSyncService::syncWithHub(const PairedHub &hub, QObject *receiver, SyncReply<QString> reply)
{
    const SyncReply<QString> done = guardedReply(receiver, std::move(reply));
    _exchange(hub, [this, hub, done](SyncOutcome<QString> outcome) {
        if (!outcome.ok()) {
            // The line of an earlier success must not stay up after a failure.
            _statusMessage = hub.name + QStringLiteral(": failed (") + outcome.failure + QLatin1Char(')');
            Q_EMIT changed();
        }
        done(std::move(outcome));
    });
}

// One exchange in order: pull the hub's vault, merge it, seal the result, push it back. `finish`
// gets the line for the user or the failure. Each stage runs in a later callback and checks again
// that sync was not paused since the exchange began.
void LanSyncService::_exchange(const PairedHub &hub, SyncReply<QString> finish)
{
    const auto fail = [finish](std::exception_ptr error) {
        finish(SyncOutcome<QString>::failed(_sentenceOf(error, "sync")));
    };
    if (_hubSyncPaused) {
        finish(SyncOutcome<QString>::failed(kSyncPaused));
        return;
    }
    _lastError.reset();
    const quint64 epoch = _syncEpoch;
    _client->get(
        hub.host, hub.port, QStringLiteral("/v1/vault"), vaultHeaders(hub), _vaultTimeoutMs, this,
        [this, hub, epoch, finish, fail](LanReply pull) {
            // Taken before the merge, so the clock comparison does not include the time spent
            // merging.
            const QDateTime arrived = _now();
            try {
                if (!pull.status)
                    throw TransportFailure(pull.message);
                // Sync paused (all data deleted) while the pull was under
                // way: what it brought is dropped, not merged.
                if (!_exchangeStillWanted(epoch))
                    throw StateError(kSyncPaused);
                if (*pull.status == 403)
                    throw StateError(QStringLiteral("Session expired — pair again with ") + hub.name);
                if (pausedThere(pull))
                    throw StateError(QStringLiteral("Sync is paused on ") + hub.name + QLatin1Char('.'));
                // With a status other than those handled above there is nothing to merge, but this
                // vault is still sealed and pushed.
                const bool pulled = *pull.status == 200;
                // Opening and merging what came, then reading and sealing
                // this vault for the push, on the store's worker.
                VaultWorker::of(_store).run<PulledAndSealed>(
                    [context = VaultPayload::Context::of(_store),
                     body = pulled ? std::exchange(pull.body, {}) : QByteArray(), pulled, pin = hub.pin,
                     stillWanted = _stillWantedCheck(epoch)](Database &db) mutable {
                        PulledAndSealed step;
                        if (pulled) {
                            VaultPayload merge(context, db);
                            step.counts
                                = merge.mergeFromExportUtf8(_openVault(std::move(body), pin), stillWanted);
                            step.hubClock = merge.exportedAt();
                        }
                        // Asked again after the merge and also when nothing was merged, so a
                        // paused sync does not go on to read and seal the vault.
                        stillWanted();
                        // Exported after the merge, so the push already holds what was just pulled
                        // and the hub gets the combined state.
                        step.push = VaultPayload(context, db).exportSealed(pin);
                        return step;
                    },
                    this,
                    [this, hub, epoch, arrived, finish, fail](PulledAndSealed step) {
                        try {
                            // Noted before the check for a pause: the rows are in the store by
                            // now, whatever becomes of the push.
                            if (step.counts.rowsWritten() > 0)
                                _pulledSomething = true;
                            if (!_exchangeStillWanted(epoch))
                                throw StateError(kSyncPaused);
                            _noteClockOf(hub.deviceId, step.hubClock, arrived);
                            _push(hub, std::move(step), epoch, finish);
                        } catch (...) {
                            fail(std::current_exception());
                        }
                    },
                    [this, fail](const std::exception_ptr &error) {
                        // What the stopped merge committed gets its alerts too.
                        if (stoppedPartWay(error))
                            _pulledSomething = true;
                        fail(error);
                    },
                    VaultWorker::Reload::AfterChange);
            } catch (...) {
                fail(std::current_exception());
            }
        });
}

// The second half of _exchange: sends the sealed vault and words the result from both sides'
// counts.
void LanSyncService::_push(const PairedHub &hub, PulledAndSealed step, quint64 epoch,
                           const SyncReply<QString> &finish)
{
    const auto fail = [finish](std::exception_ptr error) {
        finish(SyncOutcome<QString>::failed(_sentenceOf(error, "sync")));
    };
    const int pulled = step.counts.reportsAdded + step.counts.careRowsAdded;
    // Kept apart from `pulled`, which counts new rows only; the hub is told this number in a
    // header for its own line.
    const int updatedHere = step.counts.rowsUpdated();
    // The hub's line counts what this pull took from it, as this line does.
    LanHttpClient::Headers headers = vaultHeaders(hub);
    headers.append({ kPulledUpdatesHeader, QByteArray::number(updatedHere) });
    _client->post(
        hub.host, hub.port, QStringLiteral("/v1/vault"), headers, std::exchange(step.push, {}),
        _vaultTimeoutMs, this, [this, hub, pulled, updatedHere, epoch, finish, fail](const LanReply &push) {
            try {
                if (!push.status)
                    throw TransportFailure(push.message);
                if (pausedThere(push))
                    throw StateError(QStringLiteral("Sync is paused on ") + hub.name + QLatin1Char('.'));
                int pushed = 0;
                std::optional<int> updatedThere;
                if (*push.status == 200) {
                    // The rows the hub wrote; a hub that tells its updates
                    // apart has them among these.
                    const QJsonObject answer = bodyObject(push.body);
                    updatedThere = sentCount(answer, QStringLiteral("rowsUpdated"));
                    // The hub's counts contain its updates, so they are taken off: 5 reports and 4
                    // care rows with 3 updated give 6 new rows. A hub that sends no rowsUpdated
                    // has nothing taken off, and the result does not fall below 0 whatever it
                    // sends.
                    pushed = std::max(0,
                                      countOf(answer, QStringLiteral("reportsAdded"))
                                          + countOf(answer, QStringLiteral("careRowsAdded"))
                                          - updatedThere.value_or(0));
                }
                // Sync may have been paused while the push was under way; the exchange is then
                // reported as paused and not recorded as a sync.
                if (!_exchangeStillWanted(epoch))
                    throw StateError(kSyncPaused);
                _lastSyncByDevice.insert(hub.deviceId, _now());
                const QString line = QStringLiteral("Synced with ") + hub.name + QStringLiteral(": pulled ")
                    + QString::number(pulled) + QStringLiteral(", they added ") + QString::number(pushed)
                    + QStringLiteral(" from us (reports + care)") + updatesNote(updatedHere, updatedThere);
                _statusMessage = line;
                Q_EMIT changed();
                finish(SyncOutcome<QString>::success(line));
            } catch (...) {
                fail(std::current_exception());
            }
        });
}

// The state of one run over the paired hubs. `hubs` is a copy, so pairing or forgetting a hub
// meanwhile does not disturb it. One line is added per finished hub, so the number of lines is
// also the index of the next hub.
struct LanSyncService::AllRun
{
    QList<PairedHub> hubs;
    QStringList lines;
    std::function<void(QString)> done;
};

void LanSyncService::syncAllHubs(QObject *receiver, std::function<void(QString)> done)
{
    // `done` takes only a text, so the reply is wrapped; a missing value becomes an empty text,
    // and an absent callback is allowed.
    const SyncReply<QString> reply = guardedReply<QString>(receiver, [done](SyncOutcome<QString> outcome) {
        if (done)
            done(outcome.value.value_or(QString()));
    });
    // Answered from the event loop, like a run that has to wait for a hub.
    if (_pairedHubs.isEmpty()) {
        QTimer::singleShot(
            0, this, [reply] { reply(SyncOutcome<QString>::success(QStringLiteral("No paired desktops"))); });
        return;
    }
    auto run = std::make_shared<AllRun>();
    run->hubs = _pairedHubs;
    run->done = [reply](QString text) { reply(SyncOutcome<QString>::success(std::move(text))); };
    _syncNext(run);
}

// Hubs are taken one after another, so what was pulled from the first is already in the vault
// pushed to the second.
void LanSyncService::_syncNext(const std::shared_ptr<AllRun> &run)
{
    if (run->lines.size() == run->hubs.size()) {
        _statusMessage = run->lines.join(QStringLiteral(" · "));
        Q_EMIT changed();
        run->done(*_statusMessage);
        return;
    }
    const PairedHub hub = run->hubs.at(run->lines.size());
    _exchange(hub, [this, run, hub](SyncOutcome<QString> outcome) {
        // A failed hub adds its line like a successful one and the run goes on. The line must be
        // added before the next call, or the same hub would be taken again.
        run->lines.append(outcome.ok()
                              ? *outcome.value
                              : hub.name + QStringLiteral(": failed (") + outcome.failure + QLatin1Char(')'));
        _syncNext(run);
    });
}

// Leaves quietly when there is no hub, a run is under way, sync is paused or a secret waits for
// the keyring. Several triggers come close together, so a run soon after the last one is skipped
// as well.
void LanSyncService::syncQuietly()
{
    if (_pairedHubs.isEmpty() || _syncing || _hubSyncPaused || _keyringWaiting)
        return;
    if (_lastQuietSyncAt && _lastQuietSyncAt->msecsTo(_now()) < kQuietSyncGapMs)
        return;
    // The run starts from the event loop: a caller (start-up, a resume)
    // never waits for a hub that does not answer.
    _syncing = true;
    QTimer::singleShot(0, this, &LanSyncService::_runQuietSync);
}

void LanSyncService::_runQuietSync()
{
    // Reset here and set by the exchanges of the run, so the end can tell whether something was
    // merged.
    _pulledSomething = false;
    try {
        syncAllHubs(this, [this](const QString &) {
            // Clears the flag however this callback ends; while it stays set, syncQuietly refuses
            // to start a run.
            const auto done = qScopeGuard([this] { _syncing = false; });
            _guarded("background sync", [this] {
                // Counted from the end of a run and also when its hubs failed, so unreachable hubs
                // are not tried again before the gap has passed.
                _lastQuietSyncAt = _now();
                // Called once per run and not per hub, and only when rows were merged, including
                // those a stopped merge had committed.
                if (_pulledSomething && _afterQuietMerge)
                    _afterQuietMerge();
            });
        });
    } catch (const std::exception &error) {
        _syncing = false;
        qDebug().noquote() << QStringLiteral("Corvane: background sync failed:") << error.what();
    } catch (...) {
        _syncing = false;
    }
}

void LanSyncService::scheduleSyncSoon()
{
    if (_pairedHubs.isEmpty() || _hubSyncPaused)
        return;
    // Starting the timer again restarts its delay, so a series of quick changes leads to one sync
    // after the last of them.
    _syncSoonTimer.start(kSyncSoonDelayMs);
}

void LanSyncService::startAutoSync()
{
    if (_hubSyncPaused)
        return;
    _autoSyncTimer.start(kAutoSyncIntervalMs);
    // A first run follows at once instead of after a full interval; syncQuietly still applies its
    // own conditions.
    syncQuietly();
}

// Stops only what has not begun. An exchange under way is ended by the epoch that pauseHubSync
// raises.
void LanSyncService::stopAutoSync()
{
    _autoSyncTimer.stop();
    _syncSoonTimer.stop();
}

// Made for the worker: it holds the shared gate and not the service. The throw is how a merge is
// made to stop, and its sentence is the one the user reads.
std::function<void()> LanSyncService::_stillWantedCheck(quint64 epoch) const
{
    return [gate = _gate, epoch] {
        // Both tests are needed. An exchange begun at epoch 4 sees `paused` during the pause;
        // after a quick resume that is false again, but the epoch is 5, and the old exchange still
        // stops.
        if (gate->paused || gate->epoch != epoch)
            throw StateError(kSyncPaused);
    };
}

// Copies both values to the worker's side; it has to follow each change of either member, or a
// running merge would act on the old state.
void LanSyncService::_noteSyncGate()
{
    _gate->paused = _hubSyncPaused;
    _gate->epoch = _syncEpoch;
}

void LanSyncService::pauseHubSync()
{
    // Stopped at once, stored after: the pause holds for this run even when
    // the preference cannot be written.
    _hubSyncPaused = true;
    // Raised here and not lowered on resume, so exchanges from before the pause stay unwanted for
    // good.
    ++_syncEpoch;
    _noteSyncGate();
    stopAutoSync();
    Q_EMIT changed();
    _preferences.setBool(kPrefSyncPaused, true);
}

void LanSyncService::resumeHubSync()
{
    _preferences.setBool(kPrefSyncPaused, false);
    _hubSyncPaused = false;
    _noteSyncGate();
    // Only the line about the pause is cleared; another message stays up.
    if (_statusMessage == kSyncPaused)
        _statusMessage.reset();
    // Comes after the flag and the gate are reset, since startAutoSync does nothing while sync is
    // paused.
    startAutoSync();
    Q_EMIT changed();
}

} // namespace corvane
