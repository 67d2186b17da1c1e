#include "support/qt_printers.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"
#include "widgets/sparkline.h"
#include "widgets/status_pill.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

QImage rendered(QWidget &widget)
{
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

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
    EXPECT_EQ(qAlpha(image.pixel(54, 22)), 0);
}

TEST(StatusPill, CriticalFlagsReadAsTheirPlainSide)
{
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

    const auto groundAt = [&](Brightness brightness) {
        LumenaryColors::setBrightness(brightness);
        return QColor(rendered(pill).pixel(3, size.height() / 2)).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(groundAt(Brightness::light), 0xFBE9DCu);
    EXPECT_EQ(groundAt(Brightness::dark), 0x3A281Cu);
    LumenaryColors::setBrightness(Brightness::light);
    // Corners of 8, not a stadium: the edge pixel a third of the way down is filled.
    EXPECT_GT(qAlpha(rendered(pill).pixel(0, size.height() / 2)), 0);
}
