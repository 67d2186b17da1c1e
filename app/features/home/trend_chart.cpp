/*
 * Draws a chart of readings with a tooltip and turns mouse and keyboard input into signals for a
 * picked reading, a tapped note or a long-pressed day. painter() combines the stored input with
 * the hovered index, and its geometry serves both drawing and hit testing, so a hit matches what
 * is on screen. The functions in trend_hits hold no state. Selection belongs to the owner: the
 * widget emits pointSelected, and the selected index changes when setInput brings a new one.
 */
#include "features/home/trend_chart.h"

#include "dart_date.h"
#include "theme/lumenary_marks.h"
#include "widgets/date_text.h"
#include "widgets/kit_accessibility.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace trend_hits {

namespace {

// Measures the straight-line distance to each point, so height counts as well as x. On a tie the
// earlier reading stays. An empty list gives no index, and a distance equal to the reach still
// counts.
std::optional<qsizetype> nearestWithin(const TrendGeometry &geometry, const QList<double> &values,
                                       const QPointF &at, std::optional<double> reach)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double d = std::hypot(geometry.xForIndex(i) - at.x(), geometry.yForValue(values.at(i)) - at.y());
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best && reach && bestDistance > *reach)
        return std::nullopt;
    return best;
}

} // namespace

std::optional<qsizetype> nearest(const TrendGeometry &geometry, const QList<double> &values, const QPointF &at)
{
    return nearestWithin(geometry, values, at, pointReach);
}

// Returns 0 for an empty list too, so the result must be checked against the number of readings
// before it is used as an index.
qsizetype nearestAlways(const TrendGeometry &geometry, const QList<double> &values, const QPointF &at)
{
    return nearestWithin(geometry, values, at, std::nullopt).value_or(0);
}

std::optional<QDateTime> dateAtX(const TrendGeometry &geometry, double x)
{
    if (!geometry.first().isValid())
        return std::nullopt;
    // Positions left or right of the plot are held to the first or last date. With readings ten
    // days apart, the middle of the plot gives t = 0.5, five days after the first.
    const double t = std::clamp((x - TrendGeometry::insetLeft) / geometry.plotWidth(), 0.0, 1.0);
    const qint64 first = geometry.first().toMSecsSinceEpoch();
    const qint64 last = geometry.last().toMSecsSinceEpoch();
    return fromEpochMs(first + std::llround(double(last - first) * t));
}

std::optional<qsizetype> hitNote(const TrendGeometry &geometry, const QList<NoteRecord> &notes,
                                 const QPointF &at)
{
    const double laneTop = 18;
    const double bottom = geometry.plotBottom();
    const bool inLane = at.y() >= laneTop && at.y() < bottom;
    // The first mark that matches wins, by its pin or by its strip of the lane. A period's strip
    // reaches 4 beyond both ends; a single day's is 8 to each side, so with x1 = 100 it takes 92
    // but not 108.
    for (const NoteMark &mark : noteMarks(geometry, notes)) {
        if (std::hypot(at.x() - mark.x1, at.y() - TrendGeometry::pinY) <= pinReach)
            return mark.index;
        if (mark.period) {
            if (inLane && at.x() >= mark.x1 - 4 && at.x() < mark.x2 + 4)
                return mark.index;
        } else if (inLane && at.x() >= mark.x1 - 8 && at.x() < mark.x1 + 8) {
            return mark.index;
        }
    }
    return std::nullopt;
}

QPointF tooltipOrigin(const QSizeF &size, const QPointF &point)
{
    // The lower bound wins when the chart is too small and hi falls below lo, a case std::clamp
    // does not allow. In a 300 by 200 chart, the point (290, 20) gives (220, -52), which is held
    // to (152, 8).
    const auto keep = [](double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); };
    return { keep(point.x() - 70, 8, size.width() - 148), keep(point.y() - 72, 8, size.height() - 78) };
}

} // namespace trend_hits

