#include "platform/keychain_secure_storage.h"

#include "state_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace corvane;

namespace {

// Runs `checks` in a process of its own, whose session bus is a socket that
// does not exist, so the real keyring is never touched. The process's own
// bus connections (Qt's and libsecret's) keep the first bus they meet, so
// here that bus would be gone for every later test. Ends the process: 0
// when every check held, 1 with the first that did not.
[[noreturn]] void withoutABus(const std::function<QString()> &checks)
{
    QTemporaryDir dir;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
    QString failed;
    try {
        failed = checks();
    } catch (const std::exception &error) {
        failed = QStringLiteral("threw: ") + QString::fromUtf8(error.what());
    }
    if (!failed.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(failed));
    std::fflush(stderr);
    std::_Exit(failed.isEmpty() ? 0 : 1);
}

template<typename Call>
bool throwsStorageError(Call call)
{
    try {
        call();
    } catch (const SecureStorageError &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace

TEST(KeychainSecureStorage, WithoutAKeyringEveryCallFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutABus([]() -> QString {
                    KeychainSecureStorage storage(QStringLiteral("CorvaneTest"));
                    const QString key = QStringLiteral("corvane_test_key");
                    if (!throwsStorageError([&] { storage.write(key, QStringLiteral("secret")); }))
                        return QStringLiteral("a write went through");
                    if (!throwsStorageError([&] { storage.read(key); }))
                        return QStringLiteral("a read answered");
                    if (!throwsStorageError([&] { storage.remove(key); }))
                        return QStringLiteral("a removal went through");
                    // What the user sees names no bus and no interface.
                    try {
                        storage.read(key);
                    } catch (const SecureStorageError &error) {
                        if (error.message().contains(QStringLiteral("D-Bus"), Qt::CaseInsensitive)
                            || error.message().contains(QStringLiteral("org.freedesktop")))
                            return QStringLiteral("the message names the bus: ") + error.message();
                    }
                    // An answer read ahead fails the same way, when it is taken.
                    storage.readAhead({ key });
                    if (!throwsStorageError([&] { storage.read(key); }))
                        return QStringLiteral("a read ahead answered");
                    return QString();
                }),
                ::testing::ExitedWithCode(0), "");
}

// A read blocks without dispatching anything: a timer that would delete the
// object which asked (as closing a page does) cannot run inside the wait, so
// nothing the caller holds goes away under it.
TEST(KeychainSecureStorage, AWaitDispatchesNothingSoWhatAskedCannotGoMeanwhile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutABus([]() -> QString {
                    KeychainSecureStorage storage(QStringLiteral("CorvaneTest"));
                    auto *asker = new QObject;
                    QPointer<QObject> alive(asker);
                    QTimer::singleShot(0, asker, [asker] { delete asker; });

                    for (const QString &key : { QStringLiteral("a"), QStringLiteral("b") }) {
                        storage.readAhead({ key });
                        if (!throwsStorageError([&] { storage.read(key); })
                            || !throwsStorageError([&] { storage.write(key, QStringLiteral("secret")); }))
                            return QStringLiteral("a call answered");
                        if (alive.isNull())
                            return QStringLiteral("something was dispatched during the wait");
                    }
                    // Reads dropped before they ran never answer and never block.
                    storage.readAhead({ QStringLiteral("c"), QStringLiteral("d") });
                    storage.settleReadAhead();

                    QCoreApplication::processEvents();
                    return alive.isNull() ? QString() : QStringLiteral("the timer never ran");
                }),
                ::testing::ExitedWithCode(0), "");
}
