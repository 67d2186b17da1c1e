/*
 * Sets up a window, a seeded store and the services around it, so that a test can open a full
 * DesktopShell. SetUp() builds on RecordsFixture and adds the sync service; seed() fills the store
 * for the profile ann; newShell() puts a shell over the same store, clock, preferences, theme and
 * lock. SetUp() does not seed, so a test calls seed() itself when it needs the records.
 */
#pragma once

#include "features/shell/desktop_shell.h"
#include "platform/biometrics.h"
#include "platform/preferences.h"
#include "records/records_fixture.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <memory>

namespace corvane {

// A window over a store that holds a little of everything every page shows,
// with the services the shell takes: the ground of the tests that go through
// every page.
class SeededShellFixture : public RecordsFixture
{
public:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        // The service is bound to *store, so it can only be made once the base SetUp() has run.
        sync = std::make_unique<LanSyncService>(*store);
    }

    void TearDown() override
    {
        RecordsFixture::TearDown();
        // newShell() hands *sync to the shell, so the service is let go only after the base has
        // torn down.
        sync.reset();
    }

    void seed()
    {
        // The other report dates are counted from this one: six months back is 2 May 2025, thirty
        // days back is 3 October 2025.
        const QDateTime nov2(QDate(2025, 11, 2), QTime(8, 0));
        // The last two arguments of ranged() are the lower and upper limit: ldl 168 is above 130,
        // while hdl 52 is within its limit of at least 40. The older report below gives ldl a
        // second point, 142.
        addReport(QStringLiteral("Lipid Profile"), nov2,
                  { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
                    ranged(QStringLiteral("hdl"), QStringLiteral("52"), 40, std::nullopt) });
        addReport(QStringLiteral("Lipid Profile"), nov2.addMonths(-6),
                  { ranged(QStringLiteral("ldl"), QStringLiteral("142"), std::nullopt, 130) });
        addReport(
            QStringLiteral("Thyroid Profile"), nov2.addDays(-30),
            { ranged(QStringLiteral("tsh"), QStringLiteral("5.8"), 0.4, 4.0, QStringLiteral("uIU/mL")) });
        store->upsertProvider(
            ann.id, { .name = QStringLiteral("Dr Meera Rao"), .clinic = QStringLiteral("City Clinic") });
        store->addVisit(ann.id,
                        { .doctorName = QStringLiteral("Dr Meera Rao"),
                          .visitedAt = QDateTime(QDate(2025, 11, 5), QTime(10, 0)),
                          .reason = QStringLiteral("Cholesterol follow-up") });
        store->addMedication(ann.id,
                             { .name = QStringLiteral("Levothyroxine"),
                               .kind = QStringLiteral("allopathic"),
                               .strength = QStringLiteral("50 mcg") });
        store->addCondition(ann.id, QStringLiteral("Hypothyroidism"));
        store->addNote(ann.id,
                       { .title = QStringLiteral("Started levothyroxine"),
                         .body = QStringLiteral("Before breakfast."),
                         .whenKind = QStringLiteral("day"),
                         .startYmd = QStringLiteral("2025-11-04"),
                         .endYmd = QStringLiteral("2025-11-04") });
        store->addHabit(ann.id,
                        { .title = QStringLiteral("Walk"),
                          .kind = QStringLiteral("yes_no"),
                          .daysMask = QStringLiteral("1111111") });
        // Due six months after the newest report, and the rule repeats it at that same interval.
        store->addReminder(ann.id, QStringLiteral("retest"), QStringLiteral("Retest lipids"),
                           QDateTime(QDate(2026, 5, 2), QTime(9, 0)), QStringLiteral("ldl"),
                           QStringLiteral("FREQ=MONTHLY;INTERVAL=6"));
        store->addAllergy(ann.id, QStringLiteral("Penicillin"), QStringLiteral("Rash"), std::nullopt);
    }

    DesktopShell *newShell()
    {
        // Dereferences sync, so it must run after SetUp().
        auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        return shell;
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    // Takes biometrics, which therefore has to be declared above it.
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
};

} // namespace corvane
