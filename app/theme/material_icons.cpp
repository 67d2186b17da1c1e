#include "theme/material_icons.h"

#include "theme/bundled_fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRawFont>

#include <iterator>

namespace corvane {

namespace {

// The bundled icon font, read once and kept with the application: drawn
// straight from its file, no font matching runs, and an icon font the
// system may have in another format (a compressed one takes long to open)
// is never picked instead.
class IconFont : public QObject
{
public:
    explicit IconFont(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("corvane-icon-font"));
        registerBundledFonts(); // makes the resource available
        QFile file(QStringLiteral(":/assets/icons/MaterialIcons-Regular.ttf"));
        if (file.open(QIODevice::ReadOnly))
            _font.loadFromData(file.readAll(), 24, QFont::PreferDefaultHinting);
    }

    // At the size asked; invalid when the font could not be read.
    QRawFont at(int pixelSize) const
    {
        QRawFont font = _font;
        if (font.isValid())
            font.setPixelSize(pixelSize);
        return font;
    }

    static const IconFont &instance()
    {
        QCoreApplication *app = QCoreApplication::instance();
        auto *font = app->findChild<IconFont *>(QStringLiteral("corvane-icon-font"), Qt::FindDirectChildrenOnly);
        return font ? *font : *new IconFont(app);
    }

private:
    QRawFont _font;
};

// The glyph's outline placed as text would place it: the font's em square
// is the icon's box, centred in it.
QPainterPath glyphPath(Glyph glyph, int size)
{
    const QRawFont font = IconFont::instance().at(size);
    const QList<quint32> indexes = font.glyphIndexesForString(QString(QChar(static_cast<char16_t>(glyph))));
    if (indexes.isEmpty())
        return {};
    const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
    QPainterPath path = font.pathForGlyph(indexes.first());
    path.translate((size - advances.value(0).x()) / 2.0,
                   (size - (font.ascent() + font.descent())) / 2.0 + font.ascent());
    return path;
}

} // namespace

QPixmap renderGlyph(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio, GlyphStyle style)
{
    // Pages and rows draw the same few icons again and again; each is
    // rendered once per colour, size and scale.
    // The key packs the five values as code units: formatting them as text
    // cost more than the lookup it serves.
    const QRgb rgba = color.rgba();
    const char16_t units[] = { u'\x1f', u'g', char16_t(glyph), char16_t(rgba >> 16), char16_t(rgba & 0xFFFF),
                               char16_t(size), char16_t(qRound(devicePixelRatio * 100)), char16_t(style) };
    const QString key(reinterpret_cast<const QChar *>(units), std::size(units));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = glyphPath(glyph, size);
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
