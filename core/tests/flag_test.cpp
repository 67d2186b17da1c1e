/*
 * Runs tables of values, limits and reference bands through the flag functions and compares the
 * low, normal, high or absent flag with the one expected. The first two tests call
 * computeFlagWithBands with plain numbers; the last sends text through parseReportedValue and on
 * to computeFlagForReported, so that a comparison sign counts. Bands at file scope serve the first
 * test, and kTwoBands returns in the second. An absent flag is a result in its own right: it is
 * expected where neither bands nor limits settle what is normal.
 */
#include "flag.h"
#include "observation_value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;

namespace corvane {

// GoogleTest finds this by argument-dependent lookup, so it stands in corvane and not in the
// unnamed namespace below. A failed comparison then shows the flag's text instead of a number or
// raw bytes.
void PrintTo(ObservationFlag flag, std::ostream *os)
{
    *os << observationFlagText(flag).toStdString();
}

} // namespace corvane

namespace {

using Bands = QList<RefBand>;
using Flag = ObservationFlag;
// NaN compares false with any number, so it is neither below a low limit nor above a high one. The
// table expects normal where limits or a normal band exist, and no flag where there are none.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// None of these bands is the one a report calls normal.
const Bands kTwoBands { RefBand(QStringLiteral("A"), 0.0, 10.0), RefBand(QStringLiteral("B"), 20.0, 30.0) };
// The space from 200 to 240 belongs to neither band. 220 falls there and is expected high, because
// it lies above the desirable band.
const Bands kOpenEnds { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0),
                        RefBand(QStringLiteral("High"), 240.0, std::nullopt) };
// A lone band without a label acts as the normal one: 3 is under its low of 5 and so low, 7 is
// normal.
const Bands kLowOnly { RefBand(std::nullopt, 5.0, std::nullopt) };
// "Risk" is given a low and no high, and 10 to 20 is a gap: 15 is high although it reaches no
// second band.
const Bands kOpenAbove { RefBand(QStringLiteral("Normal"), 5.0, 10.0),
                         RefBand(QStringLiteral("Risk"), 20.0) };
// One label reads as normal and the other band is marked safe, yet neither has a bound to compare
// with. The limits decide instead: 5 against a low of 10 is low, and without limits there is no
// flag.
const Bands kUnbounded { RefBand(QStringLiteral("Desirable")), RefBand(std::nullopt, {}, {}, true) };

} // namespace

