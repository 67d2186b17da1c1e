#pragma once

#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"

#include <QLabel>

namespace corvane {

// A label in one of the theme's text styles. Plain text always: labels show
// data from reports, the catalogue and peers.
class TextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TextLabel(const QString &text, TextRole role = TextRole::BodyMedium, QWidget *parent = nullptr);

    // The text colour, by token; the role's own colour until set.
    void setTone(LumenaryColors::Token tone);
    void setPixelSize(int size);
    void setWeight(QFont::Weight weight);
    // Section labels: upper case, spaced out.
    void setLetterSpacing(qreal spacing);
};

// A tooltip that shows the text as it is: Qt reads a tooltip that looks like
// markup as rich text, so outside text goes through here. Empty stays empty.
QString plainToolTip(const QString &text);

// The style sheet's name of a token ("inkMuted").
QString tokenName(LumenaryColors::Token token);

} // namespace corvane
