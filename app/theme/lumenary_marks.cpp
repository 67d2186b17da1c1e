/*
 * Gives painters the colours that go beyond the page tokens. Some marks borrow a token, so they
 * follow a change in the token table, while others carry their own light and dark pair. Chart
 * lines take theirs from a separate wrapping palette. The brightness is passed in and handed on,
 * so a painter can ask for either theme whatever the current one is.
 */
#include "theme/lumenary_marks.h"

#include <array>
#include <utility>

namespace corvane {

QColor LumenaryMarks::color(Mark mark, Brightness brightness)
{
    using T = LumenaryColors::Token;
    const auto token = [brightness](T t) { return LumenaryColors::color(t, brightness); };
    const auto pair = [brightness](QRgb light, QRgb dark) {
        return QColor::fromRgba(brightness == Brightness::dark ? dark : light);
    };
    switch (mark) {
    case Mark::Scrim:
        // Ink at 35 % on a light page; black, a little stronger, on a dark
        // page whose cards are already near black (light ink would lighten it).
        return pair(0x591C2230, 0x99000000);
    case Mark::RedTint:
        return pair(0xFFF8E4E0, 0xFF3A1E1A);
    case Mark::RedText:
        return pair(0xFF9A3B2E, 0xFFF0A898);
    case Mark::GreenTint:
        return pair(0xFFE2F0E6, 0xFF16301F);
    case Mark::GreenText:
        return pair(0xFF2F6B45, 0xFF9FD8B0);
    case Mark::Purple:
        return pair(0xFF6B4C9A, 0xFFB39DDB);
    case Mark::PurpleTint:
        return pair(0xFFEDE6F5, 0xFF2A2138);
    case Mark::PurpleText:
        return pair(0xFF4A3270, 0xFFD6C8F0);
    case Mark::Plot:
        return token(T::Surface);
    case Mark::PlotOutline:
        return token(T::Border);
    case Mark::Grid:
        // The light value equals the divider token's, but the dark one is lighter than the
        // divider's 1F1F1F, so grid lines show more clearly on the dark plot.
        return pair(0xFFEFEBE2, 0xFF2A2A2A);
    case Mark::AxisText:
        return token(T::InkSubtle);
    case Mark::Line:
    case Mark::TooltipFill:
        return token(T::Ink);
    case Mark::TooltipText:
        // Pairs with the ink of the tooltip's fill; the two tokens swap light and dark together,
        // which keeps the text readable in both themes.
        return token(T::OnInk);
    case Mark::Emphasis:
        return token(T::Teal);
    case Mark::SafeBand:
        // In light mode this is the teal tint; in dark mode it is brighter than that tint, so the
        // band stays visible on the plot.
        return pair(0xFFDDEFEA, 0xFF1B4A44);
    case Mark::UnsafeBand:
        return pair(0xFFF8E0D2, 0xFF55321F);
    case Mark::BelowBand:
        return pair(0xFFE3ECF8, 0xFF22385A);
    case Mark::Note:
        return pair(0xFFE07A3D, 0xFFEB8F55);
    case Mark::Habit:
        return pair(0xFF0D6E6E, 0xFF6FC7BD);
    case Mark::LaneTitle:
        return pair(0xFF8A7A6A, 0xFFB5A696);
    case Mark::BodySilhouette:
        return pair(0xFFEDE3D8, 0xFF2E2A26);
    case Mark::BodyUnrated:
        return pair(0xFFD6CBBD, 0xFF4A443D);
    case Mark::BodyGround:
        return pair(0xFFE6E0D5, 0xFF1F1C19);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a mark left without a case.
    return token(T::Ink);
}

QColor LumenaryMarks::series(qsizetype index, Brightness brightness)
{
    // Teal, orange, blue, purple, olive, magenta: every two at least 35
    // degrees of hue apart, so no two lines read as one.
    static constexpr std::array<std::pair<QRgb, QRgb>, seriesCount> palette { {
        { 0xFF0D7377, 0xFF4DB8AE },
        { 0xFFC45C26, 0xFFE8875C },
        { 0xFF3A4FB0, 0xFF8A9CF0 },
        { 0xFF8040A0, 0xFFC08AE8 },
        { 0xFF7D7A00, 0xFFC8C850 },
        { 0xFFA23B72, 0xFFE27AB0 },
    } };
    // Wraps in both directions: 8 gives 2, the blue, and -1 gives 5, the magenta.
    const auto &entry
        = palette[static_cast<std::size_t>(((index % seriesCount) + seriesCount) % seriesCount)];
    return QColor::fromRgba(brightness == Brightness::dark ? entry.second : entry.first);
}

} // namespace corvane
