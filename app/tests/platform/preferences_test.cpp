/*
 * Checks typed reads and writes of Preferences against real ini files in a temporary folder. The
 * first test writes each file by hand and asks every typed getter for the same key, so one stored
 * text is judged as five kinds. The second goes the other way: setters fill a file, that object
 * goes, and a second object on the same path must give the values back.
 */
#include "platform/preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Values as a settings file holds them after a restart: everything is text.
struct StoredText
{
    const char *line;
    // In this and the fields below, an empty optional means the getter must give nullopt and not a
    // default: "abc" read as an integer is nullopt, not 0.
    std::optional<QString> string;
    std::optional<qint64> integer;
    std::optional<bool> boolean;
    std::optional<double> real;
    // A single text reads as a list of one. An invalid value gives an empty list, while a missing
    // key gives no list at all.
    std::optional<QStringList> list;
};

// 1099511627776 is 2 to the power of 40, so a read that passed through 32 bits would fail. The
// quotes in a, "b,c" protect the inner comma: two items, not three, and no longer a string. The
// last line holds another key, so v is absent.
const StoredText kStoredTexts[] = {
    { "v=abc", "abc", {}, {}, {}, QStringList { "abc" } },
    { "v=42", "42", 42, {}, 42.0, QStringList { "42" } },
    { "v=1099511627776",
      "1099511627776",
      1099511627776LL,
      {},
      1099511627776.0,
      QStringList { "1099511627776" } },
    { "v=1.5", "1.5", {}, {}, 1.5, QStringList { "1.5" } },
    { "v=true", "true", {}, true, {}, QStringList { "true" } },
    { "v=false", "false", {}, false, {}, QStringList { "false" } },
    { "v=@Invalid()", {}, {}, {}, {}, QStringList() },
    { "v=a, \"b,c\"", {}, {}, {}, {}, QStringList { "a", "b,c" } },
    { "w=1", {}, {}, {}, {}, {} },
};

} // namespace

TEST(Preferences, TypedReadsParseTheStoredTextAndRefuseOtherKinds)
{
    QTemporaryDir dir;
    int n = 0;
    for (const StoredText &c : kStoredTexts) {
        SCOPED_TRACE(c.line);
        // A new file each time: settings files are cached per process.
        const QString path = dir.filePath(QStringLiteral("prefs%1.ini").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[General]\n") + c.line + '\n');
        // Closing flushes the buffered text; read before that, the file could still be empty.
        file.close();

        const Preferences prefs(path);
        const QString key = QStringLiteral("v");
        EXPECT_EQ(prefs.getString(key), c.string);
        EXPECT_EQ(prefs.getInt(key), c.integer);
        EXPECT_EQ(prefs.getBool(key), c.boolean);
        EXPECT_EQ(prefs.getDouble(key), c.real);
        EXPECT_EQ(prefs.getStringList(key), c.list);
    }
}

TEST(Preferences, WrittenValuesReadBackAndRemoveClearsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    {
        Preferences prefs(path);
        // A leading @ marks special values in this format, and commas and quotes shape lists, so
        // this text survives only if it is escaped when written.
        prefs.setString(QStringLiteral("s"), QStringLiteral("@home, \"quoted\""));
        prefs.setInt(QStringLiteral("i"), -1710147600000LL);
        prefs.setBool(QStringLiteral("b"), false);
        prefs.setDouble(QStringLiteral("d"), 0.1);
        prefs.setStringList(QStringLiteral("one"), { QStringLiteral("a") });
        prefs.setStringList(QStringLiteral("none"), {});
        // The comma belongs to the first item and the second item is empty; the list must come
        // back with exactly these two.
        prefs.setStringList(QStringLiteral("many"), { QStringLiteral("a, b"), QString() });
        prefs.remove(QStringLiteral("s"));
        prefs.setString(QStringLiteral("s"), QStringLiteral("@home, \"quoted\""));
        prefs.setString(QStringLiteral("gone"), QStringLiteral("x"));
        prefs.remove(QStringLiteral("gone"));
    }
    const Preferences prefs(path);
    EXPECT_EQ(prefs.getString(QStringLiteral("s")), QStringLiteral("@home, \"quoted\""));
    EXPECT_EQ(prefs.getInt(QStringLiteral("i")), -1710147600000LL);
    EXPECT_EQ(prefs.getBool(QStringLiteral("b")), false);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("d")), 0.1);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("one")), QStringList { QStringLiteral("a") });
    EXPECT_EQ(prefs.getStringList(QStringLiteral("none")), QStringList());
    EXPECT_EQ(prefs.getStringList(QStringLiteral("many")),
              (QStringList { QStringLiteral("a, b"), QString() }));
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("gone")));
    EXPECT_EQ(prefs.getString(QStringLiteral("gone")), std::nullopt);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second object may be answered from the per-process cache, so only the raw bytes show
    // that the value reached the disk.
    EXPECT_TRUE(file.readAll().contains("i=-1710147600000")) << "written through to the file";
}
