/*
 * Draws the brand as an SVG mark, as a text label and as a row of the two. The mark registers the
 * bundled fonts before it opens its SVG, because that call also pulls in the compiled-in
 * resources.
 */
#include "theme/lumenary_brand.h"

#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>

namespace corvane {

LumenaryMark::LumenaryMark(int size, QWidget *parent)
    : QWidget(parent)
    , _size(size)
{
    registerBundledFonts(); // also makes the resources available
    _renderer = new QSvgRenderer(assetPath, this);
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Corvane"));
}

void LumenaryMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is scaled to the largest size that fits and then centred: one of 40 by 20 in a
    // 32 px mark is painted 32 by 16, 8 px down.
    QSizeF drawn = _renderer->defaultSize();
    drawn.scale(size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), drawn);
    target.moveCenter(QRectF(rect()).center());
    _renderer->render(&painter, target);
}

LumenaryWordmark::LumenaryWordmark(int size, QWidget *parent)
    : QLabel(QStringLiteral("Corvane"), parent)
{
    QFont font = LumenaryTheme::font(TextRole::HeadlineSmall);
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    setFont(font);
    setTextFormat(Qt::PlainText);
    // The style sheet colours labels by this property, so the word follows the theme.
    setProperty("tone", QStringLiteral("ink"));
}

LumenaryLockup::LumenaryLockup(int markSize, int wordmarkSize, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Whole pixels: a 30 px mark leaves 7.
    row->setSpacing(markSize / 4);
    row->addWidget(new LumenaryMark(markSize, this));
    row->addWidget(new LumenaryWordmark(wordmarkSize, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Corvane"));
}

} // namespace corvane
