/*
 * Checks how openCorvaneDatabase handles keyed and plain files. Each test makes its own files in a
 * temporary directory, then looks at them from outside, as raw bytes or through a separate
 * SQLCipher shell, as well as through the Database class. A successful open proves little alone,
 * so the tests also pin down what a failed open reports and that it changes nothing on disk.
 */
#include "data/corvane_database.h"

#include "sqlcipher_cli.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Has a quote, so that the key matches the PRAGMA form only when the
// literal doubles it.
const QString kPassphrase = QStringLiteral("it's-a-Passphrase_0123456789");

// Version 1 with two rows, written by onCreate. The names double as markers: "Asha" is searched
// for in the raw bytes, and both names are expected back from the shell.
DatabaseOpenOptions schemaV1()
{
    DatabaseOpenOptions options;
    options.version = 1;
    options.onCreate = [](Database &db, int) {
        db.execute(QStringLiteral("CREATE TABLE profile (id TEXT PRIMARY KEY, name TEXT NOT NULL)"));
        db.execute(QStringLiteral("INSERT INTO profile VALUES ('p1', 'Asha'), ('p2', 'Ravi')"));
    };
    return options;
}

} // namespace

TEST(CorvaneDatabase, PragmaKeyLiteralDoublesSingleQuotes)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("abc"), QStringLiteral("abc") },
        { QStringLiteral("a'b"), QStringLiteral("a''b") },
        { QStringLiteral("''"), QStringLiteral("''''") },
        { QString(), QString() },
    };
    for (const auto &[passphrase, literal] : cases)
        EXPECT_EQ(_pragmaKeyLiteral(passphrase), literal) << passphrase.toStdString();
}

TEST(CorvaneDatabase, KeyedFileIsUnreadableWithoutItsKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user.db"));
    // The returned Database is a temporary and is destroyed at the end of this statement, before
    // the file is read as bytes.
    openCorvaneDatabase(path, schemaV1(), kPassphrase);

    const QByteArray bytes = fileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    // An unencrypted SQLite file begins with this text, so its absence shows that the header is
    // encrypted as well as the rows.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_EQ(bytes.indexOf("Asha"), -1);

    const QString query = QStringLiteral("SELECT name FROM profile ORDER BY id;\n");
    const SqlcipherRun withoutKey = runSqlcipher(path, query);
    EXPECT_FALSE(withoutKey.ok);
    EXPECT_TRUE(withoutKey.output.contains(QLatin1String("file is encrypted or is not a database")))
        << withoutKey.output.toStdString();

    const SqlcipherRun withKey = runSqlcipher(
        path,
        QStringLiteral("PRAGMA key = '") + _pragmaKeyLiteral(kPassphrase) + QStringLiteral("';\n") + query);
    EXPECT_TRUE(withKey.ok) << withKey.output.toStdString();
    EXPECT_EQ(withKey.output, QStringLiteral("Asha\nRavi"));

    // Opening again at the same version must not run onCreate a second time, and the count stays
    // at 2.
    Database db = openCorvaneDatabase(path, schemaV1(), kPassphrase);
    EXPECT_EQ(db.queryRows(QStringLiteral("SELECT count(*) AS n FROM profile"))
                  .first()
                  .integer(QStringLiteral("n")),
              2);
}

TEST(CorvaneDatabase, OpenWithAWrongKeyFailsAndLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString keyed = dir.filePath(QStringLiteral("keyed.db"));
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    openCorvaneDatabase(keyed, schemaV1(), kPassphrase);
    openCorvaneDatabase(plain, schemaV1());
    ASSERT_TRUE(fileBytes(plain).startsWith("SQLite format 3"));

    // The first password differs from the real one in a single letter, the lower-case "p" of
    // "passphrase". No key and an unneeded key must both fail with the same message.
    const struct
    {
        QString path;
        QString password;
        bool readOnly;
    } cases[] = {
        { keyed, QStringLiteral("it's-a-passphrase_0123456789"), false },
        { keyed, QString(), false },
        { keyed, QString(), true },
        { plain, kPassphrase, false }, // an unencrypted file where a keyed one belongs
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " / " + c.password.toStdString());
        const QByteArray before = fileBytes(c.path);
        DatabaseOpenOptions options = schemaV1();
        options.readOnly = c.readOnly;
        try {
            openCorvaneDatabase(c.path, options, c.password);
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("file is encrypted or is not a database"));
        }
        // Compares every byte, so a failed open that had written even a version number would show
        // up here.
        EXPECT_EQ(fileBytes(c.path), before);
    }
}

TEST(CorvaneDatabase, PlainFileOpensReadOnlyWithoutAKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.db"));
    openCorvaneDatabase(path, schemaV1());
    // No version and no onCreate are set, so this open has no schema step to run on a file it
    // can't write.
    DatabaseOpenOptions readOnly;
    readOnly.readOnly = true;
    Database db = openCorvaneDatabase(path, readOnly);
    const auto rows
        = db.queryRows(QStringLiteral("SELECT name FROM profile WHERE id = ?"), { QStringLiteral("p2") });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(QStringLiteral("name")), QStringLiteral("Ravi"));
    EXPECT_THROW(db.execute(QStringLiteral("DELETE FROM profile")), DatabaseError);
}
