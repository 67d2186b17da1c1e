/*
 * Checks the SVG text that a body map writes for a set of flagged regions, and finally the pixels
 * it renders. Most tests get the markup from svgFor and pick a region's group out of it by regular
 * expression, then count shapes, colours and outlines. The expectations therefore hang on the
 * exact spelling and order of the attributes, and reordering them would fail tests even if the
 * picture stayed the same. Two tests also hand the text to QSvgRenderer to see that it parses.
 */
#include "features/home/body_map.h"
#include "support/qt_printers.h"

#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// A code can be listed with no flag. That is not the same as leaving it out: the region is then
// drawn in its own tone instead of being absent.
OrganFlags flagsOf(std::initializer_list<std::pair<QString, std::optional<ObservationFlag>>> entries)
{
    OrganFlags flags;
    for (const auto &[code, flag] : entries)
        flags.insert(code, flag);
    return flags;
}

QString svgFor(const OrganFlags &flags, const std::optional<QString> &sex = std::nullopt)
{
    return BodyMapView(flags, 180, 300, sex).buildSvg();
}

// The text of one region's group; empty when it is not written.
QString group(const QString &svg, const QString &code)
{
    // The match is lazy and ends at the first closing tag, and the dot does not cross line breaks.
    // It therefore relies on a region's group staying on one line and holding no nested group.
    const QRegularExpression pattern(QStringLiteral("<g id=\"sys-%1\" data-code=\"%1\">(.*?)</g>").arg(code));
    return pattern.match(svg).captured(1);
}

QStringList groupCodes(const QString &svg)
{
    QStringList codes;
    // Matches come in document order, which is the order SVG paints in. The silhouette's group has
    // no sys- prefix and so is not listed.
    const QRegularExpression pattern(QStringLiteral("<g id=\"sys-([a-z]+)\""));
    for (auto it = pattern.globalMatch(svg); it.hasNext();)
        codes << it.next().captured(1);
    return codes;
}

} // namespace

TEST(BodyMap, SilhouetteAloneWithoutFlags)
{
    const QString svg = svgFor({});
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 180 300\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("aria-label=\"Body map with tested areas highlighted\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<g id=\"body\">")));
    // The matrix maps x to 180 - x, which mirrors a half about the middle at x = 90; for example
    // 84 lands on 96.
    EXPECT_TRUE(svg.contains(QStringLiteral("transform=\"matrix(-1 0 0 1 180 0)\"")));
    EXPECT_TRUE(groupCodes(svg).isEmpty());
    EXPECT_TRUE(QSvgRenderer(svg.toUtf8()).isValid());
}

TEST(BodyMap, RegionsInDrawingOrderAndOnlyKnownCodes)
{
    OrganFlags flags;
    // Inserted back to front, so the expected order cannot simply be the order of insertion.
    for (auto it = BodyMapView::regionCodes().crbegin(); it != BodyMapView::regionCodes().crend(); ++it)
        flags.insert(*it, ObservationFlag::normal);
    flags.insert(QStringLiteral("metabolic"), ObservationFlag::high); // a system without shapes
    // The sex is male because a female map writes no prostate group, which would leave the list
    // short.
    const QString svg = svgFor(flags, QStringLiteral("male"));
    EXPECT_EQ(groupCodes(svg), BodyMapView::regionCodes());
    EXPECT_TRUE(QSvgRenderer(svg.toUtf8()).isValid());
}

