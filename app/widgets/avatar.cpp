/*
 * Paints a disc with a letter centred on it. The constructor fixes size and font, and the colours
 * are looked up again in each paint, so nothing of the theme is stored.
 */
#include "widgets/avatar.h"

#include "theme/lumenary_colors.h"

#include <QPainter>

namespace corvane {

Avatar::Avatar(const QString &initial, int colorIndex, int radius, QWidget *parent)
    : QWidget(parent)
    , _initial(initial)
    , _colorIndex(colorIndex)
    , _radius(radius)
{
    // Needs _radius already initialised: a radius of 20 fixes the widget at 40 by 40.
    setFixedSize(sizeHint());
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::Bold);
    setFont(f);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::avatar(_colorIndex));
    painter.drawEllipse(rect());
    painter.setPen(LumenaryColors::onInk());
    painter.drawText(rect(), Qt::AlignCenter, _initial);
}

} // namespace corvane
