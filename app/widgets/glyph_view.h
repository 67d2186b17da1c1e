#pragma once

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"

#include <QWidget>

namespace corvane {

// A decorative icon drawn in a token's colour of the moment.
class GlyphView : public QWidget
{
    Q_OBJECT

public:
    GlyphView(Glyph glyph, int size, LumenaryColors::Token tone, QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);

    QSize sizeHint() const override { return { _size, _size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph _glyph;
    int _size;
    LumenaryColors::Token _tone;
};

} // namespace corvane