TEST(BodyMap, ToneAndHaloFollowTheFlag)
{
    // The halos are written even for a normal or missing flag, at opacity 0 and with the orange
    // fill, so the count of two holds in each row. The critical flags look the same as their plain
    // sides.
    const struct
    {
        std::optional<ObservationFlag> flag;
        const char *tone;
        const char *halo;
        const char *haloFill;
    } cases[] = {
        { std::nullopt, "#D6CBBD", "0", "#B8561B" },
        { ObservationFlag::normal, "#0E6B63", "0", "#B8561B" },
        { ObservationFlag::low, "#2A5CA0", "0.16", "#2A5CA0" },
        { ObservationFlag::criticalLow, "#2A5CA0", "0.16", "#2A5CA0" },
        { ObservationFlag::high, "#B8561B", "0.16", "#B8561B" },
        { ObservationFlag::criticalHigh, "#B8561B", "0.16", "#B8561B" },
        { ObservationFlag::abnormal, "#B8561B", "0.16", "#B8561B" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tone);
        const QString kidney = group(svgFor(flagsOf({ { QStringLiteral("kidney"), c.flag } })), QStringLiteral("kidney"));
        // Two halos first, then the two kidneys.
        const QString halo = QStringLiteral("fill=\"%1\" opacity=\"%2\"").arg(QLatin1String(c.haloFill), QLatin1String(c.halo));
        EXPECT_EQ(kidney.count(halo), 2);
        EXPECT_EQ(kidney.count(QStringLiteral("<path")), 2);
        // For a low flag the halo and the kidney share a colour. The closing slash tells them
        // apart: a halo's fill is followed by its opacity, while a kidney's fill ends the element.
        EXPECT_EQ(kidney.count(QStringLiteral("fill=\"%1\"/>").arg(QLatin1String(c.tone))), 2);
        // What is written first is painted first, so the halos have to come before the kidneys to
        // lie beneath them.
        EXPECT_LT(kidney.indexOf(QStringLiteral("opacity")), kidney.indexOf(QStringLiteral("<path")));
    }
}

TEST(BodyMap, GeneralOutlineIsSolidOnlyWhenNormal)
{
    // A missing flag dashes the outline just as a high one does, so solid lines mean that a normal
    // result is known.
    const struct
    {
        std::optional<ObservationFlag> flag;
        bool dashed;
    } cases[] = { { ObservationFlag::normal, false }, { ObservationFlag::high, true }, { std::nullopt, true } };
    for (const auto &c : cases) {
        const QString general = group(svgFor(flagsOf({ { QStringLiteral("general"), c.flag } })), QStringLiteral("general"));
        ASSERT_FALSE(general.isEmpty());
        // Head arc and both halves; the short line between the legs never.
        EXPECT_EQ(general.count(QStringLiteral("stroke-dasharray=\"3 2.2\"")), c.dashed ? 3 : 0);
        EXPECT_EQ(general.count(QStringLiteral("<path")), 4);
        EXPECT_TRUE(general.contains(QStringLiteral("M84 41.6 A16.8 19.8")));
    }
}

TEST(BodyMap, SexChoosesTheReproductiveShapesAndTheProstate)
{
    const OrganFlags flags = flagsOf({ { QStringLiteral("prostate"), ObservationFlag::normal },
                                       { QStringLiteral("reproductive"), ObservationFlag::normal } });
    // Male shapes are the fallback: other, blank text and no value at all get them. Female shapes
    // need a recognised word or letter, and F works in either case.
    const struct
    {
        std::optional<QString> sex;
        bool male;
    } cases[] = {
        { QStringLiteral("male"), true },   { QStringLiteral("M"), true },     { QStringLiteral("other"), true },
        { std::nullopt, true },             { QStringLiteral("  "), true },    { QStringLiteral("female"), false },
        { QStringLiteral("F"), false },     { QStringLiteral("f"), false },    { QStringLiteral("Woman"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sex.value_or(QStringLiteral("(none)")).toStdString());
        const QString svg = svgFor(flags, c.sex);
        EXPECT_EQ(group(svg, QStringLiteral("prostate")).isEmpty(), !c.male);
        const QString reproductive = group(svg, QStringLiteral("reproductive"));
        // Both circles are checked in each row, so one sex's shape cannot appear beside the
        // other's.
        EXPECT_EQ(reproductive.contains(QStringLiteral("cx=\"90\" cy=\"188\" r=\"6\"")), c.male);
        EXPECT_EQ(reproductive.contains(QStringLiteral("cx=\"90\" cy=\"177\" r=\"13\"")), !c.male);
    }
}

TEST(BodyMap, RendersTheFlagColourInPlace)
{
    // The size equals the viewBox, so one SVG unit is one pixel and the sample point can be given
    // in drawing coordinates.
    BodyMapView view(flagsOf({ { QStringLiteral("kidney"), ObservationFlag::criticalLow } }), 180, 300, std::nullopt);
    QImage image(180, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);
    // The middle of the image's left kidney.
    EXPECT_EQ(image.pixel(77, 137) & 0xFFFFFF, 0x2A5CA0u);
    // Drawn a second time from the cache, the same.
    QImage again(180, 300, QImage::Format_ARGB32);
    again.fill(Qt::white);
    view.render(&again);
    EXPECT_EQ(again, image);
}
