/*
 * Runs the move of a plaintext user database to an encrypted one on real files in a temporary
 * directory. The fixture writes the older database, calls the migration with in-memory key storage
 * and a fake clock, and then looks at the files left behind. A true result means that an encrypted
 * database was put in place, false that there was nothing to do. The tests cover a full run,
 * inputs that must be left alone, a failure that can be tried again, and a run picked up after an
 * interruption.
 */
#include "data/legacy_user_db.h"

#include "data/corvane_database.h"
#include "data/secure_keys.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "state_error.h"

#include "sqlcipher_cli.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvane;

namespace {

// Holds one documents directory and one key storage per test. The keys get a directory of their
// own, so nothing they write there could show up in files(). _keys is built from _storage and
// _support and has to be declared after them.
class LegacyUserDbTest : public ::testing::Test
{
protected:
    QString userDb() const { return _docs.filePath(kUserDbFileName); }
    QString marker() const { return _docs.filePath(kPlainMigratedMarkerFileName); }
    // Hidden files are listed too, so a leftover whose name starts with a dot would be noticed.
    // Sorting by name lets the tests compare whole lists.
    QStringList files() const { return QDir(_docs.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    bool migrate() { return migrateLegacyPlaintextUserDb(_docs.path(), _keys, _clock); }

    // An unencrypted user database of the older layout.
    void writePlainUserDb()
    {
        Database db = Database::open(userDb());
        db.execute(QStringLiteral("CREATE TABLE profile (id TEXT PRIMARY KEY, name TEXT, photo BLOB)"));
        db.execute(QStringLiteral("CREATE TABLE observation (id TEXT, value_num REAL)"));
        db.execute(QStringLiteral("INSERT INTO profile VALUES (?, ?, ?), (?, ?, ?)"),
                   { QStringLiteral("p1"), QStringLiteral("Asha Rao"), QByteArray("\x00\x01", 2),
                     QStringLiteral("p2"), QStringLiteral("Zoë"), QVariant() });
        // The values run from 0 to 24.5 in steps of 0.5, which gives the total of 612.5 checked
        // after the export (1225 * 0.5).
        for (int i = 0; i < 50; ++i)
            db.execute(QStringLiteral("INSERT INTO observation VALUES (?, ?)"),
                       { QStringLiteral("o%1").arg(i), i * 0.5 });
        db.setUserVersion(2);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void writeFile(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir _docs;
    QTemporaryDir _support;
    MemorySecureStorage _storage;
    SecureKeys _keys { _storage, _support.path() };
    FakeClock _clock;
};

} // namespace

TEST_F(LegacyUserDbTest, PlaintextUserDbBecomesEncryptedWithAllItsRows)
{
    writePlainUserDb();
    writeFile(_docs.filePath(QStringLiteral("user.db.encrypting")), "left by an interrupted run");
    // A second name for the plaintext file shows what its blocks hold afterwards.
    const QString peek = _support.filePath(QStringLiteral("peek"));
    ASSERT_EQ(::link(QFile::encodeName(userDb()).constData(), QFile::encodeName(peek).constData()), 0);
    // Taken before the migration, because afterwards the same path names the encrypted file, whose
    // size may differ.
    const qsizetype plainSize = fileBytes(userDb()).size();

    ASSERT_TRUE(migrate());

    EXPECT_EQ(fileBytes(peek), QByteArray(plainSize, '\0')) << "plaintext overwritten with zeros";

    // The exact list also shows that the stale "user.db.encrypting" file is gone and that no
    // working file of this run remains.
    EXPECT_EQ(files(), (QStringList { kUserDbFileName, kPlainMigratedMarkerFileName }));
    const QByteArray bytes = fileBytes(userDb());
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_EQ(bytes.indexOf("Asha Rao"), -1);
    EXPECT_TRUE(fileBytes(marker()).startsWith("Exported"));
    EXPECT_TRUE(fileBytes(marker()).contains("2024-03-11T09:00:00"));

    const QString password = _keys.databasePassword();
    DatabaseOpenOptions options;
    // Equal to the version written into the plaintext file. Either callback running would mean
    // that the export lost the user version, since the opener would then see a new or an older
    // database.
    options.version = 2;
    options.onCreate = [](Database &, int) { ADD_FAILURE() << "created anew"; };
    options.onUpgrade = [](Database &, int, int) { ADD_FAILURE() << "upgraded"; };
    Database db = openCorvaneDatabase(userDb(), options, password);
    const auto profiles = db.queryRows(QStringLiteral("SELECT id, name, photo FROM profile ORDER BY id"));
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0],
              (DbRow { { QStringLiteral("id"), QStringLiteral("p1") },
                       { QStringLiteral("name"), QStringLiteral("Asha Rao") },
                       { QStringLiteral("photo"), QByteArray("\x00\x01", 2) } }));
    EXPECT_EQ(profiles[1],
              (DbRow { { QStringLiteral("id"), QStringLiteral("p2") },
                       { QStringLiteral("name"), QStringLiteral("Zoë") },
                       { QStringLiteral("photo"), QVariant() } }));
    EXPECT_EQ(db.queryRows(QStringLiteral("SELECT count(*) AS n, sum(value_num) AS total FROM observation"))
                  .first(),
              (DbRow { { QStringLiteral("n"), qint64(50) }, { QStringLiteral("total"), 612.5 } }));
    db.close();

    // Reads the result with a separate SQLCipher run as well, so the check does not rest on
    // openCorvaneDatabase agreeing with the migration about the key.
    const SqlcipherRun cli
        = runSqlcipher(userDb(),
                       QStringLiteral("PRAGMA key = '%1';\nSELECT count(*) FROM observation;\n")
                           .arg(_pragmaKeyLiteral(password)));
    EXPECT_EQ(cli.output, QStringLiteral("50"));

    const QByteArray encrypted = fileBytes(userDb());
    EXPECT_FALSE(migrate()) << "the marker ends the check";
    // Without the marker the header decides. It is no longer a plaintext one, so the file stays as
    // it is and no new marker is written.
    QFile::remove(marker());
    EXPECT_FALSE(migrate()) << "an encrypted file never matches";
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_EQ(fileBytes(userDb()), encrypted);
}

TEST_F(LegacyUserDbTest, OnlyAPlainHeaderWithoutAMarkerStartsTheExport)
{
    QByteArray plainDb;
    {
        writePlainUserDb();
        plainDb = fileBytes(userDb());
        QFile::remove(userDb());
    }
    struct Case
    {
        const char *name;
        std::optional<QByteArray> userDbBytes;
        bool withMarker;
    };
    // The third case is the first 13 bytes of the 16-byte SQLite header, so a partial match must
    // not count. The last one has a complete plaintext database, and the marker alone stops the
    // export.
    const Case cases[] = {
        { "no file", {}, false },
        { "empty file", QByteArray(), false },
        { "shorter than the header", QByteArray("SQLite format"), false },
        { "other bytes", QByteArray(4096, '\x5a'), false },
        { "plain, but marked", plainDb, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty directory, or the marker or database of the previous one
        // would decide the result.
        for (const QString &file : files())
            QFile::remove(_docs.filePath(file));
        if (c.userDbBytes)
            writeFile(userDb(), *c.userDbBytes);
        if (c.withMarker)
            writeFile(marker(), "done\n");
        const QStringList before = files();

        EXPECT_FALSE(migrate());
        EXPECT_EQ(files(), before);
        if (c.userDbBytes) {
            EXPECT_EQ(fileBytes(userDb()), *c.userDbBytes);
        }
    }
    EXPECT_FALSE(_storage.containsKey(SecureKeys::kDatabaseKeyName)) << "no key is needed to look";
}

TEST_F(LegacyUserDbTest, FailedExportKeepsThePlaintextFile)
{
    writePlainUserDb();
    const QByteArray plain = fileBytes(userDb());
    _storage.setAvailable(false);

    // The export needs a key, and the storage refuses to give one. The plaintext must still be
    // there byte for byte, with no marker, or the later retry would find nothing to export.
    EXPECT_THROW(migrate(), StateError);
    EXPECT_EQ(files(), QStringList { kUserDbFileName });
    EXPECT_EQ(fileBytes(userDb()), plain);

    _storage.setAvailable(true);
    EXPECT_TRUE(migrate());
}

// A run that stopped after wiping the plaintext file finishes at the next open.
TEST_F(LegacyUserDbTest, CheckedExportLeftBehindTakesItsPlace)
{
    writePlainUserDb();
    // Fetched first so that the key is in the storage. The export below has to be encrypted with
    // the same key that the migration and the final open will use.
    const QString password = _keys.databasePassword();
    const QString exported = _docs.filePath(QStringLiteral("user.db.encrypted"));
    {
        // The inner block ends the connection before the plaintext file is removed.
        Database plain = Database::open(userDb());
        plain.execute(QStringLiteral("ATTACH DATABASE ? AS encrypted KEY ?"), { exported, password });
        plain.execute(QStringLiteral("SELECT sqlcipher_export('encrypted')"));
    }
    QFile::remove(userDb());

    // A file named "user.db.encrypted" is taken as a finished export and moved into place, unlike
    // the "user.db.encrypting" leftover in the first test, which is discarded.
    EXPECT_TRUE(migrate());
    EXPECT_EQ(files(), (QStringList { kUserDbFileName, kPlainMigratedMarkerFileName }));
    Database db = openCorvaneDatabase(userDb(), {}, password);
    EXPECT_EQ(db.queryRows(QStringLiteral("SELECT count(*) AS n FROM observation"))
                  .first()
                  .integer(QStringLiteral("n")),
              50);
}
