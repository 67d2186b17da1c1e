/*
 * Draws one glyph as a fixed square, rendered anew at every paint for the current colour and pixel
 * ratio, so a changed glyph needs no more than update().
 */
#include "widgets/glyph_view.h"

#include <QPainter>

namespace corvane {

GlyphView::GlyphView(Glyph glyph, int size, LumenaryColors::Token tone, QWidget *parent)
    : QWidget(parent)
    , _glyph(glyph)
    , _size(size)
    , _tone(tone)
{
    setFixedSize(size, size);
}

void GlyphView::setGlyph(Glyph glyph)
{
    if (glyph == _glyph)
        return;
    _glyph = glyph;
    update();
}

void GlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, renderGlyph(_glyph, LumenaryColors::color(_tone), _size, devicePixelRatioF()));
}

} // namespace corvane
