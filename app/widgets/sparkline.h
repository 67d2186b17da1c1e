#pragma once

#include "theme/lumenary_colors.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace corvane {

// The small line of one test's history: no axes, no marks, evenly spaced
// by position, in a fixed 56 by 24 box. Fewer than two values leave the box
// empty so that rows keep their alignment.
class Sparkline : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize boxSize { 56, 24 };

    Sparkline(const QList<double> &values, const QColor &color, QWidget *parent = nullptr);
    // Drawn in the token's colour of the theme shown.
    Sparkline(const QList<double> &values, LumenaryColors::Token tone, QWidget *parent = nullptr);

    const QList<double> &values() const { return _values; }
    QColor color() const { return _tone ? LumenaryColors::color(*_tone) : _color; }
    // Repaints only when the values or the colour change.
    void setValues(const QList<double> &values);
    void setColor(const QColor &color);

    // The polyline through the values over a box of that size, edge to edge:
    // the lowest value on the bottom edge, the highest on the top; a flat
    // series lies along the bottom. Empty for fewer than two values.
    static QList<QPointF> points(const QList<double> &values, const QSizeF &size);

    // The line through the values across a box of that size, as the widget paints it.
    static void drawLine(QPainter &painter, const QList<double> &values, const QSizeF &size, const QColor &color);

    // A long history is drawn off the UI thread as soon as it is known, so
    // that painting a list of them only copies each drawing; until the
    // drawing is done, or when the colour or the screen changed since, the
    // line is drawn in place. Waits for that drawing; false when there is none.
    bool waitForDrawingAhead();

    QSize sizeHint() const override { return boxSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _drawAhead();

    QList<double> _values;
    QColor _color;
    std::optional<LumenaryColors::Token> _tone;
    QFuture<QImage> _ahead;
    QColor _aheadColor;
    qreal _aheadRatio = 0;
};

} // namespace corvane
