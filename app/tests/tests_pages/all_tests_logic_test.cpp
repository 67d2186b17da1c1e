#include "features/tests/all_tests_logic.h"
#include "features/tests/multi_trend_chart.h"
#include "support/qt_printers.h"
#include "theme/lumenary_marks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <random>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace all_tests;

// The plot of a 464 x 260 chart: 200 high.
constexpr double kPlot = 200;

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
        s.points.append({ when, value, QString::number(value), when.toMSecsSinceEpoch(), std::nullopt, std::nullopt });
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
    EXPECT_EQ(g.yOfHeight(chartLayout({ series("flat", { { at(1, 1), 5 }, { at(1, 2), 5 } }) }, kPlot).heights.at(0).at(0)),
              124);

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

// The painter draws each line where the layout puts it: two lines without
// a range each in a lane of its own, one above the other.
TEST(AllTestsChart, PaintsEachLineInItsLane)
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
    const ChartGeometry g(image.size(), at(1, 1), at(1, 11));
    const ChartLayout layout = chartLayout(drawn, g.plotHeight());
    ASSERT_EQ(layout.lanes.size(), 2);
    const int flatY = int(std::lround(g.yOfHeight(layout.heights.at(0).at(0))));
    const int riseMidY = int(std::lround(g.yOfHeight((layout.heights.at(1).at(0) + layout.heights.at(1).at(1)) / 2)));
    EXPECT_LT(flatY, riseMidY); // the first lane on top
    EXPECT_TRUE(near(image.pixelColor(148, flatY), seriesColor(0), 24));
    EXPECT_TRUE(near(image.pixelColor(248, riseMidY), seriesColor(1), 24));
    // Nothing of the rising line in the first lane.
    for (int y = int(g.yOfHeight(layout.lanes.at(0).top)); y <= int(g.yOfHeight(layout.lanes.at(0).bottom)); ++y)
        EXPECT_FALSE(near(image.pixelColor(248, y), seriesColor(1), 24)) << y;
    EXPECT_TRUE(near(image.pixelColor(300, int(std::lround(g.yOfHeight(layout.lanes.at(0).top)))),
                     QColor(0xEF, 0xEB, 0xE2), 16)); // the lane's top grid line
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

