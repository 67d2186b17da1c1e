#include "features/tests/all_tests_logic.h"
#include "features/tests/multi_trend_chart.h"
#include "support/qt_printers.h"
#include "theme/lumenary_marks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace all_tests;

ObservationRecord reading(const QString &code, const QDateTime &at, std::optional<double> num,
                          std::optional<ObservationFlag> flag = std::nullopt, const QString &unit = {},
                          const QString &profile = QStringLiteral("p1"))
{
    ObservationRecord o;
    o.profileId = profile;
    o.parameterCode = code;
    o.parameterName = code.toUpper();
    o.observedAt = at;
    o.valueReported = num ? QString::number(*num) : QStringLiteral("Negative");
    o.unitReported = unit;
    o.valueNum = num;
    o.flag = flag;
    return o;
}

QDateTime at(int month, int day, int hour = 8, int ms = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0)).addMSecs(ms);
}

QStringList codesOf(const QList<SeriesMeta> &series)
{
    QStringList codes;
    for (const SeriesMeta &s : series)
        codes.append(s.code);
    return codes;
}

SeriesMeta series(const QString &code, const QList<std::pair<QDateTime, double>> &points,
                  bool flagged = false)
{
    SeriesMeta s;
    s.code = code;
    s.name = code;
    s.flagged = flagged;
    for (const auto &[when, value] : points)
        s.points.append({ when, value, QString::number(value), when.toMSecsSinceEpoch() });
    return s;
}

SeriesMeta ranged(const QString &code, const QList<std::pair<QDateTime, double>> &points, double low, double high)
{
    SeriesMeta s = series(code, points);
    s.reference = ReferenceRange { low, high };
    return s;
}

TEST(AllTestsSeries, BuildsNumericSeriesNewestTestFirst)
{
    const QList<ObservationRecord> all {
        reading("ldl", at(3, 1), 150, ObservationFlag::high, "mg/dL"),
        reading("ldl", at(1, 1), 120, ObservationFlag::normal, "mmol"),
        reading("hdl", at(2, 1), 50, ObservationFlag::normal),
        reading("hdl", at(2, 2), std::nullopt),
        reading("tsh", at(4, 1), 2.1, std::nullopt, "", QStringLiteral("p2")),
        reading("glu", at(2, 15), 90),
    };
    const QList<SeriesMeta> s = availableSeries(all, QStringLiteral("p1"), {});
    EXPECT_EQ(codesOf(s), QStringList({ "ldl", "glu", "hdl" }));
    // Points oldest first; the unit of the oldest reading; text readings left out.
    ASSERT_EQ(s.at(0).points.size(), 2);
    EXPECT_EQ(s.at(0).points.at(0).value, 120);
    EXPECT_EQ(s.at(0).unit, "mmol");
    EXPECT_TRUE(s.at(0).flagged);
    EXPECT_EQ(s.at(0).latest, at(3, 1));
    EXPECT_EQ(s.at(2).points.size(), 1);
    EXPECT_FALSE(s.at(2).flagged);

    EXPECT_EQ(codesOf(availableSeries(all, QStringLiteral("p1"), { .flaggedOnly = true })),
              QStringList { "ldl" });
    EXPECT_EQ(codesOf(availableSeries(all, QStringLiteral("p1"), { .query = QStringLiteral(" DL ") })),
              QStringList({ "ldl", "hdl" }));
    EXPECT_TRUE(availableSeries(all, std::nullopt, {}).isEmpty());
}

