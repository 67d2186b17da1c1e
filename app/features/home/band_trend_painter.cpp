/*
 * Draws a trend chart: reference bands, the line through the values, a bubble with a label at each
 * point, and above them a lane with habits and numbered notes. TrendGeometry turns values, indexes
 * and moments into canvas positions; noteMarks and habitMarks use it to place records, and paint
 * then draws the result in layers, each over the one before. Readings are spaced evenly by index,
 * while notes and habits are placed by time between the first and last date. The painter keeps no
 * state between calls, so equal fields and size give the same picture.
 */
#include "features/home/band_trend_painter.h"

#include "dart_date.h"
#include "theme/lumenary_marks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

using Mark = LumenaryMarks::Mark;

QColor markColor(Mark mark)
{
    return LumenaryMarks::color(mark);
}

// The opacity runs from 0 for invisible to 1 for solid and replaces any alpha the mark's colour
// had.
QColor withOpacity(Mark mark, double opacity)
{
    QColor color = markColor(mark);
    color.setAlphaF(float(opacity));
    return color;
}

// A text column read leniently: rows come from other devices too.
std::optional<QString> textOf(const DbRow &row, const QString &column)
{
    return row.kind(column) == DbRow::Kind::Text ? std::optional(row.value(column).toString()) : std::nullopt;
}

// Takes a whole number out of an integer or real column. Reals are rounded down, so 12.7 becomes
// 12 and -0.5 becomes -1; text and null give nothing, which lets the caller choose a fallback.
std::optional<qint64> integerOf(const DbRow &row, const QString &column)
{
    switch (row.kind(column)) {
    case DbRow::Kind::Integer:
        return row.value(column).toLongLong();
    case DbRow::Kind::Real:
        return qint64(std::floor(row.value(column).toDouble()));
    default:
        return std::nullopt;
    }
}

QFont chartFont(int pixelSize, qreal letterSpacing = 0)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// Keeps v within [lo, hi]; when the range is empty the lower limit wins, so
// text stays anchored at the top left of a canvas too small for it.
double keepWithin(double v, double lo, double hi)
{
    return std::max(lo, std::min(v, hi));
}

// Dashes of 4 with gaps of 3, hence the step of 7. The last one is cut at the end: from 30 to 40
// the dashes are 30 to 34 and 37 to 40. Nothing is drawn when y0 is not above y1.
void dashedVerticalLine(QPainter &painter, double x, double y0, double y1, const QColor &color)
{
    QPen pen(color, 1.2);
    painter.setPen(pen);
    for (double y = y0; y < y1; y += 7)
        painter.drawLine(QPointF(x, y), QPointF(x, std::min(y + 4, y1)));
}

// Draws a numbered marker pointing down. The disc has its centre at y - 7 and a radius of 9, so it
// spans y - 16 to y + 2; the triangle overlaps its lower part and ends in a tip at y + 3. The
// number is centred on the disc, not on the whole shape.
void pin(QPainter &painter, double x, double y, int number, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(x, y - 7), 9, 9);
    const QPointF triangle[] = { { x - 5, y - 2 }, { x + 5, y - 2 }, { x, y + 3 } };
    painter.drawPolygon(triangle, 3);
    const QFont font = chartFont(10);
    const QFontMetricsF metrics(font);
    const QString text = QString::number(number);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.height();
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x - w / 2, y - 7 - h / 2, w, h), Qt::AlignCenter, text);
}

// The card's rounded clip, set only while what is drawn reaches into a
// corner: a path clip slows every fill under it several times over, and
// away from the corners it lets everything through as it is.
class CornerClip
{
public:
    // Sets the path once; afterwards clipping is only switched on and off, and the painter keeps
    // the path. Setting it also switches clipping on, which is why _on starts as true. The painter
    // must outlive this object, and other code must not change its clip meanwhile, or _on would no
    // longer match.
    CornerClip(QPainter &painter, const QSizeF &size, double radius)
        : _painter(painter)
        , _size(size)
        , _radius(radius)
    {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        _painter.setClipPath(clip);
    }

    // Before drawing within the bounds (pen and smoothing included).
    void before(const QRectF &bounds)
    {
        // The 2 extra pixels on each side make room for pen width and smoothing. The painter is
        // called only when the answer changes, so a run of shapes away from the corners costs no
        // state changes.
        const bool needed = _reachesACorner(bounds.adjusted(-2, -2, 2, 2));
        if (needed != _on) {
            _painter.setClipping(needed);
            _on = needed;
        }
    }
    void always() { before(QRectF(QPointF(0, 0), _size)); }

private:
    // Anything beyond the canvas needs the clip too, as it would otherwise paint outside the card.
    // Inside, a shape must be near a side and near the top or bottom at once. On 300 by 200 with
    // radius 18, a strip across the full width from 40 to 160 touches both sides but no corner, so
    // it needs no clip.
    bool _reachesACorner(const QRectF &bounds) const
    {
        const double w = _size.width();
        const double h = _size.height();
        if (bounds.left() < 0 || bounds.top() < 0 || bounds.right() > w || bounds.bottom() > h)
            return true;
        const bool left = bounds.left() < _radius;
        const bool right = bounds.right() > w - _radius;
        const bool top = bounds.top() < _radius;
        const bool bottom = bounds.bottom() > h - _radius;
        return (left || right) && (top || bottom);
    }