// Checks which source wins. A band that reads as normal beats the limits: 7 is normal in 5 to 10
// although limits of 10 to 12 would make it low. Bands without a normal one need limits that match
// one of them exactly: 0 and 10 pick band A, so 25 is high, while 0 and 30 match neither and give
// no flag.
TEST(ComputeFlag, FromBandsOrLimits)
{
    const struct
    {
        const char *name;
        // An absent value gets no flag, even with limits and a normal band at hand.
        std::optional<double> value;
        std::optional<double> low;
        std::optional<double> high;
        // Absent bands and an empty list both leave the decision to the limits.
        std::optional<Bands> bands;
        std::optional<Flag> flag;
    } cases[] = {
        { "in the normal band", 7, {}, {}, kOpenAbove, Flag::normal },
        { "normal band edges are inclusive", 10, {}, {}, kOpenAbove, Flag::normal },
        { "in a band above the normal one", 250, {}, {}, kOpenEnds, Flag::high },
        { "in a gap above the normal band", 220, {}, {}, kOpenEnds, Flag::high },
        { "in the open-ended normal band", 150, {}, {}, kOpenEnds, Flag::normal },
        { "in a gap beside the normal band", 15, {}, {}, kOpenAbove, Flag::high },
        { "below the normal band", 3, {}, {}, kOpenAbove, Flag::low },
        { "limits ignored when a band is called normal", 7, 10, 12, kOpenAbove, Flag::normal },
        { "single unlabelled low-only band, below", 3, {}, {}, kLowOnly, Flag::low },
        { "single unlabelled low-only band, inside", 7, {}, {}, kLowOnly, Flag::normal },
        { "no band called normal: inside one", 5, {}, {}, kTwoBands, std::nullopt },
        { "no band called normal: in a gap", 15, {}, {}, kTwoBands, std::nullopt },
        { "no band called normal: below all", -1, {}, {}, kTwoBands, std::nullopt },
        { "no band called normal: above all", 31, {}, {}, kTwoBands, std::nullopt },
        { "limits that are one band's name it the normal one", 25, 0, 10, kTwoBands, Flag::high },
        { "limits that are no band's name none", 25, 0, 30, kTwoBands, std::nullopt },
        { "unbounded bands leave it to limits", 5, 10, {}, kUnbounded, Flag::low },
        { "unbounded bands, no limits", 5, {}, {}, kUnbounded, std::nullopt },
        { "below low limit", 5, 10, {}, std::nullopt, Flag::low },
        { "low limit inclusive", 10, 10, 20, Bands {}, Flag::normal },
        { "high limit inclusive", 20, 10, 20, std::nullopt, Flag::normal },
        { "low limit only, above it", 50, 10, {}, std::nullopt, Flag::normal },
        { "above high limit", 50, {}, 40, std::nullopt, Flag::high },
        { "no limits at all", 50, {}, {}, std::nullopt, std::nullopt },
        { "no value", std::nullopt, 10, 20, kOpenAbove, std::nullopt },
        { "NaN is normal against limits", kNaN, 10, 20, std::nullopt, Flag::normal },
        { "NaN is normal against a normal band", kNaN, {}, {}, kOpenAbove, Flag::normal },
        { "NaN without a normal band", kNaN, {}, {}, kTwoBands, std::nullopt },
        { "NaN without limits", kNaN, {}, {}, std::nullopt, std::nullopt },
    };
    // EXPECT_EQ carries on after a failure, so the name tells which rows of the table failed.
    for (const auto &c : cases)
        EXPECT_EQ(computeFlagWithBands(c.value, c.low, c.high, c.bands), c.flag) << c.name;
}

namespace {

// Shortens the tables below. A null label gives a band with no label at all, which is not the same
// as one with an empty label.
RefBand band(const char *label, std::optional<double> low, std::optional<double> high,
             std::optional<bool> safe = std::nullopt)
{
    return RefBand(label ? std::optional(QString::fromUtf8(label)) : std::nullopt, low, high, safe);
}

// Holds no value: as a low it leaves the band unbounded below, as a high unbounded above.
const std::optional<double> open;

} // namespace

