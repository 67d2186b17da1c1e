#include "flag.h"
#include "observation_value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;

namespace {

using Bands = QList<RefBand>;
using Flag = ObservationFlag;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Bands kTwoBands { RefBand(QStringLiteral("A"), 0.0, 10.0), RefBand(QStringLiteral("B"), 20.0, 30.0) };
const Bands kOpenEnds { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0),
                        RefBand(QStringLiteral("High"), 240.0, std::nullopt) };
const Bands kLowOnly { RefBand(std::nullopt, 5.0, std::nullopt) };
// An open-ended band covers its whole side: nothing is above all of these.
const Bands kOpenAbove { RefBand(QStringLiteral("Normal"), 5.0, 10.0),
                         RefBand(QStringLiteral("Risk"), 20.0) };
const Bands kUnbounded { RefBand(QStringLiteral("Desirable")), RefBand(std::nullopt, {}, {}, true) };

} // namespace

TEST(ComputeFlag, FromBandsOrLimits)
{
    const struct
    {
        const char *name;
        std::optional<double> value;
        std::optional<double> low;
        std::optional<double> high;
        std::optional<Bands> bands;
        std::optional<Flag> flag;
    } cases[] = {
        { "in first band", 5, {}, {}, kTwoBands, Flag::normal },
        { "band edges are inclusive", 20, {}, {}, kTwoBands, Flag::normal },
        { "upper edge inclusive", 30, {}, {}, kTwoBands, Flag::normal },
        { "gap between bands", 15, {}, {}, kTwoBands, Flag::abnormal },
        { "just past a band edge", 10.0001, {}, {}, kTwoBands, Flag::abnormal },
        { "below lowest band", -1, {}, {}, kTwoBands, Flag::low },
        { "above highest band", 31, {}, {}, kTwoBands, Flag::high },
        { "limits ignored when bands decide", 5, 10, 12, kTwoBands, Flag::normal },
        { "open-ended upper band", 250, {}, {}, kOpenEnds, Flag::normal },
        { "gap under open-ended band", 220, {}, {}, kOpenEnds, Flag::abnormal },
        { "open-ended lower band", 150, {}, {}, kOpenEnds, Flag::normal },
        { "gap beside an open-ended band", 15, {}, {}, kOpenAbove, Flag::abnormal },
        { "below every band", 3, {}, {}, kOpenAbove, Flag::low },
        { "single low-only band, below", 3, {}, {}, kLowOnly, Flag::low },
        { "single low-only band, inside", 7, {}, {}, kLowOnly, Flag::normal },
        { "unbounded bands leave it to limits", 5, 10, {}, kUnbounded, Flag::low },
        { "unbounded bands, no limits", 5, {}, {}, kUnbounded, std::nullopt },
        { "below low limit", 5, 10, {}, std::nullopt, Flag::low },
        { "low limit inclusive", 10, 10, 20, Bands {}, Flag::normal },
        { "high limit inclusive", 20, 10, 20, std::nullopt, Flag::normal },
        { "low limit only, above it", 50, 10, {}, std::nullopt, Flag::normal },
        { "above high limit", 50, {}, 40, std::nullopt, Flag::high },
        { "no limits at all", 50, {}, {}, std::nullopt, std::nullopt },
        { "no value", std::nullopt, 10, 20, kTwoBands, std::nullopt },
        { "NaN is normal against limits", kNaN, 10, 20, std::nullopt, Flag::normal },
        { "NaN is normal against bands", kNaN, {}, {}, kTwoBands, Flag::normal },
        { "NaN without limits", kNaN, {}, {}, std::nullopt, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(computeFlagWithBands(c.value, c.low, c.high, c.bands), c.flag) << c.name;
}

TEST(ComputeFlag, AComparisonSignBoundsTheValue)
{
    const Bands lipid { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0),
                        RefBand(QStringLiteral("Borderline"), 200.0, 239.0),
                        RefBand(QStringLiteral("High"), 240.0, std::nullopt) };
    const struct
    {
        const char *value;
        std::optional<double> low;
        std::optional<double> high;
        std::optional<Bands> bands;
        std::optional<Flag> flag;
    } cases[] = {
        { "<70", 70, 100, std::nullopt, Flag::low },
        { "<=70", 70, 100, std::nullopt, Flag::normal },
        { "<=69", 70, 100, std::nullopt, Flag::low },
        { "<5", 0, 10, std::nullopt, Flag::normal },
        { ">500", {}, 500, std::nullopt, Flag::high },
        { ">=500", {}, 500, std::nullopt, Flag::normal },
        { ">90", 60, {}, std::nullopt, Flag::normal },
        { "70", 70, 100, std::nullopt, Flag::normal },
        { "<200", {}, {}, lipid, Flag::normal },
        { ">240", {}, {}, lipid, Flag::normal },
        { "<0.5", 0.5, 1.2, std::nullopt, Flag::low },
    };
    for (const auto &c : cases)
        EXPECT_EQ(computeFlagForReported(parseReportedValue(QString::fromUtf8(c.value)), c.low, c.high, c.bands),
                  c.flag)
            << c.value;
}
