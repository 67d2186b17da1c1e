#include "startup.h"

#include "boot_error_app.h"
#include "dart_date.h"
#include "data/legacy_user_db.h"
#include "data/local_store.h"
#include "data/private_temp_dir.h"
#include "data/recovery_backup.h"
#include "data/secure_keys.h"
#include "desktop.h"
#include "features/medicines/dose_wait_controller.h"
#include "notifications/alert_rearm.h"
#include "notifications/first_failure.h"
#include "notifications/reminder_notifications.h"
#include "number_text.h"
#include "platform/clock.h"
#include "platform/secure_storage.h"
#include "security/app_lock_controller.h"
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMainWindow>

namespace corvane {

namespace {

// The vault file is not where the stored keys show one was made.
class VaultAwayError : public StateError
{
public:
    explicit VaultAwayError(const QString &folder)
        : StateError(QStringLiteral("Your vault is not in its folder %1, though this PC's keyring holds its keys, "
                                    "so a vault was made there before. If that folder is on a drive that is not "
                                    "mounted (a USB drive, a network share), connect it and choose Try again. "
                                    "Choose Start a new vault only if the old vault is gone for good: the new "
                                    "one starts empty.")
                         .arg(QDir::toNativeSeparators(folder)))
    { }
};

// Today's slot of a dose time "HH:MM": a part that is not a number counts as
// 0, and a time without a colon is on the hour.
QDateTime doseSlotTime(const QDateTime &now, const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    const int hour = int(parseInt(parts.at(0)).value_or(0));
    const int minute = parts.size() > 1 ? int(parseInt(parts.at(1)).value_or(0)) : 0;
    const QDate today = now.date();
    return lenientLocalDateTime(today.year(), today.month(), today.day(), hour, minute);
}

} // namespace

QStringList startupSecretKeys()
{
    return QStringList { SecureKeys::kDatabaseRawKeyName, SecureKeys::kBlobKeyName,
                         AppLockController::kEnabledKey,  AppLockController::kBiometricKey,
                         AppLockController::kPrivacyScreenKey, AppLockController::kPinKey,
                         ThemeController::storageKey,    RecoveryBackup::kVerifyKey,
                         RecoveryBackup::kSecretKey }
        + LanSyncService::secretKeysReadByInit() + QStringList { SecureKeys::kDatabaseKeyName };
}

Startup::Startup(StartupEnvironment environment)
    : _env(std::move(environment))
{ }

Startup::~Startup()
{
    // The root holds on to the objects below; it goes first.
    delete _root;
    _env.notifications.onDoseAction = nullptr;
    // Another start may hold the vault and have copies open there.
    if (_ownsOpenedCopies)
        _emptyOpenedCopies();
}

void Startup::_emptyOpenedCopies() const
{
    // Decrypted copies of attachments never outlive a run. A folder that
    // cannot be emptied is reported; opening an attachment checks it again.
    if (_env.attachmentTempDir.isEmpty())
        return;
    try {
        resetPrivateTempDir(_env.attachmentTempDir);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Corvane: ") + QString::fromUtf8(e.what());
    }
}

void Startup::run(QMainWindow &window)
{
    configureDesktopWindow(window);
    _window = &window;
    _boot();
    _setRoot();
    showDesktopWindow(window);
}

void Startup::_setRoot()
{
    const QString error
        = _bootError && !_bootError->error.isEmpty() ? _bootError->error : QStringLiteral("Startup failed");
    if (succeeded())
        _root = new LumenaryApp(*_store, *_lock, *_theme, *_sync, _env.platform);
    else if (_vaultAway)
        _root = new CorvaneBootErrorApp(
            error, { { QStringLiteral("Try again"), [this] { _bootAgain(false); } },
                     { QStringLiteral("Start a new vault"), [this] { _bootAgain(true); } } });
    else
        // The error's type is for the log; the screen says what to do.
        _root = new CorvaneBootErrorApp(error, std::nullopt);
    // In place before the window first shows, so its first frame is the root's.
    _window->setCentralWidget(_root);
}

void Startup::_bootAgain(bool newVault)
{
    // Runs from the boot screen's button: nothing may escape.
    try {
        if (!_window)
            return;
        _newVaultChosen = newVault;
        _sync.reset();
        _theme.reset();
        _lock.reset();
        _store.reset();
        _rearm = nullptr;
        _ownsOpenedCopies = false;
        _vaultLock.reset();
        _bootError.reset();
        _vaultAway = false;
        _boot();
        _setRoot();
    } catch (...) {
        logErrorReport(QStringLiteral("Corvane boot failed: "), reportCurrentException());
    }
}

void Startup::_lockVault()
{
    // Reached only for a vault that is there, a first start or a new vault
    // the user chose: only then is its folder made.
    if (!QFileInfo::exists(_env.documentsDir))
        ensurePrivateDir(_env.documentsDir);
    // Held on the vault folder itself, so that two starts that cannot reach
    // each other (other sessions, other runtime folders) never both open it.
    auto lock = std::make_unique<QLockFile>(QDir(_env.documentsDir).filePath(kVaultLockFileName));
    // Only the lock of a process that has ended is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw StateError(QStringLiteral("Corvane is already open with this vault, in another window or "
                                            "another session. Close it there, then open Corvane again."));
        throw StateError(QStringLiteral("Could not lock the vault folder ") + _env.documentsDir
                         + QStringLiteral(". Check that you can write to it, then open Corvane again."));
    }
    _vaultLock = std::move(lock);
}

