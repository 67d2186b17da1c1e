/*
 * Checks how pointer input on a trend chart becomes a reading, a note or a date. The TrendHits
 * tests call the hit functions directly, most of them with a TrendGeometry, so that reaches and
 * edges can be tried at exact coordinates. The TrendChartWidget tests work on a real chart, mostly
 * by sending it mouse events, and watch its hover index, its signals and its pending long press.
 * Events are delivered synchronously, so results can be read right after each one.
 */
#include "dart_date.h"
#include "features/home/trend_chart.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QSizeF kCanvas(332, 248); // plot 16..316 across, 44..230 down

QDateTime day(int y, int m, int d)
{
    return localMidnight(QDate(y, m, d));
}

// An empty end becomes a null, so the row says that there is no end instead of holding an empty
// date.
NoteRecord note(const QString &kind, const QString &start, const QString &end = {})
{
    return NoteRecord::fromRow(
        DbRow { { QStringLiteral("when_kind"), kind },
                { QStringLiteral("start_ymd"), start },
                { QStringLiteral("end_ymd"), end.isEmpty() ? QVariant() : QVariant(end) } });
}

TrendGeometry geometry(const QList<double> &values, const QList<QDateTime> &dates)
{
    return TrendGeometry(kCanvas, values, std::nullopt, std::nullopt, dates);
}

