/*
 * Names the icon font's glyphs and declares the two functions that draw them. renderGlyph() paints
 * one glyph's outline into a transparent pixmap and keeps the result in QPixmapCache; glyphIcon()
 * builds a QIcon from such pixmaps. A Glyph's value becomes a single QChar for the font lookup, so
 * a new entry needs a 16-bit code point that the bundled font contains.
 */
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace corvane {

// Code points of the Material icon font glyphs the app draws.
enum class Glyph : char16_t {
    Add = 0xe145,
    AddAlert = 0xe003,
    ArrowDropDown = 0xe5c5,
    AttachFile = 0xe226,
    CalendarToday = 0xe935,
    Check = 0xe5ca,
    CheckCircle = 0xe86c,
    CheckCircleOutline = 0xe92d,
    ChevronLeft = 0xe5cb,
    ChevronRight = 0xe5cc,
    Close = 0xe5cd,
    DeleteOutline = 0xe92e,
    Description = 0xe873,
    DoubleArrowLeft = 0xeac3,
    DoubleArrowRight = 0xeac9,
    Edit = 0xe3c9,
    EventNote = 0xe616,
    ExpandLess = 0xe5ce,
    ExpandMore = 0xe5cf,
    Favorite = 0xe87d,
    FavoriteBorder = 0xe87e,
    FilterList = 0xe152,
    Home = 0xe88a,
    HourglassEmpty = 0xe88b,
    Image = 0xe3f4,
    Info = 0xe88e,
    List = 0xe896,
    Lock = 0xe897,
    LockOutline = 0xe899,
    MedicalServices = 0xf109,
    Medication = 0xf033,
    Notifications = 0xe7f4,
    NotificationsNone = 0xe7f5,
    NotificationsOff = 0xe7f6,
    PictureAsPdf = 0xe415,
    OpenInNew = 0xe89e,
    RadioButtonChecked = 0xe837,
    RadioButtonUnchecked = 0xe836,
    Repeat = 0xe040,
    Search = 0xe8b6,
    Settings = 0xe8b8,
    Share = 0xe80d,
    ShowChart = 0xe6e1,
    StickyNote = 0xf1fc,
    SwapHoriz = 0xe8d4,
    Timer = 0xe425,
    Today = 0xe8df,
    UnfoldMore = 0xe5d7,
};

enum class GlyphStyle {
    Filled,
    // Drawn as the outline of the filled glyph, for icons the font has no
    // outlined form of.
    Outlined,
};

inline const QString kIconFamily = QStringLiteral("Material Icons");

// The size is in logical pixels: 24 at a ratio of 2 gives a bitmap of 48 by 48.
QPixmap renderGlyph(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio = 1.0,
                    GlyphStyle style = GlyphStyle::Filled);
// Renders at ratios 1 and 2, so the icon has a sharp bitmap on normal and on double-density
// screens.
QIcon glyphIcon(Glyph glyph, const QColor &color, int size, GlyphStyle style = GlyphStyle::Filled);

} // namespace corvane
