/*
 * Checks two small widgets by measuring them and rendering them into images. Sparkline is tested
 * at three levels: the points it computes, the ink it leaves in its 56 x 24 box, and, for a long
 * history, a line prepared ahead of painting against the same line drawn directly. StatusPill is
 * tested for its wording, tone and size, and for picking up a change of brightness at the next
 * paint. Brightness is set on LumenaryColors and not on a widget, so a test that changes it also
 * has to put it back.
 */
#include "support/qt_printers.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"
#include "widgets/sparkline.h"
#include "widgets/status_pill.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// No layout runs here, so the widget is first given its own preferred size. Leaving out the window
// background keeps unpainted pixels transparent, which the alpha checks rely on.
QImage rendered(QWidget &widget)
{
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

// Any alpha above zero counts, so even a faint antialiased edge is ink.
int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

} // namespace

TEST(Sparkline, SpansTheWholeBoxByPosition)
{
    const QSizeF box(56, 24);
    // Point i sits at x = i * 56 / (n - 1), and y is 24 - (value - min) / span * 24. In { 0, 10, 5
    // } the last point is therefore at 56 and 24 - 0.5 * 24 = 12. One value leaves n - 1 at zero
    // and gives no points; equal values have no span, so it is taken as 1 and they lie on the
    // bottom.
    const struct
    {
        QList<double> values;
        QList<QPointF> points;
    } cases[] = {
        { {}, {} },
        { { 5 }, {} },
        { { 1, 2 }, { { 0, 24 }, { 56, 0 } } }, // rising across the full height
        { { 2, 1 }, { { 0, 0 }, { 56, 24 } } },
        { { 3, 3, 3 }, { { 0, 24 }, { 28, 24 }, { 56, 24 } } }, // flat along the bottom
        { { 0, 10, 5 }, { { 0, 24 }, { 28, 0 }, { 56, 12 } } },
        { { 1, 1 + 1e-10 }, { { 0, 24 }, { 56, 24 - 1e-10 * 24 } } }, // a span below 1e-9 counts as 1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const QList<QPointF> points = Sparkline::points(c.values, box);
        ASSERT_EQ(points.size(), c.points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points.at(i).x(), c.points.at(i).x(), 1e-9);
            // In the last case the end point is 2.4e-9 above the bottom, more than this tolerance,
            // so a line rounded flat would fail as surely as one stretched to the full height.
            EXPECT_NEAR(points.at(i).y(), c.points.at(i).y(), 1e-9);
        }
    }
}

TEST(Sparkline, KeepsItsBoxAndDrawsOnlyFromTwoValues)
{
    Sparkline one({ 4.2 }, Qt::black);
    EXPECT_EQ(one.size(), QSize(56, 24));
    EXPECT_EQ(inkedPixels(rendered(one)), 0);

    Sparkline two({ 1, 2 }, QColor(0xB8561B));
    const QImage image = rendered(two);
    EXPECT_EQ(image.size(), QSize(56, 24));
    // The diagonal reaches both corners.
    EXPECT_GT(qAlpha(image.pixel(1, 22)), 0);
    EXPECT_GT(qAlpha(image.pixel(54, 1)), 0);
    // A line rising from bottom left to top right leaves this corner empty; ink here would mean an
    // upside-down line or a filled area.
    EXPECT_EQ(qAlpha(image.pixel(54, 22)), 0);
}

