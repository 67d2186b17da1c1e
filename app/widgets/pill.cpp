/*
 * Draws a short text centred on a filled, rounded ground. Text, font and padding decide the size
 * through sizeHint(), so changing the text or shape tells the layout to ask again as well as
 * repainting. The tone is turned into a pair of colours only while painting, so changing it needs
 * just a repaint.
 */
#include "widgets/pill.h"

#include "theme/lumenary_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 4;

std::pair<QColor, QColor> colors(PillTone tone)
{
    switch (tone) {
    case PillTone::Teal:
        return { LumenaryColors::tealTint(), LumenaryColors::tealDark() };
    case PillTone::Orange:
        return { LumenaryColors::orangeTint(), LumenaryColors::orangeText() };
    case PillTone::Blue:
        return { LumenaryColors::blueTint(), LumenaryColors::blueText() };
    case PillTone::Ink:
        return { LumenaryColors::ink(), LumenaryColors::onInk() };
    case PillTone::Neutral:
        break;
    }
    // Neutral breaks out of the switch to here, so every path returns a pair.
    return { LumenaryColors::chip(), LumenaryColors::inkMuted() };
}

} // namespace

Pill::Pill(const QString &text, PillTone tone, QWidget *parent)
    : QWidget(parent)
    , _text(text)
    , _tone(tone)
    , _padX(kPadX)
    , _padY(kPadY)
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    // Set on the widget itself, so that sizeHint() measures the same font paintEvent() draws with.
    setFont(f);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString &text)
{
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setTone(PillTone tone)
{
    _tone = tone;
    update();
}

void Pill::setShape(int padX, int padY, std::optional<qreal> cornerRadius)
{
    _padX = padX;
    _padY = padY;
    _cornerRadius = cornerRadius;
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With the default padding, a text 40 wide and 15 high asks for 60 by 23.
    return { metrics.horizontalAdvance(_text) + 2 * _padX, metrics.height() + 2 * _padY };
}

void Pill::paintEvent(QPaintEvent *)
{
    const auto [ground, ink] = colors(_tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half the height makes the ends semicircles: 12 for a pill 24 high.
    const qreal radius = _cornerRadius.value_or(height() / 2.0);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, ground);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

} // namespace corvane