TEST(AllTestsChart, TheValueAxisReadsInValuesForOneTestAndForEachLaneOfItsOwn)
{
    SeriesMeta ldl = series("ldl", { { at(1, 1), 100 }, { at(2, 1), 180 } });
    ldl.unit = QStringLiteral("mg/dL");
    const ChartLayout one = chartLayout({ ldl }, kPlot);
    EXPECT_EQ(one.caption, QStringLiteral("mg/dL"));
    EXPECT_EQ(one.ticks,
              (QList<AxisTick> {
                  { 1.0, "180" }, { 0.75, "160" }, { 0.5, "140" }, { 0.25, "120" }, { 0.0, "100" } }));

    const ChartLayout fine = chartLayout({ series("tsh", { { at(1, 1), 0.4 }, { at(2, 1), 4.45 } }) }, kPlot);
    EXPECT_EQ(fine.ticks.constFirst().text, QStringLiteral("4.45"));
    EXPECT_EQ(fine.ticks.at(1).text, QStringLiteral("3.44")); // three significant digits
    EXPECT_TRUE(fine.caption.isEmpty()); // no unit, no caption

    // One reading: its value at mid-height, where it is drawn.
    EXPECT_EQ(chartLayout({ series("a1c", { { at(1, 1), 5.6 } }) }, kPlot).ticks,
              (QList<AxisTick> { { 0.5, "5.6" } }));

    // Several without a range: each lane reads in its own test's values
    // under a title that names the test, and no band is shaded.
    const ChartLayout several = chartLayout({ ldl, series("tsh", { { at(1, 1), 2 } }), series("none", {}) }, kPlot);
    ASSERT_EQ(several.lanes.size(), 2);
    const ChartLane &ldlLane = several.lanes.at(0);
    const ChartLane &tshLane = several.lanes.at(1);
    EXPECT_EQ(ldlLane.title, QStringLiteral("ldl (mg/dL) · no reference range"));
    EXPECT_EQ(tshLane.title, QStringLiteral("tsh · no reference range"));
    EXPECT_EQ(several.ticks, (QList<AxisTick> { { ldlLane.top, "180" },
                                                { ldlLane.bottom, "100" },
                                                { tshLane.heightOf(0.5), "2" } }));
    EXPECT_EQ(several.caption,
              QStringLiteral("No reference range: each test from its own lowest to its highest reading"));
    EXPECT_FALSE(several.band);
    EXPECT_TRUE(several.heights.at(2).isEmpty());
    EXPECT_TRUE(chartLayout({ series("none", {}) }, kPlot).ticks.isEmpty());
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
    const SeriesMeta ldl = series("ldl", { { at(1, 1), 122 }, { at(3, 1), 158 } }); // no range printed
    const QList<SeriesMeta> drawn { glucose, tsh, hdl, ldl };

    // The lines with limits share the top lane, with room for half a range
    // above and below; the line without has a lane of its own under it.
    const ChartLayout layout = chartLayout(drawn, kPlot);
    ASSERT_EQ(layout.lanes.size(), 2);
    const ChartLane &shared = layout.lanes.at(0);
    const ChartLane &own = layout.lanes.at(1);
    EXPECT_EQ(shared.series, (QList<qsizetype> { 0, 1, 2 }));
    EXPECT_EQ(shared.span.bottom, -0.5);
    EXPECT_EQ(shared.span.top, 1.5);
    EXPECT_LT(own.top, shared.bottom);
    ASSERT_TRUE(layout.band);
    const auto [low, high] = *layout.band;
    EXPECT_DOUBLE_EQ(low, shared.heightOf(0));
    EXPECT_DOUBLE_EQ(high, shared.heightOf(1));

    const QList<QList<double>> &heights = layout.heights;
    EXPECT_GT(heights.at(0).at(0), low); // 90 in 70–100: inside, not on "Low"
    EXPECT_LT(heights.at(0).at(0), high);
    EXPECT_DOUBLE_EQ(heights.at(0).at(1), low); // 70: on its low limit
    EXPECT_GT(heights.at(1).at(1), high); // 4.6 over 4.0: above "High"
    EXPECT_LT(heights.at(2).at(0), low); // 36 under 40: below "Low"
    EXPECT_DOUBLE_EQ(heights.at(3).at(0), own.bottom); // its lowest on its lane's floor
    EXPECT_DOUBLE_EQ(heights.at(3).at(1), own.top);

    EXPECT_EQ(layout.ticks,
              (QList<AxisTick> { { high, "High" }, { low, "Low" }, { own.top, "158" }, { own.bottom, "122" } }));
    EXPECT_EQ(layout.caption, QStringLiteral("Each test against its reference range"));

    // A reading far outside widens the plot so that it stays on it.
    const QList<SeriesMeta> spike { ranged("glu", { { at(1, 1), 90 }, { at(2, 1), 400 } }, 70, 100) };
    const ChartLayout spiked = chartLayout(spike, kPlot);
    EXPECT_EQ(spiked.lanes.at(0).span.top, 11.0);
    EXPECT_DOUBLE_EQ(spiked.heights.at(0).at(1), 1.0);

    // One test with limits reads in its values, the limits on the band's edges.
    SeriesMeta alone = glucose;
    alone.unit = QStringLiteral("mg/dL");
    const ChartLayout one = chartLayout({ alone }, kPlot);
    EXPECT_EQ(one.caption, QStringLiteral("mg/dL · reference range 70–100"));
    EXPECT_EQ(one.ticks, (QList<AxisTick> { { 1.0, "115" }, { 0.75, "100" }, { 0.25, "70" }, { 0.0, "55" } }));
    EXPECT_EQ(one.band, std::pair(0.25, 0.75));

    // One test with one limit names it; its line is drawn further down.
    SeriesMeta capped = series("ldl", { { at(1, 1), 122 }, { at(3, 1), 158 } });
    capped.reference = ReferenceRange { std::nullopt, 130 };
    EXPECT_EQ(chartLayout({ capped }, kPlot).caption, QStringLiteral("reference range ≤ 130"));
}

