/*
 * Runs the hub tool as a child process and drives it over standard input and output, while the
 * joining device lives inside the test process. HubProcess turns the tool's line protocol into
 * calls; greeted() has to come first, as it consumes the three opening lines and fills in the port
 * and PIN a join needs. Joiner is the other side, a LanSyncService over a store of its own. The
 * tests take the pair through approval, sync, revocation and quitting, once with a key file and
 * once with a keyring that locks, and then start a second process on a vault in use.
 */
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "platform/this_device.h"
#include "state_error.h"
#include "support/fake_secret_service.h"
#include "support/peer_store.h"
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
    // Without a key file its secrets are in the session's keyring.
    explicit HubProcess(const QString &vaultDir, const QString &keyFile)
    {
        // Error output stays apart, so it can't land between the answers that readLine() expects.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the system pick a free port, so runs don't collide; greeted() learns which
        // one it became.
        QStringList arguments { QStringLiteral("--vault"),  vaultDir,
                                QStringLiteral("--port"),   QStringLiteral("0"),
                                QStringLiteral("--listen"), QStringLiteral("127.0.0.1") };
        if (!keyFile.isEmpty())
            arguments << QStringLiteral("--key-file") << keyFile;
        // A tool that fails to start shows up later, as an empty first line in greeted().
        process.start(QStringLiteral(CORVANE_TEST_HUB_TOOL), arguments);
    }

    ~HubProcess()
    {
        // A test that leaves at a failed assertion never sends "quit", so the process may still
        // run here. It has to be gone before the test's temporary folder, declared earlier, is
        // removed.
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
        // Waiting with qWait() keeps this process's event loop turning, so the tool's output
        // arrives and a LanSyncService living here can go on with its join.
        while (!process.canReadLine() && waited.elapsed() < 20'000)
            QTest::qWait(20);
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    // Takes the next line as the answer, which holds only if earlier answers were read to their
    // end. A "pending" list therefore needs its closing "." read before the next command.
    QString ask(const QString &command)
    {
        send(command);
        return readLine();
    }
    void send(const QString &command) { process.write(command.toUtf8() + '\n'); }

    // Reads its first lines: its address, then its port and join PIN.
    bool greeted()
    {
        const QString address = readLine();
        if (!address.startsWith(QStringLiteral("address "))) {
            ADD_FAILURE() << address.toStdString() << process.readAllStandardError().toStdString();
            return false;
        }
        // Keeps what follows the first space: "word 40123" gives "40123".
        port = readLine().section(QLatin1Char(' '), 1);
        pin = readLine().section(QLatin1Char(' '), 1);
        return true;
    }

    // Whether it has ended within `ms`. Reading its lines runs the event
    // loop, which may already have seen it end: waitForFinished() alone then
    // answers false.
    bool ended(int ms)
    {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }

    QProcess process;
    // Both stay empty until greeted() has read them.
    QString port;
    QString pin;
};

// A device that joins the hub, its secrets in memory.
struct Joiner
{
    Joiner()
    {
        // With automatic sync stopped, the only syncs are those a test asks for.
        sync.init();
        sync.stopAutoSync();
    }

    // Members are built in this order: prefsDir before the preferences that take its path, and
    // sync last because it is given the other three. It is also destroyed first.
    PeerStore store;
    MemorySecureStorage secrets;
    QTemporaryDir prefsDir;
    Preferences preferences { prefsDir.filePath(QStringLiteral("prefs.ini")) };
    LanSyncService sync { *store, secrets, preferences };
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
    ASSERT_TRUE(hub.greeted());
    // These two answers also show that the protocol is in step after the greeting; a leftover line
    // would turn up here as a wrong answer.
    EXPECT_EQ(hub.ask(QStringLiteral("pin")), hub.pin);
    EXPECT_EQ(hub.ask(QStringLiteral("nonsense")), QStringLiteral("error: unknown command"));

    Joiner joining;
    LanSyncService &joiner = joining.sync;

    // The tool's user approves from its command line while the join waits.
    QTimer approver;
    QObject::connect(&approver, &QTimer::timeout, [&] {
        // With no request waiting the list is just ".", and the next tick asks again.
        const QString line = hub.ask(QStringLiteral("pending"));
        if (line.isEmpty() || line == QLatin1String("."))
            return;
        hub.readLine(); // the closing "."
        // Stopped before the approval is sent, so no later tick approves twice.
        approver.stop();
        EXPECT_TRUE(line.contains(joiner.deviceId()));
        // The request's id is the text before the line's first space.
        EXPECT_EQ(hub.ask(QStringLiteral("approve ") + line.section(QLatin1Char(' '), 0, 0)), QStringLiteral("ok"));
    });
    approver.start(300);
    const PairedHub paired
        = *sync_await::pair(joiner, QStringLiteral("127.0.0.1:") + hub.port, hub.pin).value;
    // Ends the polling even if the join finished without an approval, so no stray "pending" mixes
    // with the commands below.
    approver.stop();
    joining.store->createProfile({ .name = QStringLiteral("Bea"), .relation = QStringLiteral("self") });
    // The new profile is neither a report nor a care row, so both counts stay 0. The hub's name is
    // this machine's default, as both processes run on it.
    EXPECT_EQ(sync_await::syncWith(joiner, paired).value,
              QStringLiteral("Synced with ") + thisDeviceDefaultName()
                  + QStringLiteral(": pulled 0, they added 0 from us (reports + care)"));

    EXPECT_EQ(hub.ask(QStringLiteral("revoke ") + joiner.deviceId()), QStringLiteral("ok"));
    // The joiner still holds its old pairing; the hub's refusal reaches the user as an expired
    // session.
    EXPECT_EQ(sync_await::syncWith(joiner, paired).failure,
              QStringLiteral("Session expired — pair again with ") + thisDeviceDefaultName());
    EXPECT_EQ(hub.ask(QStringLiteral("quit")), QStringLiteral("bye"));
    ASSERT_TRUE(hub.ended(10'000));
    EXPECT_EQ(hub.process.exitCode(), 0) << hub.process.readAllStandardError().toStdString();
}

// With its secrets in a keyring that has locked, approving and revoking wait
// for the keyring's prompt: the tool answers "ok" only once the keyring has
// stored the change, and says why not when its prompt was closed.
TEST(CorvaneHubToolTest, ApproveAndRevokeAnswerOnlyOnceTheKeyringHasStoredThem)
{
    // Kept for the process, as the keyring bus is (see KeyringBus); the tool
    // inherits its address.
    static auto *bus = new KeyringBus;
    ASSERT_TRUE(bus->service && bus->service->isRegistered());
    FakeSecretService &secrets = *bus->service;
    // The service is shared by the whole process, so state left by an earlier test is cleared.
    secrets.reset();
    QTemporaryDir dir;
    HubProcess hub(dir.filePath(QStringLiteral("vault")), QString());
    ASSERT_TRUE(hub.greeted());

    Joiner joining;
    LanSyncService &joiner = joining.sync;
    QObject receiver;
    std::optional<SyncOutcome<PairedHub>> paired;
    // Started with a callback, because the test must work the keyring while the join is still
    // open; `paired` stays empty until then.
    joiner.pairWithHub(QStringLiteral("127.0.0.1:") + hub.port, hub.pin, &receiver,
                       [&paired](SyncOutcome<PairedHub> outcome) { paired = std::move(outcome); });
    QString requestId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString line = hub.ask(QStringLiteral("pending"));
            if (line.isEmpty() || line == QLatin1String("."))
                return false;
            hub.readLine(); // the closing "."
            requestId = line.section(QLatin1Char(' '), 0, 0);
            return true;
        },
        20'000));

    using Answer = FakeSecretService::PromptAnswer;
    // Each change is tried twice. A closed prompt must leave everything as it was, or the second
    // try with the same id could not succeed.
    const struct
    {
        const char *name;
        QString command;
        Answer answer;
        QString reply; // its opening
    } steps[] = {
        { "approve, prompt closed", QStringLiteral("approve ") + requestId, Answer::dismiss,
          QStringLiteral("error: ") + joiner.deviceName() + QStringLiteral(" is not approved yet") },
        { "approve", QStringLiteral("approve ") + requestId, Answer::complete, QStringLiteral("ok") },
        { "revoke, prompt closed", QStringLiteral("revoke ") + joiner.deviceId(), Answer::dismiss,
          QStringLiteral("error: ") + joiner.deviceName() + QStringLiteral(" stays trusted") },
        { "revoke", QStringLiteral("revoke ") + joiner.deviceId(), Answer::complete, QStringLiteral("ok") },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The joiner learns of its approval some time after the tool's "ok"; the revocation has to
        // wait for a finished join.
        if (step.command.startsWith(QLatin1String("revoke")))
            ASSERT_TRUE(QTest::qWaitFor([&] { return paired.has_value(); }, 20'000));
        // Set before locking, so that a prompt stays open and the time before its answer can be
        // observed.
        secrets.setPromptAnswer(Answer::never);
        secrets.setLocked(true);
        QTest::qWait(300); // the tool hears that the keyring locked
        const PromptDeadline deadline(secrets, 10'000);

        hub.send(step.command);
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.promptsWaiting() == 1; }, 10'000))
            << "no prompt showed";
        // Gives an answer sent too early time to arrive before the next check.
        QTest::qWait(300);
        EXPECT_FALSE(hub.process.canReadLine())
            << "answered before the keyring stored it: " << hub.process.readLine().toStdString();
        secrets.answerWaitingPrompts(step.answer);
        const QString reply = hub.readLine();
        EXPECT_TRUE(reply.startsWith(step.reply)) << reply.toStdString();
    }
    ASSERT_TRUE(paired && paired->ok()) << (paired ? paired->failure.toStdString() : "no answer");
    EXPECT_EQ(sync_await::syncWith(joiner, *paired->value).failure,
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
    // Waiting for the greeting settles which of the two processes comes late.
    ASSERT_TRUE(first.greeted());
    // An attachment the first one has opened.
    QFile opened(QDir(vault).filePath(QStringLiteral("opened/lumenary_a_scan.pdf")));
    // Opening a QFile creates no folders, so this succeeds only if the running tool has already
    // made "opened".
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    opened.write("%PDF");
    opened.close();

    HubProcess second(vault, key.fileName());
    // A refused start has to end by itself, without a "quit".
    ASSERT_TRUE(second.ended(20'000));
    EXPECT_EQ(second.process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.process.readAllStandardError()).contains(QStringLiteral("already open")));
    // A second start that cleared opened attachments before noticing the vault was taken would
    // fail here.
    EXPECT_TRUE(opened.exists());

    EXPECT_EQ(first.ask(QStringLiteral("quit")), QStringLiteral("bye"));
    EXPECT_TRUE(first.ended(10'000));
}

} // namespace corvane
