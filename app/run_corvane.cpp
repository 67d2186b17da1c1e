#include "run_corvane.h"

#include "data/private_temp_dir.h"
#include "desktop.h"
#include "features/medicines/dose_wait_controller.h"
#include "notifications/reminder_notifications.h"
#include "platform/app_folders.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/keychain_secure_storage.h"
#include "platform/preferences.h"
#include "platform/single_instance_links.h"
#include "startup.h"
#include "theme/bundled_fonts.h"
#include "theme/system_brightness.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>

#include <exception>

namespace corvane {

namespace {

constexpr int kKeyringStartDeadlineMs = 30'000;

} // namespace

int runCorvane(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));

    const std::optional<QString> link = SingleInstanceLinks::linkFromArguments(QApplication::arguments());
    const QString serverName = SingleInstanceLinks::defaultServerName();
    if (SingleInstanceLinks::handToRunningInstance(serverName, link))
        return 0;
    SingleInstanceLinks links(serverName, link);
    if (!links.listen())
        qDebug().noquote() << QStringLiteral("Corvane: cannot receive links from later starts: ")
                + links.errorString();

    KeychainSecureStorage secureStorage;
    // A keyring that does not answer ends the start within this, all its
    // reads together.
    secureStorage.setDeadline(QDeadlineTimer(kKeyringStartDeadlineMs));
    // The keyring answers in turn, and its first answer waits for the
    // connection: its unlock step and then start-up's reads begin now, while
    // the fonts load, and find their answers ready.
    secureStorage.readAhead(startupSecretKeys());
    registerBundledFonts();

    // Emptied by the start-up once it holds the vault's lock, and when it ends.
    const QString attachmentTempDir = defaultPrivateTempDir();

    UnsupportedBiometrics biometrics;
    SystemClock clock;
    Preferences preferences;
    const SystemBrightness systemBrightness;
    Startup startup(StartupEnvironment {
        .secureStorage = secureStorage,
        .biometrics = biometrics,
        .notifications = ReminderNotifications::instance(),
        .doseWait = DoseWaitController::instance(),
        .platform = { .preferences = preferences,
                      .clock = clock,
                      .deepLinks = links,
                      .systemBrightness = systemBrightness },
        .documentsDir = vaultDocumentsDir(),
        .appSupportDir = appSupportDir(),
        .attachmentTempDir = attachmentTempDir,
        .catalogAssets = CatalogAssets::besideExecutable(),
    });

    // Declared after the start-up, so the window and the root in it go first.
    QMainWindow window;
    QObject::connect(&links, &SingleInstanceLinks::activationRequested, &window,
                     [&window] { showDesktopWindow(window); });
    startup.run(window);
    secureStorage.setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    secureStorage.settleReadAhead();
    return app.exec();
}

} // namespace corvane