void send(QWidget &widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons = Qt::NoButton)
{
    // Qt keeps the button that caused an event apart from the buttons held during it. A move has
    // no causing button, and buttons alone tells a drag from a hover.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(TrendHits, NearestPointWithinReachLowerIndexOnTies)
{
    const QList<double> values { 5, 5 };
    // Equal values give the range 4 to 6, so both points lie at mid-height and the distance along
    // x is the whole distance. A reach of 28 is still a hit and 28.01 is not.
    const TrendGeometry g = geometry(values, { day(2024, 1, 1), day(2024, 2, 1) });
    const double y = g.yForValue(5);
    EXPECT_EQ(trend_hits::nearest(g, values, { 16 + 28, y }), 0);
    EXPECT_EQ(trend_hits::nearest(g, values, { 16 + 28.01, y }), std::nullopt);
    EXPECT_EQ(trend_hits::nearest(g, values, { 316, y + 28 }), 1);
    // Halfway between the two: the first wins, however far.
    EXPECT_EQ(trend_hits::nearestAlways(g, values, { 166, y }), 0);
    EXPECT_EQ(trend_hits::nearestAlways(g, values, { 300, 0 }), 1);
    // With no values nearestAlways answers 0 while nearest answers nothing, so a 0 from
    // nearestAlways does not prove that a point exists.
    EXPECT_EQ(trend_hits::nearestAlways(g, {}, { 300, 0 }), 0);
    EXPECT_EQ(trend_hits::nearest(g, {}, { 16, y }), std::nullopt);
}

TEST(TrendHits, DateUnderXIsLinearInTimeAndClamped)
{
    const QList<QDateTime> dates { day(2024, 1, 1), day(2024, 1, 2), day(2024, 1, 11) };
    // x = 166 is half of the ten days, hence 6 January, although the reading drawn there by
    // position is dated the 2nd.
    const TrendGeometry g = geometry({ 1, 2, 3 }, dates);
    EXPECT_EQ(trend_hits::dateAtX(g, 0), dates.first());
    EXPECT_EQ(trend_hits::dateAtX(g, 400), dates.last());
    // The middle point's x is not its date when the readings are spaced unevenly.
    EXPECT_EQ(trend_hits::dateAtX(g, 166), day(2024, 1, 6));

    // Readings at a single moment leave no time span to scale by, so even x = 300 gives that
    // moment. Without readings there is no date at all.
    const TrendGeometry same = geometry({ 1, 2 }, { day(2024, 1, 1), day(2024, 1, 1) });
    EXPECT_EQ(trend_hits::dateAtX(same, 300), day(2024, 1, 1));
    EXPECT_EQ(trend_hits::dateAtX(geometry({}, {}), 100), std::nullopt);
}

TEST(TrendHits, NotesAreHitOnTheirPinLineOrBand)
{
    // Dates 1..11 January: a day is 30 px.
    const TrendGeometry g = geometry({ 1, 2 }, { day(2024, 1, 1), day(2024, 1, 11) });
    const QList<NoteRecord> notes {
        note(QStringLiteral("none"), QStringLiteral("2024-01-06")),
        note(QStringLiteral("day"), QStringLiteral("")),
        note(QStringLiteral("day"), QStringLiteral("2024-01-06")), // x1 = 166
        note(QStringLiteral("period"), QStringLiteral("2024-01-08"),
             QStringLiteral("2024-01-10")), // 226..286
        note(QStringLiteral("period"), QStringLiteral("2023-05-01"), QStringLiteral("2023-06-01")), // 16..22
    };
    // The line and band zones include their left and top edges but not their right and bottom
    // ones. The pin's reach is round and includes its limit of 16: (160, 17.9) is above the line's
    // zone but only about 11.7 px from (166, 28). Hits are places in the full list, so the two
    // notes without marks still count.
    const struct
    {
        QPointF at;
        std::optional<qsizetype> hit;
    } cases[] = {
        { { 166 + 16, 28 }, 2 }, // exactly 16 from the pin's anchor
        { { 158, 100 }, 2 }, // the day line takes x1 - 8 ...
        { { 174, 100 }, std::nullopt }, // ... but not x1 + 8
        { { 160, 229.9 }, 2 },
        { { 160, 230 }, std::nullopt }, // y = H - 18 misses
        { { 160, 17.9 }, 2 }, // within the pin's reach
        { { 240, 18 }, 3 }, // the band from y = 18
        { { 240, 17.9 }, std::nullopt },
        { { 222, 100 }, 3 }, // x1 - 4
        { { 221.9, 100 }, std::nullopt },
        { { 289.9, 100 }, 3 },
        { { 290, 100 }, std::nullopt }, // x2 + 4 misses
        { { 12, 200 }, 4 }, // wholly before the readings: 16..22, hit from 12
        { { 25.9, 200 }, 4 },
        { { 26, 200 }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x() << "," << c.at.y());
        EXPECT_EQ(trend_hits::hitNote(g, notes, c.at), c.hit);
    }
    EXPECT_EQ(trend_hits::hitNote(geometry({}, {}), notes, { 166, 28 }), std::nullopt);
}

TEST(TrendHits, TooltipStaysInsideTheChart)
{
    // The origin is 70 left of the point and 72 above it, then held inside the canvas. For (316,
    // 50), 246 is cut to 184, which leaves 8 px beside a box 140 wide, and -22 is raised to 8. On
    // a canvas 100 wide the upper limit would fall below the lower, and the lower one wins.
    EXPECT_EQ(trend_hits::tooltipOrigin(kCanvas, { 166, 137 }), QPointF(96, 65));
    EXPECT_EQ(trend_hits::tooltipOrigin(kCanvas, { 316, 50 }), QPointF(184, 8));
    EXPECT_EQ(trend_hits::tooltipOrigin(kCanvas, { 16, 240 }), QPointF(8, 168));
    // Too small for the box: anchored at the top left rather than undefined.
    EXPECT_EQ(trend_hits::tooltipOrigin(QSizeF(100, 50), { 90, 40 }), QPointF(8, 8));
}

// Googletest builds a new fixture for each test, so no hover or pending press carries over. The
// chart holds two readings ten days apart and a day note halfway between them, at x = 166.
class TrendChartWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The chart must have exactly this size, because pointAt and the literal coordinates in
        // the tests assume it.
        chart.resize(kCanvas.toSize());
        TrendChartInput input;
        input.points = {
            { 4.0, QStringLiteral("4.0"), QStringLiteral("mg/dL"), day(2024, 1, 1), QStringLiteral("a") },
            { 6.0, QStringLiteral("6.0"), {}, day(2024, 1, 11), QStringLiteral("b") },
        };
        input.notes = { note(QStringLiteral("day"), QStringLiteral("2024-01-06")) };
        chart.setInput(input);
    }

    // Uses the chart's own painter for the geometry, so the position follows the value range the
    // chart really draws with.
    QPointF pointAt(qsizetype i) const
    {
        const TrendGeometry g = chart.painter().geometry(kCanvas);
        return { g.xForIndex(i), g.yForValue(chart.input().points.at(i).value) };
    }

    InteractiveTrendChart chart;
};

