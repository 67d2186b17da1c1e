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

// Ann's readings over a year, with flagged, text and single readings:
//   ldl   168 (high) Nov 2025, 150 (high) Jun 2025, 120 Jan 2025
//   hdl   35 (low) Nov 2025
//   glu   104 (high) Aug 2025, 90 Nov 2025 (normal, newest): 2 flagged latest
//   vitd  "Positive" (text) Nov 2025, and "Negative" Aug 2025
//   hb    13.4 Oct 2025
//   tsh   "5.2 mIU/L high" (text, no number) Sep 2025
class TestsFixture : public RecordsFixture
{
public:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        const QDateTime nov(QDate(2025, 11, 2), QTime(8, 0));
        addReport(QStringLiteral("Lipids Jan"), QDateTime(QDate(2025, 1, 10), QTime(8, 0)),
                  { ranged(QStringLiteral("ldl"), QStringLiteral("120"), std::nullopt, 130) });
        addReport(QStringLiteral("Lipids Jun"), QDateTime(QDate(2025, 6, 10), QTime(8, 0)),
                  { ranged(QStringLiteral("ldl"), QStringLiteral("150"), std::nullopt, 130) });
        addReport(QStringLiteral("Glucose"), QDateTime(QDate(2025, 8, 14), QTime(7, 30)),
                  { ranged(QStringLiteral("glu"), QStringLiteral("104"), 70, 100),
                    line(QStringLiteral("vitd"), QStringLiteral("Negative")) });
        addReport(QStringLiteral("Thyroid"), QDateTime(QDate(2025, 9, 1), QTime(9, 0)),
                  { line(QStringLiteral("tsh"), QStringLiteral("5.2 mIU/L high")) });
        addReport(QStringLiteral("Blood count"), QDateTime(QDate(2025, 10, 20), QTime(9, 0)),
                  { ranged(QStringLiteral("hb"), QStringLiteral("13.4"), 12, 16, QStringLiteral("g/dL")) });
        lipids = addReport(QStringLiteral("Lipids Nov"), nov,
                           { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
                             ranged(QStringLiteral("hdl"), QStringLiteral("35"), 40, std::nullopt),
                             ranged(QStringLiteral("glu"), QStringLiteral("90"), 70, 100),
                             line(QStringLiteral("vitd"), QStringLiteral("Positive")) });
    }

    ReportRecord lipids;
};

// The same readings, and what a desktop shell over them needs.
class TestsShellFixture : public TestsFixture
{
public:
    void TearDown() override
    {
        TestsFixture::TearDown();
        sync.reset();
    }

    DesktopShell *openShell()
    {
        sync = std::make_unique<LanSyncService>(*store);
        auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        return shell;
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
};

} // namespace corvane
