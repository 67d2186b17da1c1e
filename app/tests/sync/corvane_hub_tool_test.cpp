#include "backup/peer_store.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "platform/this_device.h"
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "sync/sync_await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {

namespace {

// corvane-hub in its own process, driven line by line.
class HubProcess
{
public:
    explicit HubProcess(const QString &vaultDir, const QString &keyFile)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(CORVANE_TEST_HUB_TOOL),
                      { QStringLiteral("--vault"), vaultDir, QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--key-file"),
                        keyFile });
    }

    ~HubProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The next line of its output; empty after 20 s without one.
    QString readLine()
    {
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 20'000)
            QTest::qWait(20);
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    QString ask(const QString &command)
    {
        process.write(command.toUtf8() + '\n');
        return readLine();
    }

    // Whether it has ended within `ms`. Reading its lines runs the event
    // loop, which may already have seen it end: waitForFinished() alone then
    // answers false.
    bool ended(int ms)
    {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }

    QProcess process;
};

} // namespace

TEST(CorvaneHubToolTest, AnotherProcessPairsThroughTheToolAndIsRevoked)
{
    QTemporaryDir dir;
    QFile key(dir.filePath(QStringLiteral("key")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("a-database-key-for-tests-only\n");
    key.close();

    HubProcess hub(dir.filePath(QStringLiteral("vault")), key.fileName());
    const QString address = hub.readLine();
    ASSERT_TRUE(address.startsWith(QStringLiteral("address "))) << address.toStdString()
                                                                 << hub.process.readAllStandardError().toStdString();
    const QString port = hub.readLine().section(QLatin1Char(' '), 1);
    const QString pin = hub.readLine().section(QLatin1Char(' '), 1);
    EXPECT_EQ(hub.ask(QStringLiteral("pin")), pin);
    EXPECT_EQ(hub.ask(QStringLiteral("nonsense")), QStringLiteral("error: unknown command"));

    PeerStore joinerStore;
    MemorySecureStorage secrets;
    QTemporaryDir prefsDir;
    Preferences preferences(prefsDir.filePath(QStringLiteral("prefs.ini")));
    LanSyncService joiner(*joinerStore, secrets, preferences);
    joiner.init();
    joiner.stopAutoSync();

    // The tool's user approves from its command line while the join waits.
    QTimer approver;
    QObject::connect(&approver, &QTimer::timeout, [&] {
        const QString line = hub.ask(QStringLiteral("pending"));
        if (line.isEmpty() || line == QLatin1String("."))
            return;
        hub.readLine(); // the closing "."
        approver.stop();
        EXPECT_TRUE(line.contains(joiner.deviceId()));
        EXPECT_EQ(hub.ask(QStringLiteral("approve ") + line.section(QLatin1Char(' '), 0, 0)), QStringLiteral("ok"));
    });
    approver.start(300);
    const PairedHub paired = *sync_await::pair(joiner, QStringLiteral("127.0.0.1:") + port, pin).value;
    approver.stop();
    joinerStore->createProfile({ .name = QStringLiteral("Bea"), .relation = QStringLiteral("self") });
    EXPECT_EQ(sync_await::syncWith(joiner, paired).value,
              QStringLiteral("Synced with ") + thisDeviceDefaultName()
                  + QStringLiteral(": pulled 0, they added 0 from us (reports + care)"));

    EXPECT_EQ(hub.ask(QStringLiteral("revoke ") + joiner.deviceId()), QStringLiteral("ok"));
    EXPECT_EQ(sync_await::syncWith(joiner, paired).failure,
              QStringLiteral("Session expired — pair again with ") + thisDeviceDefaultName());
    EXPECT_EQ(hub.ask(QStringLiteral("quit")), QStringLiteral("bye"));
    ASSERT_TRUE(hub.ended(10'000));
    EXPECT_EQ(hub.process.exitCode(), 0) << hub.process.readAllStandardError().toStdString();
}

TEST(CorvaneHubToolTest, ASecondStartOnTheSameVaultIsRefusedAndTouchesNothingOfTheFirst)
{
    QTemporaryDir dir;
    QFile key(dir.filePath(QStringLiteral("key")));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("a-database-key-for-tests-only\n");
    key.close();
    const QString vault = dir.filePath(QStringLiteral("vault"));

    HubProcess first(vault, key.fileName());
    ASSERT_TRUE(first.readLine().startsWith(QStringLiteral("address ")))
        << first.process.readAllStandardError().toStdString();
    first.readLine(); // port
    first.readLine(); // pin
    // An attachment the first one has opened.
    QFile opened(QDir(vault).filePath(QStringLiteral("opened/lumenary_a_scan.pdf")));
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    opened.write("%PDF");
    opened.close();

    HubProcess second(vault, key.fileName());
    ASSERT_TRUE(second.ended(20'000));
    EXPECT_EQ(second.process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.process.readAllStandardError()).contains(QStringLiteral("already open")));
    EXPECT_TRUE(opened.exists());

    EXPECT_EQ(first.ask(QStringLiteral("quit")), QStringLiteral("bye"));
    EXPECT_TRUE(first.ended(10'000));
}

} // namespace corvane
