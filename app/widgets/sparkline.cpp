/*
 * Scales a list of numbers into a polyline and paints it in a small fixed box. A change of values
 * or colour goes through _drawAhead, which starts a background drawing for a long list. paintEvent
 * copies that image once it is finished and still matches the colour and the pixel ratio, and
 * otherwise calls drawLine itself.
 */
#include "widgets/sparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Shorter histories are drawn in place: a drawing elsewhere would cost more
// than it saves.
constexpr qsizetype kDrawAheadFrom = 200;

} // namespace

Sparkline::Sparkline(const QList<double> &values, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , _values(values)
    , _color(color)
{
    setFixedSize(boxSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _drawAhead();
}

Sparkline::Sparkline(const QList<double> &values, LumenaryColors::Token tone, QWidget *parent)
    : Sparkline(values, QColor(), parent)
{
    // The delegated constructor had no valid colour, so its _drawAhead started nothing; with the
    // tone set, the call below can.
    _tone = tone;
    _drawAhead();
}

void Sparkline::setValues(const QList<double> &values)
{
    if (values == _values)
        return;
    _values = values;
    _drawAhead();
    update();
}

void Sparkline::setColor(const QColor &color)
{
    // A tone has to give way even to an equal colour, since color() prefers the tone.
    if (color == _color && !_tone)
        return;
    _color = color;
    _tone.reset();
    _drawAhead();
    update();
}

QList<QPointF> Sparkline::points(const QList<double> &values, const QSizeF &size)
{
    const qsizetype n = values.size();
    if (n < 2)
        return {};
    const auto [lowest, highest] = std::minmax_element(values.cbegin(), values.cend());
    const double lo = *lowest;
    double span = *highest - lo;
    // A flat series would divide by zero; a span of 1 puts y at the full height, the bottom edge.
    if (std::abs(span) < 1e-9)
        span = 1;
    QList<QPointF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i) / double(n - 1) * size.width();
        // Qt's y grows downwards, hence the subtraction: 2, 4, 6 in a 56 by 24 box give (0, 24),
        // (28, 12), (56, 0).
        const double y = size.height() - (values.at(i) - lo) / span * size.height();
        result.append({ x, y });
    }
    return result;
}

void Sparkline::drawLine(QPainter &painter, const QList<double> &values, const QSizeF &size, const QColor &color)
{
    const QList<QPointF> line = points(values, size);
    if (line.isEmpty())
        return;
    QPainterPath path(line.first());
    for (qsizetype i = 1; i < line.size(); ++i)
        path.lineTo(line.at(i));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void Sparkline::_drawAhead()
{
    _ahead = {};
    // Made on a tone: the colour is known once the tone is.
    if (_values.size() < kDrawAheadFrom || !color().isValid())
        return;
    _aheadColor = color();
    _aheadRatio = devicePixelRatioF();
    // The task works on copies and touches no state of the widget, which may change or go while it
    // runs.
    _ahead = QtConcurrent::run([values = _values, color = _aheadColor, ratio = _aheadRatio] {
        QImage image(boxSize * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawLine(painter, values, QSizeF(boxSize), color);
        return image;
    });
}

bool Sparkline::waitForDrawingAhead()
{
    if (!_ahead.isValid())
        return false;
    _ahead.waitForFinished();
    return true;
}

void Sparkline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // isFinished comes before result, which would block the UI thread until the drawing is done.
    if (_ahead.isValid() && _ahead.isFinished() && _aheadColor == color() && _aheadRatio == devicePixelRatioF()) {
        painter.drawImage(QPointF(0, 0), _ahead.result());
        return;
    }
    drawLine(painter, _values, QSizeF(size()), color());
}

} // namespace corvane
