/*
 * Paints rounded boxes, one a plain widget and one pressable, through a shared routine that calls
 * the colour functions on each paint. Constructors and setters only store those functions, so a
 * repaint picks up a colour that has changed in the meantime.
 */
#include "widgets/rounded_box.h"

#include <QLayout>
#include <QPainter>

namespace corvane {

namespace {

void paintBox(QPainter &painter, const QRectF &box, qreal radius, const ColorOf &fill, const ColorOf &border,
              qreal borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border ? QPen(border(), borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill ? QBrush(fill()) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace

ColorOf tokenColor(LumenaryColors::Token token)
{
    return [token] { return LumenaryColors::color(token); };
}

RoundedBox::RoundedBox(qreal radius, ColorOf fill, ColorOf border, qreal borderWidth, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
    , _fill(std::move(fill))
    , _border(std::move(border))
    , _borderWidth(borderWidth)
{
}

void RoundedBox::setFill(ColorOf fill)
{
    _fill = std::move(fill);
    // With the token forgotten, a later call with that same token is not taken for a repeat and
    // skipped.
    _fillToken.reset();
    update();
}

void RoundedBox::setFill(LumenaryColors::Token fill)
{
    // The stored function reads the colour at paint time, so setting the same token again would
    // change nothing.
    if (_fillToken == fill)
        return;
    _fill = tokenColor(fill);
    _fillToken = fill;
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A pen straddles its path, so the box is drawn in by half the pen width to keep the outline
    // inside the widget: a width of 3 gives 1.5 on each side.
    const qreal half = _border ? _borderWidth / 2 : 0.5;
    paintBox(painter, QRectF(rect()).adjusted(half, half, -half, -half), _radius, _fill, _border, _borderWidth);
}

PressableBox::PressableBox(qreal radius, ColorOf fill, ColorOf border, QWidget *parent)
    : Pressable(parent)
    , _radius(radius)
    , _fill(std::move(fill))
    , _border(std::move(border))
{
    // A button's policy would hold the row to its hint: as wide as its text
    // on one line and as tall as that, however much the text wraps.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PressableBox::sizeHint() const
{
    // A box with children is sized by its layout; without one the base class decides.
    return layout() ? layout()->sizeHint() : Pressable::sizeHint();
}

QSize PressableBox::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : Pressable::minimumSizeHint();
}

void PressableBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintBox(painter, box, _radius, _fill, _border, 1);
    if (hasFocus())
        paintFocusRing(painter, box, _radius);
}

} // namespace corvane