// The range includes the whole `to` day, up to and including the next midnight.
TEST(AllTestsSeries, DateRangeIsInclusive)
{
    const std::optional<QDate> from = QDate(2025, 2, 1);
    const std::optional<QDate> to = QDate(2025, 2, 10);
    const struct
    {
        QDateTime when;
        bool in;
    } cases[] = {
        { at(1, 31, 23), false },
        { at(2, 1, 0), true },
        { at(2, 10, 23), true },
        { QDateTime(QDate(2025, 2, 11), QTime(0, 0)), true },
        { QDateTime(QDate(2025, 2, 11), QTime(0, 0)).addMSecs(1), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(inRange(c.when, from, to), c.in) << c.when.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_TRUE(inRange(at(1, 1), std::nullopt, std::nullopt));
    const QList<ObservationRecord> all { reading("ldl", at(1, 1), 1), reading("ldl", at(2, 5), 2) };
    const QList<SeriesMeta> s = availableSeries(all, QStringLiteral("p1"), { .from = from, .to = to });
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.at(0).points.size(), 1);
}

TEST(AllTestsSeries, SeedsOnceAndDropsWhatIsNoLongerOffered)
{
    QList<SeriesMeta> available;
    for (int i = 0; i < 8; ++i)
        available.append(series(QStringLiteral("s%1").arg(i), { { at(1, 1), 1 } }, i % 4 != 3));
    // Seven flagged: the first six of them.
    SelectionSync synced = syncSelection(available, {}, false);
    EXPECT_TRUE(synced.seeded);
    EXPECT_EQ(synced.selection, QSet<QString>({ "s0", "s1", "s2", "s4", "s5", "s6" }));
    // None flagged: the first six of all.
    for (SeriesMeta &s : available)
        s.flagged = false;
    EXPECT_EQ(syncSelection(available, {}, false).selection,
              QSet<QString>({ "s0", "s1", "s2", "s3", "s4", "s5" }));
    // Seeded already: an empty choice stays empty, and codes not offered go.
    EXPECT_TRUE(syncSelection(available, {}, true).selection.isEmpty());
    EXPECT_EQ(syncSelection(available.mid(1), { "s0", "s1" }, true).selection, QSet<QString> { "s1" });
    // Nothing offered yet: not seeded.
    EXPECT_FALSE(syncSelection({}, {}, false).seeded);

    QSet<QString> chosen { "a", "b", "c", "d", "e", "f" };
    EXPECT_EQ(toggle(chosen, "g"), ToggleResult::full);
    EXPECT_EQ(chosen.size(), 6);
    EXPECT_EQ(toggle(chosen, "a"), ToggleResult::removed);
    EXPECT_EQ(toggle(chosen, "g"), ToggleResult::added);
}

TEST(AllTestsSeries, DrawnOrderGivesTheColours)
{
    const QList<SeriesMeta> available { series("a", {}), series("b", {}), series("c", {}) };
    const QList<SeriesMeta> drawn = drawnSeries(available, { "c", "a" });
    EXPECT_EQ(codesOf(drawn), QStringList({ "a", "c" }));
    EXPECT_EQ(seriesColor(0), QColor(0x0D, 0x73, 0x77));
    EXPECT_EQ(seriesColor(1), QColor(0xC4, 0x5C, 0x26));
    EXPECT_EQ(seriesColor(6), seriesColor(0));
}

TEST(AllTestsChart, NearestPointAndTimeMapping)
{
    const SeriesMeta s = series("a", { { at(1, 1), 1 }, { at(1, 3), 3 } });
    EXPECT_EQ(nearestAt(s, at(1, 2))->value, 1); // equally close: the earlier
    EXPECT_EQ(nearestAt(s, at(1, 2, 9))->value, 3);
    EXPECT_FALSE(nearestAt(series("e", {}), at(1, 1)));

    // 464 x 260: a plot 400 wide from x = 48, 200 high from y = 24.
    const ChartGeometry g(QSizeF(464, 260), at(1, 1), at(1, 11));
    EXPECT_EQ(g.plotWidth(), 400);
    EXPECT_EQ(g.plotBottom(), 224);
    EXPECT_EQ(g.timeAt({ 48, 50 }), at(1, 1));
    EXPECT_EQ(g.timeAt({ 0, 50 }), at(1, 1));
    EXPECT_EQ(g.timeAt({ 248, 50 }), at(1, 6));
    EXPECT_EQ(g.timeAt({ 900, 50 }), at(1, 11));
    EXPECT_EQ(g.xOf(at(1, 6)), 248);
    EXPECT_EQ(g.xOf(at(2, 1)), 448);
    // A flat series sits at mid-height.
    EXPECT_EQ(g.yOfHeight(pointHeights({ series("flat", { { at(1, 1), 5 }, { at(1, 2), 5 } }) }).at(0).at(0)), 124);

    // One moment only: every position reads it, every point is at the left edge.
    const ChartGeometry one(QSizeF(464, 260), at(1, 1), at(1, 1));
    EXPECT_EQ(one.timeAt({ 440, 10 }), at(1, 1));
    EXPECT_EQ(one.xOf(at(1, 1)), 48);

    // Too small for its insets: no division by a zero or negative width,
    // and the tooltip's bounds never cross.
    const ChartGeometry tiny(QSizeF(40, 30), at(1, 1), at(1, 11));
    EXPECT_EQ(tiny.plotWidth(), 0);
    EXPECT_EQ(tiny.timeAt({ 20, 10 }), at(1, 1));
    EXPECT_EQ(tooltipOrigin({ 20, 10 }, QSizeF(100, 60)), QPointF(8, 8));
    EXPECT_EQ(tooltipOrigin({ 100, 100 }, QSizeF(600, 400)), QPointF(112, 92));
    EXPECT_EQ(tooltipOrigin({ 590, 390 }, QSizeF(600, 400)), QPointF(400, 280));
}

// The series layer on a fixed canvas: the flat line at mid-height in the
// first palette colour, the second series in the second.
// Antialiased lines blend a little into what is under them.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(AllTestsChart, PaintsEachSeriesOnItsOwnRange)
{
    const QList<SeriesMeta> drawn { series("flat", { { at(1, 1), 5 }, { at(1, 11), 5 } }),
                                    series("rise", { { at(1, 1), 10 }, { at(1, 11), 20 } }) };
    const QHash<QString, QColor> colors { { "flat", seriesColor(0) }, { "rise", seriesColor(1) } };
    QImage image(464, 260, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        MultiSeriesPainter(drawn, colors, at(1, 1), at(1, 11)).paint(painter, image.size());
    }
    EXPECT_TRUE(near(image.pixelColor(148, 124), seriesColor(0), 24));
    // The rising line from bottom left to top right: at its middle, x 248, y 124,
    // over the flat one; a quarter along, a quarter up.
    EXPECT_TRUE(near(image.pixelColor(248, 124), seriesColor(1), 24));
    EXPECT_TRUE(near(image.pixelColor(148, 174), seriesColor(1), 24));
    EXPECT_TRUE(near(image.pixelColor(148, 90), Qt::white, 0)); // nothing above the flat line there
    EXPECT_TRUE(near(image.pixelColor(300, 24), QColor(0xEF, 0xEB, 0xE2), 16)); // top grid line
}

TEST(AllTestsChart, PaletteColoursStayApartInBothThemes)
{
    // Neighbouring hues (the old teal and green) read as one line; every
    // pair of the six is at least 35 degrees of hue apart.
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        for (int i = 0; i < maxSeries; ++i) {
            for (int j = i + 1; j < maxSeries; ++j) {
                const int a = LumenaryMarks::series(i, b).hslHue();
                const int c = LumenaryMarks::series(j, b).hslHue();
                const int apart = std::min(std::abs(a - c), 360 - std::abs(a - c));
                EXPECT_GE(apart, 35) << i << " " << j << " dark " << (b == Brightness::dark);
            }
        }
    }
}

