/*
 * Checks how a trend chart places and paints readings, notes and habits on a fixed 332 x 248
 * canvas. The TrendGeometry tests work with numbers alone: a geometry is built from values, limits
 * and dates, then asked for positions or handed to noteMarks and habitMarks. The BandTrendPainter
 * tests fill in the painter's public fields, and those that look at the drawing paint into a
 * transparent image and read pixels back. Some of them ask the painter for its own geometry to
 * find the pixels to sample.
 */
#include "dart_date.h"
#include "features/home/band_trend_painter.h"
#include "support/qt_printers.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace corvane;

namespace {

// A canvas whose plot is 300 wide (16..316) and 186 high (44..230).
const QSizeF kCanvas(332, 248);

QDateTime day(int y, int m, int d)
{
    return localMidnight(QDate(y, m, d));
}

// The end column is always present and is null when no end is given. A row that lacks a column
// altogether has to be built by hand, as the note without a kind is in the marks test.
NoteRecord note(const QVariant &kind, const QVariant &start, const QVariant &end = {})
{
    return NoteRecord::fromRow(DbRow { { QStringLiteral("when_kind"), kind },
                                       { QStringLiteral("start_ymd"), start },
                                       { QStringLiteral("end_ymd"), end } });
}

// Starts from full transparency so that the alpha read back at a pixel is the opacity the painter
// put there; an opaque ground would hide it. The painter is told the size separately from the
// image, so the two must agree.
QImage paint(const BandTrendPainter &painter, const QSizeF &size = kCanvas)
{
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, size);
    return image;
}

// The colour at a pixel is that colour, give or take the rounding of
// translucent pixels.
bool colourAt(const QImage &image, int x, int y, QRgb expected)
{
    // The alpha of the expected colour is ignored, so callers can write plain 0xRRGGBB. pixel()
    // gives the colour without its alpha multiplied in, which is why a band at 0.55 opacity can be
    // compared with its full colour. A fully transparent pixel never matches.
    const QRgb got = image.pixel(x, y);
    return qAlpha(got) > 0 && std::abs(qRed(got) - qRed(expected)) <= 3
        && std::abs(qGreen(got) - qGreen(expected)) <= 3 && std::abs(qBlue(got) - qBlue(expected)) <= 3;
}

} // namespace

TEST(TrendGeometry, ValueRangeTakesLimitsAndHeadroom)
{
    // The range spans the values and whichever limits are given, then grows by 18 % of that span
    // at each end. First case: 3.5 to 6 is a span of 2.5, so the headroom is 0.45 and the range
    // 3.05 to 6.45. Last case: 2 to 10 is a span of 8, so the headroom is 1.44. A span of zero has
    // no share to add, hence the fixed 1 on either side.
    const struct
    {
        QList<double> values;
        std::optional<double> low, high;
        double lo, hi;
    } cases[] = {
        { { 4.0, 6.0 }, 3.5, 5.0, 3.05, 6.45 },
        { { 7 }, std::nullopt, std::nullopt, 6, 8 }, // a single value: ± 1
        { { 5, 5 }, 5.0, 5.0, 4, 6 }, // everything equal: ± 1
        { { 2, 4 }, std::nullopt, 10.0, 0.56, 11.44 }, // the high limit alone still widens the range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const TrendGeometry g(kCanvas, c.values, c.low, c.high, {});
        EXPECT_NEAR(g.lo(), c.lo, 1e-9);
        EXPECT_NEAR(g.hi(), c.hi, 1e-9);
        // The range is laid upside down on the plot: its low end is the bottom edge at y = 230 and
        // its high end the top edge at 44.
        EXPECT_NEAR(g.yForValue(c.lo), 230, 1e-9);
        EXPECT_NEAR(g.yForValue(c.hi), 44, 1e-9);
    }
}

