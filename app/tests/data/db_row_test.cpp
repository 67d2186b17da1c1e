/*
 * Pins down how DbRow keeps its columns and hands out typed values. One test changes a row through
 * insert and looks at order and replacement. The other sends a table of reader and column pairs
 * through a single loop, with lambdas giving the typed readers a common shape that returns a
 * QVariant. In that table an invalid expected value stands for a RowError, which has to name the
 * column that was read.
 */
#include "data/db_row.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

TEST(DbRow, KeepsColumnOrderAndReplacesInPlace)
{
    DbRow row { { QStringLiteral("b"), 1 }, { QStringLiteral("a"), QStringLiteral("x") } };
    row.insert(QStringLiteral("c"), QVariant());
    // The column is already first, so it keeps that place while its value changes from the int 1
    // to the double 2.5. The order stays b, a, c.
    row.insert(QStringLiteral("b"), 2.5);
    EXPECT_EQ(row.columns(), QStringList({ QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_EQ(row.value(QStringLiteral("b")), QVariant(2.5));
    // The plain accessor answers an absent column with an invalid QVariant, where integer() throws
    // for the same case in the table below.
    EXPECT_FALSE(row.value(QStringLiteral("missing")).isValid());
}

TEST(DbRow, CheckedReadersRejectNullsAndWrongKinds)
{
    const DbRow row {
        { QStringLiteral("int"), qint64(7) },   { QStringLiteral("small"), 3 },
        { QStringLiteral("real"), 1.5 },        { QStringLiteral("text"), QStringLiteral("12") },
        { QStringLiteral("empty"), QString() }, { QStringLiteral("blob"), QByteArray("ab") },
        { QStringLiteral("null"), QVariant() }, { QStringLiteral("bool"), true },
    };
    using Read = std::function<QVariant(const QString &)>;
    const Read integer = [&](const QString &c) { return QVariant(row.integer(c)); };
    const Read real = [&](const QString &c) { return QVariant(row.real(c)); };
    const Read text = [&](const QString &c) { return QVariant(row.text(c)); };
    const Read blob = [&](const QString &c) { return QVariant(row.blob(c)); };
    const Read optionalText = [&](const QString &c) {
        const auto v = row.optionalText(c);
        // An invalid QVariant already means "a RowError is expected" in the table, so an empty
        // optional needs a visible text of its own.
        return v ? QVariant(*v) : QVariant(QStringLiteral("<none>"));
    };
    const Read optionalReal = [&](const QString &c) {
        const auto v = row.optionalReal(c);
        return v ? QVariant(*v) : QVariant(QStringLiteral("<none>"));
    };
    const Read optionalInteger = [&](const QString &c) {
        const auto v = row.optionalInteger(c);
        return v ? QVariant(*v) : QVariant(QStringLiteral("<none>"));
    };

    const struct
    {
        const char *reader;
        Read read;
        const char *column;
        QVariant expected; // invalid: a RowError is expected
    } cases[] = {
        { "integer", integer, "int", qint64(7) },
        { "integer", integer, "small", qint64(3) },
        { "integer", integer, "text", {} }, // text stored in an INTEGER column
        { "integer", integer, "real", {} },
        { "integer", integer, "null", {} },
        { "integer", integer, "missing", {} },
        { "integer", integer, "bool", {} },
        { "real", real, "real", 1.5 },
        { "real", real, "int", 7.0 },
        { "real", real, "text", {} },
        { "text", text, "text", QStringLiteral("12") },
        { "text", text, "empty", QString() },
        { "text", text, "int", {} },
        { "text", text, "blob", {} },
        { "text", text, "null", {} },
        { "blob", blob, "blob", QByteArray("ab") },
        { "blob", blob, "text", {} },
        { "optionalText", optionalText, "null", QStringLiteral("<none>") },
        { "optionalText", optionalText, "missing", QStringLiteral("<none>") },
        { "optionalText", optionalText, "real", {} },
        { "optionalReal", optionalReal, "small", 3.0 },
        { "optionalReal", optionalReal, "null", QStringLiteral("<none>") },
        { "optionalReal", optionalReal, "text", {} },
        { "optionalInteger", optionalInteger, "int", qint64(7) },
        { "optionalInteger", optionalInteger, "blob", {} },
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(std::string(c.reader) + "(" + c.column + ")");
        // A QVariant holding an empty QString is still valid, so the "empty" case goes on to the
        // comparison below. The cases written as {} hold no value at all and end up here.
        if (!c.expected.isValid()) {
            try {
                c.read(column);
                ADD_FAILURE() << "no RowError";
            } catch (const RowError &e) {
                EXPECT_EQ(e.column(), column);
            }
            continue;
        }
        EXPECT_EQ(c.read(column), c.expected);
    }
}