TEST(AllTestsChart, TheValueAxisReadsInValuesForOneTestAndMarksOnlyTheEndsForSeveral)
{
    SeriesMeta ldl = series("ldl", { { at(1, 1), 100 }, { at(2, 1), 180 } });
    ldl.unit = QStringLiteral("mg/dL");
    const ValueAxis one = valueAxis({ ldl });
    EXPECT_EQ(one.caption, QStringLiteral("mg/dL"));
    EXPECT_EQ(one.ticks,
              (QList<AxisTick> {
                  { 1.0, "180" }, { 0.75, "160" }, { 0.5, "140" }, { 0.25, "120" }, { 0.0, "100" } }));

    const ValueAxis fine = valueAxis({ series("tsh", { { at(1, 1), 0.4 }, { at(2, 1), 4.45 } }) });
    EXPECT_EQ(fine.ticks.constFirst().text, QStringLiteral("4.45"));
    EXPECT_EQ(fine.ticks.at(1).text, QStringLiteral("3.44")); // three significant digits
    EXPECT_TRUE(fine.caption.isEmpty()); // no unit, no caption

    // One reading: its value at mid-height, where it is drawn.
    EXPECT_EQ(valueAxis({ series("a1c", { { at(1, 1), 5.6 } }) }).ticks,
              (QList<AxisTick> { { 0.5, "5.6" } }));

    const ValueAxis several = valueAxis({ ldl, series("tsh", { { at(1, 1), 2 } }), series("none", {}) });
    // Without reference limits each line spans its own readings: the ends
    // are named for what they are, and no unit is written, as none holds
    // for all of them.
    EXPECT_EQ(several.ticks, (QList<AxisTick> { { 1.0, "Highest" }, { 0.0, "Lowest" } }));
    EXPECT_EQ(several.caption, QStringLiteral("Each test from its own lowest to its highest reading"));
    EXPECT_FALSE(several.band);
    EXPECT_TRUE(valueAxis({ series("none", {}) }).ticks.isEmpty());
    EXPECT_EQ(axisNumber(1234.5), QStringLiteral("1235"));
    EXPECT_EQ(axisNumber(0.01234), QStringLiteral("0.012"));
}

