#pragma once

#include "support/fake_file_services.h"
#include "support/screen_fixture.h"

#include "data/drug_index.h"
#include "features/settings/settings_screen.h"
#include "platform/biometrics.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QLabel>

#include <atomic>
#include <memory>

namespace corvane {

// Biometric unlock that can be made available.
class SettingsBiometrics : public Biometrics
{
public:
    bool enrolled = false;
    bool isDeviceSupported() override { return enrolled; }
    bool canCheckBiometrics() override { return enrolled; }
    QList<BiometricKind> enrolledBiometrics() override
    {
        return enrolled ? QList<BiometricKind> { BiometricKind::Fingerprint } : QList<BiometricKind> {};
    }
    bool authenticate(const QString &) override { return true; }
};

// The settings page over a store with fake storage, clock, files, feed and
// hosts; the page is pushed as the shell pushes it.
class SettingsFixture : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        preferences = std::make_unique<Preferences>(root.filePath(QStringLiteral("prefs.ini")));
        lock = std::make_unique<AppLockController>(secureStorage, biometrics, clock, 1000);
        theme = std::make_unique<ThemeController>(secureStorage);
        sync = std::make_unique<LanSyncService>(*store);
        drugs = std::make_unique<DrugIndex>(assets.filePath(QStringLiteral("drugs.json")),
                                            root.filePath(QStringLiteral("support")), UpdateHost::fromBaseUrl(QUrl()));
    }

    void TearDown() override
    {
        ScreenFixture::TearDown();
        sync.reset();
    }

    SettingsServices services()
    {
        return {
            .preferences = *preferences,
            .files = files.services(),
            .openUrl =
                [this](const QUrl &url) {
                    opened.append(url);
                    return browserOpens;
                },
            .checkAppUpdate = [status = updateStatus, calls = updateChecks] {
                ++*calls;
                return status;
            },
            .downloadCatalog = [download = catalogDownload, calls = catalogDownloads](const CatalogUpdateQuery &) {
                ++*calls;
                return download;
            },
            .drugIndex = *drugs,
            .helpDesk = HelpDeskSettings::loopbackForTests(QUrl(), QStringLiteral("help@test.example")),
        };
    }

    // Opens the page as the shell does and waits for its loads.
    SettingsScreen *openPage(int width = 1200)
    {
        window->resize(width, 900);
        navigator->setGeometry(window->rect());
        auto *home = new QWidget;
        show(home);
        page = new SettingsScreen(*store, *lock, *theme, *sync, [this] { ++changes; }, true, services());
        (new PageRoute(page))->open(home);
        settle();
        return page;
    }

    // Lets the page's loads and the update check finish.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!page || (!page->updateBusy() && !page->catalogBusy() && !page->medicineBusy())); }, 5000));
        QTest::qWait(1);
    }

    // The row with the title, on the page as drawn now.
    QWidget *row(const QString &title) const
    {
        for (QWidget *w : page->findChildren<QWidget *>(title)) {
            if (w->isVisibleTo(page) && w->findChild<TextLabel *>())
                return w;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    QString subtitleOf(const QString &title) const
    {
        QWidget *r = row(title);
        auto *label = r ? r->findChild<QLabel *>(QStringLiteral("subtitle")) : nullptr;
        return label ? label->text() : QString();
    }
    QAbstractButton *buttonOf(const QString &title) const
    {
        QWidget *r = row(title);
        return r ? r->findChild<QAbstractButton *>() : nullptr;
    }
    // Presses the control from the keyboard, as a user tabbing through the
    // page would. A mouse press on the page goes through its drag scroller,
    // which hands it on by screen position, and the offscreen test screen
    // (800 x 800) is smaller than the window: a click right of or below it
    // would be lost.
    static void activate(QAbstractButton *control)
    {
        ASSERT_NE(control, nullptr);
        QTest::keyClick(control, Qt::Key_Space);
    }
    void pressRow(const QString &title) { activate(buttonOf(title)); }

    // The whole text of the top dialog.
    QString dialogText() const
    {
        QStringList texts;
        if (Route *route = top()) {
            for (QLabel *label : route->findChildren<QLabel *>())
                texts.append(label->text());
        }
        return texts.join(QLatin1Char('\n'));
    }

    SettingsBiometrics biometrics;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppLockController> lock;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<LanSyncService> sync;
    std::unique_ptr<DrugIndex> drugs;
    FakeFileServices files;
    QList<QUrl> opened;
    bool browserOpens = true;
    AppUpdateStatus updateStatus { .message = QStringLiteral("This copy is 0.2.9. No newer release is published.") };
    std::shared_ptr<std::atomic_int> updateChecks = std::make_shared<std::atomic_int>(0);
    CatalogDownload catalogDownload { .outcome = CatalogUpdateResult { .ok = false,
                                                                       .message = QStringLiteral("Already up to date (v1 · 0 parameters).") } };
    std::shared_ptr<std::atomic_int> catalogDownloads = std::make_shared<std::atomic_int>(0);
    int changes = 0;
    QPointer<SettingsScreen> page;
};

} // namespace corvane