void Startup::_boot()
{
    // Only what() is shown and logged: the engine's errors carry no SQL, and
    // the key is never part of SQL text anyway.
    try {
        _env.initDatabase();
        // One unlock of the keyring, before anything is read from it: a
        // locked keyring answers reads with "no such item", and nothing read
        // so could be believed. Closed, it ends the start here, with nothing
        // written.
        _env.secureStorage.prepare();
        // A vault that is away is said before anything is made or written.
        _checkVaultIsThere();
        _lockVault();

        auto store = std::make_unique<LocalStore>(StoreEnvironment {
            .secureStorage = _env.secureStorage,
            .clock = _env.platform.clock,
            .documentsDir = _env.documentsDir,
            .appSupportDir = _env.appSupportDir,
            .attachmentTempDir = _env.attachmentTempDir,
            .catalogAssets = _env.catalogAssets,
        });
        _store = std::move(store);
        _store->open();
        // The folder is shared by every start on this account; only one that
        // has the vault open may take the copies of another run for its own.
        _ownsOpenedCopies = true;
        _emptyOpenedCopies();
        _loadAttachmentKey();

        _lock = std::make_unique<AppLockController>(_env.secureStorage, _env.biometrics, _env.platform.clock);
        _lock->load();

        _theme = std::make_unique<ThemeController>(_env.secureStorage);
        _theme->load();

        _readRecoveryKeyState();

        _sync = _env.makeSync
            ? _env.makeSync(*_store)
            : std::make_unique<LanSyncService>(*_store, _env.secureStorage, _env.platform.preferences);
        // What arrives by a background sync gets its alerts like a local edit;
        // a merge's many changes make one pass.
        _rearm = &AlertRearm::of(*_store, _env.notifications);
        _sync->setAfterQuietMerge([this] { _rearm->request(); });
        _sync->init();

        _env.notifications.init();
        _env.notifications.onDoseAction
            = [this](const QString &action, const QString &medicationId, const QString &time) {
                  _onDoseAction(action, medicationId, time);
              };

        _env.doseWait.load();

        try {
            _rearmAlerts();
        } catch (...) {
            logErrorReport(QStringLiteral("Corvane: failed to reschedule alerts: "),
                           reportCurrentException());
        }
    } catch (const VaultAwayError &) {
        _vaultAway = true;
        _bootError = reportCurrentException();
        logErrorReport(QStringLiteral("Corvane boot failed: "), *_bootError);
    } catch (...) {
        _bootError = reportCurrentException();
        logErrorReport(QStringLiteral("Corvane boot failed: "), *_bootError);
    }
}

void Startup::_checkVaultIsThere()
{
    if (_newVaultChosen || QFileInfo::exists(QDir(_env.documentsDir).filePath(kUserDbFileName)))
        return;
    // The keys are read while the keyring is known open, so "none" means none.
    for (const QString &key : { SecureKeys::kDatabaseRawKeyName, SecureKeys::kDatabaseKeyName }) {
        const std::optional<QString> stored = _env.secureStorage.read(key);
        if (stored && !stored->isEmpty())
            throw VaultAwayError(_env.documentsDir);
    }
}

void Startup::_loadAttachmentKey()
{
    // Sync and backups need the attachment key in the background, where the
    // keyring is not asked: it is read (or made, for a vault without
    // attachments) now, while the keyring is known to be open. A key that is
    // missing leaves the attachments as they are and fails only their use.
    try {
        _store->blobFolder();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: attachment key: ") + QString::fromUtf8(error.what());
    }
}

void Startup::_readRecoveryKeyState()
{
    // Read now, while the keyring is known to be open, so that the settings
    // page knows whether a key exists after the keyring has locked again.
    // Unread, the page says it cannot tell.
    try {
        RecoveryBackup recovery(_env.secureStorage, _env.platform.clock, _env.documentsDir);
        recovery.hasRecoveryKey();
        recovery.storedRecoveryKey();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: recovery key state: ") + QString::fromUtf8(error.what());
    }
}

void Startup::_rearmAlerts()
{
    FirstFailure failure;
    failure.attempt([this] { _rearm->rearmNow(); });
    failure.attempt([this] { _env.doseWait.rearmAlert(); });
    failure.rethrow();
}

void Startup::_onDoseAction(const QString &action, const QString &medicationId, const QString &time)
{
    // Called from the alert layer: nothing may escape, and nothing is logged.
    try {
        const QDateTime slot = doseSlotTime(_env.platform.clock.now(), time);
        if (action == QLatin1String("taken")) {
            _store->logMedicationTaken(_store->activeProfileId(), medicationId, slot);
        } else if (action == QLatin1String("skip")) {
            _store->logMedicationSkipped(_store->activeProfileId(), medicationId, slot);
        } else if (action == QLatin1String("snooze15")) {
            _env.notifications.snoozeDoseInMinutes(medicationId, time);
        }
    } catch (...) { }
}

} // namespace corvane
