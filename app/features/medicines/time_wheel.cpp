/*
 * Draws a column of numbers as if on a turning cylinder and lets a drag turn it. A press records
 * where it began, each move works out the nearest number and the pixels left over, and the release
 * lets the slider take that number as its value. Painting reads the slider position, not the
 * value, so the numbers follow the pointer during a drag.
 */
#include "features/medicines/time_wheel.h"
#include "features/medicines/dose_wait_parts.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

using namespace dose_wait_parts;

TimeWheel::TimeWheel(int maximum, const QString &caption, QWidget *parent)
    : QAbstractSlider(parent)
{
    setRange(0, maximum);
    setOrientation(Qt::Vertical);
    // Down and a downward scroll go to the next, larger number, as in a list.
    setInvertedControls(true);
    // While the wheel is held, sliderPosition() moves and value() stays, so valueChanged is not
    // sent for numbers merely passed.
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(wheelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(caption);
    connect(this, &QAbstractSlider::sliderMoved, this, qOverload<>(&QWidget::update));
}

QSize TimeWheel::sizeHint() const
{
    return { 72, wheelHeight };
}

void TimeWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal centre = box.height() / 2;

    // The band of the number at rest.
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::chip());
    painter.drawRoundedRect(QRectF(0, centre - itemHeight / 2.0, box.width(), itemHeight), 10, 10);
    if (hasFocus())
        paintFocusRing(painter, QRectF(0, centre - itemHeight / 2.0, box.width(), itemHeight), 9);

    // The numbers sit on a cylinder 1.35 times as tall as the wheel: those
    // away from the middle shrink and fade as they turn away.
    const qreal radius = box.height() * 1.35 / 2;
    QFont font = LumenaryTheme::font(TextRole::TitleLarge);
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    const int position = sliderPosition();
    for (int value = position - 3; value <= position + 3; ++value) {
        if (value < minimum() || value > maximum())
            continue;
        // With a wheel 120 pixels high the radius is 81. The next number lies 36 pixels along the
        // curve, an angle of 0.444, so it is drawn about 35 pixels below the centre at 0.90 of its
        // height.
        const qreal offset = (value - position) * itemHeight + _dragOffset;
        const qreal angle = offset / radius;
        // From a quarter turn on, a number would be on the back of the cylinder, where the cosine
        // is no longer positive.
        if (std::abs(angle) >= std::numbers::pi / 2)
            continue;
        const qreal y = centre + radius * std::sin(angle);
        const qreal scale = std::cos(angle);
        painter.save();
        painter.translate(box.width() / 2, y);
        painter.scale(1, scale);
        QColor ink = LumenaryColors::ink();
        ink.setAlphaF(0.25 + 0.75 * scale * scale);
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(QRectF(-box.width() / 2, -itemHeight / 2.0, box.width(), itemHeight),
                         Qt::AlignCenter, twoDigits(value));
        painter.restore();
    }
}

void TimeWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    _pressY = event->position().toPoint().y();
    _pressValue = value();
    _dragOffset = 0;
    setSliderDown(true);
}

void TimeWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown())
        return;
    const qreal moved = _pressY - event->position().y(); // dragging up shows larger numbers
    const int steps = int(std::lround(moved / itemHeight));
    const int target = std::clamp(_pressValue + steps, minimum(), maximum());
    // What rounding to a whole step left over. Dragging up 50 pixels from 10 gives one step, so
    // the target is 11 and the offset 36 - 50 = -14: 11 is drawn about 14 pixels above the middle.
    // At either end the target stops, and the clamp lets the wheel give by at most half an item.
    _dragOffset
        = std::clamp((target - _pressValue) * itemHeight - moved, -itemHeight / 2.0, itemHeight / 2.0);
    setSliderPosition(target);
    update();
}

void TimeWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown())
        return;
    _dragOffset = 0;
    // With tracking off, the value follows here: the number it rests on.
    setSliderDown(false);
    update();
}

} // namespace corvane
