/*
 * Exercises the SQLite wrapper through real databases, in memory where nothing has to outlast the
 * connection and in a temporary directory where it does. Values go in through bound parameters and
 * come out through rows or typed column reads. Transactions and schema steps are checked by
 * opening the file again and seeing what remained. Most tests run a table of cases through one
 * loop, with SCOPED_TRACE naming the case that failed.
 */
#include "data/database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace corvane;

namespace {

class DatabaseTest : public ::testing::Test
{
protected:
    // The directory belongs to the fixture, and GoogleTest makes a new fixture for each test.
    // Names can therefore repeat between tests without their files meeting.
    QString path(const QString &name = QStringLiteral("test.db")) const { return _dir.filePath(name); }

    static qint64 count(Database &db, const QString &table)
    {
        return db.queryRows(QStringLiteral("SELECT count(*) AS n FROM ") + table)
            .first()
            .integer(QStringLiteral("n"));
    }

    QTemporaryDir _dir;
};

} // namespace

TEST_F(DatabaseTest, BoundValuesComeBackWithTheirStoredType)
{
    struct Case
    {
        const char *name;
        QVariant bound;
        const char *storedType;
        QVariant read;
    };
    // SQLite has one integer type, so bool and int both come back as qint64. An empty string or
    // blob must stay distinct from NULL, even when the QString or QByteArray was itself null. The
    // explicit length of 3 keeps the bytes around the NUL, where a plain C string would end.
    const Case cases[] = {
        { "invalid", QVariant(), "null", QVariant() },
        { "nullptr", QVariant::fromValue(nullptr), "null", QVariant() },
        { "bool", QVariant(true), "integer", QVariant(qint64(1)) },
        { "int", QVariant(-7), "integer", QVariant(qint64(-7)) },
        { "int64 max", QVariant(std::numeric_limits<qint64>::max()), "integer",
          QVariant(std::numeric_limits<qint64>::max()) },
        { "double", QVariant(0.1), "real", QVariant(0.1) },
        { "empty text", QVariant(QString()), "text", QVariant(QString()) },
        { "text", QVariant(QStringLiteral("Hämoglobin µ ✓ 😀")), "text",
          QVariant(QStringLiteral("Hämoglobin µ ✓ 😀")) },
        { "text with NUL", QVariant(QString::fromUtf8("a\0b", 3)), "text",
          QVariant(QString::fromUtf8("a\0b", 3)) },
        { "empty blob", QVariant(QByteArray()), "blob", QVariant(QByteArray()) },
        { "blob", QVariant(QByteArray("\x00\xff\x01", 3)), "blob", QVariant(QByteArray("\x00\xff\x01", 3)) },
    };
    Database db = Database::open(QStringLiteral(":memory:"));
    // The column has no declared type, so SQLite converts nothing on the way in and typeof()
    // reports the type that was bound.
    db.execute(QStringLiteral("CREATE TABLE t (v)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.execute(QStringLiteral("DELETE FROM t"));
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { c.bound });
        const DbRow row = db.queryRows(QStringLiteral("SELECT v, typeof(v) AS type FROM t")).first();
        EXPECT_EQ(row.columns(), (QStringList { QStringLiteral("v"), QStringLiteral("type") }));
        // QVariant can compare equal across number types, such as int 1 and qint64 1, so the type
        // is checked separately from the value.
        EXPECT_EQ(row.value(QStringLiteral("v")).typeId(), c.read.typeId());
        EXPECT_EQ(row.value(QStringLiteral("v")), c.read);
        EXPECT_EQ(row.text(QStringLiteral("type")), QString::fromLatin1(c.storedType));
    }
    // A date has no SQLite storage type of its own. Binding one is refused, so callers have to
    // choose a text or number form themselves.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { QVariant(QDate(2024, 1, 1)) }),
                 DatabaseError);
}

