/*
 * Draws a rounded chip with an icon, a label and an arrow, and opens its own menu on a click. The
 * current choice is recorded as a property on its action, apart from the check icon, which is a
 * picture in fixed colours and is made again whenever the menu is about to show. sizeHint() and
 * paintEvent() add up the same constants and text width, so a change to one needs the same change
 * in the other.
 */
#include "widgets/menu_pill.h"

#include "theme/lumenary_colors.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kHeight = 36;
constexpr int kIcon = 18;
constexpr int kPad = 12;
constexpr int kGap = 6;
// The menu opens this far below the top of the chip.
constexpr int kMenuOffset = 42;
constexpr char kCurrentChoice[] = "corvaneCurrentChoice";

} // namespace

MenuPill::MenuPill(Glyph glyph, const QString &tooltip, QWidget *parent)
    : Pressable(parent)
    , _glyph(glyph)
    , _menu(new QMenu(this))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    setFont(f);
    _menu->setProperty("kind", QStringLiteral("tall"));
    // The check of the current choice in the colours of the theme shown.
    connect(_menu, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : _menu->actions()) {
            if (action->property(kCurrentChoice).toBool())
                action->setIcon(glyphIcon(Glyph::Check, LumenaryColors::teal(), 20));
        }
    });
    // The chip is 36 high and the offset 42, so the menu opens 6 px below it. popup() returns at
    // once and does not wait for a choice.
    connect(this, &QAbstractButton::clicked, this,
            [this] { _menu->popup(mapToGlobal(QPoint(0, kMenuOffset))); });
}

void MenuPill::setLabel(const QString &label)
{
    _label = label;
    setAccessibleDescription(label);
    // The width depends on the label and the size policy is Fixed, so the layout must ask for the
    // hint again. setActive() changes colours alone and needs just a repaint.
    updateGeometry();
    update();
}

void MenuPill::setActive(bool active)
{
    _active = active;
    update();
}

QAction *MenuPill::addChoice(const QString &text, bool current)
{
    QAction *action = _menu->addAction(text);
    setChoiceCurrent(action, current);
    return action;
}

// Touches this action only: when the choice moves, the caller must also unmark the former one. The
// empty icon removes an earlier check.
void MenuPill::setChoiceCurrent(QAction *action, bool current)
{
    QFont f = _menu->font();
    f.setWeight(current ? QFont::Bold : QFont::Medium);
    action->setFont(f);
    action->setProperty(kCurrentChoice, current);
    action->setIcon(current ? glyphIcon(Glyph::Check, LumenaryColors::teal(), 20) : QIcon());
}

QSize MenuPill::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(_label);
    // A label 50 px wide gives 12 + 18 + 6 + 50 + 6 + 18 + 12 = 122.
    return { kPad + kIcon + kGap + text + kGap + kIcon + kPad, kHeight };
}

void MenuPill::paintEvent(QPaintEvent *)
{
    const QColor ink = _active ? LumenaryColors::onInk() : LumenaryColors::ink();
    const QColor icons = _active ? LumenaryColors::onInk() : LumenaryColors::inkMuted();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the 1 px outline on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, _active ? LumenaryColors::ink() : LumenaryColors::surface());
    if (!_active) {
        painter.setPen(QPen(LumenaryColors::outlineSoft(), 1));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(LumenaryColors::teal(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1,
                                height() / 2.0 - 1);
    }
    const qreal dpr = devicePixelRatioF();
    const int iconTop = (height() - kIcon) / 2;
    painter.drawPixmap(kPad, iconTop, renderGlyph(_glyph, icons, kIcon, dpr));
    const int textLeft = kPad + kIcon + kGap;
    const int textWidth = fontMetrics().horizontalAdvance(_label);
    painter.setPen(ink);
    painter.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    painter.drawPixmap(textLeft + textWidth + kGap, iconTop,
                       renderGlyph(Glyph::ArrowDropDown, icons, kIcon, dpr));
}

} // namespace corvane
