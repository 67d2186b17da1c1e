#pragma once

#include "data/catalog_assets.h"
#include "data/corvane_database.h"
#include "error_report.h"
#include "lumenary_app.h"
#include "sync/lan_sync_service.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace corvane {

class AlertRearm;
class AppLockController;
class Biometrics;
class DoseWaitController;
class LocalStore;
class ReminderNotifications;
class SecureStorage;
class ThemeController;

// What start-up needs of the machine. main() fills it with the real
// services; a test fills it with fakes.
struct StartupEnvironment
{
    SecureStorage &secureStorage;
    Biometrics &biometrics;
    ReminderNotifications &notifications;
    DoseWaitController &doseWait;
    AppPlatform platform;
    QString documentsDir {};
    QString appSupportDir {};
    QString attachmentTempDir {};
    CatalogAssets catalogAssets {}; // the shipped catalogue and medicine library
    std::function<void()> initDatabase = initCorvaneDatabase;
    // None: the real service on the secure storage and preferences above.
    std::function<std::unique_ptr<LanSyncService>(LocalStore &)> makeSync {};
};

// The secure-storage entries the start-up steps read, in the order they
// read them (the lock PIN only when the lock is on), and last the vault's
// passphrase, which background work may need later.
QStringList startupSecretKeys();

// The start of the application, in its fixed order: the window is set up
// and kept hidden, the database layer and the four long-lived objects (the
// store, the lock, the theme and the sync service) come up, the alerts are
// re-armed, and only then is the window shown with the root in it, or with
// the boot-error screen when any of that failed. The objects live as long as
// this does; the window must not outlive it.
class Startup
{
public:
    explicit Startup(StartupEnvironment environment);
    ~Startup();
    Q_DISABLE_COPY_MOVE(Startup)

    // Runs every step once.
    void run(QMainWindow &window);

    bool succeeded() const { return !_bootError && _store && _lock && _theme && _sync; }
    const std::optional<ErrorReport> &bootError() const { return _bootError; }
    LocalStore *store() const { return _store.get(); }
    AppLockController *lock() const { return _lock.get(); }
    ThemeController *theme() const { return _theme.get(); }
    LanSyncService *sync() const { return _sync.get(); }
    // What keeps the alerts armed; none before the store has opened.
    AlertRearm *alertRearm() const { return _rearm; }
    // The LumenaryApp or the CorvaneBootErrorApp in the window.
    QWidget *root() const { return _root; }

    // The lock file in the vault folder, held while the vault is open.
    static inline const QString kVaultLockFileName = QStringLiteral(".corvane.lock");

private:
    void _lockVault();
    // Only once this run has the vault open under its lock.
    void _emptyOpenedCopies() const;
    void _boot();
    // Stops the start when the stored keys show a vault that is not there.
    void _checkVaultIsThere();
    void _setRoot();
    // The boot screen's answer to a vault that was away: once more, or, as
    // the user chose, with a new empty vault.
    void _bootAgain(bool newVault);
    void _loadAttachmentKey();
    void _readRecoveryKeyState();
    void _rearmAlerts();
    void _onDoseAction(const QString &action, const QString &medicationId, const QString &time);

    StartupEnvironment _env;
    // Released only after the store has closed the vault.
    std::unique_ptr<QLockFile> _vaultLock;
    std::unique_ptr<LocalStore> _store;
    std::unique_ptr<AppLockController> _lock;
    std::unique_ptr<ThemeController> _theme;
    std::unique_ptr<LanSyncService> _sync;
    AlertRearm *_rearm = nullptr; // the store's child
    std::optional<ErrorReport> _bootError;
    QPointer<QWidget> _root;
    QPointer<QMainWindow> _window;
    // Set once the vault is open under this run's lock.
    bool _ownsOpenedCopies = false;
    bool _vaultAway = false;
    bool _newVaultChosen = false;
};

} // namespace corvane