// A test's limits are those of its newest reading that prints any.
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
        { "one limit only", { limited(at(1, 1), 2, std::nullopt, 4.0) }, ReferenceRange { std::nullopt, 4.0 } },
        { "newest prints one limit",
          { limited(at(1, 1), 2, 0.4, 4.0), limited(at(2, 1), 3, 0.5, std::nullopt) },
          ReferenceRange { 0.5, std::nullopt } },
        { "limits the wrong way round", { limited(at(1, 1), 2, 4.0, 0.4) }, std::nullopt },
        { "no limits", { reading("tsh", at(1, 1), 2) }, std::nullopt },
    };
    for (const auto &c : cases) {
        const QList<SeriesMeta> available = availableSeries(c.readings, QStringLiteral("p1"), {});
        ASSERT_EQ(available.size(), 1) << c.what;
        EXPECT_EQ(available.constFirst().reference, c.expected) << c.what;
    }
}

// Single readings without a range at one moment lie apart, each in its
// lane and with its value beside it.
TEST(AllTestsChart, SingleReadingsGetHeightsOfTheirOwn)
{
    const QList<SeriesMeta> singles { series("a", { { at(1, 1), 5 } }), series("b", { { at(1, 1), 90 } }) };
    const QHash<QString, QColor> colors { { "a", seriesColor(0) }, { "b", seriesColor(1) } };
    QImage image(464, 260, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        MultiSeriesPainter(singles, colors, at(1, 1), at(1, 1)).paint(painter, image.size());
    }
    const ChartGeometry g(image.size(), at(1, 1), at(1, 1));
    const ChartLayout layout = chartLayout(singles, g.plotHeight());
    const auto inked = [&](double height, const QColor &color) {
        const int y = int(std::lround(g.yOfHeight(height)));
        for (int dx = -3; dx <= 3; ++dx) {
            for (int dy = -3; dy <= 3; ++dy) {
                if (near(image.pixelColor(48 + dx, y + dy), color, 30))
                    return true;
            }
        }
        return false;
    };
    EXPECT_DOUBLE_EQ(layout.heights.at(0).at(0), layout.lanes.at(0).heightOf(0.5));
    EXPECT_DOUBLE_EQ(layout.heights.at(1).at(0), layout.lanes.at(1).heightOf(0.5));
    EXPECT_TRUE(inked(layout.heights.at(0).at(0), seriesColor(0)));
    EXPECT_TRUE(inked(layout.heights.at(1).at(0), seriesColor(1)));
}

// A reading as a report prints it: its limits, and the lab's flag.
ObservationRecord printed(const QString &code, const QDateTime &when, double value, std::optional<double> low,
                          std::optional<double> high, std::optional<ObservationFlag> flag = ObservationFlag::normal)
{
    ObservationRecord o = reading(code, when, value, flag);
    o.refLow = low;
    o.refHigh = high;
    return o;
}

QList<double> heightsOf(const QList<SeriesMeta> &drawn, const QString &code)
{
    const QList<QList<double>> heights = chartLayout(drawn, kPlot).heights;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        if (drawn.at(i).code == code)
            return heights.at(i);
    }
    ADD_FAILURE() << "no series " << code.toStdString();
    return {};
}

