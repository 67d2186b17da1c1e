/*
 * Lets the line edit paint itself, then draws a search icon in the room its text margin keeps
 * free.
 */
#include "widgets/search_field.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"

#include <QPainter>

namespace corvane {

namespace {
constexpr int kIconSize = 18;
constexpr int kIconInset = 12;
} // namespace

SearchField::SearchField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    setProperty("kind", QStringLiteral("search"));
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    // Moves the text 26 pixels to the right, the icon's 18 and a gap of 8.
    setTextMargins(kIconSize + 8, 0, 0, 0);
}

void SearchField::paintEvent(QPaintEvent *event)
{
    // Painted first, or the field's background would cover the icon.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(
        kIconInset, (height() - kIconSize) / 2,
        renderGlyph(Glyph::Search, LumenaryColors::inkSubtle(), kIconSize, devicePixelRatioF()));
}

} // namespace corvane
