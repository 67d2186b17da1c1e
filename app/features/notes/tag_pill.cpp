/*
 * Draws a note tag in two forms: a small filled pill and a larger checkable chip. Both take their
 * colours from notes_page::tagStyle at paint time, so a change of brightness shows at the next
 * repaint. paintTagPill draws on the painter it is handed, and TagPill is a thin widget around it.
 * tagPillFont serves both the measuring and the painting, which keeps the text fitting its box.
 */
#include "features/notes/tag_pill.h"

#include "features/notes/notes_logic.h"
#include "theme/lumenary_colors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 3;
constexpr int kChipPadX = 12;
constexpr int kChipHeight = 32;

} // namespace

QFont tagPillFont()
{
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Text advance plus 8 on each side, font height plus 3: a tag 40 wide in a font 15 high gives 56
// by 21.
QSize tagPillSize(const QString &tag)
{
    const QFontMetrics metrics(tagPillFont());
    return { metrics.horizontalAdvance(tag) + 2 * kPadX, metrics.height() + 2 * kPadY };
}

void paintTagPill(QPainter &painter, const QRect &rect, const QString &tag)
{
    const notes_page::TagStyle style = notes_page::tagStyle(tag, LumenaryColors::brightness());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), 8, 8);
    painter.fillPath(path, style.background);
    painter.setFont(tagPillFont());
    painter.setPen(style.foreground);
    painter.drawText(rect, Qt::AlignCenter, tag);
    painter.restore();
}

TagPill::TagPill(const QString &tag, QWidget *parent)
    : QWidget(parent)
    , _tag(tag)
{
    setAccessibleName(tag);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TagPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTagPill(painter, rect(), _tag);
}

TagChip::TagChip(const QString &tag, QWidget *parent)
    : Pressable(parent)
{
    setText(tag);
    setAccessibleName(tag);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(tagPillFont());
}

QSize TagChip::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(text()) + 2 * kChipPadX, kChipHeight };
}

void TagChip::paintEvent(QPaintEvent *)
{
    const notes_page::TagStyle style = notes_page::tagStyle(text(), LumenaryColors::brightness());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1-pixel outline on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = LumenaryColors::border();
    QColor ground = LumenaryColors::chip();
    QColor ink = LumenaryColors::inkMuted();
    if (isChecked()) {
        ground = style.background;
        ink = style.foreground;
        border = style.foreground;
        border.setAlphaF(0.45);
    }
    // Tested after the checked state, so the teal border wins on a checked chip too, which keeps
    // its tag colours inside.
    if (hasFocus())
        border = LumenaryColors::teal();
    painter.setPen(QPen(border, hasFocus() ? 2 : 1));
    painter.setBrush(ground);
    painter.drawRoundedRect(box, 12, 12);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace corvane
