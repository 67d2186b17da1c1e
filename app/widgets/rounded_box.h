#pragma once

#include "theme/lumenary_colors.h"
#include "widgets/pressable.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

// A colour read when the box is painted, so that the box follows the theme
// (or stays fixed where it must). An empty one paints nothing.
using ColorOf = std::function<QColor()>;

// The colour of a theme token, read at paint time.
ColorOf tokenColor(LumenaryColors::Token token);

// A box with rounded corners, a fill and an optional outline: the sheets,
// strips and note cards that are not the kit's Card.
class RoundedBox : public QWidget
{
    Q_OBJECT

public:
    RoundedBox(qreal radius, ColorOf fill, ColorOf border = {}, qreal borderWidth = 1, QWidget *parent = nullptr);

    void setFill(ColorOf fill);
    void setFill(LumenaryColors::Token fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
    ColorOf _fill;
    ColorOf _border;
    qreal _borderWidth;
    std::optional<LumenaryColors::Token> _fillToken;
};

// A rounded box that a click, Enter or Space presses: a row that selects or
// opens. It takes the size of its layout and shows the focus ring.
class PressableBox : public Pressable
{
    Q_OBJECT

public:
    PressableBox(qreal radius, ColorOf fill, ColorOf border = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
    ColorOf _fill;
    ColorOf _border;
};

} // namespace corvane
