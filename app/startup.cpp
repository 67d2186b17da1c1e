#include "startup.h"

#include "boot_error_app.h"
#include "dart_date.h"
#include "data/local_store.h"
#include "data/secure_keys.h"
#include "desktop.h"
#include "features/medicines/dose_wait_controller.h"
#include "notifications/reminder_notifications.h"
#include "number_text.h"
#include "platform/clock.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <QMainWindow>

#include <algorithm>

namespace corvane {

namespace {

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
    // The passphrase is read only when no kept key opens the vault.
    return QStringList { SecureKeys::kDatabaseRawKeyName,   AppLockController::kEnabledKey,
                         AppLockController::kBiometricKey,  AppLockController::kPrivacyScreenKey,
                         AppLockController::kPinKey,        ThemeController::storageKey }
        + LanSyncService::secretKeysReadByInit();
}

Startup::Startup(StartupEnvironment environment)
    : _env(std::move(environment))
{ }

Startup::~Startup()
{
    // The root holds on to the objects below; it goes first.
    delete _root;
    _env.notifications.onDoseAction = nullptr;
}

void Startup::run(QMainWindow &window)
{
    configureDesktopWindow(window);
    _boot();
    if (succeeded())
        _root = new LumenaryApp(*_store, *_lock, *_theme, *_sync, _env.platform);
    else
        _root = new CorvaneBootErrorApp(
            _bootError && !_bootError->error.isEmpty() ? _bootError->error : QStringLiteral("Startup failed"),
            _bootError ? std::optional<QString>(_bootError->stack) : std::nullopt);
    // In place before the window first shows, so its first frame is the root's.
    window.setCentralWidget(_root);
    showDesktopWindow(window);
}

void Startup::_boot()
{
    // Only what() is shown and logged: the engine's errors carry no SQL, and
    // the key is never part of SQL text anyway.
    try {
        _env.initDatabase();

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

        _lock = std::make_unique<AppLockController>(_env.secureStorage, _env.biometrics, _env.platform.clock);
        _lock->load();

        _theme = std::make_unique<ThemeController>(_env.secureStorage);
        _theme->load();

        _sync = _env.makeSync
            ? _env.makeSync(*_store)
            : std::make_unique<LanSyncService>(*_store, _env.secureStorage, _env.platform.preferences);
        // What arrives by a background sync gets its alerts like a local edit.
        _sync->setAfterQuietMerge([this] { _rearmAlerts(); });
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
    } catch (...) {
        _bootError = reportCurrentException();
        logErrorReport(QStringLiteral("Corvane boot failed: "), *_bootError);
    }
}

void Startup::_rearmAlerts()
{
    QList<ReminderRecord> reminders;
    for (const ProfileRecord &profile : _store->profiles())
        reminders += _store->rollForwardRecurring(profile.id);
    const QList<MedicationScheduleInfo> schedules = _store->listAllMedicationSchedules();
    const QList<DbRow> habits = _store->listAllHabits();

    const bool habitAlertOn = std::any_of(habits.cbegin(), habits.cend(), [](const DbRow &habit) {
        return habit.value(QStringLiteral("reminder_enabled")) == QVariant(1);
    });
    if (!reminders.isEmpty() || !schedules.isEmpty() || habitAlertOn)
        _env.notifications.ensurePermission();

    _env.notifications.rescheduleAll(reminders);
    _env.notifications.rescheduleAllDoses(schedules);
    _env.notifications.rescheduleAllHabits(habits);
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
