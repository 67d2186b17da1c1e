#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

#include <array>

namespace corvane {

enum class Brightness { light, dark };

// The named colour tokens every screen draws with. One process-wide
// brightness picks the light or the dark value of each token.
class LumenaryColors
{
public:
    LumenaryColors() = delete;

    enum class Token {
        Ink,
        InkMuted,
        InkSubtle,
        Paper,
        Surface,
        Border,
        Divider,
        OutlineSoft,
        Chip,
        IconWell,
        Teal,
        TealDark,
        TealTint,
        SelectedWash,
        Orange,
        OrangeText,
        OrangeTint,
        Blue,
        BlueText,
        BlueTint,
        Danger,
        OnInk,
        Untested,
    };
    static constexpr int tokenCount = 23;

    struct TokenValue
    {
        Token token;
        const char *name; // as the style sheet template names it
        QRgb light;
        QRgb dark;
    };
    // The one source of every token's pair, in declaration order.
    static const std::array<TokenValue, tokenCount> &table();

    static Brightness brightness();
    static void setBrightness(Brightness brightness);
    static bool isDark() { return brightness() == Brightness::dark; }

    static QColor color(Token token);
    static QColor color(Token token, Brightness brightness);

    static QColor ink() { return color(Token::Ink); }
    static QColor inkMuted() { return color(Token::InkMuted); }
    static QColor inkSubtle() { return color(Token::InkSubtle); }
    static QColor paper() { return color(Token::Paper); }
    static QColor surface() { return color(Token::Surface); }
    static QColor border() { return color(Token::Border); }
    static QColor divider() { return color(Token::Divider); }
    static QColor outlineSoft() { return color(Token::OutlineSoft); }
    static QColor chip() { return color(Token::Chip); }
    static QColor iconWell() { return color(Token::IconWell); }
    static QColor teal() { return color(Token::Teal); }
    static QColor tealDark() { return color(Token::TealDark); }
    static QColor tealTint() { return color(Token::TealTint); }
    static QColor selectedWash() { return color(Token::SelectedWash); }
    static QColor orange() { return color(Token::Orange); }
    static QColor orangeText() { return color(Token::OrangeText); }
    static QColor orangeTint() { return color(Token::OrangeTint); }
    static QColor blue() { return color(Token::Blue); }
    static QColor blueText() { return color(Token::BlueText); }
    static QColor blueTint() { return color(Token::BlueTint); }
    static QColor danger() { return color(Token::Danger); }
    static QColor onInk() { return color(Token::OnInk); }
    static QColor untested() { return color(Token::Untested); }

    // Text and icons on the primary, secondary, tertiary and error colours.
    static QColor onAccent() { return onAccent(_brightness); }
    static QColor onAccent(Brightness brightness);

    // The fills of profile avatars: teal, then four colours that stay the
    // same in both brightnesses. The index wraps.
    static constexpr int avatarColorCount = 5;
    static QColor avatar(int index);

private:
    static Brightness _brightness;
};

struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;

    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

class LumenaryChartColors
{
public:
    LumenaryChartColors() = delete;

    // Two soft shadows in dark mode; none at all in light mode.
    static QList<BoxShadow> cardShadow();
};

} // namespace corvane
