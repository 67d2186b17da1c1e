#include "platform/keychain_secure_storage.h"
#include "support/fake_kde_wallet.h"
#include "support/fake_secret_service.h"
#include "support/private_session_bus.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace corvane;

namespace {

const QString kService = QStringLiteral("CorvaneBackendTest");
const char *const kDesktopVariables[]
    = { "XDG_CURRENT_DESKTOP", "KDE_SESSION_VERSION", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
        "KDE_FULL_SESSION" };

enum class Wallet {
    none,
    running, // KDE's wallet of Plasma 5 is up
    startsOnCall, // not up yet: D-Bus starts it at the first call
    plasma6, // KDE's wallet of Plasma 6 is up (and serves the Secret Service)
};

struct Desktop
{
    const char *name;
    QList<QPair<const char *, const char *>> environment;
    Wallet wallet;
    // Where QtKeychain, as built on Debian, reads on that desktop.
    bool libraryUsesSecretService;
};

// One start on that desktop, in the process it runs in: the unlock step, then
// a read through the library. Ends the process: 0 when the step ran exactly
// where the library went to the Secret Service, 1 with the details otherwise.
[[noreturn]] void startOn(const Desktop &desktop)
{
    QTemporaryDir dir;
    const QString trigger = dir.filePath(QStringLiteral("wallet-started"));
    if (desktop.wallet == Wallet::startsOnCall)
        FakeKdeWallet::writeServiceFile(dir.path(), QStringLiteral("org.kde.kwalletd5"), trigger);
    // Kept to the end: libsecret ends the process when its bus goes away.
    auto *bus = new PrivateSessionBus(dir.path());
    FakeSecretService secrets(bus->address());
    if (!bus->isRunning() || !secrets.isRegistered()) {
        std::fprintf(stderr, "no private bus or Secret Service\n");
        std::_Exit(2);
    }
    secrets.putEntry(kService, QStringLiteral("stored"), "the stored value");
    std::unique_ptr<FakeKdeWallet> wallet;
    if (desktop.wallet == Wallet::running || desktop.wallet == Wallet::startsOnCall)
        wallet = std::make_unique<FakeKdeWallet>(bus->address(), QStringLiteral("org.kde.kwalletd5"));
    else if (desktop.wallet == Wallet::plasma6)
        wallet = std::make_unique<FakeKdeWallet>(bus->address(), QStringLiteral("org.kde.kwalletd6"));
    if (desktop.wallet == Wallet::startsOnCall)
        wallet->takeNameWhenStarted(trigger);
    else if (wallet)
        wallet->takeName();

    KeychainSecureStorage storage(kService);
    storage.setDeadline(QDeadlineTimer(20'000));
    QString read;
    try {
        storage.prepare();
        read = storage.read(QStringLiteral("stored")).value_or(QStringLiteral("none"));
    } catch (const std::exception &error) {
        read = QString::fromUtf8(error.what());
    }
    const bool stepRan = storage.unlockResult()
        && storage.unlockResult()->outcome != SecretServiceUnlock::Outcome::notNeeded;
    // Only the library opens a session: the step never reads a secret.
    const bool libraryUsedSecretService = secrets.callsOf(QStringLiteral("OpenSession")) > 0;
    const bool agreed = stepRan == libraryUsedSecretService
        && libraryUsedSecretService == desktop.libraryUsesSecretService;
    if (!agreed)
        std::fprintf(stderr, "step ran: %d, library read the Secret Service: %d, wallet calls: %s, read: %s\n",
                     int(stepRan), int(libraryUsedSecretService),
                     qPrintable(wallet ? wallet->calls().join(u',') : QStringLiteral("no wallet")), qPrintable(read));
    std::fflush(stderr);
    dir.remove();
    // What main() would remove on its way out.
    QDir(QDir::tempPath()).removeRecursively();
    std::_Exit(agreed ? 0 : 1);
}

// The unlock step runs exactly where QtKeychain will read through the Secret
// Service. The library picks its backend once per process, from the desktop
// it finds, so each desktop starts in a process of its own.
TEST(KeyringBackendTest, TheUnlockStepRunsExactlyWhereTheLibraryReadsTheSecretService)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QList<Desktop> desktops = {
        { "GNOME", { { "XDG_CURRENT_DESKTOP", "GNOME" } }, Wallet::none, true },
        { "Plasma 5, wallet running", { { "XDG_CURRENT_DESKTOP", "KDE" }, { "KDE_SESSION_VERSION", "5" } },
          Wallet::running, false },
        { "Plasma 5, wallet not started yet", { { "XDG_CURRENT_DESKTOP", "KDE" }, { "KDE_SESSION_VERSION", "5" } },
          Wallet::startsOnCall, false },
        { "Plasma 5 without a wallet", { { "XDG_CURRENT_DESKTOP", "KDE" }, { "KDE_SESSION_VERSION", "5" } },
          Wallet::none, true },
        { "Plasma 5 named by its session only", { { "DESKTOP_SESSION", "kde" }, { "KDE_SESSION_VERSION", "5" } },
          Wallet::running, false },
        { "Plasma 6", { { "XDG_CURRENT_DESKTOP", "KDE" }, { "KDE_SESSION_VERSION", "6" } }, Wallet::plasma6,
          true },
    };
    QHash<QByteArray, std::optional<QByteArray>> saved;
    for (const char *variable : kDesktopVariables)
        saved.insert(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
    for (const Desktop &desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        for (const char *variable : kDesktopVariables)
            qunsetenv(variable);
        for (const auto &[variable, value] : desktop.environment)
            qputenv(variable, value);

        EXPECT_EXIT(startOn(desktop), ::testing::ExitedWithCode(0), "");
    }
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

} // namespace
