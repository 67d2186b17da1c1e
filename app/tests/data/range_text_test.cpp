#include "data/range_text.h"
#include "number_text.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(RangeText, OneSidedRangesReadAsAtLeastOrAtMost)
{
    const struct
    {
        std::optional<double> low;
        std::optional<double> high;
        const char *text;
    } cases[] = {
        { 40, 60, "40.0–60.0" },
        { 40, std::nullopt, "≥ 40.0" },
        { std::nullopt, 130, "≤ 130.0" },
        { std::nullopt, std::nullopt, "" },
        // A zero limit is a limit, not a missing one.
        { 0, std::nullopt, "≥ 0.0" },
        { std::nullopt, 0, "≤ 0.0" },
        { -2.5, -0.5, "-2.5–-0.5" },
        { 1e-7, 1e21, "1e-7–1e+21" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(rangeText(c.low, c.high, &doubleText), QString::fromUtf8(c.text)) << c.text;
    // The caller chooses how a limit is written.
    EXPECT_EQ(rangeText(40.0, std::nullopt, &wholeOrShortestText), QString::fromUtf8("≥ 40"));
}