InteractiveTrendChart::InteractiveTrendChart(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is down and hovering would show
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Chart);
    setAccessibleName(QStringLiteral("Trend chart"));
    _longPress.setSingleShot(true);
    _longPress.setInterval(longPressMs);
    connect(&_longPress, &QTimer::timeout, this, [this] { longPressAt(_pressAt); });
}

void InteractiveTrendChart::setInput(const TrendChartInput &input)
{
    // Taken before the input is replaced, so that the old and new drawings can be compared and an
    // equal one costs no repaint.
    const BandTrendPainter before = painter();
    _input = input;
    if (painter().shouldRepaint(before))
        update();
}

QList<double> InteractiveTrendChart::_values() const
{
    QList<double> values;
    values.reserve(_input.points.size());
    for (const TrendPoint &point : _input.points)
        values.append(point.value);
    return values;
}

// Values, labels and dates are filled in one loop, so the same index means the same reading in all
// three.
BandTrendPainter InteractiveTrendChart::painter() const
{
    BandTrendPainter p;
    for (const TrendPoint &point : _input.points) {
        p.values.append(point.value);
        p.labels.append(point.reported);
        p.dates.append(point.date);
    }
    p.notes = _input.notes;
    p.habits = _input.habits;
    p.refLow = _input.refLow;
    p.refHigh = _input.refHigh;
    p.refBands = _input.refBands;
    p.selectedIndex = _input.selectedIndex;
    p.hoverIndex = _hoverIndex;
    return p;
}

TrendGeometry InteractiveTrendChart::_geometry() const
{
    return painter().geometry(QSizeF(size()));
}

void InteractiveTrendChart::_setHover(std::optional<qsizetype> index, std::optional<QPointF> at)
{
    if (index == _hoverIndex && at == _hover)
        return;
    const bool indexChanged = index != _hoverIndex;
    _hoverIndex = index;
    _hover = at;
    // The tooltip follows the point, not the pointer.
    if (indexChanged)
        update();
}

// Serves both the timer and the Enter key. Only x matters, and without a date nothing is emitted.
void InteractiveTrendChart::longPressAt(const QPointF &at)
{
    if (const auto when = trend_hits::dateAtX(_geometry(), at.x()))
        Q_EMIT longPressedDay(*when);
}

void InteractiveTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (event->buttons() & Qt::LeftButton) {
        // Moving more than 8 in x and y together turns the press into a drag: (5, 3) keeps the
        // timer running, (5, 4) stops it.
        if (_longPress.isActive() && (at - _pressAt).manhattanLength() > 8)
            _longPress.stop();
        // A drag follows the nearest reading at any distance, but without emitting pointSelected;
        // plain hovering needs the point within reach.
        _setHover(trend_hits::nearestAlways(_geometry(), _values(), at), at);
        return;
    }
    _setHover(trend_hits::nearest(_geometry(), _values(), at), at);
}

void InteractiveTrendChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    const TrendGeometry geometry = _geometry();
    _pressAt = at;
    _longPress.start();
    // Notes come before readings, so a press on a note's mark leaves the hovered and selected
    // reading alone.
    if (const auto note = trend_hits::hitNote(geometry, _input.notes, at)) {
        Q_EMIT noteTapped(*note);
        return;
    }
    if (_input.points.isEmpty())
        return;
    const qsizetype index = trend_hits::nearestAlways(geometry, _values(), at);
    _setHover(index, at);
    Q_EMIT pointSelected(index);
}

void InteractiveTrendChart::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopping the timer here keeps a short click from becoming a long press.
    _longPress.stop();
    QWidget::mouseReleaseEvent(event);
}

void InteractiveTrendChart::leaveEvent(QEvent *event)
{
    _longPress.stop();
    _setHover(std::nullopt, std::nullopt);
    QWidget::leaveEvent(event);
}

