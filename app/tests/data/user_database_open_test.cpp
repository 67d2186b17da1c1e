#include "data/user_database_open.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "platform/memory_secure_storage.h"
#include "sqlcipher_cli.h"
#include "state_error.h"
#include "support/debug_capture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace corvane;

namespace {

const QString kPassphraseName = SecureKeys::kDatabaseKeyName;
const QString kRawKeyName = SecureKeys::kDatabaseRawKeyName;

// Counts the reads of each entry; writes of the chosen entries fail as a
// refusing keyring does.
class CountingStorage : public MemorySecureStorage
{
public:
    std::optional<QString> read(const QString &key) override
    {
        ++reads[key];
        if (const auto failure = failingReads.constFind(key); failure != failingReads.cend())
            throw SecureStorageError(*failure);
        return MemorySecureStorage::read(key);
    }
    void write(const QString &key, const QString &value) override
    {
        if (refusedWrites.contains(key))
            throw StateError(QStringLiteral("Keychain refused the change."));
        MemorySecureStorage::write(key, value);
    }

    QHash<QString, int> reads;
    QSet<QString> refusedWrites;
    QHash<QString, SecureStorageFailure> failingReads;
};

class UserDatabaseOpenTest : public ::testing::Test
{
protected:
    QString path(const QString &vault = {}) const
    {
        const QString folder = _dir.filePath(vault.isEmpty() ? QStringLiteral("home") : vault);
        QDir().mkpath(folder);
        return QDir(folder).filePath(QStringLiteral("user.db"));
    }

    // Opens as the store does and adds a row, so each open is seen to write;
    // returns the rows then held.
    qint64 openAndAddRow(const QString &name, const QString &vault = {})
    {
        DatabaseOpenOptions options;
        options.version = 1;
        options.onCreate = [](Database &db, int) {
            db.execute(QStringLiteral("CREATE TABLE profile (name TEXT NOT NULL)"));
        };
        Database db = openUserDatabase(path(vault), options, keys, { storage, _dir.path() });
        db.execute(QStringLiteral("INSERT INTO profile VALUES (?)"), { name });
        return db.queryRows(QStringLiteral("SELECT count(*) AS n FROM profile")).first().integer("n");
    }

    // Counts the reads of one open only.
    QHash<QString, int> readsOfAnOpen(const QString &name, const QString &vault = {})
    {
        storage.reads.clear();
        openAndAddRow(name, vault);
        return std::exchange(storage.reads, {});
    }

    QString passphrase() { return storage.read(kPassphraseName).value_or(QString()); }
    QByteArray salt(const QString &vault = {}) const { return fileBytes(path(vault)).left(16); }

    // The rows as the passphrase alone reads them, through the library's own
    // tool: the file keeps the format it has always had.
    QString namesReadWithThePassphrase(const QString &vault = {})
    {
        const SqlcipherRun run = runSqlcipher(path(vault), QStringLiteral("PRAGMA key = '")
                                                  + _pragmaKeyLiteral(passphrase())
                                                  + QStringLiteral("';\nSELECT name FROM profile;\n"));
        return run.ok ? run.output : QStringLiteral("failed: ") + run.output;
    }

    QTemporaryDir _dir;
    CountingStorage storage;
    SecureKeys keys { storage, _dir.path() };
};

} // namespace

TEST_F(UserDatabaseOpenTest, LaterOpensKeyWithTheKeptKeyAndNeverReadThePassphrase)
{
    EXPECT_EQ(openAndAddRow(QStringLiteral("first")), 1);
    EXPECT_EQ(openAndAddRow(QStringLiteral("second")), 2);
    const QList<DatabaseRawKey> kept = keys.cachedDatabaseRawKeys();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().salt, salt());

    for (const QString name : { "third", "fourth" }) {
        const QHash<QString, int> reads = readsOfAnOpen(name);
        EXPECT_EQ(reads.value(kPassphraseName), 0);
        EXPECT_EQ(reads.value(kRawKeyName), 1);
        EXPECT_EQ(keys.cachedDatabaseRawKeys(), kept);
    }
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("first\nsecond\nthird\nfourth"));

    // The kept key is the file's page key: the library takes it as such.
    const SqlcipherRun withRawKey
        = runSqlcipher(path(), QStringLiteral("PRAGMA key = \"x'%1'\";\nSELECT count(*) FROM profile;\n")
                                   .arg(kept.first().keyHex));
    EXPECT_TRUE(withRawKey.ok) << withRawKey.output.toStdString();
    EXPECT_EQ(withRawKey.output, QStringLiteral("4"));
}

