#include "platform/keychain_secure_storage.h"

#include "state_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

// Without a reachable keyring every call fails; nothing falls back to a
// plaintext store. The session bus points at a socket that does not exist,
// so the real keyring is never touched.
TEST(KeychainSecureStorage, WithoutAKeyringEveryCallFails)
{
    QTemporaryDir dir;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
    KeychainSecureStorage storage(QStringLiteral("CorvaneTest"));
    const QString key = QStringLiteral("corvane_test_key");

    EXPECT_THROW(storage.write(key, QStringLiteral("secret")), StateError);
    EXPECT_THROW(storage.read(key), StateError);
    EXPECT_THROW(storage.remove(key), StateError);
    // What the user sees names no bus and no interface.
    try {
        storage.read(key);
    } catch (const SecureStorageError &error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("D-Bus"), Qt::CaseInsensitive));
        EXPECT_FALSE(error.message().contains(QStringLiteral("org.freedesktop")));
    }

    // An answer read ahead fails the same way, when it is taken.
    storage.readAhead({ key });
    EXPECT_THROW(storage.read(key), StateError);
}

// A read blocks without dispatching anything: a timer that would delete the
// object which asked (as closing a page does) cannot run inside the wait, so
// nothing the caller holds goes away under it.
TEST(KeychainSecureStorage, AWaitDispatchesNothingSoWhatAskedCannotGoMeanwhile)
{
    QTemporaryDir dir;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
    KeychainSecureStorage storage(QStringLiteral("CorvaneTest"));
    auto *asker = new QObject;
    QPointer<QObject> alive(asker);
    QTimer::singleShot(0, asker, [asker] { delete asker; });

    for (const QString &key : { QStringLiteral("a"), QStringLiteral("b") }) {
        storage.readAhead({ key });
        EXPECT_THROW(storage.read(key), SecureStorageError);
        EXPECT_THROW(storage.write(key, QStringLiteral("secret")), SecureStorageError);
        EXPECT_FALSE(alive.isNull()) << "nothing was dispatched during the wait";
    }
    // Reads dropped before they ran never answer and never block.
    storage.readAhead({ QStringLiteral("c"), QStringLiteral("d") });
    storage.settleReadAhead();

    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
}