TEST(TrendGeometry, PointsByPositionMomentsByTime)
{
    // One reading has no neighbour to be spaced from, so it goes to the centre, 16 + 300 / 2 =
    // 166. Its value range is 6 to 8, which puts 7 halfway between 44 and 230.
    const TrendGeometry single(kCanvas, { 7 }, std::nullopt, std::nullopt, { day(2024, 1, 1) });
    EXPECT_DOUBLE_EQ(single.xForIndex(0), 166);
    EXPECT_DOUBLE_EQ(single.yForValue(7), 137); // mid-height
    EXPECT_DOUBLE_EQ(single.xForMoment(day(2030, 1, 1)), 166); // one instant: the centre

    // Unevenly spaced in time, evenly on the chart.
    const QList<QDateTime> dates { day(2024, 1, 1), day(2024, 1, 2), day(2024, 1, 11) };
    // Ten days across 300 px make 30 px a day, so 2 January is at 46 by time, although the second
    // of three points is drawn at 166 by position. Moments outside the readings are held at the
    // plot's edges.
    const TrendGeometry g(kCanvas, { 1, 2, 3 }, std::nullopt, std::nullopt, dates);
    EXPECT_DOUBLE_EQ(g.xForIndex(1), 166);
    EXPECT_NEAR(g.xForMoment(day(2024, 1, 2)), 46, 1e-9);
    EXPECT_DOUBLE_EQ(g.xForMoment(day(2023, 6, 1)), 16);
    EXPECT_DOUBLE_EQ(g.xForMoment(day(2025, 6, 1)), 316);
}

TEST(TrendGeometry, NoteMarksKeepTheirNumbersAndWidth)
{
    const QList<QDateTime> dates { day(2024, 1, 1), day(2024, 1, 11) };
    const TrendGeometry g(kCanvas, { 1, 2 }, std::nullopt, std::nullopt, dates);
    const QList<NoteRecord> notes {
        note(QStringLiteral("day"), QStringLiteral("2024-01-06")),
        note(QStringLiteral("none"), QStringLiteral("2024-01-06")), // kind none: no mark
        note(QStringLiteral("day"), QStringLiteral("")), // undated
        note(QStringLiteral("day"), QStringLiteral("2024-1-6")), // not the stored form
        note(QStringLiteral("period"), QStringLiteral("2023-01-01"),
             QStringLiteral("2023-02-01")), // wholly before
        note(QStringLiteral("period"), QStringLiteral("2024-01-03"), QStringLiteral("2024-01-03")), // one day
        note(QStringLiteral("period"), QStringLiteral("2024-01-03"), {}), // no end: the start
        NoteRecord::fromRow(
            DbRow { { QStringLiteral("start_ymd"), QStringLiteral("2024-01-03") } }), // no kind
    };
    // index is the note's place in the list passed in, not among the marks, so a mark leads back
    // to its note even though four of the eight are dropped here.
    const QList<NoteMark> marks = noteMarks(g, notes);
    ASSERT_EQ(marks.size(), 4);
    EXPECT_EQ(marks[0].index, 0);
    EXPECT_DOUBLE_EQ(marks[0].x1, 166);
    EXPECT_FALSE(marks[0].period);
    EXPECT_EQ(marks[1].index, 4);
    // Both ends of the 2023 period clamp to 16, which leaves no width until it is widened to 22.
    // Widening first would let the clamp squeeze it back to nothing.
    EXPECT_DOUBLE_EQ(marks[1].x1, 16);
    EXPECT_DOUBLE_EQ(marks[1].x2, 22); // the minimum width applies after clamping
    EXPECT_EQ(marks[2].index, 5);
    EXPECT_DOUBLE_EQ(marks[2].x2 - marks[2].x1, 6);
    EXPECT_EQ(marks[3].index, 6);
    EXPECT_DOUBLE_EQ(marks[3].x2 - marks[3].x1, 6);
}

TEST(TrendGeometry, HabitsRunFromFirstToLastReadingByDefault)
{
    const QList<QDateTime> dates { day(2024, 1, 1), day(2024, 1, 11) };
    const TrendGeometry g(kCanvas, { 1, 2 }, std::nullopt, std::nullopt, dates);
    // Unlike notes, a habit row without dates still gives a mark: a missing start falls back to
    // the first reading and a missing end to the last, so the empty row covers the whole plot.
    const QList<DbRow> habits {
        DbRow {},
        DbRow { { QStringLiteral("created_at"), qint64(0) }, { QStringLiteral("ended_on"), QVariant() } },
        DbRow { { QStringLiteral("created_at"), toEpochMs(day(2024, 1, 6)) },
                { QStringLiteral("ended_on"), QStringLiteral("2024-01-09") } },
        DbRow { { QStringLiteral("created_at"), toEpochMs(day(2020, 1, 1)) },
                { QStringLiteral("ended_on"), QStringLiteral("2030-01-01") } },
    };
    const QList<HabitMark> marks = habitMarks(g, habits);
    ASSERT_EQ(marks.size(), 4);
    EXPECT_DOUBLE_EQ(marks[0].x1, 16);
    EXPECT_DOUBLE_EQ(marks[0].x2, 316);
    EXPECT_DOUBLE_EQ(marks[1].x1, 16);
    // 6 January is five days in, 16 + 150 = 166, and the 9th is eight days in, 16 + 240 = 256. The
    // 2020 and 2030 ends of the last habit are clamped to the plot.
    EXPECT_DOUBLE_EQ(marks[2].x1, 166);
    EXPECT_NEAR(marks[2].x2, 256, 1e-9);
    EXPECT_DOUBLE_EQ(marks[3].x1, 16);
    EXPECT_DOUBLE_EQ(marks[3].x2, 316);
}