    QPainter &_painter;
    const QSizeF _size;
    const double _radius;
    bool _on = true;
};

} // namespace

TrendGeometry::TrendGeometry(const QSizeF &size, const QList<double> &values, std::optional<double> refLow,
                             std::optional<double> refHigh, const QList<QDateTime> &dates)
    : _size(size)
    , _count(values.size())
{
    // The reference limits join the values in setting the scale, so both limits stay visible even
    // if every reading lies far from them.
    QList<double> all = values;
    if (refLow)
        all.append(*refLow);
    if (refHigh)
        all.append(*refHigh);
    if (!all.isEmpty()) {
        const auto [lowest, highest] = std::minmax_element(all.cbegin(), all.cend());
        const double span = *highest - *lowest;
        // Leaves 18 % of the span free above and below: for values from 4 to 9 the pad is 0.9 and
        // the scale runs from 3.1 to 9.9. When all numbers are equal the pad is 1, so that _hi -
        // _lo is never zero where yForValue divides by it.
        const double pad = std::abs(span) < 1e-9 ? 1.0 : 0.18 * span;
        _lo = *lowest - pad;
        _hi = *highest + pad;
    }
    // Taken by position, not by comparing, so the dates are expected in order of time. Without
    // dates both moments stay invalid, which noteMarks and habitMarks test for.
    if (!dates.isEmpty()) {
        _first = dates.first();
        _last = dates.last();
    }
}

double TrendGeometry::xForIndex(qsizetype index) const
{
    // A single reading goes to the middle; the formula below would divide by zero for it. With
    // five readings, index 1 lies a quarter of the way across.
    if (_count == 1)
        return insetLeft + plotWidth() / 2;
    return insetLeft + plotWidth() * double(index) / double(_count - 1);
}

// Canvas y grows downwards, so the share of the scale is taken off the bottom: _lo lands on the
// plot's lower edge and _hi on its upper one.
double TrendGeometry::yForValue(double value) const
{
    return plotBottom() - (value - _lo) / (_hi - _lo) * plotHeight();
}

double TrendGeometry::xForMoment(const QDateTime &moment) const
{
    const qint64 firstMs = _first.toMSecsSinceEpoch();
    const qint64 span = std::abs(_last.toMSecsSinceEpoch() - firstMs);
    // With one date, or several at the same moment, there is no span to divide by, so everything
    // goes to the middle, where xForIndex also puts a single reading.
    if (span < 1)
        return insetLeft + plotWidth() / 2;
    // Moments outside the dates are held at the edges. With ten days between first and last, day 5
    // gives 0.5, while a day before the first gives 0 and one after the last gives 1.
    const double f = std::clamp(double(moment.toMSecsSinceEpoch() - firstMs) / double(span), 0.0, 1.0);
    return insetLeft + plotWidth() * f;
}

// Turns a stored day into the moment it begins in local time. Missing, empty and unreadable days
// all give none, so callers need a single check.
std::optional<QDateTime> chartDayStart(const std::optional<QString> &ymd)
{
    if (!ymd || ymd->isEmpty())
        return std::nullopt;
    const std::optional<QDate> day = parseDayKey(*ymd);
    if (!day)
        return std::nullopt;
    return localMidnight(*day);
}

QList<NoteMark> noteMarks(const TrendGeometry &geometry, const QList<NoteRecord> &notes)
{
    QList<NoteMark> marks;
    // Without dates there is no time axis to place a note on, so no marks are made.
    if (!geometry.first().isValid())
        return marks;
    for (qsizetype j = 0; j < notes.size(); ++j) {
        const NoteRecord &note = notes.at(j);
        const QString &kind = note.whenKind;
        if (kind == QLatin1String("none"))
            continue;
        const std::optional<QDateTime> start = chartDayStart(note.startYmd);
        if (!start)
            continue;
        // A missing or unreadable end day falls back to the start, which makes the period one day
        // long instead of dropping the note.
        const QDateTime end = chartDayStart(note.endYmd).value_or(*start);
        NoteMark mark;
        // The position in the full list, counted over skipped notes as well. If the first of three
        // notes has no date, the other two still get the numbers 2 and 3.
        mark.index = j;
        mark.x1 = geometry.xForMoment(*start);
        mark.x2 = mark.x1;
        if (kind == QLatin1String("period")) {
            mark.period = true;
            // At least 6 wide, so that a period of one day, or one held at the chart's right edge,
            // still shows two separate lines.
            mark.x2 = std::max(geometry.xForMoment(end), mark.x1 + 6);
        }
        marks.append(mark);
    }
    return marks;
}

