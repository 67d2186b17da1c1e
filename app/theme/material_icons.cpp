#include "theme/material_icons.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace corvane {

QPixmap renderGlyph(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio, GlyphStyle style)
{
    // Pages and rows draw the same few icons again and again; each is
    // rendered once per colour, size and scale.
    const QString key = QStringLiteral("corvane-glyph:%1:%2:%3:%4:%5")
                            .arg(int(glyph))
                            .arg(color.rgba())
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(int(style));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(kIconFamily);
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QString text(QChar(static_cast<char16_t>(glyph)));
    // The font's em square is the icon's box; centre it in the pixmap.
    const QFontMetricsF metrics(font);
    QPainterPath path;
    path.addText((size - metrics.horizontalAdvance(text)) / 2.0,
                 (size - metrics.height()) / 2.0 + metrics.ascent(), font, text);
    if (style == GlyphStyle::Outlined) {
        painter.setPen(QPen(color, qMax(1.2, size / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    }
    painter.drawPath(path);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int size, GlyphStyle style)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 })
        icon.addPixmap(renderGlyph(glyph, color, size, ratio, style));
    return icon;
}

} // namespace corvane
