#pragma once

#include "theme/lumenary_colors.h"

#include <QColor>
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

    QSize sizeHint() const override { return boxSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> _values;
    QColor _color;
    std::optional<LumenaryColors::Token> _tone;
};

} // namespace corvane
