/*
 * Sets up the kit's buttons and keeps their icons in step with the theme. Each constructor writes
 * a "kind" property, which a style sheet can select on, then sets up focus, cursor and
 * accessibility. An icon is drawn in a colour looked up at that moment, so it would keep the old
 * colour after a theme change; changeEvent therefore has _renderIcon draw it again from the stored
 * glyph and colour choice.
 */
#include "widgets/buttons.h"

#include "widgets/kit_accessibility.h"

#include <QEvent>

namespace corvane {

namespace {

// These strings become the "kind" property, so a style sheet that matches on them must use the
// same spelling, capitals included.
const char *kindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Ink:
        return "ink";
    case ButtonKind::Outline:
        return "outline";
    case ButtonKind::Filled:
        return "filled";
    case ButtonKind::FilledInk:
        return "filledInk";
    case ButtonKind::Outlined:
        return "outlined";
    case ButtonKind::OutlinedAccent:
        return "outlinedAccent";
    case ButtonKind::Text:
        return "text";
    case ButtonKind::Tonal:
        return "tonal";
    case ButtonKind::DangerOutline:
        return "dangerOutline";
    case ButtonKind::Danger:
        return "danger";
    }
    // Reached only by a value outside the enum, as each listed kind returns above; leaving out a
    // default lets the compiler warn when a new kind is not handled.
    return "text";
}

QColor foreground(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Ink:
    case ButtonKind::FilledInk:
    case ButtonKind::Danger:
        return LumenaryColors::onInk();
    case ButtonKind::Filled:
        return LumenaryColors::onAccent();
    case ButtonKind::Outline:
    case ButtonKind::Outlined:
        return LumenaryColors::ink();
    case ButtonKind::OutlinedAccent:
        return LumenaryColors::tealDark();
    case ButtonKind::Text:
        return LumenaryColors::teal();
    case ButtonKind::Tonal:
        return LumenaryColors::tealDark();
    case ButtonKind::DangerOutline:
        return LumenaryColors::danger();
    }
    return LumenaryColors::ink();
}

// A theme may arrive as a new style sheet or as a new palette, so either event counts.
bool isRestyle(const QEvent *event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

} // namespace

LumenaryButton::LumenaryButton(ButtonKind kind, const QString &text, std::optional<Glyph> glyph,
                               QWidget *parent)
    : QPushButton(text, parent)
    , _kind(kind)
    , _glyph(glyph)
{
    // Set while the button is being built, before its first polish, so style sheet rules on it
    // apply without polishing again. No setter changes the kind later.
    setProperty("kind", QString::fromLatin1(kindName(kind)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    setAutoDefault(false);
    _renderIcon();
    installKitAccessibility(this);
}

void LumenaryButton::_renderIcon()
{
    if (!_glyph)
        return;
    setIcon(glyphIcon(*_glyph, foreground(_kind), 18));
    setIconSize(QSize(18, 18));
}

void LumenaryButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (isRestyle(event))
        _renderIcon();
}

IconButton::IconButton(Glyph glyph, const QString &tooltip, int iconSize, LumenaryColors::Token tone,
                       QWidget *parent)
    : QToolButton(parent)
    , _glyph(glyph)
    , _iconSize(iconSize)
    , _tone(tone)
{
    setProperty("kind", QStringLiteral("icon"));
    setToolTip(tooltip);
    // The button shows no text, so a screen reader needs the tooltip as its name.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoRaise(true);
    setIconSize(QSize(iconSize, iconSize));
    _renderIcon();
    installKitAccessibility(this);
}

void IconButton::setGlyph(Glyph glyph)
{
    _glyph = glyph;
    _renderIcon();
}

void IconButton::setTone(LumenaryColors::Token tone)
{
    _tone = tone;
    _renderIcon();
}

void IconButton::_renderIcon()
{
    setIcon(glyphIcon(_glyph, LumenaryColors::color(_tone), _iconSize));
}

void IconButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (isRestyle(event))
        _renderIcon();
}

Chip::Chip(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setProperty("kind", QStringLiteral("chip"));
    setCheckable(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    installKitAccessibility(this);
}

void Chip::setGlyph(Glyph glyph, int size, LumenaryColors::Token tone)
{
    // Keeps the tone rather than a finished colour, so that _renderIcon can look it up anew; until
    // this is called _icon is empty and a restyle draws nothing.
    _icon = Icon { glyph, size, tone };
    _renderIcon();
}

void Chip::_renderIcon()
{
    if (_icon)
        setIcon(glyphIcon(_icon->glyph, LumenaryColors::color(_icon->tone), _icon->size));
}

void Chip::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (isRestyle(event))
        _renderIcon();
}

} // namespace corvane