// Here labels, safe marks and the position of the bands decide what is normal, and limits matter
// where they pick one of several bands.
TEST(ComputeFlag, SaysWhatTheReportSaysOfTheBandTheValueLiesIn)
{
    // 150 ends one band and starts the next, while 199 to 200 is a gap left by whole-number
    // printing.
    const Bands triglycerides { band("Normal", open, 150), band("Borderline High", 150, 199),
                                band("High", 200, 499), band("Very High", 500, open) };
    const Bands cholesterol { band("Desirable", open, 200), band("Borderline High", 200, 239),
                              band("High", 240, open) };
    // "Near optimal" contains "optimal" but must not count as normal: 110 is high, and 90 is
    // normal.
    const Bands ldl { band("Optimal", open, 100), band("Near optimal", 100, 129), band("Borderline", 130, 159),
                      band("High", 160, 189), band("Very high", 190, open) };
    // 5.7 is in two bands and goes to the upper one. 6.45 is in none, but lies above the
    // non-diabetic band and is therefore high.
    const Bands hba1c { band("Non-diabetic", open, 5.7), band("Pre-diabetic", 5.7, 6.4),
                        band("Diabetic", 6.5, open) };
    // The normal band stands in the middle, so the flag depends on the side: 12 and 25 are low,
    // 150 is high. 29.5 falls between 29 and 30 and is still low.
    const Bands vitaminD { band("Deficiency", open, 20), band("Insufficiency", 20, 29),
                           band("Sufficient", 30, 100), band("Toxicity", 100, open) };
    const Bands antibody { band("Negative", open, 1.0), band("Positive", 1.0, open) };
    // With no labels, the safe mark alone names the normal band, so 15 in the other band is high.
    const Bands markedSafe { band(nullptr, 0, 10, true), band(nullptr, 10, 20) };
    // An explicit false outweighs the label "Normal": 5 gets no flag rather than normal.
    const Bands normalMarkedUnsafe { band("Normal", 0, 10, false), band("High", 10, open) };
    // Each label contains a word for normal, such as "normal" in "Abnormal". Matching on part of a
    // word or phrase would wrongly find a normal band here.
    const Bands notNormalWords { band("Abnormal", open, 10), band("Insufficient", 10, 20),
                                 band("Above optimal", 20, open) };
    // The bands overlap from 13 to 15 and their labels grade nothing. Without limits, a value
    // outside both can still be flagged: 8 is low and 18 high, but 14 gets no flag. Limits equal
    // to one band choose it, so 16 is high against 12 to 15, and 12.5 is low against 13 to 17.
    const Bands sexes { band("Male", 13, 17), band("Female", 12, 15) };
    // 2.8 is above the first band but inside the second, so it is high only when the limits 0.1
    // and 2.5 choose the first. 3.5 is past both and needs no choice.
    const Bands trimesters { band("1st trimester", 0.1, 2.5), band("2nd trimester", 0.2, 3.0) };
    const Bands lowAndHigh { band("Low", open, 40), band("High", 60, open) };
    // The normal band is the upper one, so 6.1 is low. "Non-immune" must not pass for "Immune".
    const Bands immunity { band("Non-immune", open, 10), band("Immune", 10, open) };
    // Here the label with "Non-" is the normal one, the reverse of immunity, so 1.0 in the grey
    // zone above it is high.
    const Bands reactivity { band("Non-reactive", open, 0.9), band("Grey zone", 0.9, 1.1), band("Reactive", 1.1, open) };
    // 12 lies in a gap as 50 does in lowAndHigh, but these labels say nothing of low or high, so
    // the gap is not taken as normal.
    const Bands phases { band("Follicular", open, 10), band("Luteal", 15, 30) };
    const struct
    {
        const char *name;
        double value;
        // Bands come before the limits here, unlike in the first table; keep to this order when
        // adding rows.
        Bands bands;
        std::optional<double> low {};
        std::optional<double> high {};
        std::optional<Flag> flag {};
    } cases[] = {
        { "triglycerides very high", 620, triglycerides, {}, {}, Flag::high },
        { "triglycerides borderline", 175, triglycerides, {}, {}, Flag::high },
        { "triglycerides normal", 140, triglycerides, {}, {}, Flag::normal },
        // "< 150" ends where "150 - 199" starts: the value on the edge is the band above.
        { "triglycerides on the edge", 150, triglycerides, {}, {}, Flag::high },
        { "cholesterol high", 260, cholesterol, {}, {}, Flag::high },
        { "cholesterol on the edge", 200, cholesterol, {}, {}, Flag::high },
        { "cholesterol desirable", 182, cholesterol, {}, {}, Flag::normal },
        { "LDL near optimal is not optimal", 110, ldl, {}, {}, Flag::high },
        { "LDL optimal", 90, ldl, {}, {}, Flag::normal },
        { "HbA1c diabetic", 9.0, hba1c, {}, {}, Flag::high },
        { "HbA1c pre-diabetic", 5.9, hba1c, {}, {}, Flag::high },
        { "HbA1c between printed bands", 6.45, hba1c, {}, {}, Flag::high },
        { "HbA1c non-diabetic", 5.4, hba1c, {}, {}, Flag::normal },
        { "vitamin D deficient", 12, vitaminD, {}, {}, Flag::low },
        { "vitamin D insufficient", 25, vitaminD, {}, {}, Flag::low },
        { "vitamin D between insufficient and sufficient", 29.5, vitaminD, {}, {}, Flag::low },
        { "vitamin D sufficient", 50, vitaminD, {}, {}, Flag::normal },
        { "vitamin D toxic", 150, vitaminD, {}, {}, Flag::high },
        // "30 - 100" and "> 100" share 100: a band open on its far side came from "<" or ">".
        { "vitamin D on the edge of toxic", 100, vitaminD, {}, {}, Flag::normal },
        { "HbA1c on the edge of pre-diabetic", 5.7, hba1c, {}, {}, Flag::high },
        { "antibody positive", 3.2, antibody, {}, {}, Flag::high },
        { "antibody negative", 0.4, antibody, {}, {}, Flag::normal },
        { "antibody on the cut-off", 1.0, antibody, {}, {}, Flag::high },
        { "a band marked safe is the normal one", 15, markedSafe, {}, {}, Flag::high },
        { "in the band marked safe", 5, markedSafe, {}, {}, Flag::normal },
        { "a band marked unsafe is not normal, whatever its label", 5, normalMarkedUnsafe, {}, {}, std::nullopt },
        { "abnormal, insufficient, above optimal: no normal band", 5, notNormalWords, {}, {}, std::nullopt },
        { "a band for each sex, none chosen", 14, sexes, {}, {}, std::nullopt },
        { "below the bands of both sexes", 8, sexes, {}, {}, Flag::low },
        { "above the bands of both sexes", 18, sexes, {}, {}, Flag::high },
        { "grades without a normal band, below them all", -1, kTwoBands, {}, {}, std::nullopt },
        { "a band for each sex, the woman's chosen", 16, sexes, 12, 15, Flag::high },
        { "a band for each sex, the man's chosen", 12.5, sexes, 13, 17, Flag::low },
        { "in both bands, the woman's chosen", 14, sexes, 12, 15, Flag::normal },
        { "trimesters, the first chosen", 2.8, trimesters, 0.1, 2.5, Flag::high },
        { "trimesters, none chosen", 2.8, trimesters, {}, {}, std::nullopt },
        { "past every trimester", 3.5, trimesters, {}, {}, Flag::high },
        // Bands graded low and high: the gap between them is normal.
        { "HDL in the band graded low", 36, lowAndHigh, {}, {}, Flag::low },
        { "HDL between the graded bands", 50, lowAndHigh, {}, {}, Flag::normal },
        { "HDL in the band graded high", 72, lowAndHigh, {}, {}, Flag::high },
        // Labels that say normal in other words.
        { "rubella non-immune", 6.1, immunity, {}, {}, Flag::low },
        { "rubella immune", 42, immunity, {}, {}, Flag::normal },
        { "antibody non-reactive", 0.3, reactivity, {}, {}, Flag::normal },
        { "antibody in the grey zone above non-reactive", 1.0, reactivity, {}, {}, Flag::high },
        { "bands that grade nothing leave no gap", 12, phases, {}, {}, std::nullopt },
        { "a normal band missing from the grades printed", 150, Bands { band("Borderline", 200, 239), band("High", 240, open) }, {}, {}, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(computeFlagWithBands(c.value, c.low, c.high, c.bands), c.flag) << c.name;
}

// A sign makes the value a range, and the flag has to hold for all of it. Against 70 to 100, "<70"
// is low, but "<=70" may be 70 itself and stays normal, while "<=69" is low again. At a high limit
// of 500, ">500" is high and ">=500" normal.
TEST(ComputeFlag, AComparisonSignBoundsTheValue)
{
    // 200 is shared by two bands. "<=200" reaches down into the desirable one and is normal, while
    // ">200" leaves it and is high.
    const Bands lipid { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0),
                        RefBand(QStringLiteral("Borderline"), 200.0, 239.0),
                        RefBand(QStringLiteral("High"), 240.0, std::nullopt) };
    // No band lies above 100, yet ">150" is high because it is past the sufficient band.
    const Bands vitaminD { band("Deficiency", open, 20), band("Sufficient", 30, 100) };
    const struct
    {
        // Kept as text so that the sign goes through parseReportedValue; "70" checks that a value
        // without a sign still works.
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
        { "<=200", {}, {}, lipid, Flag::normal },
        { ">240", {}, {}, lipid, Flag::high },
        { ">=240", {}, {}, lipid, Flag::high },
        { ">200", {}, {}, lipid, Flag::high },
        { "<10", {}, {}, vitaminD, Flag::low },
        { ">150", {}, {}, vitaminD, Flag::high },
        { "<0.5", 0.5, 1.2, std::nullopt, Flag::low },
    };
    for (const auto &c : cases)
        EXPECT_EQ(computeFlagForReported(parseReportedValue(QString::fromUtf8(c.value)), c.low, c.high, c.bands),
                  c.flag)
            << c.value;
}