// "High" and "Low" are each test's reference limits where it has them: a
// reading inside its range lies between the two lines, one outside it above
// or below, and a test without limits runs from its lowest reading on the
// one line to its highest on the other.
TEST(AllTestsChart, EachTestIsDrawnAgainstItsReferenceRangeWhenItHasOne)
{
    const SeriesMeta glucose = ranged("glu", { { at(1, 1), 90 }, { at(3, 1), 70 } }, 70, 100);
    const SeriesMeta tsh = ranged("tsh", { { at(1, 1), 2.2 }, { at(3, 1), 4.6 } }, 0.4, 4.0);
    const SeriesMeta hdl = ranged("hdl", { { at(2, 1), 36 } }, 40, 60);
    const SeriesMeta ldl = series("ldl", { { at(1, 1), 122 }, { at(3, 1), 158 } }); // "< 130" only: no range
    const QList<SeriesMeta> drawn { glucose, tsh, hdl, ldl };

    // Room for half a range above and below; the lines at a quarter and three quarters.
    const PlotSpan span = plotSpan(drawn);
    EXPECT_EQ(span.bottom, -0.5);
    EXPECT_EQ(span.top, 1.5);
    const double low = span.heightOf(0);
    const double high = span.heightOf(1);
    EXPECT_EQ(low, 0.25);
    EXPECT_EQ(high, 0.75);

    const QList<QList<double>> heights = pointHeights(drawn);
    EXPECT_GT(heights.at(0).at(0), low); // 90 in 70–100: inside, not on "Low"
    EXPECT_LT(heights.at(0).at(0), high);
    EXPECT_DOUBLE_EQ(heights.at(0).at(1), low); // 70: on its low limit
    EXPECT_GT(heights.at(1).at(1), high); // 4.6 over 4.0: above "High"
    EXPECT_LT(heights.at(2).at(0), low); // 36 under 40: below "Low"
    EXPECT_DOUBLE_EQ(heights.at(3).at(0), low); // no range: lowest on "Low"
    EXPECT_DOUBLE_EQ(heights.at(3).at(1), high); // highest on "High"

    const ValueAxis axis = valueAxis(drawn);
    EXPECT_EQ(axis.ticks, (QList<AxisTick> { { high, "High" }, { low, "Low" } }));
    EXPECT_EQ(axis.caption, QStringLiteral("No reference range, so from lowest to highest: ldl"));
    EXPECT_EQ(axis.band, std::pair(low, high));
    EXPECT_EQ(valueAxis({ glucose, tsh }).caption, QStringLiteral("Each test against its reference range"));

    // A reading far outside widens the plot so that it stays on it.
    const QList<SeriesMeta> spike { ranged("glu", { { at(1, 1), 90 }, { at(2, 1), 400 } }, 70, 100) };
    EXPECT_EQ(plotSpan(spike).top, 11.0);
    EXPECT_DOUBLE_EQ(pointHeights(spike).at(0).at(1), 1.0);

    // One test with limits reads in its values, the limits on the band's edges.
    SeriesMeta alone = glucose;
    alone.unit = QStringLiteral("mg/dL");
    const ValueAxis one = valueAxis({ alone });
    EXPECT_EQ(one.caption, QStringLiteral("mg/dL · reference range 70–100"));
    EXPECT_EQ(one.ticks, (QList<AxisTick> { { 1.0, "115" }, { high, "100" }, { low, "70" }, { 0.0, "55" } }));
}