TEST(Sparkline, ALongHistoryDrawnAheadLooksAsDrawnInPlace)
{
    // On a window's background, as the tests list paints it.
    const QColor background(0xFAF7F2);
    // Hides the helper of the same name above. The ground here is opaque, so both pictures blend
    // over one colour and their alpha need not be compared.
    const auto rendered = [&](Sparkline &sparkline) {
        sparkline.resize(sparkline.sizeHint());
        QImage image(sparkline.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        sparkline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto inPlace = [&](const QList<double> &values, const QColor &color) {
        QImage image(Sparkline::boxSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        Sparkline::drawLine(painter, values, QSizeF(Sparkline::boxSize), color);
        return image;
    };
    // Gives the largest difference in any one colour channel. Both images must have the same size,
    // since the loops follow the first.
    const auto worstGap = [](const QImage &a, const QImage &b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q)) });
            }
        }
        return worst;
    };
    // Values cycle from 10 to 16, except at 517, where 517 % 7 = 6 makes it 10 + 6 + 40 = 56.
    // About 18 readings share each pixel column, and this single spike sets the top of the range,
    // so losing it would change the scale of the whole line.
    QList<double> longHistory;
    for (int i = 0; i < 1000; ++i)
        longHistory.append(10 + i % 7 + (i == 517 ? 40 : 0));
    const struct
    {
        const char *history;
        QList<double> values;
        bool ahead;
    } cases[] = {
        { "short", { 4, 9, 1, 7 }, false },
        { "long", longHistory, true },
    };
    const QColor teal(0x0F7B6C);
    const QColor orange(0xB8561B);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.history);
        Sparkline sparkline(c.values, teal);
        // The answer tells whether a drawing was prepared ahead: not for four readings, but for a
        // thousand. The later calls ignore it and serve to wait before rendering.
        EXPECT_EQ(sparkline.waitForDrawingAhead(), c.ahead);
        EXPECT_LE(worstGap(rendered(sparkline), inPlace(c.values, teal)), 1);

        // Another colour, then other values: drawn for what they are, never from the drawing before.
        sparkline.setColor(orange);
        sparkline.waitForDrawingAhead();
        EXPECT_LE(worstGap(rendered(sparkline), inPlace(c.values, orange)), 1);
        // Reversing keeps the range and the count but mirrors the shape, so a drawing left over
        // from the earlier values would show up as a gap.
        QList<double> reversed = c.values;
        std::reverse(reversed.begin(), reversed.end());
        sparkline.setValues(reversed);
        sparkline.waitForDrawingAhead();
        EXPECT_LE(worstGap(rendered(sparkline), inPlace(reversed, orange)), 1);
    }
}

TEST(StatusPill, CriticalFlagsReadAsTheirPlainSide)
{
    // An abnormal flag has no side, so it reads Out and shares the orange of the high flags. The
    // accessible name has to match the visible text.
    const struct
    {
        ObservationFlag flag;
        const char *text;
        PillTone tone;
    } cases[] = {
        { ObservationFlag::normal, "In range", PillTone::Teal },
        { ObservationFlag::low, "Low", PillTone::Blue },
        { ObservationFlag::criticalLow, "Low", PillTone::Blue },
        { ObservationFlag::high, "High", PillTone::Orange },
        { ObservationFlag::criticalHigh, "High", PillTone::Orange },
        { ObservationFlag::abnormal, "Out", PillTone::Orange },
    };
    for (const auto &c : cases) {
        const StatusPill pill(c.flag);
        EXPECT_EQ(pill.text(), QLatin1String(c.text));
        EXPECT_EQ(pill.tone(), c.tone) << c.text;
        EXPECT_EQ(pill.accessibleName(), QLatin1String(c.text));
    }
}

TEST(StatusPill, FollowsTheThemeAtTheNextPaint)
{
    StatusPill pill(ObservationFlag::criticalHigh);
    const QSize size = pill.sizeHint();
    // Dense: 8 across and 4 down around the text.
    EXPECT_EQ(size.width(), QFontMetrics(pill.font()).horizontalAdvance(QStringLiteral("High")) + 16);
    EXPECT_EQ(size.height(), QFontMetrics(pill.font()).height() + 8);

    // x = 3 lies within the 8 px of padding left of the text, so the sample is the pill's ground
    // and not a letter. The same pill is painted both times without being told of the change.
    const auto groundAt = [&](Brightness brightness) {
        LumenaryColors::setBrightness(brightness);
        return QColor(rendered(pill).pixel(3, size.height() / 2)).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(groundAt(Brightness::light), 0xFBE9DCu);
    EXPECT_EQ(groundAt(Brightness::dark), 0x3A281Cu);
    // The setting outlives this test, so it is put back before others run.
    LumenaryColors::setBrightness(Brightness::light);
    // Corners of 8, not a stadium: the edge pixel a third of the way down is filled.
    EXPECT_GT(qAlpha(rendered(pill).pixel(0, size.height() / 2)), 0);
}
