#include "data/user_database_open.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "platform/memory_secure_storage.h"
#include "sqlcipher_cli.h"
#include "state_error.h"
#include "support/debug_capture.h"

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
};

class UserDatabaseOpenTest : public ::testing::Test
{
protected:
    QString path() const { return _dir.filePath(QStringLiteral("user.db")); }

    // Opens as the store does, then adds a row, so each open is seen to write.
    qint64 openAndAddRow(const QString &name)
    {
        SecureKeys keys(storage, _dir.path());
        DatabaseOpenOptions options;
        options.version = 1;
        options.onCreate = [](Database &db, int) {
            db.execute(QStringLiteral("CREATE TABLE profile (name TEXT NOT NULL)"));
        };
        Database db = openUserDatabase(path(), options, keys);
        db.execute(QStringLiteral("INSERT INTO profile VALUES (?)"), { name });
        return db.queryRows(QStringLiteral("SELECT count(*) AS n FROM profile")).first().integer("n");
    }

    QString passphrase() { return storage.read(kPassphraseName).value_or(QString()); }
    std::optional<QString> rawKey() { return storage.read(kRawKeyName); }

    // The rows as the passphrase alone reads them, through the library's own
    // tool: the file keeps the format it has always had.
    QString namesReadWithThePassphrase()
    {
        const SqlcipherRun run = runSqlcipher(path(), QStringLiteral("PRAGMA key = '")
                                                  + _pragmaKeyLiteral(passphrase())
                                                  + QStringLiteral("';\nSELECT name FROM profile;\n"));
        return run.ok ? run.output : QStringLiteral("failed: ") + run.output;
    }

    QTemporaryDir _dir;
    CountingStorage storage;
};

} // namespace

TEST_F(UserDatabaseOpenTest, LaterOpensKeyWithTheKeptKeyAndNeverReadThePassphrase)
{
    EXPECT_EQ(openAndAddRow(QStringLiteral("first")), 1);
    EXPECT_EQ(openAndAddRow(QStringLiteral("second")), 2);
    const std::optional<QString> kept = rawKey();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 64);

    for (const QString name : { "third", "fourth" }) {
        storage.reads.clear();
        EXPECT_EQ(openAndAddRow(name), name == QLatin1String("third") ? 3 : 4);
        EXPECT_EQ(storage.reads.value(kPassphraseName), 0);
        EXPECT_EQ(storage.reads.value(kRawKeyName), 1);
        EXPECT_EQ(rawKey(), kept);
    }
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("first\nsecond\nthird\nfourth"));

    // The kept key is the file's page key: the library takes it as such.
    const SqlcipherRun withRawKey = runSqlcipher(
        path(), QStringLiteral("PRAGMA key = \"x'%1'\";\nSELECT count(*) FROM profile;\n").arg(*kept));
    EXPECT_TRUE(withRawKey.ok) << withRawKey.output.toStdString();
    EXPECT_EQ(withRawKey.output, QStringLiteral("4"));
}

TEST_F(UserDatabaseOpenTest, AKeptKeyThatDoesNotOpenTheVaultCostsOneSlowOpenAndIsReplaced)
{
    openAndAddRow(QStringLiteral("a"));
    openAndAddRow(QStringLiteral("b"));
    const QString right = rawKey().value_or(QString());
    ASSERT_FALSE(right.isEmpty());
    // The key of another vault with the same passphrase: a restored or replaced file.
    QTemporaryDir otherDir;
    {
        SecureKeys keys(storage, _dir.path());
        const QString other = otherDir.filePath(QStringLiteral("user.db"));
        openCorvaneDatabase(other, {}, keys.databasePassword())
            .execute(QStringLiteral("CREATE TABLE t (x)"));
        openUserDatabase(other, {}, keys);
    }
    const QString otherVaultKey = rawKey().value_or(QString());
    ASSERT_FALSE(otherVaultKey.isEmpty());
    ASSERT_NE(otherVaultKey, right);

    const struct
    {
        const char *name;
        QString kept;
    } cases[] = {
        { "another vault's key", otherVaultKey },
        { "one digit changed", (right.at(0) == QLatin1Char('0') ? QStringLiteral("1") : QStringLiteral("0"))
                                   + right.mid(1) },
        { "not hex", QString(64, QLatin1Char('z')) },
        { "upper-case", right.toUpper() },
        { "too short", right.left(62) },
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
        EXPECT_EQ(rawKey(), right);

        storage.reads.clear();
        EXPECT_EQ(openAndAddRow(QString::fromLatin1(c.name)), ++rows);
        EXPECT_EQ(storage.reads.value(kPassphraseName), 0) << "the replaced key serves the next open";
    }
    EXPECT_TRUE(namesReadWithThePassphrase().startsWith(QStringLiteral("a\nb\nanother vault's key\n")));
}

TEST_F(UserDatabaseOpenTest, ANewVaultIsMadeWithThePassphraseEvenWhenAKeyIsKept)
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
        ASSERT_TRUE(rawKey());
        ASSERT_TRUE(QFile::remove(path()));
        if (c.emptyFile) {
            QFile empty(path());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }

        EXPECT_EQ(openAndAddRow(QStringLiteral("new")), 1);

        EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("new"));
        EXPECT_FALSE(rawKey()) << "the old vault's key is gone";
        ASSERT_TRUE(QFile::remove(path()));
    }
}

TEST_F(UserDatabaseOpenTest, APassphraseThatDoesNotOpenTheVaultStillFailsAndLeavesTheFileAlone)
{
    openAndAddRow(QStringLiteral("a"));
    const QString right = passphrase();
    const QString wrong = QString(right).replace(0, 8, QStringLiteral("AAAAAAAA"));
    for (const bool staleKeyKept : { false, true }) {
        SCOPED_TRACE(staleKeyKept ? "with a stale kept key" : "without a kept key");
        storage.write(kPassphraseName, wrong);
        if (staleKeyKept)
            storage.write(kRawKeyName, QString(64, QLatin1Char('0')));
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
        EXPECT_FALSE(rawKey());
        for (const QString &line : lines.lines())
            EXPECT_FALSE(line.contains(wrong) || line.contains(QString(64, QLatin1Char('0'))));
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
    EXPECT_FALSE(rawKey());
    EXPECT_EQ(lines.linesWith({ QStringLiteral("Corvane: database key not kept: Keychain refused the change.") })
                  .size(),
              1);
    EXPECT_EQ(namesReadWithThePassphrase(), QStringLiteral("a\nb"));
}
