/*
 * Draws several series over a shared time axis and answers the pointer with a cursor line and a
 * tooltip. MultiSeriesPainter turns layout fractions and times into pixels; MultiTrendChart keeps
 * its result in a pixmap layer, so that moving the pointer repaints just the cursor and tooltip
 * over it. New series, a new size or pixel ratio, and a theme change make the next paint event
 * draw the layer again. The hover position and the cursor time are set and cleared together, and
 * without a time range the card shows a message instead.
 */
#include "features/tests/multi_trend_chart.h"

#include "theme/lumenary_marks.h"
#include "theme/lumenary_theme.h"
#include "widgets/date_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

using Mark = LumenaryMarks::Mark;

QColor markColor(Mark mark)
{
    return LumenaryMarks::color(mark);
}

// The card shadow painted around the chart in all_tests_screen.cpp starts from the same radius of
// 14, so the two have to change together.
constexpr qreal kCardRadius = 14;

// Takes the family and other traits from the theme's small body style and replaces just its size
// and weight.
QFont chartFont(int pixelSize, QFont::Weight weight)
{
    QFont f = LumenaryTheme::textStyle(TextRole::BodySmall).font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Side of the stamp in logical pixels. The disc is 6.4 across, which leaves 0.8 on each side for
// its smoothed edge.
constexpr int kStampSize = 8;

// A point's mark: a disc of radius 3.2 in the colour with a card-coloured
// centre of radius 1.6.
QPixmap dotStamp(const QColor &color, qreal ratio)
{
    // The pixmap is allocated in device pixels but drawn in logical ones: at a ratio of 2 it is 16
    // by 16 and the coordinates still run from 0 to 8. The ratio must be set before the painter
    // opens.
    QPixmap stamp(QSize(kStampSize, kStampSize) * ratio);
    stamp.setDevicePixelRatio(ratio);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(kStampSize / 2.0, kStampSize / 2.0);
    painter.setBrush(color);
    painter.drawEllipse(centre, 3.2, 3.2);
    painter.setBrush(markColor(Mark::Plot));
    painter.drawEllipse(centre, 1.6, 1.6);
    return stamp;
}

} // namespace

MultiSeriesPainter::MultiSeriesPainter(const QList<SeriesMeta> &series, const QHash<QString, QColor> &colors,
                                       const QDateTime &minT, const QDateTime &maxT)
    : _series(series)
    , _colors(colors)
    , _minT(minT)
    , _maxT(maxT)
{ }