TEST_F(UserDatabaseOpenTest, AKeptKeyThatDoesNotOpenTheVaultCostsOneSlowOpenAndIsReplaced)
{
    openAndAddRow(QStringLiteral("a"));
    openAndAddRow(QStringLiteral("b"));
    const QList<DatabaseRawKey> right = keys.cachedDatabaseRawKeys();
    ASSERT_EQ(right.size(), 1);
    const QString saltHex = QString::fromLatin1(salt().toHex());
    const QString key = right.first().keyHex;
    const QString otherDigit = key.at(0) == QLatin1Char('0') ? QStringLiteral("1") : QStringLiteral("0");

    const struct
    {
        const char *name;
        QString kept;
    } cases[] = {
        { "a wrong key for the file", saltHex + QLatin1Char(':') + otherDigit + key.mid(1) },
        { "a key without its salt", key },
        { "upper-case", (saltHex + QLatin1Char(':') + key).toUpper() },
        { "a short key", saltHex + QLatin1Char(':') + key.left(62) },
        { "not hex", saltHex + QLatin1Char(':') + QString(64, QLatin1Char('z')) },
        { "a passphrase", QStringLiteral("it's-a-Passphrase") },
        { "empty", QString() },
    };
    qint64 rows = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storage.write(kRawKeyName, c.kept);
        storage.reads.clear();
        EXPECT_EQ(openAndAddRow(QString::fromLatin1(c.name)), ++rows);
        EXPECT_EQ(storage.reads.value(kPassphraseName), 1);
        EXPECT_EQ(keys.cachedDatabaseRawKeys(), right);

        EXPECT_EQ(readsOfAnOpen(QString::fromLatin1(c.name)).value(kPassphraseName), 0)
            << "the replaced key serves the next open";
        ++rows;
    }
    EXPECT_TRUE(namesReadWithThePassphrase().startsWith(QStringLiteral("a\nb\na wrong key for the file\n")));
}

TEST_F(UserDatabaseOpenTest, VaultsSharingOneStorageEachKeepTheirKeyUpToFour)
{
    const QStringList vaults = { "v1", "v2", "v3", "v4", "v5" };
    for (const QString &vault : vaults.mid(0, 2)) {
        openAndAddRow(QStringLiteral("made"), vault);
        openAndAddRow(QStringLiteral("kept"), vault);
    }
    // Taking turns, as two homes on one keyring do, costs no derivation.
    for (int turn = 0; turn < 2; ++turn) {
        for (const QString &vault : vaults.mid(0, 2))
            EXPECT_EQ(readsOfAnOpen(QStringLiteral("turn"), vault).value(kPassphraseName), 0)
                << vault.toStdString();
    }

    for (const QString &vault : vaults.mid(2)) {
        openAndAddRow(QStringLiteral("made"), vault);
        openAndAddRow(QStringLiteral("kept"), vault);
    }
    QList<QByteArray> keptSalts;
    for (const DatabaseRawKey &kept : keys.cachedDatabaseRawKeys())
        keptSalts.append(kept.salt);
    EXPECT_EQ(keptSalts, QList<QByteArray>({ salt("v5"), salt("v4"), salt("v3"), salt("v2") }));
    EXPECT_EQ(readsOfAnOpen(QStringLiteral("again"), QStringLiteral("v1")).value(kPassphraseName), 1);
    EXPECT_EQ(namesReadWithThePassphrase(QStringLiteral("v1")), QStringLiteral("made\nkept\nturn\nturn\nagain"));
}

TEST_F(UserDatabaseOpenTest, ANewVaultIsMadeWithThePassphraseEvenWhereAKeyWasKept)
{
    const struct
    {
        const char *name;
        bool emptyFile;
    } cases[] = { { "no file", false }, { "an empty file", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openAndAddRow(QStringLiteral("old"));
        openAndAddRow(QStringLiteral("old"));
        const QList<DatabaseRawKey> oldKeys = keys.cachedDatabaseRawKeys();
        ASSERT_FALSE(oldKeys.isEmpty());
        ASSERT_TRUE(QFile::remove(path()));
        if (c.emptyFile) {
            QFile empty(path());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }

        EXPECT_EQ(openAndAddRow(QStringLiteral("new")), 1);

        EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("new"));
        EXPECT_EQ(keys.cachedDatabaseRawKeys(), oldKeys) << "nothing kept for a file just made";
        EXPECT_EQ(openAndAddRow(QStringLiteral("new")), 2);
        EXPECT_EQ(keys.cachedDatabaseRawKeys().first().salt, salt());
        ASSERT_TRUE(QFile::remove(path()));
    }
}

TEST_F(UserDatabaseOpenTest, APassphraseThatDoesNotOpenTheVaultStillFailsAndLeavesTheFileAlone)
{
    openAndAddRow(QStringLiteral("a"));
    const QString right = passphrase();
    const QString wrong = QString(right).replace(0, 8, QStringLiteral("AAAAAAAA"));
    const DatabaseRawKey stale { salt(), QString(64, QLatin1Char('0')) };
    for (const bool staleKeyKept : { false, true }) {
        SCOPED_TRACE(staleKeyKept ? "with a stale kept key" : "without a kept key");
        storage.write(kPassphraseName, wrong);
        if (staleKeyKept)
            keys.cacheDatabaseRawKeys({ stale });
        const QByteArray before = fileBytes(path());
        DebugCapture lines;
        try {
            openAndAddRow(QStringLiteral("b"));
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.code(), SQLITE_NOTADB);
            for (const QString &shown : { error.message(), error.sql() }) {
                EXPECT_FALSE(shown.contains(wrong));
                EXPECT_FALSE(shown.contains(QStringLiteral("x'"))) << "no raw key in the error";
            }
        }
        EXPECT_EQ(fileBytes(path()), before);
        EXPECT_TRUE(keys.cachedDatabaseRawKeys().isEmpty());
        for (const QString &line : lines.lines())
            EXPECT_FALSE(line.contains(wrong) || line.contains(stale.keyHex));
    }
    storage.write(kPassphraseName, right);
    EXPECT_EQ(openAndAddRow(QStringLiteral("b")), 2);
}

