/*
 * Checks the health connection page by showing it over a service whose status the test picks.
 * StatedService fixes the status and counts imports, while connecting, disconnecting and importing
 * run the base class, which writes to a Preferences file in the test's own folder. That base class
 * refuses to import on this desktop, so a page can look connected and still have its import turned
 * down. The tests press buttons by name, then read back the labels, the message and the stored
 * flags.
 */
#include "support/screen_fixture.h"

#include "features/settings/health_connect_screen.h"
#include "platform/preferences.h"
#include "state_error.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>

namespace corvane {
namespace {

// A bridge in a chosen state; its actions use the real preference writes.
class StatedService : public HealthConnectService
{
public:
    StatedService(Preferences &preferences, HealthBridgeStatus status, int *imports)
        : HealthConnectService(preferences)
        , _status(status)
        , _imports(imports)
    { }

    // Stays as given whatever is pressed, so Connect and Disconnect do not change the status the
    // page is told.
    HealthBridgeStatus status() override { return _status; }
    HealthImportResult importRecent() override
    {
        // Counted before the base call, which throws on this desktop; counted after it, the
        // refused import would go unnoticed.
        ++*_imports;
        return HealthConnectService::importRecent();
    }

private:
    HealthBridgeStatus _status;
    // Points to the fixture's counter, because the service itself is handed over to the screen.
    int *_imports;
};

class HealthConnectTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        prefsPath = root.filePath(QStringLiteral("prefs.ini"));
        preferences = std::make_unique<Preferences>(prefsPath);
    }

    HealthConnectScreen *openWith(HealthBridgeStatus status, std::function<void()> onChanged = {})
    {
        auto *screen = new HealthConnectScreen(*store, *preferences, std::move(onChanged),
                                               std::make_unique<StatedService>(*preferences, status, &imports));
        show(screen);
        return screen;
    }

    QStringList texts(QWidget *screen) const
    {
        // Hidden and empty labels are left out. The order is that of findChildren, and the desktop
        // test compares the whole list, so a new visible label on the page fails it.
        QStringList all;
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->isVisibleTo(screen) && !label->text().isEmpty())
                all.append(label->text());
        }
        return all;
    }

    QString prefsPath;
    std::unique_ptr<Preferences> preferences;
    int imports = 0;
};

TEST_F(HealthConnectTest, OnThisDesktopThePageOnlyExplains)
{
    // No service is passed, so the page uses its own default and not a StatedService.
    auto *screen = new HealthConnectScreen(*store, *preferences);
    show(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Not available on this device"));
    EXPECT_EQ(texts(screen),
              (QStringList { QStringLiteral("Available on Android (Health Connect) and iPhone (Apple Health)."),
                             QStringLiteral("Corvane does not upload health data. Sync is only with the health app "
                                            "on this device, when you choose.") }));
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isVisibleTo(screen)) << button->text().toStdString();
    // A missing file and an empty one both pass; what must not happen is that opening the page
    // stores something.
    EXPECT_FALSE(QFile::exists(prefsPath) && QFile(prefsPath).size() > 0);

    HealthConnectService service(*preferences);
    // The service is tried without the page: connect and writeReading answer false, importRecent
    // throws. The refused connect must not leave the enabled key behind.
    EXPECT_FALSE(service.connect());
    EXPECT_FALSE(service.writeReading(clock.now(), 72.5));
    EXPECT_EQ(stateErrorOf([&] { service.importRecent(); }), QStringLiteral("Health sync is only on Android and iPhone."));
    EXPECT_FALSE(preferences->containsKey(HealthConnectService::kEnabledKey));
}

TEST_F(HealthConnectTest, ConnectedImportNeedsAProfileAndReportsTheBridgesRefusal)
{
    int changed = 0;
    auto *screen = openWith(HealthBridgeStatus::connected, [&changed] { ++changed; });
    EXPECT_TRUE(texts(screen).contains(QStringLiteral("Last import: Never")));
    // Without a profile the press stops before the service, so the import count and the change
    // count both stay 0. Once Ann is added, the same press reaches the service one time and shows
    // its refusal.
    press(screen, QStringLiteral("Import last 90 days"));
    EXPECT_EQ(screen->message(), QStringLiteral("Choose a profile first."));
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(changed, 0);

    addProfile(QStringLiteral("Ann"));
    press(screen, QStringLiteral("Import last 90 days"));
    EXPECT_EQ(screen->message(), QStringLiteral("Health sync is only on Android and iPhone."));
    EXPECT_EQ(imports, 1);
    // The thrown error must also end the busy state, or the page would stay locked after a
    // refusal.
    EXPECT_FALSE(screen->busy());
}

TEST_F(HealthConnectTest, DisconnectAndTheWriteBackSwitchStoreTheirFlags)
{
    // Stored before the page opens, as its label is read right after. The time is built as local
    // time, so 21:07 is expected back as 9:07 PM whatever the machine's time zone.
    preferences->setInt(HealthConnectService::kLastSyncKey,
                        QDateTime(QDate(2025, 3, 5), QTime(21, 7)).toMSecsSinceEpoch());
    int changed = 0;
    auto *screen = openWith(HealthBridgeStatus::connected, [&changed] { ++changed; });
    EXPECT_TRUE(texts(screen).contains(QStringLiteral("Last import: 5 Mar 2025 · 9:07 PM")));

    QTest::mouseClick(named<ToggleSwitch>(screen, QStringLiteral("Write new readings back")), Qt::LeftButton);
    EXPECT_EQ(preferences->getBool(HealthConnectService::kWriteEnabledKey), true);
    // The switch is looked up again on each try, so the wait does not hold a pointer to one that
    // the page has replaced.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(named<ToggleSwitch>(screen, QStringLiteral("Write new readings back"))->isChecked()); }, 2000));

    press(screen, QStringLiteral("Disconnect"));
    EXPECT_EQ(preferences->getBool(HealthConnectService::kEnabledKey), false);
    // Disconnect clears the write-back flag too, though the switch had just turned it on.
    EXPECT_EQ(preferences->getBool(HealthConnectService::kWriteEnabledKey), false);
    EXPECT_EQ(screen->message(), QStringLiteral("Disconnected on this device."));
    // Two calls in all, counting the switch and then Disconnect.
    EXPECT_EQ(changed, 2);
}

TEST_F(HealthConnectTest, EachStatusOffersItsOwnAction)
{
    const QList<std::pair<HealthBridgeStatus, QString>> cases {
        { HealthBridgeStatus::missingApp, QStringLiteral("Install Health Connect") },
        { HealthBridgeStatus::ready, QStringLiteral("Connect Not available on this device") },
        { HealthBridgeStatus::needsAuth, QStringLiteral("Connect Not available on this device") },
    };
    for (const auto &[status, action] : cases) {
        SCOPED_TRACE(action.toStdString());
        auto *screen = openWith(status);
        EXPECT_TRUE(texts(screen).contains(HealthConnectScreen::statusText(status)));
        press(screen, action);
        // connect() answers false here; the message still reads "Connected.".
        if (status != HealthBridgeStatus::missingApp)
            EXPECT_EQ(screen->message(), QStringLiteral("Connected."));
    }
}

} // namespace
} // namespace corvane