// Paints from back to front: band, grid, limit line, axis texts and lane titles, then the lines
// with their dots, and last the value texts, so that no line crosses them.
void MultiSeriesPainter::paint(QPainter &painter, const QSizeF &size) const
{
    using G = all_tests::ChartGeometry;
    const G geometry(size, _minT, _maxT);
    const double p = geometry.plotWidth();
    const double q = geometry.plotHeight();
    const double bottom = geometry.plotBottom();
    painter.setRenderHint(QPainter::Antialiasing);

    const all_tests::ChartLayout layout = all_tests::chartLayout(_series, q);
    // The reference range as a soft band, as the trend charts draw it.
    if (layout.band) {
        QColor band = markColor(Mark::SafeBand);
        band.setAlphaF(0.6);
        const double low = geometry.yOfHeight(layout.band->first);
        const double high = geometry.yOfHeight(layout.band->second);
        // Heights grow upwards while y grows downwards, so the upper height gives the rectangle's
        // top edge and low - high is its positive extent.
        painter.fillRect(QRectF(G::left, high, p, low - high), band);
    }

    // One lane has the whole plot's grid; several have their edges and middle.
    QList<double> gridHeights;
    // For example, two lanes spanning 0 to 0.45 and 0.55 to 1 get lines at 0, 0.225, 0.45, 0.55,
    // 0.775 and 1.
    if (layout.lanes.size() == 1) {
        gridHeights = { 0, 0.25, 0.5, 0.75, 1 };
    } else {
        for (const all_tests::ChartLane &lane : layout.lanes)
            gridHeights << lane.bottom << (lane.bottom + lane.top) / 2 << lane.top;
    }
    painter.setPen(QPen(markColor(Mark::Grid), 1));
    for (const double h : std::as_const(gridHeights)) {
        const double y = geometry.yOfHeight(h);
        painter.drawLine(QPointF(G::left, y), QPointF(G::left + p, y));
    }
    // One printed limit is a line: the other side of the range is open.
    if (layout.limit) {
        painter.setPen(QPen(markColor(Mark::AxisText), 1.5, Qt::DashLine));
        const double y = geometry.yOfHeight(*layout.limit);
        painter.drawLine(QPointF(G::left, y), QPointF(G::left + p, y));
    }

    painter.setFont(chartFont(10, QFont::Normal));
    painter.setPen(markColor(Mark::AxisText));
    const QFontMetricsF metrics(painter.font());
    // Places text by its top edge, adding the ascent because drawText() expects a baseline. With
    // rightEdge set, x is where the text ends. The current pen gives the colour, so callers set it
    // beforehand.
    const auto textAt = [&](const QString &text, double x, double top, bool rightEdge) {
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF(rightEdge ? x - width : x, top + metrics.ascent()), text);
    };
    for (const all_tests::AxisTick &tick : layout.ticks)
        textAt(tick.text, G::left - 6, geometry.yOfHeight(tick.fraction) - metrics.height() / 2, true);
    // The width is held at zero or above, since a very narrow widget could make the plot width
    // negative.
    if (!layout.caption.isEmpty())
        textAt(metrics.elidedText(layout.caption, Qt::ElideRight, std::max(0.0, p)), G::left, 4, false);
    textAt(chartMonthText(_minT.date()), G::left, bottom + 8, false);
    textAt(chartMonthText(_maxT.date()), G::left + p, bottom + 8, true);
    // A lane of its own is titled in its line's colour, above its lines.
    for (const all_tests::ChartLane &lane : layout.lanes) {
        if (lane.title.isEmpty())
            continue;
        // A lane lists its series as indexes into _series, and a titled lane must have at least
        // one. The first one's colour is used for the title.
        const QString code = _series.at(lane.series.constFirst()).code;
        painter.setPen(_colors.value(code, LumenaryMarks::series(0)));
        // The title's lower edge lies one pixel above the top of the lane.
        textAt(metrics.elidedText(lane.title, Qt::ElideRight, std::max(0.0, p)), G::left,
               geometry.yOfHeight(lane.top) - metrics.height() - 1, false);
    }

    QList<QList<QPointF>> lines;
    lines.reserve(_series.size());
    // The points of all series are placed before any is drawn, because lineOffsets() needs the
    // whole set. A series without points still adds an empty list, which keeps the index s valid
    // for _series, heights, lines and offsets alike.
    for (qsizetype s = 0; s < _series.size(); ++s) {
        const QList<SeriesPoint> &points = _series.at(s).points;
        QList<QPointF> dots;
        dots.reserve(points.size());
        for (qsizetype i = 0; i < points.size(); ++i)
            dots.append(QPointF(geometry.xOfMs(points.at(i).ms), geometry.yOfHeight(layout.heights.at(s).at(i))));
        lines.append(dots);
    }
    const QList<double> offsets = all_tests::lineOffsets(lines);
    struct ValueText
    {
        QString text;
        QColor color;
    };
    QList<ValueText> texts;
    QList<QRectF> boxes;
    for (qsizetype s = 0; s < _series.size(); ++s) {
        const SeriesMeta &series = _series.at(s);
        if (series.points.isEmpty())
            continue;
        const QColor color = _colors.value(series.code, LumenaryMarks::series(0));
        QList<QPointF> &dots = lines[s];
        // The shift applies to the line and its dots alike, and to the value text placed from the
        // dot further down. It affects the picture alone: the tooltip looks up readings by time
        // and is not touched by it.
        for (QPointF &dot : dots)
            dot.ry() += offsets.at(s);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(dots.constData(), int(dots.size()));
        // Every dot is the same: draw it once and stamp it on each point.
        const QPixmap dot = dotStamp(color, painter.device()->devicePixelRatioF());
        const QPointF half(kStampSize / 2.0, kStampSize / 2.0);
        // A stamp is positioned by its top left corner, so half its side is taken off to centre it
        // on the point.
        for (const QPointF &at : std::as_const(dots))
            painter.drawPixmap(at - half, dot);
        // A single reading has no line to read: it carries its value.
        if (series.points.size() == 1) {
            const QString text = series.name + QStringLiteral(" ")
                + all_tests::valueWithUnit(series.points.constFirst().reported, series.unit);
            const double width = metrics.horizontalAdvance(text);
            const QPointF at = dots.constFirst();
            // The text goes to the right of the dot unless it would pass the plot's edge. With the
            // edge at 300, a dot at 270 and a text 40 wide, 270 + 8 + 40 = 318 is too far, so the
            // box starts at 270 - 8 - 40 = 222.
            const bool leftOfDot = at.x() + 8 + width > G::left + p;
            boxes.append(QRectF(leftOfDot ? at.x() - 8 - width : at.x() + 8, at.y() - metrics.height() / 2, width,
                                metrics.height()));
            texts.append({ text, color });
        }
    }
    // Readings at one place keep their texts apart.
    boxes = all_tests::stackedLabels(boxes, QRectF(QPointF(0, 0), size));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        painter.setPen(texts.at(i).color);
        textAt(texts.at(i).text, boxes.at(i).left(), boxes.at(i).top(), false);
    }
}

