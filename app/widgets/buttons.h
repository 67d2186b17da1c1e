#pragma once

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"

#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace corvane {

enum class ButtonKind {
    Ink, // filled with ink, stadium shape: the top bar's main actions
    Outline, // surface with a soft outline, stadium shape
    Filled, // the theme's filled button: teal, corners 12
    FilledInk, // the filled button with an ink background
    Outlined, // the theme's outlined button
    OutlinedAccent, // the outlined button with its label and icon in the dark accent
    Text, // teal text only
    Tonal, // teal text on a teal tint: the pickers of a report file
    DangerOutline, // surface with a danger outline and label, stadium shape
    Danger, // filled with the danger colour: a destructive confirmation
};

// A labelled button in one of the kit's styles, with an optional leading
// icon drawn in the button's text colour.
class LumenaryButton : public QPushButton
{
    Q_OBJECT

public:
    LumenaryButton(ButtonKind kind, const QString &text, std::optional<Glyph> glyph = std::nullopt,
                   QWidget *parent = nullptr);

    ButtonKind kind() const { return _kind; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void _renderIcon();

    ButtonKind _kind;
    std::optional<Glyph> _glyph;
};

// An icon-only button. Its tooltip is also its accessible name.
class IconButton : public QToolButton
{
    Q_OBJECT

public:
    IconButton(Glyph glyph, const QString &tooltip, int iconSize, LumenaryColors::Token tone,
               QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);
    void setTone(LumenaryColors::Token tone);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _renderIcon();

    Glyph _glyph;
    int _iconSize;
    LumenaryColors::Token _tone;
};

// A rounded, checkable chip: chip background, tinted when checked.
class Chip : public QPushButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &text, QWidget *parent = nullptr);

    // A leading icon in the tone, drawn again in each theme.
    void setGlyph(Glyph glyph, int size, LumenaryColors::Token tone);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _renderIcon();

    struct Icon
    {
        Glyph glyph;
        int size;
        LumenaryColors::Token tone;
    };
    std::optional<Icon> _icon;
};

} // namespace corvane
