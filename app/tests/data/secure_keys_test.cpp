/*
 * Exercises the creation, storage and recovery of the database password and the attachment key. An
 * in-memory store takes the place of the system keychain, and subclasses of it lose, alter or
 * interrupt writes. Hidden files in a temporary directory play the older place for keys. The tests
 * follow one rule through these situations: a key is handed out only once the storage is known to
 * hold it, and a key that existing data may need is not replaced.
 */
#include "data/secure_keys.h"

#include "platform/memory_secure_storage.h"
#include "state_error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace {

const QString kDbKey = SecureKeys::kDatabaseKeyName;
const QString kBlobKey = SecureKeys::kBlobKeyName;
// Expected both for a key moved from a file and for a newly generated one, since both end in the
// same check that the storage kept it.
const QString kMoveFailed = QStringLiteral("Could not move the local encryption key into Keychain.");

class SecureKeysTest : public ::testing::Test
{
protected:
    // The older layout keeps each key in a file named after its storage entry with a dot in front,
    // inside the directory given to SecureKeys.
    QString fallbackPath(const QString &keyName) const { return _dir.filePath(QLatin1Char('.') + keyName); }

    void writeFallback(const QString &keyName, const QByteArray &content) const
    {
        QFile file(fallbackPath(keyName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    bool hasFallback(const QString &keyName) const { return QFile::exists(fallbackPath(keyName)); }

    QTemporaryDir _dir;
    MemorySecureStorage _storage;
};

// A store that accepts writes and then gives back something else, or nothing.
class UnfaithfulStorage : public MemorySecureStorage
{
public:
    // The function receives the value to be written and returns what is really kept. A null string
    // means that nothing is stored.
    explicit UnfaithfulStorage(std::function<QString(const QString &)> keep)
        : _keep(std::move(keep))
    { }
    void write(const QString &key, const QString &value) override
    {
        // Tests for null and not for empty, so a function could also model a store that keeps an
        // empty text.
        const QString kept = _keep(value);
        if (!kept.isNull())
            MemorySecureStorage::write(key, kept);
    }

private:
    std::function<QString(const QString &)> _keep;
};

} // namespace

TEST_F(SecureKeysTest, KeysAreCreatedOnceInTheirStoredForm)
{
    SecureKeys keys(_storage, _dir.path());
    const QString password = keys.databasePassword();
    // The password is 64 characters of the URL-safe base64 alphabet, without padding.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{64}$")).match(password).hasMatch())
        << password.toStdString();
    EXPECT_EQ(_storage.read(kDbKey), password);

    const QByteArray blobKey = keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs")));
    EXPECT_EQ(blobKey.size(), 32);
    const QString storedBlobKey = _storage.read(kBlobKey).value_or(QString());
    // 32 bytes are 256 bits: 42 base64 characters carry 252 of them, a 43rd carries the last 4,
    // and one "=" fills the group up to 44 characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]{43}=$")).match(storedBlobKey).hasMatch())
        << storedBlobKey.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(storedBlobKey.toLatin1()), blobKey);

    // Another holder of the same storage (the next start) sees the same keys.
    SecureKeys later(_storage, _dir.path());
    EXPECT_EQ(later.databasePassword(), password);
    EXPECT_EQ(later.blobKeyBytes(_dir.filePath(QStringLiteral("blobs"))), blobKey);
    // The same directory with a different storage gives a different password, so the password is
    // not derived from the path.
    MemorySecureStorage otherStorage;
    EXPECT_NE(SecureKeys(otherStorage, _dir.path()).databasePassword(), password);
    EXPECT_TRUE(QDir(_dir.path()).isEmpty()) << "no key file is ever written";
}

TEST_F(SecureKeysTest, KeyFilesOfTheOlderLayoutMoveIntoTheStorage)
{
    const QString blobKeyText = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const QString otherBlobKeyText = QString::fromLatin1(QByteArray(32, 'o').toBase64());
    // One starting state of storage and key files, with the result expected from it. The two
    // "left" flags describe the files after databasePassword() alone, before the blob key has been
    // asked for, because that first call may already move both.
    struct Case
    {
        const char *name;
        std::optional<QString> storedDb;
        QByteArray dbFile;
        std::optional<QString> storedBlob;
        QByteArray blobFile;
        QString expectedPassword; // empty: a new one
        bool dbFileLeftAfterPassword;
        bool blobFileLeftAfterPassword;
        QByteArray expectedBlobKey;
    };
    const Case cases[] = {
        { "files only, white space trimmed",
          {},
          "  it's-from-a-file \n",
          {},
          "\n" + blobKeyText.toLatin1() + "\n",
          QStringLiteral("it's-from-a-file"),
          false,
          false,
          QByteArray(32, 'k') },
        { "same values stored", QStringLiteral("abc"), "abc", blobKeyText, blobKeyText.toLatin1(),
          QStringLiteral("abc"), false, false, QByteArray(32, 'k') },
        // The stored value wins; the blob file goes when the blob key is first asked for.
        { "different values stored", QStringLiteral("abc"), "xyz", otherBlobKeyText, blobKeyText.toLatin1(),
          QStringLiteral("abc"), false, true, QByteArray(32, 'o') },
        { "blank files count as none", {}, " \t\n", {}, "", QString(), true, true, QByteArray() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MemorySecureStorage storage;
        if (c.storedDb)
            storage.write(kDbKey, *c.storedDb);
        if (c.storedBlob)
            storage.write(kBlobKey, *c.storedBlob);
        // Both files are written in each case, even when the content is blank or empty, so the
        // flags above always speak of a file that existed.
        for (const auto &[key, content] : { std::pair(kDbKey, c.dbFile), std::pair(kBlobKey, c.blobFile) }) {
            QFile file(dir.filePath(QLatin1Char('.') + key));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const auto left
            = [&](const QString &key) { return QFile::exists(dir.filePath(QLatin1Char('.') + key)); };

        SecureKeys keys(storage, dir.path());
        // In the first case this single call moves both files into the storage. In the third it
        // removes the password file holding "xyz", as "abc" is already stored, and leaves the
        // differing blob file alone.
        const QString password = keys.databasePassword();
        if (c.expectedPassword.isEmpty())
            EXPECT_EQ(password.size(), 64);
        else
            EXPECT_EQ(password, c.expectedPassword);
        EXPECT_EQ(storage.read(kDbKey), password);
        EXPECT_EQ(left(kDbKey), c.dbFileLeftAfterPassword);
        EXPECT_EQ(left(kBlobKey), c.blobFileLeftAfterPassword);

        const QByteArray blobKey = keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs")));
        if (c.expectedBlobKey.isEmpty())
            EXPECT_EQ(blobKey.size(), 32);
        else
            EXPECT_EQ(blobKey, c.expectedBlobKey);
        // Asking again must give the same keys, and by then both files are gone in all the cases,
        // the blank ones included.
        EXPECT_EQ(keys.databasePassword(), password);
        EXPECT_EQ(keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs"))), blobKey);
        EXPECT_FALSE(left(kDbKey));
        EXPECT_FALSE(left(kBlobKey));
    }
}

// The storage reports success but keeps nothing, or just the first 10 of the 44 characters. This
// can be noticed only by reading the value back after the write, and the key must then not be
// used. A key file has to survive, since it may be the last good copy.
TEST_F(SecureKeysTest, KeysThatCannotBeKeptFailAndKeepTheFile)
{
    struct Case
    {
        const char *name;
        std::function<QString(const QString &)> keep;
        bool withFile;
    };
    const Case cases[] = {
        { "dropped, from a file", [](const QString &) { return QString(); }, true },
        { "dropped, generated", [](const QString &) { return QString(); }, false },
        { "altered, from a file", [](const QString &v) { return v.left(10); }, true },
        { "altered, generated", [](const QString &v) { return v.left(10); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        UnfaithfulStorage storage(c.keep);
        if (c.withFile) {
            QFile file(dir.filePath(QLatin1Char('.') + kBlobKey));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(32, 'k').toBase64());
        }
        SecureKeys keys(storage, dir.path());
        try {
            keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs")));
            ADD_FAILURE() << "a key that was not kept was used";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), kMoveFailed);
        }
        // Covers both directions: an existing file is still there, and a generated key that could
        // not be kept is not put into a file instead.
        EXPECT_EQ(QFile::exists(dir.filePath(QLatin1Char('.') + kBlobKey)), c.withFile);
    }
}

TEST_F(SecureKeysTest, StorageFailuresAndDamagedKeysPassOut)
{
    writeFallback(kDbKey, "from-a-file");
    SecureKeys keys(_storage, _dir.path());

    _storage.setAvailable(false);
    // An unavailable storage must not be taken for an empty one. Otherwise a new password would be
    // made, or the file removed, without the key having been stored.
    EXPECT_THROW(keys.databasePassword(), StateError);
    EXPECT_THROW(keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs"))), StateError);
    EXPECT_TRUE(hasFallback(kDbKey));

    _storage.setAvailable(true);
    // The first text is not valid base64. The second decodes without trouble, but to 16 bytes
    // instead of 32. Both are reported as errors and not replaced by a new key, which could not
    // open what the old one had sealed.
    for (const QString &damaged :
         { QStringLiteral("not base64!"), QString::fromLatin1(QByteArray(16, 'k').toBase64()) }) {
        _storage.write(kBlobKey, damaged);
        EXPECT_THROW(keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs"))), StateError) << damaged.toStdString();
    }
}

// A keychain wait can let a second request for the same key run before the
// first has stored its key; it must not create a key of its own.
TEST_F(SecureKeysTest, AKeyIsCreatedOnceEvenWhenRequestsOverlap)
{
    // Asks for the blob key again from inside the write of that same key, before the value reaches
    // the store. This reproduces the overlap without threads. The pointer is set after
    // construction because SecureKeys needs the storage first.
    class ReenteringStorage : public MemorySecureStorage
    {
    public:
        void write(const QString &key, const QString &value) override
        {
            // The flag limits this to one nested request, as a nested request that went on to
            // write would otherwise come back here without end.
            if (keys && !reentered) {
                reentered = true;
                // The nested failure is caught here so that it does not break off the outer write,
                // which still has to finish.
                try {
                    inner = keys->blobKeyBytes(blobsDir);
                } catch (const StateError &) {
                    innerFailed = true;
                }
            }
            MemorySecureStorage::write(key, value);
        }
        SecureKeys *keys = nullptr;
        QString blobsDir;
        bool reentered = false;
        bool innerFailed = false;
        QByteArray inner;
    };
    ReenteringStorage storage;
    SecureKeys keys(storage, _dir.path());
    storage.keys = &keys;
    storage.blobsDir = _dir.filePath(QStringLiteral("blobs"));

    const QByteArray outer = keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs")));
    // The nested request has to fail. Had it made a key, the outer write would have replaced that
    // key in the store while the nested caller was still using it.
    EXPECT_TRUE(storage.innerFailed);
    EXPECT_TRUE(storage.inner.isEmpty());
    // Once the outer request is done the key can be read normally, so the refusal lasts no longer
    // than the overlap.
    EXPECT_EQ(keys.blobKeyBytes(_dir.filePath(QStringLiteral("blobs"))), outer);
}

// A key is made anew only on a "no such entry" that can be believed, and only
// when nothing that needs the stored key is there: a new key written over the
// one the vault or the attachments need would lose them for good.
TEST_F(SecureKeysTest, NothingIsMadeAnewThatWouldGoOverAKeyTheDataNeeds)
{
    // The first three flags set the scene and the last two say which keys may be created in it.
    // The two are judged separately: a kept raw key blocks just the passphrase, an encrypted
    // attachment just the blob key, and a silently locked storage blocks both.
    struct Case
    {
        const char *name;
        bool lockedSilently;
        bool rawKeyKept;
        bool attachmentFile;
        bool passphraseMade, blobKeyMade;
    };
    const QList<Case> cases = {
        { "open keyring, nothing stored", false, false, false, true, true },
        { "locked keyring reading as empty", true, false, false, false, false },
        { "a kept raw key and no vault file", false, true, false, false, true },
        { "an encrypted attachment and no blob key", false, false, true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString documents = dir.filePath(QStringLiteral("documents"));
        MemorySecureStorage storage;
        if (c.rawKeyKept)
            storage.write(SecureKeys::kDatabaseRawKeyName,
                          QString(32, QLatin1Char('a')) + QLatin1Char(':') + QString(64, QLatin1Char('b')));
        // The content is no real ciphertext. An .enc file being present in the directory passed to
        // blobKeyBytes() is enough to forbid a new blob key.
        if (c.attachmentFile) {
            ASSERT_TRUE(QDir().mkpath(documents + QStringLiteral("/blobs")));
            QFile blob(documents + QStringLiteral("/blobs/") + QString(64, QLatin1Char('c'))
                       + QStringLiteral(".enc"));
            ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
            blob.write("sealed");
        }
        // Taken before the lock is set, to serve as the reference for the comparison at the end.
        const QHash<QString, QString> before = storage.entries();
        storage.setLockedSilently(c.lockedSilently);
        SecureKeys keys(storage, dir.path());

        // Turns a call into yes or no. Just StateError counts as a refusal, and an exception of
        // another type would leave the test as a failure.
        const auto made = [](const std::function<void()> &call) {
            try {
                call();
                return true;
            } catch (const StateError &) {
                return false;
            }
        };
        EXPECT_EQ(made([&] { keys.databasePassword(); }), c.passphraseMade);
        EXPECT_EQ(made([&] { keys.blobKeyBytes(documents + QStringLiteral("/blobs")); }), c.blobKeyMade);

        // The lock is lifted before the entries are examined, so a key written while the storage
        // was locked cannot pass for a missing one.
        storage.setLockedSilently(false);
        EXPECT_EQ(storage.entries().contains(kDbKey), c.passphraseMade);
        EXPECT_EQ(storage.entries().contains(kBlobKey), c.blobKeyMade);
        // What was stored beforehand, here the raw key, must keep its value whether or not the
        // other keys were created.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(storage.entries().value(it.key()), it.value()) << "kept as it was";
    }
}