// The lipid panel of a report that prints "LDL <= 130" and "HDL >= 40"
// beside a glucose range of 70-100, read twice.
QList<SeriesMeta> oneLimitPanel()
{
    return availableSeries({ printed("glu", at(1, 1), 90, 70, 100), printed("ldl", at(1, 1), 122, std::nullopt, 130),
                             printed("hdl", at(1, 1), 60, 40, std::nullopt),
                             printed("glu", at(3, 1), 104, 70, 100, ObservationFlag::high),
                             printed("ldl", at(3, 1), 158, std::nullopt, 130, ObservationFlag::high),
                             printed("hdl", at(3, 1), 35, 40, std::nullopt, ObservationFlag::low) },
                           QStringLiteral("p1"), {});
}

// With one printed limit the limit is the band's edge on its side: an
// in-range LDL of 122 sits inside the band under "High", the flagged 158
// above it; an HDL of 60 inside over "Low", the flagged 35 below it. The
// caption names each such limit.
TEST(AllTestsChart, AOneLimitTestSitsAboveOrBelowItsLimit)
{
    const QList<SeriesMeta> drawn = oneLimitPanel();
    const ChartLayout axis = chartLayout(drawn, kPlot);
    ASSERT_TRUE(axis.band);
    const auto [low, high] = *axis.band;
    const QList<double> ldl = heightsOf(drawn, "ldl");
    EXPECT_GT(ldl.at(0), low);
    EXPECT_LT(ldl.at(0), high);
    EXPECT_GT(ldl.at(1), high);
    const QList<double> hdl = heightsOf(drawn, "hdl");
    EXPECT_GT(hdl.at(0), low);
    EXPECT_LT(hdl.at(0), high);
    EXPECT_LT(hdl.at(1), low);
    EXPECT_FALSE(axis.caption.contains(QStringLiteral("No reference range"))) << axis.caption.toStdString();
    EXPECT_TRUE(axis.caption.contains(QStringLiteral("LDL \u2264 130"))) << axis.caption.toStdString();
    EXPECT_TRUE(axis.caption.contains(QStringLiteral("HDL \u2265 40"))) << axis.caption.toStdString();
}