// Kept apart from paint() so that it can be drawn over the cached layer whenever the pointer
// moves.
void MultiSeriesPainter::paintCursor(QPainter &painter, const QSizeF &size, const QDateTime &cursor) const
{
    const all_tests::ChartGeometry geometry(size, _minT, _maxT);
    QColor line = markColor(Mark::Line);
    line.setAlphaF(0.35);
    painter.setPen(QPen(line, 1));
    const double x = geometry.xOf(cursor);
    painter.drawLine(QPointF(x, all_tests::ChartGeometry::top), QPointF(x, geometry.plotBottom()));
}

MultiTrendChart::MultiTrendChart(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Chart of the selected tests"));
}

// Takes over new data, recomputes the time range and drops the layer. The layer has to be dropped
// here because paintEvent() compares just its size and would go on showing the old lines.
void MultiTrendChart::setSeries(const QList<SeriesMeta> &series, const QHash<QString, QColor> &colors)
{
    // The same lines again (a rebuild, a search that hides none of them)
    // keep the drawn layer.
    if (series == _series && colors == _colors)
        return;
    _series = series;
    _colors = colors;
    _minT = all_tests::minTime(_series);
    _maxT = all_tests::maxTime(_series);
    // The pointer may be resting on the chart while the data changes. The same spot can now stand
    // for another time, so the cursor is worked out again from the stored position; with no time
    // range left it is removed.
    if (_hover && _minT)
        _cursor = all_tests::ChartGeometry(size(), *_minT, *_maxT).timeAt(*_hover);
    else
        clearPointer();
    _layer = QPixmap();
    update();
}

// Stores the position for placing the tooltip and the matching time for the cursor line and the
// lookups. It does nothing without a time range, as no time could be derived.
void MultiTrendChart::pointAt(const QPointF &position)
{
    if (!_minT || !_maxT)
        return;
    _hover = position;
    _cursor = all_tests::ChartGeometry(size(), *_minT, *_maxT).timeAt(position);
    update();
}

void MultiTrendChart::clearPointer()
{
    _hover.reset();
    _cursor.reset();
    update();
}

// Gives the date under the pointer first, then one line for each series that has a nearest
// reading; a series without one is left out. Values appear as reported, not as the scaled heights
// that are plotted.
QStringList MultiTrendChart::tooltipLines() const
{
    if (!_hover || !_cursor)
        return {};
    QStringList lines { dayMonthYearText(_cursor->date()) };
    for (const SeriesMeta &series : _series) {
        if (const auto point = all_tests::nearestAt(series, *_cursor))
            lines.append(series.name + QStringLiteral(": ")
                         + all_tests::valueWithUnit(point->reported, series.unit));
    }
    return lines;
}

