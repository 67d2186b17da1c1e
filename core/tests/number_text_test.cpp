/*
 * Pins down how doubles and integers turn into text and how text is read back. Tables pair each
 * input with its expected result, and a failure prints the entry. Parsed values are compared
 * exactly, with no tolerance, so reading back 0.30000000000000004 must give the very double that
 * 0.1 + 0.2 produces.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(NumberText, DoubleTextIsShortestWithFraction)
{
    // Whole values gain ".0" in plain notation but not in exponent form. Neighbouring rows mark
    // the switch: 1e-6 is written out and 1e-7 is not, 1e20 is written out and 1e21 is not.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {5, "5.0"}, {150, "150.0"}, {-0.25, "-0.25"}, {0.0, "0.0"}, {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"},
        {1e-6, "0.000001"}, {1.5e-6, "0.0000015"}, {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"},
        {-2.5e-10, "-2.5e-10"}, {1e20, "100000000000000000000.0"},
        {1.2345678901234568e20, "123456789012345680000.0"}, {1e21, "1e+21"},
        {1.2345e22, "1.2345e+22"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {kNaN, "NaN"}, {kInf, "Infinity"}, {-kInf, "-Infinity"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(doubleText(c.value), QLatin1String(c.text)) << c.text;
}

TEST(NumberText, WholeOrShortestDropsWholeFractions)
{
    // Negative zero loses its sign here, while doubleText keeps it. Both functions checked below
    // must agree on each row.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {150, "150"}, {4, "4"}, {0.5, "0.5"}, {4.25, "4.25"}, {-3, "-3"}, {0, "0"}, {-0.0, "0"},
        {1e-7, "1e-7"}, {1e21, "1e+21"}, {1.2345678901234568e20, "123456789012345680000"},
        {kNaN, "NaN"}, {kInf, "Infinity"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wholeOrShortestText(c.value), QLatin1String(c.text)) << c.text;
        EXPECT_EQ(jsonNumberText(c.value), QLatin1String(c.text)) << c.text;
    }
}

TEST(NumberText, ParseDoubleAcceptsTolerantForms)
{
    // Exponents out of range still parse: 1e400 gives infinity and 1e-400 gives zero. In the last
    // row the leading zeros cancel only a few dozen of the 400 powers of ten, so it overflows too.
    const struct {
        QString text;
        double value;
    } cases[] = {
        {QStringLiteral("5"), 5}, {QStringLiteral(".5"), 0.5}, {QStringLiteral("5."), 5},
        {QStringLiteral("+5"), 5}, {QStringLiteral("-0.25"), -0.25}, {QStringLiteral("1e3"), 1000},
        {QStringLiteral("2.5E-4"), 2.5e-4}, {QStringLiteral("1e+21"), 1e21}, {QStringLiteral(" 7\t"), 7},
        {QString::fromUtf16(u"\u00A012.5\uFEFF"), 12.5}, {QStringLiteral("0.30000000000000004"), 0.1 + 0.2},
        {QStringLiteral("Infinity"), kInf}, {QStringLiteral("-Infinity"), -kInf},
        {QStringLiteral("1e400"), kInf}, {QStringLiteral("-1e400"), -kInf}, {QStringLiteral("1e-400"), 0},
        {QStringLiteral("0.0000000000000000000000000000000001e400"), kInf},
    };
    for (const auto &c : cases) {
        const auto parsed = parseDouble(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text.toStdString();
        EXPECT_EQ(*parsed, c.value) << c.text.toStdString();
    }
    // NaN equals nothing, itself included, and -0 equals 0, so these two need isnan and signbit
    // instead of the table's EXPECT_EQ.
    const auto nan = parseDouble(QStringLiteral("NaN"));
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_TRUE(std::signbit(*parseDouble(QStringLiteral("-0"))));
}

TEST(NumberText, ParseDoubleRejectsOtherText)
{
    // Case matters for the special names: "inf" and "nan" fail although "NaN" and "Infinity"
    // parse.
    for (const char *text : {"", " ", ".", "+", "-", "e5", "1e", "1e+", "1,5", "0x10", "5 mg", "inf", "nan",
                             "infinity", "1..2", "--1", "1 2", "Infinityx", "١٢"}) {
        EXPECT_FALSE(parseDouble(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(NumberText, ParseInt)
{
    EXPECT_EQ(parseInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(parseInt(QStringLiteral("-7")), -7);
    EXPECT_EQ(parseInt(QStringLiteral("+7")), 7);
    // The largest qint64 parses; one more, in the list below, gives no value instead of wrapping
    // or clamping.
    EXPECT_EQ(parseInt(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    for (const char *text : {"", "-", "1.0", "1e3", "0x10", "12a", "9223372036854775808", "1 2"})
        EXPECT_FALSE(parseInt(QString::fromUtf8(text)).has_value()) << text;
}

TEST(NumberText, IntegerPartSaturates)
{
    // Truncation is toward zero, so -2.9 gives -2, not -3. Huge values stop at 9.0e18 on either
    // side, just inside the qint64 range.
    const struct {
        double in;
        qint64 out;
    } cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {std::nan(""), 0},
        {1e300, qint64(9.0e18)}, {-std::numeric_limits<double>::infinity(), -qint64(9.0e18)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(corvane::integerPart(c.in), c.out) << c.in;
}
