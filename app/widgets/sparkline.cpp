#include "widgets/sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

Sparkline::Sparkline(const QList<double> &values, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , _values(values)
    , _color(color)
{
    setFixedSize(boxSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Sparkline::Sparkline(const QList<double> &values, LumenaryColors::Token tone, QWidget *parent)
    : Sparkline(values, QColor(), parent)
{
    _tone = tone;
}

void Sparkline::setValues(const QList<double> &values)
{
    if (values == _values)
        return;
    _values = values;
    update();
}

void Sparkline::setColor(const QColor &color)
{
    if (color == _color && !_tone)
        return;
    _color = color;
    _tone.reset();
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
    if (std::abs(span) < 1e-9)
        span = 1;
    QList<QPointF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i) / double(n - 1) * size.width();
        const double y = size.height() - (values.at(i) - lo) / span * size.height();
        result.append({ x, y });
    }
    return result;
}

void Sparkline::paintEvent(QPaintEvent *)
{
    const QList<QPointF> line = points(_values, QSizeF(size()));
    if (line.isEmpty())
        return;
    QPainterPath path(line.first());
    for (qsizetype i = 1; i < line.size(); ++i)
        path.lineTo(line.at(i));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace corvane