TEST(BandTrendPainter, RepaintsOnlyWhenWhatItDrawsChanges)
{
    BandTrendPainter a;
    a.values = { 1, 2 };
    a.labels = { QStringLiteral("1"), QStringLiteral("2") };
    // b is an equal copy and is reset to a before each further change, so each true answer is owed
    // to a single field.
    BandTrendPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.hoverIndex = 1;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.refLow = 1.0;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.notes = { note(QStringLiteral("day"), QStringLiteral("2024-01-01")) };
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(BandTrendPainter, EmptyValuesDrawNothing)
{
    BandTrendPainter painter;
    // The limits and the note would draw something if there were readings, so a blank image shows
    // that empty values suppress them too.
    painter.refLow = 1.0;
    painter.refHigh = 2.0;
    painter.notes = { note(QStringLiteral("day"), QStringLiteral("2024-01-01")) };
    const QImage image = paint(painter);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(BandTrendPainter, FallbackBandsLeaveTheLaneClearAndReachTheBottom)
{
    BandTrendPainter painter;
    painter.values = { 4.0, 6.0 };
    painter.labels = { QStringLiteral("4.0"), QStringLiteral("6.0") };
    painter.dates = { day(2024, 1, 1), day(2024, 2, 1) };
    // No printed bands are set, so the bands come from these two limits. With the range at 3.05 to
    // 6.45, 5.0 lies near y = 123 and 3.5 near 205, and the samples fall at 164 in range, 83 above
    // and 226 below.
    painter.refLow = 3.5;
    painter.refHigh = 5.0;
    const QImage image = paint(painter);
    const TrendGeometry g = painter.geometry(kCanvas);
    const int x = 100; // away from the line and the labels
    const int inRange = int((g.yForValue(5.0) + g.yForValue(3.5)) / 2);
    const int above = int((44 + g.yForValue(5.0)) / 2);
    const int below = int((g.yForValue(3.5) + 248) / 2);
    EXPECT_EQ(qAlpha(image.pixel(x, 40)), 0); // the notes lane stays clear
    EXPECT_NEAR(qAlpha(image.pixel(x, inRange)) / 255.0, 0.9, 0.01);
    EXPECT_NEAR(qAlpha(image.pixel(x, above)) / 255.0, 0.7, 0.01);
    EXPECT_NEAR(qAlpha(image.pixel(x, below)) / 255.0, 0.55, 0.01);
    EXPECT_NEAR(qAlpha(image.pixel(x, 246)) / 255.0, 0.55, 0.01); // through the bottom inset
    EXPECT_TRUE(colourAt(image, x, below, 0xE3ECF8));
    // The corner's arc is centred on (18, 230). The centre of this pixel is about 23 px from
    // there, past the radius of 18.
    EXPECT_EQ(qAlpha(image.pixel(1, 246)), 0); // cut by the rounded corner
}

TEST(BandTrendPainter, NothingDrawnReachesPastTheRoundedCorners)
{
    // Bands reach the bottom corners; on small canvases the line, points and
    // bubbles come near the others.
    const struct
    {
        QSizeF canvas;
        QList<double> values;
        std::optional<double> low, high;
    } cases[] = {
        { kCanvas, { 4.0, 6.0 }, 3.5, 5.0 },
        { QSizeF(90, 56), { 0.001, 12345.5 }, std::nullopt, std::nullopt },
        { QSizeF(60, 70), { 9, 1, 5, 1, 9 }, 2.0, 8.0 },
        { QSizeF(120, 40), { 100, 0, 100, 0, 100, 0 }, 10.0, 90.0 },
    };
    // std::clamp needs its lower bound not to exceed the upper one, so a canvas in the table has
    // to measure at least 36 each way.
    constexpr double radius = 18;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height());
        BandTrendPainter painter;
        painter.values = c.values;
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            painter.labels.append(QString::number(c.values.at(i)));
            painter.dates.append(day(2024, 1, 1).addDays(i));
        }
        painter.refLow = c.low;
        painter.refHigh = c.high;
        painter.selectedIndex = 0;
        const QImage image = paint(painter, c.canvas);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The pixel's distance past the arc of the corner it lies in, if any.
                const double cx = std::clamp(x + 0.5, radius, c.canvas.width() - radius);
                const double cy = std::clamp(y + 0.5, radius, c.canvas.height() - radius);
                // In a corner the clamped point is the centre of the arc. Elsewhere at least one
                // coordinate is unchanged and the distance is 17.5 at most, so those pixels never
                // count. The extra 1 leaves room for the antialiased edge.
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius + 1 && qAlpha(image.pixel(x, y)) > 0)
                    ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST(BandTrendPainter, PrintedBandsWinOverTheLimitsUnlessNoneIsBounded)
{
    BandTrendPainter painter;
    painter.values = { 1.0, 9.0 };
    painter.labels = { QStringLiteral("1"), QStringLiteral("9") };
    painter.dates = { day(2024, 1, 1), day(2024, 2, 1) };
    painter.refLow = 2.0;
    painter.refHigh = 8.0;
    const TrendGeometry g = painter.geometry(kCanvas);
    const int x = 100;

    // Value 5 lies in the printed band, while 7 lies outside it but within the limits 2 to 8, so
    // the two samples tell which source was used. A straight line between the readings passes x =
    // 100 near value 3.2, clear of both.
    painter.refBands = QList<RefBand> { RefBand(QStringLiteral("optimal"), 4.0, 6.0, false) };
    QImage image = paint(painter);
    EXPECT_NEAR(qAlpha(image.pixel(x, int(g.yForValue(5.0)))) / 255.0, 0.55, 0.01);
    EXPECT_EQ(qAlpha(image.pixel(x, int(g.yForValue(7.0)))), 0); // the limits draw no band now
    EXPECT_TRUE(colourAt(image, x, int(g.yForValue(5.0)), 0xF8E0D2));

    // A band with a label and no bounds has nothing to shade, so the limits apply again and 7 is
    // painted at their in-range opacity.
    painter.refBands = QList<RefBand> { RefBand(QStringLiteral("label only")) };
    image = paint(painter);
    EXPECT_NEAR(qAlpha(image.pixel(x, int(g.yForValue(7.0)))) / 255.0, 0.9, 0.01);
}