// A test the report printed no range for is never drawn inside the shaded
// band, be it a single reading or a line, flagged or not.
TEST(AllTestsChart, ATestWithoutARangeIsNeverInsideTheBand)
{
    const QList<ObservationRecord> glucose { printed("glu", at(1, 1), 90, 70, 100),
                                             printed("glu", at(3, 1), 96, 70, 100) };
    const struct
    {
        const char *what;
        QList<ObservationRecord> unranged;
    } cases[] = {
        { "two single readings",
          { printed("ldl", at(2, 1), 168, std::nullopt, std::nullopt, ObservationFlag::high),
            printed("hdl", at(2, 1), 35, std::nullopt, std::nullopt, ObservationFlag::low) } },
        { "a line", { printed("ldl", at(1, 1), 120, std::nullopt, std::nullopt),
                      printed("ldl", at(3, 1), 168, std::nullopt, std::nullopt, ObservationFlag::high) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<SeriesMeta> drawn = availableSeries(glucose + c.unranged, QStringLiteral("p1"), {});
        const ChartLayout axis = chartLayout(drawn, kPlot);
        ASSERT_TRUE(axis.band);
        const QList<QList<double>> &heights = axis.heights;
        for (qsizetype s = 0; s < drawn.size(); ++s) {
            if (drawn.at(s).code == QLatin1String("glu"))
                continue;
            for (const double h : heights.at(s)) {
                EXPECT_TRUE(h < axis.band->first || h > axis.band->second)
                    << drawn.at(s).code.toStdString() << " at " << h << " in " << axis.band->first << "-"
                    << axis.band->second;
            }
        }
    }
}

// Two tests without a range, both rising from their lowest to their
// highest reading, are drawn apart rather than as one diagonal.
TEST(AllTestsChart, TwoLinesWithoutARangeAreNotDrawnOnTopOfEachOther)
{
    const QList<ObservationRecord> unranged { printed("tc", at(1, 1), 180, std::nullopt, std::nullopt),
                                              printed("ldl", at(1, 1), 120, std::nullopt, std::nullopt),
                                              printed("tc", at(3, 1), 220, std::nullopt, std::nullopt),
                                              printed("ldl", at(3, 1), 160, std::nullopt, std::nullopt) };
    for (const bool withRanged : { false, true }) {
        SCOPED_TRACE(withRanged ? "beside a ranged test" : "alone");
        QList<ObservationRecord> all = unranged;
        if (withRanged)
            all.append(printed("glu", at(2, 1), 90, 70, 100));
        const QList<SeriesMeta> drawn = availableSeries(all, QStringLiteral("p1"), {});
        const QList<double> tc = heightsOf(drawn, "tc");
        const QList<double> ldl = heightsOf(drawn, "ldl");
        // Each in a stretch of its own: every height of one clear of the other's.
        const auto [tcLow, tcHigh] = std::minmax_element(tc.cbegin(), tc.cend());
        const auto [ldlLow, ldlHigh] = std::minmax_element(ldl.cbegin(), ldl.cend());
        EXPECT_TRUE(*tcLow > *ldlHigh || *ldlLow > *tcHigh)
            << "tc " << *tcLow << "-" << *tcHigh << ", ldl " << *ldlLow << "-" << *ldlHigh;
    }
}

QHash<QString, QColor> paletteOf(const QList<SeriesMeta> &drawn)
{
    QHash<QString, QColor> colors;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        colors.insert(drawn.at(i).code, seriesColor(i));
    return colors;
}

// The series layer of a chart of that size, from the first to the last
// moment drawn.
QImage paintedLayer(const QList<SeriesMeta> &drawn, const QHash<QString, QColor> &colors,
                    const QSize &size = QSize(464, 260))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(LumenaryMarks::color(LumenaryMarks::Mark::Plot));
    QPainter painter(&image);
    MultiSeriesPainter(drawn, colors, *minTime(drawn), *maxTime(drawn)).paint(painter, image.size());
    return image;
}

// Which of the columns x0..x1 show the colour.
QList<bool> inkedColumns(const QImage &image, const QColor &color, int x0, int x1)
{
    const QRgb want = color.rgb();
    const auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
    QList<bool> inked(x1 - x0 + 1, false);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x) {
            const QRgb p = line[x];
            if (close(qRed(p), qRed(want)) && close(qGreen(p), qGreen(want)) && close(qBlue(p), qBlue(want)))
                inked[x - x0] = true;
        }
    }
    return inked;
}

// Each drawn test shows its colour all along its course between the moments
// given: where it shows drawn over the others, it shows drawn in its place,
// but for the few columns where other lines cross it or meet it at a reading.
void expectEveryLineShows(const QList<SeriesMeta> &drawn, const QDateTime &from, const QDateTime &to)
{
    constexpr int crossing = 20;
    const QHash<QString, QColor> colors = paletteOf(drawn);
    const QImage together = paintedLayer(drawn, colors);
    const ChartGeometry g(together.size(), *minTime(drawn), *maxTime(drawn));
    const int x0 = int(std::floor(g.xOf(from))) - 4;
    const int x1 = int(std::ceil(g.xOf(to))) + 4;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        QList<SeriesMeta> onTop = drawn;
        onTop.append(onTop.takeAt(i));
        const QList<bool> own = inkedColumns(paintedLayer(onTop, colors), seriesColor(i), x0, x1);
        const QList<bool> shown = inkedColumns(together, seriesColor(i), x0, x1);
        const qsizetype ownCount = own.count(true);
        ASSERT_GT(ownCount, 0) << drawn.at(i).code.toStdString();
        int run = 0;
        int longest = 0;
        for (qsizetype x = 0; x < own.size(); ++x) {
            run = own.at(x) && !shown.at(x) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LT(longest, std::min<qsizetype>(crossing, ownCount))
            << drawn.at(i).code.toStdString() << " hidden for " << longest << " of " << ownCount << " columns";
    }
}

