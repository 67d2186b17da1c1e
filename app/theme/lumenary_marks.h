#pragma once

#include "theme/lumenary_colors.h"

#include <QColor>

namespace corvane {

// What painters draw with beyond the page tokens: the layer under dialogs,
// the pastel tag families and the parts of charts. Each has a light and a
// dark value, so that nothing stays light on a dark page.
class LumenaryMarks
{
public:
    LumenaryMarks() = delete;

    enum class Mark {
        // The layer under a dialog or sheet; it dims the page in both themes.
        Scrim,
        // Tag pills beside the teal, orange and blue token families.
        RedTint,
        RedText,
        GreenTint,
        GreenText,
        Purple,
        PurpleTint,
        PurpleText,
        // Charts: the plot is the card surface.
        Plot,
        PlotOutline,
        Grid,
        AxisText,
        Line,
        Emphasis,
        SafeBand,
        UnsafeBand,
        BelowBand,
        Note,
        Habit,
        LaneTitle,
        TooltipFill,
        TooltipText,
        // The body map's figure: its fill, a region without a reading, the ground.
        BodySilhouette,
        BodyUnrated,
        BodyGround,
    };
    static constexpr int markCount = int(Mark::BodyGround) + 1;

    static QColor color(Mark mark) { return color(mark, LumenaryColors::brightness()); }
    static QColor color(Mark mark, Brightness brightness);

    // The lines of a chart of several tests, told apart by hue and not only
    // by lightness. The index wraps.
    static constexpr int seriesCount = 6;
    static QColor series(qsizetype index) { return series(index, LumenaryColors::brightness()); }
    static QColor series(qsizetype index, Brightness brightness);
};

} // namespace corvane
