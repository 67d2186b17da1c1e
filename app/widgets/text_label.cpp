#include "widgets/text_label.h"

#include "theme/style_property.h"

#include <QTextDocument>

namespace corvane {

QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString tokenName(LumenaryColors::Token token)
{
    return QString::fromLatin1(LumenaryColors::table()[static_cast<std::size_t>(token)].name);
}

TextLabel::TextLabel(const QString &text, TextRole role, QWidget *parent)
    : QLabel(text, parent)
{
    const TextStyle style = LumenaryTheme::textStyle(role);
    setTextFormat(Qt::PlainText);
    setFont(style.font());
    setProperty("tone", tokenName(style.color));
}

void TextLabel::setTone(LumenaryColors::Token tone)
{
    setStyleProperty(this, "tone", tokenName(tone));
}

void TextLabel::setPixelSize(int size)
{
    QFont f = font();
    f.setPixelSize(size);
    setFont(f);
}

void TextLabel::setWeight(QFont::Weight weight)
{
    QFont f = font();
    f.setWeight(weight);
    setFont(f);
}

void TextLabel::setLetterSpacing(qreal spacing)
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    setFont(f);
}

} // namespace corvane