// A test's limits are those of its newest reading that prints both.
TEST(AllTestsSeries, TakeTheNewestReadingsReferenceRange)
{
    const auto limited = [](const QDateTime &when, double value, std::optional<double> low,
                            std::optional<double> high) {
        ObservationRecord o = reading("tsh", when, value);
        o.refLow = low;
        o.refHigh = high;
        return o;
    };
    const struct
    {
        const char *what;
        QList<ObservationRecord> readings;
        std::optional<ReferenceRange> expected;
    } cases[] = {
        { "newer lab", { limited(at(1, 1), 2, 0.4, 4.0), limited(at(2, 1), 3, 0.5, 5.0) }, ReferenceRange { 0.5, 5.0 } },
        { "newest prints none",
          { limited(at(1, 1), 2, 0.4, 4.0), limited(at(2, 1), 3, std::nullopt, std::nullopt) },
          ReferenceRange { 0.4, 4.0 } },
        { "one limit only", { limited(at(1, 1), 2, std::nullopt, 4.0) }, std::nullopt },
        { "limits the wrong way round", { limited(at(1, 1), 2, 4.0, 0.4) }, std::nullopt },
        { "no limits", { reading("tsh", at(1, 1), 2) }, std::nullopt },
    };
    for (const auto &c : cases) {
        const QList<SeriesMeta> available = availableSeries(c.readings, QStringLiteral("p1"), {});
        ASSERT_EQ(available.size(), 1) << c.what;
        EXPECT_EQ(available.constFirst().reference, c.expected) << c.what;
    }
}

TEST(AllTestsChart, SingleReadingsGetHeightsOfTheirOwn)
{
    const QList<SeriesMeta> drawn { series("a", { { at(1, 1), 5 } }),
                                    series("rise", { { at(1, 1), 1 }, { at(1, 2), 2 } }),
                                    series("b", { { at(1, 1), 90 } }),
                                    series("c", { { at(1, 1), 3 }, { at(1, 5), 3 } }), series("empty", {}) };
    const QList<double> heights = flatSeriesHeights(drawn);
    EXPECT_EQ(heights, (QList<double> { 0.75, -1, 0.5, 0.25, -1 }));
    EXPECT_EQ(flatSeriesHeights({ series("a", { { at(1, 1), 5 } }) }), QList<double> { 0.5 });

    // Drawn: the two single readings at one moment lie apart, each with its value beside it.
    const QList<SeriesMeta> singles { series("a", { { at(1, 1), 5 } }), series("b", { { at(1, 1), 90 } }) };
    const QHash<QString, QColor> colors { { "a", seriesColor(0) }, { "b", seriesColor(1) } };
    QImage image(464, 260, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        MultiSeriesPainter(singles, colors, at(1, 1), at(1, 1)).paint(painter, image.size());
    }
    // A plot 200 high from y = 24: a third and two thirds down.
    const auto inked = [&](int y, const QColor &color) {
        for (int dx = -3; dx <= 3; ++dx) {
            for (int dy = -3; dy <= 3; ++dy) {
                if (near(image.pixelColor(48 + dx, y + dy), color, 30))
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(24 + 67, seriesColor(0)));
    EXPECT_TRUE(inked(24 + 133, seriesColor(1)));
}

TEST(AllTestsChart, ThePlotFollowsTheTheme)
{
    MultiTrendChart chart;
    chart.resize(464, 260);
    chart.setSeries({ series("a", { { at(1, 1), 1 }, { at(1, 11), 2 } }) }, { { "a", seriesColor(0) } });
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        LumenaryColors::setBrightness(b);
        QEvent change(QEvent::PaletteChange);
        QApplication::sendEvent(&chart, &change);
        const QImage image = chart.grab().toImage();
        // Inside the card, clear of the grid, the axis and the line.
        EXPECT_TRUE(near(image.pixelColor(300, 40), LumenaryColors::surface(), 2)) << (b == Brightness::dark);
    }
    LumenaryColors::setBrightness(Brightness::light);
}

} // namespace
} // namespace corvane
