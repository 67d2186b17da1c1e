/*
 * Runs trim over pairs of input and expected text: blanks, tabs, line ends, no-break and
 * ideographic spaces and byte order marks go from the ends, while the blank inside "a b" stays.
 */
#include "text_util.h"

#include <gtest/gtest.h>

using corvane::trim;

TEST(Trim, StripsUnicodeSpaceAndByteOrderMark)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("  a b  "), QStringLiteral("a b") },
        { QString(QChar(0xFEFF)) + QStringLiteral("Hb") + QChar(0xFEFF), QStringLiteral("Hb") },
        { QString(QChar(0x00A0)) + QStringLiteral("x") + QChar(0x3000), QStringLiteral("x") },
        { QStringLiteral("\t\r\n"), QString() },
        { QString(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(trim(c.in), c.out) << c.in.toStdString();
}