TEST_F(UserDatabaseOpenTest, AKeychainThatRefusesTheKeptKeyOnlyCostsSpeed)
{
    storage.refusedWrites.insert(kRawKeyName);
    openAndAddRow(QStringLiteral("a"));
    DebugCapture lines;
    EXPECT_EQ(openAndAddRow(QStringLiteral("b")), 2);
    EXPECT_TRUE(keys.cachedDatabaseRawKeys().isEmpty());
    EXPECT_EQ(lines.linesWith({ QStringLiteral("Corvane: database key not kept: Keychain refused the change.") })
                  .size(),
              1);
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("a\nb"));
}

TEST_F(UserDatabaseOpenTest, KeyFilesOfTheOlderLayoutAreMovedInOnEveryRoad)
{
    openAndAddRow(QStringLiteral("a"));
    const QString keyFile = _dir.filePath(QLatin1Char('.') + kPassphraseName);
    const auto plantKeyFile = [&] {
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(passphrase().toUtf8() + '\n');
    };
    const QString right = passphrase();

    // Slow road: the passphrase is only in the file.
    plantKeyFile();
    storage.remove(kPassphraseName);
    EXPECT_EQ(openAndAddRow(QStringLiteral("b")), 2);
    EXPECT_FALSE(QFile::exists(keyFile));
    EXPECT_EQ(passphrase(), right);
    ASSERT_FALSE(keys.cachedDatabaseRawKeys().isEmpty());

    // Fast road: the kept key opens, and the file still goes.
    plantKeyFile();
    EXPECT_EQ(readsOfAnOpen(QStringLiteral("c")).value(kPassphraseName), 1) << "read once, to check the file";
    EXPECT_FALSE(QFile::exists(keyFile));
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("a\nb\nc"));
}

TEST_F(UserDatabaseOpenTest, AKeptKeyThatCannotBeReadFallsBackToThePassphraseUnlessTheKeyringWaitsForTheUser)
{
    openAndAddRow(QStringLiteral("a"));
    // None yet: a new vault is opened with its passphrase.
    const std::optional<QString> kept = storage.read(kRawKeyName);

    storage.failingReads.insert(kRawKeyName, SecureStorageFailure::failed);
    DebugCapture lines;
    const QHash<QString, int> reads = readsOfAnOpen(QStringLiteral("b"));
    EXPECT_EQ(reads.value(kPassphraseName), 1);
    EXPECT_EQ(lines.linesWith({ QStringLiteral("Corvane: kept database key not read: ") }).size(), 1);
    storage.failingReads.clear();
    EXPECT_EQ(storage.read(kRawKeyName), kept) << "keys that could not be read are not written over";

    // A locked keyring would answer the passphrase's read the same way, after
    // a second prompt: the open fails at once.
    storage.failingReads.insert(kRawKeyName, SecureStorageFailure::locked);
    storage.reads.clear();
    EXPECT_THROW(openAndAddRow(QStringLiteral("c")), SecureStorageError);
    EXPECT_EQ(storage.reads.value(kPassphraseName), 0);
    storage.failingReads.clear();
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("a\nb"));
}

TEST_F(UserDatabaseOpenTest, AnOldKeyFileThatDiffersGoesWhenTheKeptKeyOpensTheVault)
{
    openAndAddRow(QStringLiteral("a"));
    const QString right = passphrase();
    const QString keyFile = _dir.filePath(QLatin1Char('.') + kPassphraseName);
    {
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an-older-passphrase\n");
    }

    EXPECT_EQ(openAndAddRow(QStringLiteral("b")), 2);

    EXPECT_FALSE(QFile::exists(keyFile));
    EXPECT_EQ(passphrase(), right);
}

TEST_F(UserDatabaseOpenTest, AMissingPassphraseIsMadeOnlyForANewVault)
{
    openAndAddRow(QStringLiteral("a"));
    storage.remove(kRawKeyName);
    storage.remove(kPassphraseName);

    EXPECT_THROW(openAndAddRow(QStringLiteral("b")), StateError);
    EXPECT_EQ(storage.read(kPassphraseName), std::nullopt);

    // Another vault folder with no file yet gets its passphrase.
    EXPECT_EQ(openAndAddRow(QStringLiteral("c"), QStringLiteral("fresh")), 1);
    EXPECT_NE(storage.read(kPassphraseName), std::nullopt);
}
