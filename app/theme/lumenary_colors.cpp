/*
 * Holds the light and dark value of each colour token and the process-wide brightness that picks
 * between them. Lookups that take no brightness read the shared value at the moment of the call,
 * so a colour fetched earlier keeps its old value after a switch. Avatar fills and card shadows
 * build on the same state.
 */
#include "theme/lumenary_colors.h"

namespace corvane {

Brightness LumenaryColors::_brightness = Brightness::light;

const std::array<LumenaryColors::TokenValue, LumenaryColors::tokenCount> &LumenaryColors::table()
{
    using T = Token;
    static const std::array<TokenValue, tokenCount> values { {
        { T::Ink, "ink", 0xFF1C2230, 0xFFF5F2EB },
        { T::InkMuted, "inkMuted", 0xFF4A4740, 0xFFD6D2C8 },
        { T::InkSubtle, "inkSubtle", 0xFF6B675E, 0xFFC9C4B8 },
        { T::Paper, "paper", 0xFFF6F4EF, 0xFF000000 },
        { T::Surface, "surface", 0xFFFFFDF8, 0xFF121212 },
        { T::Border, "border", 0xFFE2DDD2, 0xFF2C2C2C },
        { T::Divider, "divider", 0xFFEFEBE2, 0xFF1F1F1F },
        { T::OutlineSoft, "outlineSoft", 0xFFC9C3B6, 0xFF3A3A3A },
        { T::Chip, "chip", 0xFFF6F4EF, 0xFF1A1A1A },
        { T::IconWell, "iconWell", 0xFFF0EEE8, 0xFF1C1C1C },
        { T::Teal, "teal", 0xFF0E6B63, 0xFF4DB8AE },
        { T::TealDark, "tealDark", 0xFF0A524C, 0xFF9FE0D8 },
        { T::TealTint, "tealTint", 0xFFDDEFEA, 0xFF0A2824 },
        { T::SelectedWash, "selectedWash", 0xFFE4EFEC, 0xFF0F2A26 },
        { T::Orange, "orange", 0xFFB8561B, 0xFFE0955C },
        { T::OrangeText, "orangeText", 0xFF8A3E10, 0xFFF0B890 },
        { T::OrangeTint, "orangeTint", 0xFFFBE9DC, 0xFF3A281C },
        { T::Blue, "blue", 0xFF2A5CA0, 0xFF7AA8DE },
        { T::BlueText, "blueText", 0xFF1E4478, 0xFFB4D0F0 },
        { T::BlueTint, "blueTint", 0xFFE3ECF8, 0xFF1C2A3D },
        { T::Danger, "danger", 0xFFA33A2A, 0xFFE87868 },
        { T::OnInk, "onInk", 0xFFFFFFFF, 0xFF0A0A0A },
        { T::Untested, "untested", 0xFF9A968C, 0xFF8A8680 },
    } };
    return values;
}

Brightness LumenaryColors::brightness()
{
    return _brightness;
}

void LumenaryColors::setBrightness(Brightness brightness)
{
    // Stores the value and nothing more: no widget is told, so the palette and the style sheet
    // have to be set again by the caller.
    _brightness = brightness;
}

QColor LumenaryColors::color(Token token, Brightness brightness)
{
    // The token's number is the row's index, so the table must keep the order of the enum. Paper
    // is 3 and reads the fourth row; a misplaced row would give another token's colour without an
    // error.
    const TokenValue &value = table()[static_cast<std::size_t>(token)];
    return QColor::fromRgba(brightness == Brightness::dark ? value.dark : value.light);
}

QColor LumenaryColors::color(Token token)
{
    return color(token, _brightness);
}

QColor LumenaryColors::onAccent(Brightness brightness)
{
    return brightness == Brightness::dark ? QColor::fromRgba(0xFF04201C) : QColor(Qt::white);
}

QColor LumenaryColors::avatar(int index)
{
    static constexpr std::array<QRgb, avatarColorCount - 1> fixed { 0xFF6B5B95, 0xFF8B5E3C, 0xFF3A6EA5,
                                                                    0xFF5C7A3A };
    // A negative remainder stays negative in C++, so the count is added and the remainder taken
    // again: -1 becomes 4, the last fixed colour, and 7 becomes 2.
    const int at = ((index % avatarColorCount) + avatarColorCount) % avatarColorCount;
    // Place 0 is teal, which follows the current brightness; the others sit one lower in the
    // array.
    return at == 0 ? teal() : QColor::fromRgba(fixed[static_cast<std::size_t>(at - 1)]);
}

QList<BoxShadow> LumenaryChartColors::cardShadow()
{
    if (!LumenaryColors::isDark())
        return {};
    return {
        { QColor::fromRgba(0x99000000), QPointF(0, 12), 28 },
        { QColor::fromRgba(0x66000000), QPointF(0, 3), 10 },
    };
}

} // namespace corvane
