#pragma once

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/pressable.h"

#include <QFont>
#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

namespace corvane {

class ElidedLabel;
class TextLabel;

// The small pieces the today and habit views share.
namespace today_kit {

// Habit icons beyond the kit's own set.
inline constexpr Glyph walkGlyph = Glyph(0xe536); // directions_walk
inline constexpr Glyph waterDropGlyph = Glyph(0xe798); // water_drop
inline constexpr Glyph blockGlyph = Glyph(0xe14b); // block
inline constexpr Glyph bedtimeGlyph = Glyph(0xef44); // bedtime
inline constexpr Glyph meditateGlyph = Glyph(0xea78); // self_improvement
inline constexpr Glyph stretchGlyph = Glyph(0xe92c); // accessibility_new
inline constexpr Glyph linkGlyph = Glyph(0xe157); // link

// A label of the given size, weight and colour.
TextLabel *text(const QString &text, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone);
// The same on one line that ends in "…" where it is too long, whole in its tooltip.
ElidedLabel *elided(const QString &text, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone);
// A frameless scroll area around the content, on the page's own background:
// a column that scrolls up and down only, its content laid out to its width.
QScrollArea *scrolling(QWidget *content);
// Widgets added to a shown layout appear only once the event loop runs;
// a view that rebuilds shows them at once, so it answers right away.
void showAdded(QLayout *layout);

// A clickable area with a pointing cursor that shows the chip colour, in
// corners of the given radius, under the mouse or with the focus.
class HoverChipArea : public Pressable
{
public:
    explicit HoverChipArea(int radius);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _radius;
};

} // namespace today_kit

} // namespace corvane