TEST_F(TrendChartWidget, HoverFollowsTheNearestPointAndLeaveClearsIt)
{
    // About 14 px from the second reading, well within the reach of 28.
    send(chart, QEvent::MouseMove, pointAt(1) + QPointF(-10, 10));
    EXPECT_EQ(chart.hoverIndex(), 1);
    EXPECT_EQ(chart.painter().hoverIndex, 1);
    send(chart, QEvent::MouseMove, QPointF(100, 140)); // nothing within reach
    EXPECT_EQ(chart.hoverIndex(), std::nullopt);
    send(chart, QEvent::MouseMove, pointAt(0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hoverIndex(), std::nullopt);
}

TEST_F(TrendChartWidget, TapSelectsTheNearestReadingOrOpensANote)
{
    QSignalSpy selected(&chart, &InteractiveTrendChart::pointSelected);
    QSignalSpy noteTaps(&chart, &InteractiveTrendChart::noteTapped);
    // Some 172 px from the second reading and farther still from the first. A tap therefore
    // ignores the hover's reach, and it selects on the press, before any release.
    send(chart, QEvent::MouseButtonPress, QPointF(300, 240), Qt::LeftButton); // far from both: still selects
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<qsizetype>(), 1);
    EXPECT_EQ(chart.hoverIndex(), 1);
    EXPECT_TRUE(chart.longPressPending());
    send(chart, QEvent::MouseButtonRelease, QPointF(300, 240));
    EXPECT_FALSE(chart.longPressPending());

    // The note takes the tap before the readings do, so no further selection is signalled.
    send(chart, QEvent::MouseButtonPress, QPointF(166, 28), Qt::LeftButton); // the pin
    send(chart, QEvent::MouseButtonRelease, QPointF(166, 28));
    ASSERT_EQ(noteTaps.size(), 1);
    EXPECT_EQ(noteTaps.at(0).at(0).value<qsizetype>(), 0);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(chart.hoverIndex(), 1); // left alone by a note tap

    // Dragging moves the tooltip to whichever point is nearest.
    send(chart, QEvent::MouseButtonPress, pointAt(1), Qt::LeftButton);
    // This is about 35 px from the first reading, too far for a hover; with the button held, the
    // nearest reading is taken at any distance.
    send(chart, QEvent::MouseMove, QPointF(20, 240), Qt::LeftButton);
    EXPECT_EQ(chart.hoverIndex(), 0);
    EXPECT_FALSE(chart.longPressPending()); // a drag is no long press
    send(chart, QEvent::MouseButtonRelease, QPointF(20, 240));
}

TEST_F(TrendChartWidget, LongPressGivesTheDateUnderThePress)
{
    QSignalSpy days(&chart, &InteractiveTrendChart::longPressedDay);
    // Called directly, so the test does not have to hold a press. The first spot is on the note's
    // line and still gives its day, five of ten days in; x = 2 is left of the plot and clamps to
    // the first reading.
    chart.longPressAt(QPointF(166, 100));
    chart.longPressAt(QPointF(2, 100));
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days.at(0).at(0).toDateTime(), day(2024, 1, 6));
    EXPECT_EQ(days.at(1).at(0).toDateTime(), day(2024, 1, 1));
}