// Tests at the same place in their ranges (haemoglobin 14.0 in 12-16, TSH
// 2.2 in 0.4-4.0) would be drawn on the same pixels: each keeps its colour
// where they meet, be they whole lines, single readings or a stretch.
TEST(AllTestsChart, LinesAtTheSamePlaceInTheirRangesAreToldApart)
{
    const struct
    {
        const char *what;
        QList<SeriesMeta> drawn;
        QDateTime from;
        QDateTime to;
    } cases[] = {
        { "two whole lines",
          { ranged("hb", { { at(1, 1), 14.0 }, { at(3, 1), 15.0 } }, 12, 16),
            ranged("tsh", { { at(1, 1), 2.2 }, { at(3, 1), 3.1 } }, 0.4, 4.0) },
          at(1, 1), at(3, 1) },
        { "single readings at one moment",
          { ranged("hb", { { at(1, 1), 14.0 } }, 12, 16), ranged("tsh", { { at(1, 1), 2.2 } }, 0.4, 4.0) },
          at(1, 1), at(1, 1) },
        { "a stretch of one line along another",
          { ranged("hb", { { at(1, 1), 14.0 }, { at(2, 1), 15.0 }, { at(3, 1), 12.5 } }, 12, 16),
            ranged("tsh", { { at(1, 1), 2.2 }, { at(2, 1), 3.1 } }, 0.4, 4.0) },
          at(1, 1), at(2, 1) },
        { "level lines on other days",
          { ranged("hb", { { at(1, 1), 14.0 }, { at(3, 1), 14.0 } }, 12, 16),
            ranged("tsh", { { at(2, 1), 2.2 }, { at(4, 1), 2.2 } }, 0.4, 4.0) },
          at(2, 1), at(3, 1) },
        { "three at one place",
          { ranged("hb", { { at(1, 1), 14.0 }, { at(3, 1), 15.0 } }, 12, 16),
            ranged("tsh", { { at(1, 1), 2.2 }, { at(3, 1), 3.1 } }, 0.4, 4.0),
            ranged("glu", { { at(1, 1), 85 }, { at(3, 1), 92.5 } }, 70, 100) },
          at(1, 1), at(3, 1) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectEveryLineShows(c.drawn, c.from, c.to);
    }
}

// The same over many charts: tests read on a few shared days at a few
// shared places in their ranges, so that lines often run together.
TEST(AllTestsChart, NoLineIsHiddenUnderAnotherInManyCharts)
{
    std::mt19937 random(20250105);
    const double places[] = { 0.0, 0.5, 1.0, 1.5 };
    for (int round = 0; round < 40; ++round) {
        const int count = 2 + int(random() % 5);
        QList<SeriesMeta> drawn;
        std::string described = "round " + std::to_string(round) + ":";
        for (int s = 0; s < count; ++s) {
            const double low = 1 + double(random() % 50);
            const double width = 1 + double(random() % 20);
            QList<std::pair<QDateTime, double>> points;
            described += " t" + std::to_string(s);
            for (int month = 1; month <= 5; ++month) {
                if (random() % 4 == 0)
                    continue;
                const double place = places[random() % 4];
                points.append({ at(month, 1), low + width * place });
                described += " " + std::to_string(month) + "@" + std::to_string(place);
            }
            if (points.isEmpty())
                points.append({ at(1, 1), low });
            drawn.append(ranged(QStringLiteral("t%1").arg(s), points, low, low + width));
        }
        SCOPED_TRACE(described);
        expectEveryLineShows(drawn, at(1, 1), at(5, 1));
        if (testing::Test::HasFailure())
            return;
    }
}

// Two tests flagged on one report, each inside the range its newest report
// prints, lie where their values put them: against the range each was
// flagged against, apart from each other. A flagged reading that its own
// range puts inside (or that prints none) lies by its value too.
TEST(AllTestsChart, AFlaggedReadingLiesByItsValue)
{
    const QList<SeriesMeta> drawn = availableSeries(
        { printed("tsh", at(1, 1), 4.2, 0.4, 4.0, ObservationFlag::high),
          printed("glu", at(1, 1), 104, 70, 100, ObservationFlag::high),
          printed("tsh", at(2, 1), 0.45, 0.4, 4.0, ObservationFlag::low),
          printed("glu", at(2, 1), 78, 70, 100, ObservationFlag::abnormal),
          printed("tsh", at(2, 15), 4.8, std::nullopt, std::nullopt, ObservationFlag::high),
          printed("tsh", at(3, 1), 3.0, 0.5, 5.0),
          printed("glu", at(3, 1), 90, 70, 110) },
        QStringLiteral("p1"), {});
    const ChartLayout axis = chartLayout(drawn, kPlot);
    const ChartLane &shared = axis.lanes.at(0);
    const struct
    {
        const char *code;
        qsizetype index;
        double fraction; // of the range it is read against
    } cases[] = {
        { "tsh", 0, (4.2 - 0.4) / 3.6 }, // flagged against 0.4-4.0: above it
        { "glu", 0, (104.0 - 70) / 30 }, // flagged against 70-100, same report
        { "tsh", 1, (0.45 - 0.5) / 4.5 }, // its own range puts it inside: by the newest
        { "glu", 1, (78.0 - 70) / 40 }, // abnormal inside its range
        { "tsh", 2, (4.8 - 0.5) / 4.5 }, // prints no range
        { "tsh", 3, (3.0 - 0.5) / 4.5 },
        { "glu", 2, (90.0 - 70) / 40 },
    };
    for (const auto &c : cases) {
        const QList<double> heights = heightsOf(drawn, c.code);
        EXPECT_NEAR(heights.at(c.index), shared.heightOf(c.fraction), 1e-9) << c.code << " " << c.index;
    }
    EXPECT_NE(heightsOf(drawn, "tsh").at(0), heightsOf(drawn, "glu").at(0));

    // Alone, a test is drawn in its values: a flagged reading at its value.
    const QList<SeriesMeta> glucose = availableSeries(
        { printed("glu", at(1, 1), 100, 70, 100, ObservationFlag::high), printed("glu", at(2, 1), 90, 70, 100) },
        QStringLiteral("p1"), {});
    const ChartLayout one = chartLayout(glucose, kPlot);
    ASSERT_TRUE(one.band);
    EXPECT_DOUBLE_EQ(one.heights.at(0).at(0), one.band->second); // on its high limit
}

// A test with one printed limit, drawn alone, reads in its values with a
// line at the limit: no band is shaded and no other limit is written, and
// every reading lies by its value on the same axis as the limit.
TEST(AllTestsChart, AOneLimitTestAloneIsALineAtItsLimit)
{
    const QColor bandFill = [] {
        QImage blend(1, 1, QImage::Format_ARGB32);
        blend.fill(LumenaryMarks::color(LumenaryMarks::Mark::Plot));
        QColor band = LumenaryMarks::color(LumenaryMarks::Mark::SafeBand);
        band.setAlphaF(0.6);
        QPainter(&blend).fillRect(blend.rect(), band);
        return blend.pixelColor(0, 0);
    }();
    const struct
    {
        const char *what;
        SeriesMeta series;
        double limit;
    } cases[] = {
        { "HDL > 40, falling through it",
          series("hdl", { { at(1, 1), 43 }, { at(4, 1), 40 }, { at(7, 1), 37 }, { at(10, 1), 34 } }), 40 },
        { "HDL > 40, above it", series("hdl", { { at(1, 1), 60 }, { at(4, 1), 72 } }), 40 },
        { "LDL <= 130", series("ldl", { { at(1, 1), 122 }, { at(3, 1), 158 } }), 130 },
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        c.series.reference = c.series.code == QLatin1String("ldl") ? ReferenceRange { std::nullopt, c.limit }
                                                                   : ReferenceRange { c.limit, std::nullopt };
        const ChartLayout layout = chartLayout({ c.series }, kPlot);
        EXPECT_FALSE(layout.band);
        // The limit is written beside its line; besides it only the plot's ends.
        const auto limitTick = std::find_if(layout.ticks.cbegin(), layout.ticks.cend(),
                                            [&](const AxisTick &t) { return t.text == axisNumber(c.limit); });
        ASSERT_NE(limitTick, layout.ticks.cend());
        const double limitHeight = limitTick->fraction;
        for (const AxisTick &tick : layout.ticks) {
            EXPECT_TRUE(&tick == &*limitTick || tick.fraction == 0.0 || tick.fraction == 1.0)
                << tick.text.toStdString() << " at " << tick.fraction;
        }
        // One axis for the readings and the limit.
        const QList<double> &heights = layout.heights.at(0);
        const QList<SeriesPoint> &points = c.series.points;
        const double perUnit = (heights.at(0) - limitHeight) / (points.at(0).value - c.limit);
        EXPECT_GT(perUnit, 0);
        for (qsizetype i = 0; i < points.size(); ++i)
            EXPECT_NEAR(heights.at(i), limitHeight + (points.at(i).value - c.limit) * perUnit, 1e-9) << i;
        for (const double h : heights) {
            EXPECT_GE(h, 0);
            EXPECT_LE(h, 1);
        }

        // Painted: the limit's line, and no row of the plot shaded.
        const QImage image = paintedLayer({ c.series }, paletteOf({ c.series }));
        const ChartGeometry g(image.size(), *minTime({ c.series }), *maxTime({ c.series }));
        const auto rowShowing = [&image](int y, const QColor &color, int tolerance) {
            int count = 0;
            for (int x = 60; x < 400; ++x)
                count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
            return count;
        };
        for (int y = int(ChartGeometry::top); y < int(g.plotBottom()); ++y)
            EXPECT_LT(rowShowing(y, bandFill, 3), 340 / 2) << "shaded at y " << y;
        const int limitY = int(std::lround(g.yOfHeight(limitHeight)));
        const QColor limitColor = LumenaryMarks::color(LumenaryMarks::Mark::AxisText);
        EXPECT_GE(rowShowing(limitY - 1, limitColor, 40) + rowShowing(limitY, limitColor, 40)
                      + rowShowing(limitY + 1, limitColor, 40),
                  340 / 3)
            << "no line at y " << limitY;
    }
}

// The texts beside single readings at one place are moved apart, as little
// as it takes, and stay inside the chart where there is room.
TEST(AllTestsChart, TextsBesideSingleReadingsDoNotMeet)
{
    const QRectF chart(0, 0, 464, 260);
    const struct
    {
        const char *what;
        QList<QRectF> wanted;
        QList<QRectF> placed;
    } cases[] = {
        { "apart already", { { 56, 100, 80, 14 }, { 56, 130, 80, 14 } }, { { 56, 100, 80, 14 }, { 56, 130, 80, 14 } } },
        { "three at one place",
          { { 56, 100, 80, 14 }, { 56, 100, 80, 14 }, { 56, 102, 60, 14 } },
          { { 56, 100, 80, 14 }, { 56, 114, 80, 14 }, { 56, 86, 60, 14 } } },
        { "at the chart's foot", { { 56, 240, 80, 14 }, { 56, 240, 80, 14 } }, { { 56, 240, 80, 14 }, { 56, 226, 80, 14 } } },
        { "side by side", { { 56, 100, 80, 14 }, { 140, 100, 80, 14 } }, { { 56, 100, 80, 14 }, { 140, 100, 80, 14 } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(stackedLabels(c.wanted, chart), c.placed) << c.what;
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