TEST_F(DatabaseTest, TypedReadsDetectAValueOfTheWrongKind)
{
    using Read = std::function<void(const Statement &)>;
    const Read asInt = [](const Statement &s) { s.columnInt64(0); };
    const Read asDouble = [](const Statement &s) { s.columnDouble(0); };
    const Read asText = [](const Statement &s) { s.columnText(0); };
    const Read asBlob = [](const Statement &s) { s.columnBlob(0); };
    struct Case
    {
        const char *value;
        Read read;
        bool accepted;
    };
    // An integer may be read as a double, but 1.5 may not be read as an integer, and text isn't
    // parsed: '12' fails as a number. NULL is refused by all four reads, so a nullable column
    // needs a check before a typed read.
    const Case cases[] = {
        { "12", asInt, true },       { "'12'", asInt, false },  { "1.5", asInt, false },
        { "NULL", asInt, false },    { "2", asDouble, true },   { "'2.5'", asDouble, false },
        { "NULL", asDouble, false }, { "'a'", asText, true },   { "12", asText, false },
        { "x'61'", asText, false },  { "NULL", asText, false }, { "x'00'", asBlob, true },
        { "'a'", asBlob, false },    { "NULL", asBlob, false },
    };
    Database db = Database::open(QStringLiteral(":memory:"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The literal goes straight into the SQL, so that SQLite gives it its natural type.
        // Binding it as a string would turn each case into text.
        Statement s = db.prepare(QStringLiteral("SELECT ") + QLatin1String(c.value));
        ASSERT_TRUE(s.step());
        if (c.accepted)
            EXPECT_NO_THROW(c.read(s));
        else
            EXPECT_THROW(c.read(s), DatabaseError);
    }

    // A declared INTEGER column still stores text it cannot convert.
    db.execute(QStringLiteral("CREATE TABLE t (n INTEGER NOT NULL)"));
    // INTEGER affinity turns "42" into a number when it is stored, but "4x" doesn't convert and
    // stays text. A declared type is therefore no promise, and the second read has to throw.
    db.execute(QStringLiteral("INSERT INTO t (n) VALUES (?), (?)"),
               { QStringLiteral("42"), QStringLiteral("4x") });
    Statement s = db.prepare(QStringLiteral("SELECT n FROM t ORDER BY rowid"));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt64(0), 42);
    ASSERT_TRUE(s.step());
    EXPECT_THROW(s.columnInt64(0), DatabaseError);
    EXPECT_FALSE(s.step());
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBackWhenAnExceptionPasses)
{
    Database db = Database::open(path());
    db.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    const auto insert = [&](const char *v) {
        db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { QString::fromLatin1(v) });
    };

    // std::runtime_error isn't one of the wrapper's own errors. It must undo the writes all the
    // same and reach the caller with its type unchanged.
    EXPECT_THROW(db.transaction([&] {
        insert("a");
        insert("b");
        throw std::runtime_error("fails half-way");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(db, QStringLiteral("t")), 0);

    // A failing inner transaction takes back only its own writes.
    const int changes = db.transaction([&] {
        insert("outer");
        try {
            db.transaction([&] {
                insert("inner");
                // The table doesn't exist, so this throws after "inner" has been written. The
                // outer body catches the error outside the inner call, by which time that row is
                // already taken back.
                db.execute(QStringLiteral("INSERT INTO missing VALUES (1)"));
            });
        } catch (const DatabaseError &) { }
        // The transaction hands on the value its body returns. Just "outer" is left to update, so
        // the count is 1; a surviving "inner" would make it 2.
        return db.execute(QStringLiteral("UPDATE t SET v = v || '!'"));
    });
    EXPECT_EQ(changes, 1);
    {
        // Leaving the scope without a commit has to roll the insert back.
        Transaction abandoned(db);
        insert("never committed");
    }
    db.close();

    // A new connection sees what was really written to the file, not what the old one still held.
    Database reopened = Database::open(path());
    const auto rows = reopened.queryRows(QStringLiteral("SELECT v FROM t"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text(QStringLiteral("v")), QStringLiteral("outer!"));
    EXPECT_EQ(reopened.execute(QStringLiteral("INSERT INTO t (v) VALUES ('x')")), 1);
    // The table has one row, with rowid 1, so the next insert gets 2. The rows rolled back earlier
    // used up no numbers.
    EXPECT_EQ(reopened.lastInsertRowId(), 2);
    // A statement that changes no rows reports 0. SQLite's own change counter would still hold the
    // 1 from the insert before it.
    EXPECT_EQ(reopened.execute(QStringLiteral("CREATE TABLE u (x)")), 0);
}

TEST_F(DatabaseTest, OpenRunsTheSchemaStepForTheStoredVersion)
{
    struct Case
    {
        int stored;
        QString expectedCall;
    };
    // A stored version of 0 means a new file and leads to onCreate with the target version.
    // Version 1 gets a single upgrade call from 1 to 3, not one call for each step between.
    const Case cases[] = {
        { 0, QStringLiteral("create 3") },
        { 1, QStringLiteral("upgrade 1 3") },
        { 3, QString() },
        { 4, QString() }, // no downgrade step; the version is recorded
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString file = path(QStringLiteral("v%1.db").arg(c.stored));
        // Stamps the file through a temporary connection that is gone before the real open below.
        Database::open(file).setUserVersion(c.stored);
        QStringList calls;
        DatabaseOpenOptions options;
        options.version = 3;
        // Records each callback, so the comparison checks order as well as presence: configure
        // comes first, and it runs even when the version already matches.
        options.onConfigure = [&](Database &) { calls << QStringLiteral("configure"); };
        options.onCreate = [&](Database &, int v) { calls << QStringLiteral("create %1").arg(v); };
        options.onUpgrade = [&](Database &, int from, int to) {
            calls << QStringLiteral("upgrade %1 %2").arg(from).arg(to);
        };
        Database db = Database::open(file, options);
        QStringList expected { QStringLiteral("configure") };
        if (!c.expectedCall.isEmpty())
            expected << c.expectedCall;
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(db.userVersion(), 3);
    }

    // A failing create step leaves neither tables nor a version behind.
    DatabaseOpenOptions failing;
    failing.version = 1;
    failing.onCreate = [](Database &db, int) {
        db.execute(QStringLiteral("CREATE TABLE half (id)"));
        throw DatabaseError(QStringLiteral("create failed"), 1);
    };
    EXPECT_THROW(Database::open(path(QStringLiteral("failing.db")), failing), DatabaseError);
    // Opened without options, so no schema step can run now and hide what the failed one left. An
    // empty sqlite_master means that table "half" was rolled back with the rest.
    Database db = Database::open(path(QStringLiteral("failing.db")));
    EXPECT_EQ(db.userVersion(), 0);
    EXPECT_TRUE(db.queryRows(QStringLiteral("SELECT name FROM sqlite_master")).isEmpty());
}

TEST_F(DatabaseTest, FailuresThrowWithTheEngineMessage)
{
    {
        // The scope ends this connection before the two used by the cases are opened. The
        // read-only one needs the file to exist already, as the last case shows.
        Database db = Database::open(path());
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
        db.execute(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'a')"));
    }
    Database db = Database::open(path());
    DatabaseOpenOptions readOnly;
    readOnly.readOnly = true;
    Database ro = Database::open(path(), readOnly);
    struct Case
    {
        const char *name;
        std::function<void()> run;
        const char *message;
    };
    // The argument-count and two-statement cases are caught when the statement is prepared or
    // bound, not while rows are read. The missing-file case shows that read-only mode doesn't
    // create a database.
    const Case cases[] = {
        { "syntax", [&] { db.execute(QStringLiteral("SELEKT 1")); }, "syntax error" },
        { "constraint", [&] { db.execute(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'b')")); },
          "UNIQUE constraint failed: t.id" },
        { "not null", [&] { db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), { QVariant() }); },
          "NOT NULL constraint failed: t.v" },
        { "argument count", [&] { db.execute(QStringLiteral("SELECT ?, ?"), { 1 }); },
          "1 values given for 2 parameters" },
        { "two statements", [&] { db.execute(QStringLiteral("DELETE FROM t; DROP TABLE t")); },
          "more than one statement" },
        { "read-only", [&] { ro.execute(QStringLiteral("DELETE FROM t")); }, "readonly database" },
        { "read-only missing file", [&] { Database::open(path(QStringLiteral("missing.db")), readOnly); },
          "unable to open database file" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError &error) {
            // Looks for a part of the message, so that any words around the engine's text don't
            // matter.
            EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.what();
        }
    }
    // The one row has survived on both connections. In the two-statement case this also shows that
    // the leading DELETE wasn't carried out before the error.
    EXPECT_EQ(count(db, QStringLiteral("t")), 1);
    EXPECT_EQ(count(ro, QStringLiteral("t")), 1);
}
