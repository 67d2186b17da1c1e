#pragma once

#include "theme/lumenary_colors.h"

#include <QFont>
#include <QPalette>
#include <QString>

namespace corvane {

enum class TextRole {
    DisplaySmall,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
};

struct TextStyle
{
    QString family;
    int pixelSize = 14;
    int weight = QFont::Normal;
    LumenaryColors::Token color = LumenaryColors::Token::Ink;
    qreal lineHeight = 0; // a multiple of the size; 0 keeps the font's own

    QFont font() const;
};

inline const QString kBodyFamily = QStringLiteral("Manrope");
inline const QString kDisplayFamily = QStringLiteral("Fraunces");

// The application theme for one brightness: palette, style sheet and text
// styles, all read from the colour tokens.
class LumenaryTheme
{
public:
    explicit LumenaryTheme(Brightness brightness)
        : _brightness(brightness)
    { }

    Brightness brightness() const { return _brightness; }
    static TextStyle textStyle(TextRole role);
    static QFont font(TextRole role) { return textStyle(role).font(); }
    QPalette palette() const;
    QString styleSheet() const;

private:
    Brightness _brightness;
};

// Sets the process-wide brightness first, so that everything the theme reads
// comes from the brightness being built.
LumenaryTheme lumenaryTheme(Brightness brightness);

// Builds the theme for the brightness and installs it on the application:
// style, palette, default font and style sheet.
void applyLumenaryTheme(Brightness brightness);

} // namespace corvane
