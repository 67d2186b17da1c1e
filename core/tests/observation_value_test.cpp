#include "observation_value.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ParseReportedValue, SplitsComparatorNumberAndText)
{
    // Fields a row doesn't name keep their defaults. After a comparator the number may be loosely
    // written, so "<.5" gives 0.5, yet a bare ".5" stays text. "<1,000" keeps its comparator but
    // holds "1,000" as text, and a lone "<" is all text. Text is trimmed, except that a blank
    // input comes back as it was.
    const struct
    {
        QString in;
        ParsedObservationValue out;
    } cases[] = {
        { QStringLiteral("<5"), { .comparator = QStringLiteral("<"), .numeric = 5.0 } },
        { QStringLiteral(" <= 0.5 "), { .comparator = QStringLiteral("<="), .numeric = 0.5 } },
        { QStringLiteral(">= 10"), { .comparator = QStringLiteral(">="), .numeric = 10.0 } },
        { QStringLiteral("<.5"), { .comparator = QStringLiteral("<"), .numeric = 0.5 } },
        { QStringLiteral(">1e3"), { .comparator = QStringLiteral(">"), .numeric = 1000.0 } },
        { QStringLiteral("> abc"), { .comparator = QStringLiteral(">"), .text = QStringLiteral("abc") } },
        { QStringLiteral("<1,000"), { .comparator = QStringLiteral("<"), .text = QStringLiteral("1,000") } },
        { QStringLiteral("<"), { .text = QStringLiteral("<") } },
        { QStringLiteral("12.5"), { .numeric = 12.5 } },
        { QStringLiteral("-3"), { .numeric = -3.0 } },
        { QStringLiteral("\t7\n"), { .numeric = 7.0 } },
        // Outside a comparator only plain decimals are numbers.
        { QStringLiteral("1,200"), { .text = QStringLiteral("1,200") } },
        { QStringLiteral(".5"), { .text = QStringLiteral(".5") } },
        { QStringLiteral("5."), { .text = QStringLiteral("5.") } },
        { QStringLiteral("+5"), { .text = QStringLiteral("+5") } },
        { QStringLiteral("1e3"), { .text = QStringLiteral("1e3") } },
        { QStringLiteral(" Negative "), { .text = QStringLiteral("Negative") } },
        { QStringLiteral("\u2264 5"), { .text = QStringLiteral("\u2264 5") } },
        { QStringLiteral("   "), { .text = QStringLiteral("   ") } },
        { QString(), { .text = QString() } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseReportedValue(c.in), c.out) << c.in.toStdString();
}

TEST(ReportedValueText, KeepsTheSignInTheFormTheParserReads)
{
    // Spaces around and after the sign are dropped, and values without a sign pass through
    // unchanged, the empty string included.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { "<70", "<70" },          { " < 70 ", "<70" },        { "\u2264 5", "<=5" },
        { "\u2265 10", ">=10" },   { ">= 10", ">=10" },        { "12.5", "12.5" },
        { "Negative", "Negative" }, { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(reportedValueText(c.in), c.out) << c.in.toStdString();
}