void MultiTrendChart::resizeEvent(QResizeEvent *event)
{
    // The layer holds pixel positions worked out for the old size, so it cannot be stretched to
    // the new one.
    _layer = QPixmap();
    QWidget::resizeEvent(event);
}

void MultiTrendChart::changeEvent(QEvent *event)
{
    // A new theme draws the series layer again in its colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        _layer = QPixmap();
    QWidget::changeEvent(event);
}

void MultiTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    pointAt(event->position());
}

// A press counts as pointing too, so a tap without any movement before it brings up the tooltip.
void MultiTrendChart::mousePressEvent(QMouseEvent *event)
{
    pointAt(event->position());
}

void MultiTrendChart::leaveEvent(QEvent *event)
{
    clearPointer();
    QWidget::leaveEvent(event);
}

void MultiTrendChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(markColor(Mark::PlotOutline), 1));
    painter.setBrush(markColor(Mark::Plot));
    painter.drawRoundedRect(box, kCardRadius, kCardRadius);
    if (!_minT || !_maxT) {
        painter.setPen(markColor(Mark::AxisText));
        painter.setFont(chartFont(14, QFont::Normal));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Not enough points to chart."));
        return;
    }
    const MultiSeriesPainter series(_series, _colors, *_minT, *_maxT);
    const qreal ratio = devicePixelRatioF();
    // The layer's size is in device pixels: a 300 by 200 chart at a ratio of 2 needs 600 by 400.
    // Moving to a screen with another ratio therefore also leads to a new layer.
    if (_layer.isNull() || _layer.size() != size() * ratio) {
        _layer = QPixmap(size() * ratio);
        _layer.setDevicePixelRatio(ratio);
        _layer.fill(Qt::transparent);
        QPainter layer(&_layer);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
        // Keeps the series' painting inside the card's rounded corners.
        layer.setClipPath(clip);
        series.paint(layer, size());
        ++_layerPaints;
    }
    painter.drawPixmap(0, 0, _layer);
    if (_cursor) {
        series.paintCursor(painter, size(), *_cursor);
        _paintTooltip(painter);
    }
}

// An empty list of lines means that no pointer is set, so returning early also protects the use of
// _hover further down.
void MultiTrendChart::_paintTooltip(QPainter &painter)
{
    const QStringList lines = tooltipLines();
    if (lines.isEmpty())
        return;
    const QFont bold = chartFont(12, QFont::Bold);
    const QFont medium = chartFont(12, QFont::Medium);
    const double lineHeight = 12 * 1.3;
    double width = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        width = std::max(width, QFontMetricsF(i == 0 ? bold : medium).horizontalAdvance(lines.at(i)));
    const QPointF origin = all_tests::tooltipOrigin(*_hover, size());
    // The padding is 10 at the sides and 8 above and below. Three lines of 12 * 1.3 = 15.6 give a
    // height of 46.8 + 16 = 62.8.
    const QRectF box(origin, QSizeF(width + 20, lineHeight * lines.size() + 16));
    // A soft shadow under the box.
    painter.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        // Integer division gives alphas of 5, 7, 11 and 22 from the outermost ring inwards, so the
        // shadow fades with distance.
        painter.setBrush(QColor(0, 0, 0, 22 / i));
        painter.drawRoundedRect(box.translated(0, 2).adjusted(-i, -i, i, i), 10 + i, 10 + i);
    }
    painter.setBrush(markColor(Mark::TooltipFill));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(markColor(Mark::TooltipText));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.setFont(i == 0 ? bold : medium);
        const QFontMetricsF metrics(painter.font());
        // Centres the font's own height within the line, so the bold date and the medium values
        // are spaced evenly even if their metrics differ.
        const double top = box.top() + 8 + lineHeight * i + (lineHeight - metrics.height()) / 2;
        painter.drawText(QPointF(box.left() + 10, top + metrics.ascent()), lines.at(i));
    }
}

} // namespace corvane
