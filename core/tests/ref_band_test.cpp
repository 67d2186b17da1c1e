/*
 * Checks one reference band and the functions over lists of bands: equality, JSON text written and
 * read back, the outer limits of a list, and the text key made from it. Apart from the round trip,
 * a test is a table of inputs and expected results walked by one loop, so a new case is a new row.
 * One rule runs through them: a band with neither limit is dropped by the encoder, the decoder and
 * the key, and adds nothing to the envelope.
 */
#include "ref_band.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using Bands = QList<RefBand>;

std::string show(const std::optional<QString> &text)
{
    return text ? text->toStdString() : std::string("<none>");
}

} // namespace

TEST(RefBandEquality, ComparesLabelExactlyLimitsNumericallyAndSafeMark)
{
    // All four parts are set, so each unequal row below differs from it in exactly one part. The
    // equal row writes its limits as the integers 1 and 200, which compare as numbers.
    const RefBand base(QStringLiteral("Desirable"), 1.0, 200.0, true);
    const struct
    {
        RefBand other;
        bool equal;
    } cases[] = {
        { RefBand(QStringLiteral("Desirable"), 1, 200, true), true },
        { RefBand(QStringLiteral("desirable"), 1.0, 200.0, true), false },
        { RefBand(std::nullopt, 1.0, 200.0, true), false },
        { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0, true), false },
        { RefBand(QStringLiteral("Desirable"), 1.0, 200.0, std::nullopt), false },
        { RefBand(QStringLiteral("Desirable"), 1.0, 200.0, false), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(base == c.other, c.equal) << show(c.other.label());
    // A label that is present but empty is not the same as no label, even though both would print
    // as nothing.
    EXPECT_NE(RefBand(QString(), 1.0, std::nullopt), RefBand(std::nullopt, 1.0, std::nullopt));
}

TEST(RefBandsJson, EncodesBoundedBandsInOrderWithFixedKeysAndNumberText)
{
    // The text is compared character by character, so key order (label, low, high, safe) and
    // number spelling are fixed: 200 is written 200.0 and 1e21 is written 1e+21.
    const struct
    {
        const char *name;
        std::optional<Bands> bands;
        // Absent when no bounded band is left to write; an empty list does not become "[]".
        std::optional<QString> json;
    } cases[] = {
        { "no list", std::nullopt, std::nullopt },
        { "empty list", Bands {}, std::nullopt },
        { "only unbounded", Bands { RefBand(QStringLiteral("A"), {}, {}, true), RefBand() }, std::nullopt },
        { "trimmed label, whole number with a fraction",
          Bands { RefBand(QStringLiteral("  Desirable "), std::nullopt, 200.0) },
          QStringLiteral(R"([{"label":"Desirable","high":200.0}])") },
        { "key order, exponent forms, unbounded skipped",
          Bands { RefBand(QStringLiteral("1st trimester"), 1e-7, 1e21, false), RefBand(QStringLiteral("x")),
                  RefBand(std::nullopt, -0.25, std::nullopt, true) },
          QStringLiteral(
              R"([{"label":"1st trimester","low":1e-7,"high":1e+21,"safe":false},{"low":-0.25,"safe":true}])") },
        { "blank label left out", Bands { RefBand(QStringLiteral(" \t"), 5.0, std::nullopt) },
          QStringLiteral(R"([{"low":5.0}])") },
        { "text is escaped", Bands { RefBand(QStringLiteral("say \"hi\""), 0.0, std::nullopt) },
          QStringLiteral(R"([{"label":"say \"hi\"","low":0.0}])") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeRefBandsJson(c.bands), c.json) << c.name;
}

TEST(RefBandsJson, DecodesTolerantlyAndNeverThrows)
{
    const struct
    {
        std::optional<QString> text;
        // Absent whenever the text yields no usable band. No row expects an empty list, so callers
        // have one "nothing here" result to test for.
        std::optional<Bands> bands;
    } cases[] = {
        { std::nullopt, std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral("  \n"), std::nullopt },
        { QStringLiteral("null"), std::nullopt },
        { QStringLiteral(" [] "), std::nullopt },
        { QStringLiteral("{}"), std::nullopt },
        { QStringLiteral("[1,2]"), std::nullopt },
        { QStringLiteral(R"([{"label":"Desirable"}])"), std::nullopt },
        { QStringLiteral("not json"), std::nullopt },
        { QStringLiteral(R"([{"low":5},)"), std::nullopt },
        { QStringLiteral("42"), std::nullopt },
        // A label that is neither text nor null spoils the whole set.
        { QStringLiteral(R"([{"low":1},{"label":7,"low":5}])"), std::nullopt },
        { QStringLiteral(R"([{"label":["x"],"low":5}])"), std::nullopt },
        { QStringLiteral(R"([{"low":"1,000"}])"), Bands { RefBand(std::nullopt, 1000.0, std::nullopt) } },
        { QStringLiteral(R"([{"low":" 2.5 ","high":"abc"}])"),
          Bands { RefBand(std::nullopt, 2.5, std::nullopt) } },
        { QStringLiteral(R"([{"low":true,"high":[3]}])"), std::nullopt },
        { QStringLiteral(R"([{"low":5,"safe":"SAFE"}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt, true) } },
        { QStringLiteral(R"([{"low":5,"safe":" Unsafe "}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt, false) } },
        { QStringLiteral(R"([{"low":5,"safe":"0"}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt, false) } },
        { QStringLiteral(R"([{"low":5,"safe":2}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt, true) } },
        { QStringLiteral(R"([{"low":5,"safe":0}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt, false) } },
        { QStringLiteral(R"([{"low":5,"safe":"maybe"}])"),
          Bands { RefBand(std::nullopt, 5.0, std::nullopt) } },
        { QStringLiteral(R"([{"low":5,"safe":null}])"), Bands { RefBand(std::nullopt, 5.0, std::nullopt) } },
        { QStringLiteral(R"([{"label":"  ","high":9}])"),
          Bands { RefBand(std::nullopt, std::nullopt, 9.0) } },
        { QStringLiteral(R"([{"label":null,"high":9,"unit":"mg/dL"}])"),
          Bands { RefBand(std::nullopt, std::nullopt, 9.0) } },
        // Non-objects and limitless bands are skipped; the rest keep their order.
        { QStringLiteral(
              R"([5,"x",{"label":"B","low":20,"high":30},{"label":"C"},{"label":" A ","high":10}])"),
          Bands { RefBand(QStringLiteral("B"), 20.0, 30.0),
                  RefBand(QStringLiteral("A"), std::nullopt, 10.0) } },
        { QString(QChar(0xFEFF)) + QStringLiteral(R"([{"high":1}])"),
          Bands { RefBand(std::nullopt, std::nullopt, 1.0) } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeRefBandsJson(c.text), c.bands) << show(c.text);
}

TEST(RefBandsJson, RoundTripKeepsEveryBoundedBand)
{
    // Every band here has a limit and a trimmed label, since the encoder would drop or change
    // others. 0.1 + 0.2 is 0.30000000000000004 as a double, so the last band compares equal only
    // if the text carries enough digits.
    const Bands bands {
        RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0, true),
        RefBand(QStringLiteral("Borderline"), 200.0, 239.0),
        RefBand(QStringLiteral("High"), 240.0, std::nullopt, false),
        RefBand(std::nullopt, 0.1 + 0.2, 1.0 / 3),
    };
    const auto text = encodeRefBandsJson(bands);
    ASSERT_TRUE(text);
    EXPECT_EQ(decodeRefBandsJson(text), bands) << show(text);
}

TEST(RefBandEnvelope, TakesSmallestLowAndGreatestHigh)
{
    // An envelope is not yet a range: "below 200" and "from 240" give high 200 and low 240, a low
    // above its high. The high comes first because designated initialisers must follow the order
    // of declaration.
    const struct
    {
        Bands bands;
        RefBandEnvelope envelope;
    } cases[] = {
        { {}, {} },
        { { RefBand(QStringLiteral("A")) }, {} },
        { { RefBand({}, 20.0, 30.0), RefBand({}, 0.0, 10.0) }, { .high = 30.0, .low = 0.0 } },
        { { RefBand({}, {}, 200.0), RefBand({}, 240.0, {}) }, { .high = 200.0, .low = 240.0 } },
        { { RefBand({}, -5.0, {}), RefBand({}, 3.0, {}) }, { .high = std::nullopt, .low = -5.0 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(envelopeFromBands(c.bands), c.envelope);
}

TEST(RefBandsKey, JoinsBoundedBandsIgnoringCaseAndSafeMarks)
{
    const struct
    {
        Bands bands;
        QString key;
    } cases[] = {
        { { RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0),
            RefBand(std::nullopt, 240.0, std::nullopt) },
          QStringLiteral("desirable|\u2205|200.0|||240.0|\u2205") },
        { { RefBand(QStringLiteral(" DESIRABLE "), std::nullopt, 200.0, true), RefBand(QStringLiteral("x")),
            RefBand(std::nullopt, 240.0, std::nullopt, false) },
          QStringLiteral("desirable|\u2205|200.0|||240.0|\u2205") },
        { { RefBand(QStringLiteral("A"), 1e-7, 0.5) }, QStringLiteral("a|1e-7|0.5") },
        { { RefBand(QStringLiteral("A")) }, QString() },
        { {}, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeRefBandsKey(c.bands), c.key) << c.key.toStdString();
}
