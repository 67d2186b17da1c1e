/*
 * Replaces the collaborators of start-up and of the root with fakes that write each call as a
 * named step into one shared StepLog. The order of calls across storage, sync, notifications and
 * dose wait can then be compared as a single list of strings. A test names one step as failing,
 * and the fake that reaches it throws from inside the call. The fakes keep only a reference to the
 * log, so the log has to outlive them.
 */
#pragma once

#include "data/secure_keys.h"
#include "features/medicines/dose_wait_controller.h"
#include "notifications/reminder_notifications.h"
#include "platform/deep_link_source.h"
#include "platform/memory_secure_storage.h"
#include "security/app_lock_controller.h"
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::test {

// The steps the fakes saw, in order, and the step that is to fail.
struct StepLog
{
    QStringList steps;
    // Compared with the whole name, including a count at its end, as in
    // "notifications.replaceAllDoses:0". While empty it matches none of the steps used here.
    QString failing;
    // How the failing step fails.
    std::function<void(const QString &step)> fail
        = [](const QString &step) { throw StateError(step + QStringLiteral(" broke")); };
    // Runs at every step, before it fails.
    std::function<void()> observe;

    void step(const QString &name)
    {
        // Entered before it can fail, so a step that ends the boot is the last one in the list.
        steps.append(name);
        if (observe)
            observe();
        if (name == failing)
            fail(name);
    }
};

// Secure storage that logs the first read of the keys the store, the lock
// and the theme start with, as those objects loading.
class StepStorage : public MemorySecureStorage
{
public:
    explicit StepStorage(StepLog &log)
        : _log(log)
    { }

    std::optional<QString> read(const QString &key) override
    {
        // Both database keys belong to "store.open", so opening the store is one step whichever
        // key is read first.
        static const QHash<QString, QString> owners = {
            { SecureKeys::kDatabaseKeyName, QStringLiteral("store.open") },
            { SecureKeys::kDatabaseRawKeyName, QStringLiteral("store.open") },
            { AppLockController::kEnabledKey, QStringLiteral("lock.load") },
            { ThemeController::storageKey, QStringLiteral("theme.load") },
        };
        const QString owner = owners.value(key);
        // Only the first read of an owner is logged. A test that clears the steps gets the owner
        // logged again on the next start.
        if (!owner.isEmpty() && !_log.steps.contains(owner))
            _log.step(owner);
        else if (!owner.isEmpty() && owner == _log.failing)
            // A failing step fails again when the store falls back to its other key.
            _log.fail(owner);
        return MemorySecureStorage::read(key);
    }

private:
    StepLog &_log;
};

class StepSync : public LanSyncService
{
public:
    StepSync(LocalStore &store, StepLog &log)
        : LanSyncService(store)
        , _log(log)
    { }

    void init() override
    {
        // Logged before the base class works, so a step that is to fail throws before any real
        // work is done.
        _log.step(QStringLiteral("sync.init"));
        LanSyncService::init();
    }
    void startAutoSync() override
    {
        _log.step(QStringLiteral("sync.startAutoSync"));
        LanSyncService::startAutoSync();
    }
    void stopAutoSync() override
    {
        _log.step(QStringLiteral("sync.stopAutoSync"));
        LanSyncService::stopAutoSync();
    }
    // The base class is not called, so no sync round runs; the log only shows that one was asked
    // for.
    void syncQuietly() override { _log.step(QStringLiteral("sync.syncQuietly")); }

private:
    StepLog &_log;
};

class StepNotifications : public ReminderNotifications
{
public:
    explicit StepNotifications(StepLog &log)
        : _log(log)
    { }

    void init() override { _log.step(QStringLiteral("notifications.init")); }
    bool ensurePermission() override
    {
        _log.step(QStringLiteral("notifications.ensurePermission"));
        // Permission counts as granted, so a test sees whether it was asked for and the boot goes
        // on.
        return true;
    }
    void rescheduleAll(const QList<ReminderRecord> &reminders) override
    {
        // The number of entries is part of the step's name: two reminders give
        // "notifications.rescheduleAll:2".
        _log.step(QStringLiteral("notifications.rescheduleAll:%1").arg(reminders.size()));
    }
    void replaceAllDoses(const QList<MedicationScheduleInfo> &schedules) override
    {
        _log.step(QStringLiteral("notifications.replaceAllDoses:%1").arg(schedules.size()));
    }
    void rescheduleAllHabits(const QList<DbRow> &habits) override
    {
        _log.step(QStringLiteral("notifications.rescheduleAllHabits:%1").arg(habits.size()));
    }
    void snoozeDoseInMinutes(const QString &medicationId, const QString &time) override
    {
        _log.step(QStringLiteral("notifications.snooze:") + medicationId + QLatin1Char('@') + time);
    }

private:
    StepLog &_log;
};

class StepDoseWait : public DoseWaitController
{
public:
    explicit StepDoseWait(StepLog &log)
        : _log(log)
    { }

    // Nothing is loaded or armed; both calls leave just their step.
    void load() override { _log.step(QStringLiteral("doseWait.load")); }
    void rearmAlert() override { _log.step(QStringLiteral("doseWait.rearmAlert")); }

private:
    StepLog &_log;
};

// Deep links handed in by the test.
class ScriptedLinks : public DeepLinkSource
{
public:
    std::optional<QString> launchLink;
    bool launchLinkFails = false;

    std::optional<QString> initialLink() override
    {
        // The flag wins over launchLink, so a link set as well is not returned.
        if (launchLinkFails)
            throw StateError(QStringLiteral("No launch link today."));
        return launchLink;
    }
    // Emits at once, so slots connected directly have run when this returns.
    void arrive(const QString &link) { Q_EMIT linkReceived(link); }
};

} // namespace corvane::test