void InteractiveTrendChart::keyPressEvent(QKeyEvent *event)
{
    // Without a pointer: the arrows step through the readings, Enter asks
    // for a note on the reading's day.
    const qsizetype count = _input.points.size();
    // Starts from the hovered reading, else the selected one, else the last. With five readings
    // and neither set, current is 4: Left goes to 3 and Right stays at 4. An empty chart gives -1.
    const qsizetype current = _hoverIndex.value_or(_input.selectedIndex.value_or(count - 1));
    const TrendGeometry geometry = _geometry();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (count == 0)
            break;
        const qsizetype next = std::clamp<qsizetype>(current + (event->key() == Qt::Key_Left ? -1 : 1), 0, count - 1);
        _setHover(next, QPointF(geometry.xForIndex(next), geometry.yForValue(_input.points.at(next).value)));
        Q_EMIT pointSelected(next);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Rejects the -1 of an empty chart and a selected or hovered index beyond the readings.
        if (current >= 0 && current < count) {
            longPressAt(QPointF(geometry.xForIndex(current), 0));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void InteractiveTrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const BandTrendPainter drawing = painter();
    drawing.paint(p, QSizeF(size()));
    _paintTooltip(p, drawing.geometry(QSizeF(size())));
}

void InteractiveTrendChart::_paintTooltip(QPainter &painter, const TrendGeometry &geometry) const
{
    // The hovered index is kept when setInput brings fewer readings, so it is checked here before
    // use.
    if (!_hoverIndex || *_hoverIndex < 0 || *_hoverIndex >= _input.points.size())
        return;
    const TrendPoint &point = _input.points.at(*_hoverIndex);
    const QPointF anchor(geometry.xForIndex(*_hoverIndex), geometry.yForValue(point.value));
    const QString unit = point.unit.trimmed();
    const QString first = unit.isEmpty() ? point.reported : point.reported + QLatin1Char(' ') + point.unit;
    const QString second = dayMonthYearText(point.date.date());

    QFont bold;
    bold.setPixelSize(13);
    bold.setWeight(QFont::Bold);
    QFont regular;
    regular.setPixelSize(12);
    const QFontMetricsF boldMetrics(bold);
    const QFontMetricsF regularMetrics(regular);
    const double lineOne = 13 * 1.25;
    const double lineTwo = 12 * 1.25;
    const double textWidth = std::max(boldMetrics.horizontalAdvance(first), regularMetrics.horizontalAdvance(second));
    const QPointF origin = trend_hits::tooltipOrigin(QSizeF(size()), anchor);
    // Padding is 10 at the sides and 8 above and below, so the height is 16.25 + 15 + 16 = 47.25.
    // Placed 72 above its point, the box ends 24.75 short of it unless held at an edge.
    const QRectF box(origin, QSizeF(textWidth + 20, lineOne + lineTwo + 16));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow under the box, offset 2 down.
    for (int spread = 4; spread >= 1; --spread) {
        // Four faint layers, widest first, overlap and darken towards the box. Each has alpha 22,
        // and its radius grows with the spread to keep the corners parallel.
        painter.setBrush(QColor(0, 0, 0, int(0.35 * 255 / 4)));
        painter.drawRoundedRect(box.translated(0, 2).adjusted(-spread, -spread, spread, spread), 10 + spread, 10 + spread);
    }
    painter.setBrush(LumenaryMarks::color(LumenaryMarks::Mark::TooltipFill));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(LumenaryMarks::color(LumenaryMarks::Mark::TooltipText));
    painter.setFont(bold);
    painter.drawText(QRectF(box.left() + 10, box.top() + 8, textWidth + 1, lineOne), Qt::AlignLeft | Qt::AlignVCenter, first);
    painter.setFont(regular);
    painter.drawText(QRectF(box.left() + 10, box.top() + 8 + lineOne, textWidth + 1, lineTwo), Qt::AlignLeft | Qt::AlignVCenter, second);
    painter.restore();
}

} // namespace corvane
