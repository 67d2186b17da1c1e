#pragma once

#include <QByteArray>
#include <QDBusObjectPath>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace corvane {

class FakeSecretServiceObject;

// A desktop Secret Service (org.freedesktop.secrets) for tests, on a bus of
// the test's own, answering as gnome-keyring 42 with libsecret 0.20 does
// (checked by hand against them): a collection "login" as the default; a
// locked collection still lists its items as locked ones in a search; a
// secret of a locked item is refused (IsLocked), and so is an item created in
// or removed from a locked collection; Unlock of a locked collection answers
// with a prompt whose Completed signal says whether it was dismissed, and
// what it opened ("ao"); a collection that locks or unlocks says so with the
// service's CollectionChanged and its own PropertiesChanged (or, as a service
// that sends less, the first alone). libsecret turns
// a lookup of a locked item whose prompt was dismissed into "no such item"
// without an error. Sessions use the "plain" algorithm only (libsecret falls
// back to it).
//
// The service runs on a thread of its own, so a caller that blocks (as the
// keychain storage does) is still answered.
class FakeSecretService
{
public:
    enum class PromptAnswer {
        complete, // the user typed the password
        dismiss, // the user closed the prompt
        never, // the prompt stays up
    };
    // What a collection that locks or unlocks says.
    enum class LockSignals {
        changedWithValue, // CollectionChanged, then PropertiesChanged with the new Locked value
        changedOnly, // CollectionChanged alone: whoever cares asks for Locked
    };
    enum class Mode {
        normal,
        refuse, // every call is answered with an access-denied error
        silent, // no call is ever answered
    };

    static inline const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

    // Takes the service name on the bus at the address; check isRegistered().
    explicit FakeSecretService(const QString &address);
    ~FakeSecretService();
    Q_DISABLE_COPY_MOVE(FakeSecretService)

    bool isRegistered() const;
    // Back to an empty, unlocked store that answers, with counts at zero.
    void reset();

    void setMode(Mode mode);
    void setPromptAnswer(PromptAnswer answer);
    void setLocked(bool locked);
    void setLockSignals(LockSignals sent);
    bool isLocked() const;
    // The number of prompts shown (Prompt calls) since the start.
    int promptsShown() const;
    // Prompts shown under PromptAnswer::never that still wait for the user.
    int promptsWaiting() const;
    // The user answers those now (complete or dismiss); any thread may ask.
    void answerWaitingPrompts(PromptAnswer answer);
    // Every call the service received, by member name.
    int callsOf(const QString &member) const;

    // The stored entries of a QtKeychain service, by key, as bytes.
    QMap<QString, QByteArray> entries(const QString &service) const;
    void putEntry(const QString &service, const QString &key, const QByteArray &secret);

private:
    QString _connectionName;
    bool _registered = false;
    QThread _thread;
    std::unique_ptr<FakeSecretServiceObject> _object;
};

} // namespace corvane

#include "support/private_session_bus.h"

#include <gtest/gtest.h>

namespace corvane {

// A session bus of the test's own with the fake Secret Service on it, named
// by DBUS_SESSION_BUS_ADDRESS while it lives. libsecret and QtDBus keep their
// session-bus connection for the whole process, so one bus serves every test
// of the process (ctest runs each test in a process of its own). It is never
// stopped: libsecret's GIO connection ends the process with SIGTERM when its
// bus goes away, so the daemon ends only after the process has.
struct KeyringBus
{
    KeyringBus();

    PrivateSessionBus bus;
    std::unique_ptr<FakeSecretService> service;
};

} // namespace corvane

namespace corvane {

// Dismisses a prompt still waiting `afterMs` after it showed, from a thread
// of its own, until it goes: a test whose UI thread waits on the prompt then
// fails on its checks instead of hanging.
class PromptDeadline
{
public:
    PromptDeadline(FakeSecretService &service, int afterMs);
    ~PromptDeadline();
    Q_DISABLE_COPY_MOVE(PromptDeadline)

private:
    std::atomic<bool> _stop { false };
    std::thread _thread;
};

// A test with the process's KeyringBus, its service reset before each test.
class KeyringBusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static FakeSecretService &service() { return *_keyring->service; }

private:
    static inline KeyringBus *_keyring = nullptr;
};

} // namespace corvane