TEST(BandTrendPainter, LabelsStayInsideTheCanvas)
{
    BandTrendPainter painter;
    painter.values = { 1.0, 2.0 };
    // A label this wide, centred on a point 16 px from the edge, would run off the canvas if it
    // were not held back.
    const QString wide = QStringLiteral("123456.789 x");
    painter.labels = { wide, wide };
    painter.dates = { day(2024, 1, 1), day(2024, 2, 1) };
    const QImage image = paint(painter);
    // The first bubble starts at x = 0 (4 left of the label held at 4); the
    // last one ends 4 + 4 from the right edge at most.
    bool leftEdgeInked = false;
    bool rightEdgeInked = false;
    for (int y = 0; y < image.height(); ++y) {
        leftEdgeInked = leftEdgeInked || qAlpha(image.pixel(0, y)) > 0;
        rightEdgeInked = rightEdgeInked || qAlpha(image.pixel(image.width() - 1, y)) > 0;
    }
    EXPECT_TRUE(leftEdgeInked);
    EXPECT_TRUE(rightEdgeInked);
    // A canvas too small for a label still paints without leaving it.
    EXPECT_NO_FATAL_FAILURE(paint(painter, QSizeF(40, 30)));
}

TEST(BandTrendPainter, PinsAndPeriodsShowInTheLane)
{
    BandTrendPainter painter;
    painter.values = { 1.0, 2.0 };
    painter.labels = { QStringLiteral("1"), QStringLiteral("2") };
    painter.dates = { day(2024, 1, 1), day(2024, 1, 11) };
    // At 30 px a day, 3 January is at x = 76 and the 9th at 256, so the sample at 150 lies inside
    // the band and the one at 40 outside it. No limits are set, so no value band adds to the 0.14.
    painter.notes = { note(QStringLiteral("period"), QStringLiteral("2024-01-03"), QStringLiteral("2024-01-09")) };
    const QImage image = paint(painter);
    // The pin's disc at (x1, 21) in the note colour.
    EXPECT_TRUE(colourAt(image, 76 - 6, 21, 0xE07A3D));
    // The shaded band between the dashed lines.
    EXPECT_NEAR(qAlpha(image.pixel(150, 200)) / 255.0, 0.14, 0.01);
    EXPECT_EQ(qAlpha(image.pixel(40, 220)), 0);
}