// Gives each habit a stretch from its creation to its end day. A creation time that is missing or
// below 1 counts as unknown and starts at the first date; a habit without a readable end day runs
// to the last date. Every habit therefore gets a mark, provided the chart has dates.
QList<HabitMark> habitMarks(const TrendGeometry &geometry, const QList<DbRow> &habits)
{
    QList<HabitMark> marks;
    if (!geometry.first().isValid())
        return marks;
    for (const DbRow &habit : habits) {
        const std::optional<qint64> createdAt = integerOf(habit, QStringLiteral("created_at"));
        const QDateTime start = createdAt && *createdAt >= 1 ? fromEpochMs(*createdAt) : geometry.first();
        const QDateTime end = chartDayStart(textOf(habit, QStringLiteral("ended_on"))).value_or(geometry.last());
        marks.append({ geometry.xForMoment(start), geometry.xForMoment(end) });
    }
    return marks;
}

TrendGeometry BandTrendPainter::geometry(const QSizeF &size) const
{
    return TrendGeometry(size, values, refLow, refHigh, dates);
}

// Compares each field that affects the picture. A field that paint newly depends on must be added
// here, or a change to it alone would not be reported as a reason to repaint.
bool BandTrendPainter::shouldRepaint(const BandTrendPainter &old) const
{
    return notes != old.notes || habits != old.habits || dates != old.dates || values != old.values
        || labels != old.labels || refBands != old.refBands || refLow != old.refLow || refHigh != old.refHigh
        || selectedIndex != old.selectedIndex || hoverIndex != old.hoverIndex;
}

void BandTrendPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The path further down starts at values.first(), which needs at least one value. Notes and
    // bands are not drawn without readings either.
    if (values.isEmpty())
        return;
    const TrendGeometry g = geometry(size);
    const double W = size.width();
    const double H = size.height();
    const double B = g.plotBottom();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Created after save(), so that restore() at the end also removes the clip path from the
    // caller's painter.
    CornerClip clip(painter, size, 18);
    painter.setPen(Qt::NoPen);

    // Reference bands.
    QList<RefBand> usable;
    if (refBands) {
        for (const RefBand &band : *refBands) {
            // Bands without limits are dropped first. The plain reference range below is then used
            // only if no band is left, whether the list was missing, empty or had no usable entry.
            if (band.isBounded())
                usable.append(band);
        }
    }
    const auto fillRows = [&](double top, double bottom, const QColor &color) {
        const QRectF rows = QRectF(QPointF(0, top), QPointF(W, bottom)).normalized();
        clip.before(rows);
        painter.fillRect(rows, color);
    };
    if (!usable.isEmpty()) {
        for (const RefBand &band : usable) {
            // A band open at the top reaches up to the plot's upper inset, one open at the bottom
            // down to the plot's lower edge.
            const double top = band.high() ? g.yForValue(*band.high()) : TrendGeometry::insetTop;
            const double bottom = band.low() ? g.yForValue(*band.low()) : B;
            // The colour for a band that does not say whether it is safe: the safe colour, but
            // fainter than for a band marked as safe.
            QColor color = withOpacity(Mark::SafeBand, 0.45);
            if (band.safe())
                color
                    = *band.safe() ? withOpacity(Mark::SafeBand, 0.85) : withOpacity(Mark::UnsafeBand, 0.55);
            // A band whose limits come reversed still covers what lies between them.
            fillRows(top, bottom, color);
        }
    } else if (refLow && refHigh) {
        // With both limits known the canvas splits into three: the range itself, the part above it
        // up to the inset, and the part below it. The lowest fill runs to the canvas edge H, not
        // just to the plot's bottom. One limit alone draws nothing here, though it still counts in
        // the scale.
        const double yHigh = g.yForValue(*refHigh);
        const double yLow = g.yForValue(*refLow);
        fillRows(yHigh, yLow, withOpacity(Mark::SafeBand, 0.9));
        fillRows(TrendGeometry::insetTop, yHigh, withOpacity(Mark::UnsafeBand, 0.7));
        fillRows(yLow, H, withOpacity(Mark::BelowBand, 0.55));
    }

    // The line.
    QPainterPath line(QPointF(g.xForIndex(0), g.yForValue(values.first())));
    for (qsizetype i = 1; i < values.size(); ++i)
        line.lineTo(g.xForIndex(i), g.yForValue(values.at(i)));
    QPen linePen(markColor(Mark::Line), 2.2);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(linePen);
    painter.setBrush(Qt::NoBrush);
    // The rectangle holds the path without its pen. Half the pen is 1.1 wide, which fits into the
    // margin of 2 that before() adds.
    clip.before(line.controlPointRect());
    painter.drawPath(line);

    // Points and value bubbles.
    const QFont labelFont = chartFont(11);
    const QFontMetricsF labelMetrics(labelFont);
    painter.setFont(labelFont);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const bool emphasised = i == selectedIndex || i == hoverIndex;
        const QPointF at(g.xForIndex(i), g.yForValue(values.at(i)));
        // value() gives an empty string past the end of the list, so fewer labels than readings do
        // no harm.
        const QString label = labels.value(i);
        const double w = labelMetrics.horizontalAdvance(label);
        const double h = labelMetrics.height();
        // The text's lower edge is meant to sit 16 above the point, but at least 4 inside the
        // canvas. For a point at y 20 and a text height of 14 the wish is 20 - 16 - 14 = -10,
        // which becomes 4. The left position follows the same rule around the text's centre.
        const double top = keepWithin(at.y() - 16 - h, 4, H - h - 4);
        const double left = keepWithin(at.x() - w / 2, 4, W - w - 4);
        const QRectF bubble(left - 4, top - 2, w + 8, h + 4);
        const double outer = emphasised ? 6 : 3.5;
        // Covers the bubble and the dot together, as the bubble may have been pushed away from its
        // point and either can reach into a corner.
        clip.before(bubble.united(QRectF(at - QPointF(outer, outer), at + QPointF(outer, outer))));
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColor(emphasised ? Mark::Emphasis : Mark::Line));
        painter.drawEllipse(at, outer, outer);
        painter.setBrush(markColor(Mark::Plot));
        const double inner = emphasised ? 3.2 : 1.8;
        // A smaller disc in the plot colour over the larger one leaves a ring. It is drawn before
        // the bubble, which may cover it near the edges.
        painter.drawEllipse(at, inner, inner);

        painter.setPen(QPen(markColor(Mark::PlotOutline), 1));
        painter.setBrush(withOpacity(Mark::Plot, 0.95));
        painter.drawRoundedRect(bubble, 6, 6);
        painter.setPen(markColor(Mark::Line));
        painter.drawText(QRectF(left, top, w + 1, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }

    // Notes lane.
    if (!notes.isEmpty() || !habits.isEmpty()) {
        // The marks below spread over the whole width and height, so the clip stays on for the
        // entire lane instead of being tested for each shape.
        clip.always();
        painter.setFont(chartFont(9, 0.6));
        painter.setPen(markColor(Mark::LaneTitle));
        painter.drawText(QRectF(16, 12, W, H), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QStringLiteral("YOUR NOTES"));

        QPen bracketPen(markColor(Mark::Habit), 1.5);
        bracketPen.setCapStyle(Qt::RoundCap);
        // The bracket is an open path, and a brush left over from the bubbles would fill it.
        painter.setBrush(Qt::NoBrush);
        for (const HabitMark &mark : habitMarks(g, habits)) {
            painter.setPen(bracketPen);
            // Goes up from 32 to 26, across to the end and down again, so the bracket opens
            // towards the plot.
            QPainterPath bracket(QPointF(mark.x1, 32));
            bracket.lineTo(mark.x1, 26);
            bracket.lineTo(mark.x2, 26);
            bracket.lineTo(mark.x2, 32);
            painter.drawPath(bracket);
        }

        for (const NoteMark &mark : noteMarks(g, notes)) {
            // A period gets a faint area between two dashed lines, any other note a single line.
            // The lines start at 30, below the lane's title.
            if (mark.period) {
                painter.fillRect(QRectF(QPointF(mark.x1, TrendGeometry::insetTop), QPointF(mark.x2, B)),
                                 withOpacity(Mark::Note, 0.14));
                dashedVerticalLine(painter, mark.x1, 30, B, withOpacity(Mark::Note, 0.85));
                dashedVerticalLine(painter, mark.x2, 30, B, withOpacity(Mark::Note, 0.85));
            } else {
                dashedVerticalLine(painter, mark.x1, 30, B, withOpacity(Mark::Note, 0.75));
            }
            // Drawn last so that it lies on top of its own line. A period has its pin at the start
            // only, and the number counts from 1 while the index counts from 0.
            pin(painter, mark.x1, TrendGeometry::pinY, int(mark.index + 1), markColor(Mark::Note));
        }
    }

    painter.restore();
}

} // namespace corvane
