#include "platform/keychain_secure_storage.h"

#include "state_error.h"

#include <QTemporaryDir>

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

    // An answer read ahead fails the same way, when it is taken.
    storage.readAhead({ key });
    EXPECT_THROW(storage.read(key), StateError);
}
