// corvane-hub --vault DIR [--port N] [--key-file FILE] [--listen ADDRESS]
//
// Opens (or creates) the vault in DIR, hosts its sync hub with the app's own
// service, prints the address and the join PIN, then reads commands from
// standard input (see hub_console.h).

#include "data/corvane_database.h"
#include "data/local_store.h"
#include "data/private_temp_dir.h"
#include "data/vault_lock.h"
#include "hub_console.h"
#include "platform/clock.h"
#include "platform/keychain_secure_storage.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "sync/lan_sync_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace corvane;

namespace {

// Flushes after each line, because stdout to a pipe is buffered and a program waiting for an
// answer would otherwise not see it yet.
void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns the exit status, so that main can report a problem and leave in one statement.
int fail(const QString &message)
{
    std::fputs((QStringLiteral("corvane-hub: ") + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
    return 1;
}

} // namespace

// Sets up in a fixed order: options, vault folders, lock, secret storage, store, sync service, and
// last the console on standard input. Each step before the event loop that fails ends the program
// with status 1 and a message on stderr. The locals are declared in the same order, so an early
// return destroys the service before the store and releases the lock after both.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-hub"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Hosts the sync hub of a Corvane vault without a screen.\n"
        "Commands on standard input, one a line: pin, pending, approve <requestId>,\n"
        "deny <requestId>, revoke <deviceId>, quit."));
    parser.addHelpOption();
    const QCommandLineOption vaultOption(QStringLiteral("vault"), QStringLiteral("Folder of the vault (created when new)."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 17843; 0 picks a free one)."),
                                        QStringLiteral("N"), QString::number(kHubPort));
    const QCommandLineOption keyFileOption(
        QStringLiteral("key-file"),
        QStringLiteral("FOR TESTS ONLY: read the database key from FILE instead of the system keyring. "
                       "All other secrets (attachment key, join PIN, vault secret, sessions) then live "
                       "in memory for this run only."),
        QStringLiteral("FILE"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default: every IPv4 interface; "
                                                         "tests use 127.0.0.1)."),
                                          QStringLiteral("ADDRESS"));
    parser.addOptions({ vaultOption, portOption, keyFileOption, listenOption });
    parser.process(app);

    if (!parser.isSet(vaultOption))
        return fail(QStringLiteral("--vault DIR is required"));
    bool portOk = false;
    // toUInt refuses text and negative numbers. The upper limit matters because the port is later
    // cast to quint16, where 65536 would become 0 and so mean any free port.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));

    const QDir vault(parser.value(vaultOption));
    // mkpath also succeeds for a folder that already exists, so a new vault and an old one take
    // the same path.
    if (!QDir().mkpath(vault.absolutePath()) || !QDir().mkpath(vault.filePath(QStringLiteral("support"))))
        return fail(QStringLiteral("cannot create the vault folder"));
    // The vault's own lock, as the app takes it: one process at a time opens
    // it, and only the one that holds it touches its folders.
    std::unique_ptr<VaultLock> lock;
    try {
        lock = std::make_unique<VaultLock>(vault.absolutePath());
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    const QString opened = vault.filePath(QStringLiteral("opened"));
    try {
        // Comes after the lock, so that a second process started on the same vault stops before it
        // resets a folder the first may be using.
        resetPrivateTempDir(opened);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }

    std::unique_ptr<SecureStorage> secrets;
    if (parser.isSet(keyFileOption)) {
        QFile keyFile(parser.value(keyFileOption));
        if (!keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the key file"));
        // Trimming drops the line end an editor adds: a file with "abc" and a newline gives the
        // key "abc", and one with only white space counts as empty.
        const QString key = QString::fromUtf8(keyFile.readAll()).trimmed();
        if (key.isEmpty())
            return fail(QStringLiteral("the key file is empty"));
        auto memory = std::make_unique<MemorySecureStorage>();
        // The key is stored before the LocalStore below is given this storage.
        memory->write(SecureKeys::kDatabaseKeyName, key);
        secrets = std::move(memory);
    } else {
        secrets = std::make_unique<KeychainSecureStorage>();
    }

    SystemClock clock;
    Preferences preferences(vault.filePath(QStringLiteral("corvane-hub.ini")));
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<LanSyncService> sync;
    try {
        initCorvaneDatabase();
        store = std::make_unique<LocalStore>(StoreEnvironment {
            .secureStorage = *secrets,
            .clock = clock,
            .documentsDir = vault.absolutePath(),
            .appSupportDir = vault.filePath(QStringLiteral("support")),
            .attachmentTempDir = opened,
            .catalogAssets = { QString::fromUtf8(CORVANE_DEFAULT_CATALOG), QString::fromUtf8(CORVANE_DEFAULT_DRUGS) },
            .updateHost = UpdateHost::fromBaseUrl(QUrl()),
        });
        store->open();
        sync = std::make_unique<LanSyncService>(*store, *secrets, preferences);
        sync->init();
        sync->stopAutoSync();
        // Without --listen the hub takes every IPv4 interface. The address and port are set before
        // startHub(), and the cast loses nothing because the range was checked above.
        sync->setListenAddress(parser.isSet(listenOption) ? QHostAddress(parser.value(listenOption))
                                                          : QHostAddress(QHostAddress::AnyIPv4),
                               quint16(port));
        sync->startHub();
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    // Starting can fail without an exception, so the hosting state is checked separately and the
    // service's own error is shown if it has one.
    if (!sync->isHosting())
        return fail(sync->lastError().value_or(QStringLiteral("could not start the hub")));

    // The port is asked of the service and not taken from the option, since --port 0 leaves the
    // choice open. The loopback address stands in when the service knows no local one.
    printLine(QStringLiteral("address ") + sync->localIp().value_or(QStringLiteral("127.0.0.1")) + QLatin1Char(':')
              + QString::number(sync->hubPort()));
    printLine(QStringLiteral("port ") + QString::number(sync->hubPort()));
    printLine(QStringLiteral("pin ") + sync->pairingPin());

    // quit() only asks the event loop to end, so exec() returns after the current input handler
    // has finished.
    HubConsole console(*sync, printLine, [] { QCoreApplication::quit(); });
    // Waits for input inside the event loop, since a blocking read here would hold up the
    // service's signals that the console needs to answer.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Keeps the unfinished end of a line from one read to the next.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero is the end of the input and a negative count an error; both end the program. The
        // notifier is switched off first because a closed input stays readable and would activate
        // it again.
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit(); // standard input closed
            return;
        }
        pending.append(chunk, count);
        qsizetype end = 0;
        // One read can bring several lines or part of one: "pin\npen" runs "pin" and keeps "pen"
        // until its line end arrives. Decoding whole lines also keeps a UTF-8 character intact
        // when it is split between two reads.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            console.run(line);
        }
    });
    const int code = app.exec();
    // The service works on the store, so it goes first.
    sync.reset();
    store.reset();
    lock.reset(); // only once the vault is closed
    return code;
}
