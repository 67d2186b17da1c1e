/*
 * Builds the labels, headings and buttons that the dose-wait views share; each builder returns a
 * widget without a parent, which the caller must place in a layout or otherwise own.
 */
#include "features/medicines/dose_wait_parts.h"

#include "widgets/text_label.h"

#include <QFontMetrics>
#include <QVBoxLayout>

namespace corvane::dose_wait_parts {

QString clockWord(DoseWaitMode mode)
{
    return mode == DoseWaitMode::countdown ? QStringLiteral("Timer") : QStringLiteral("Stopwatch");
}

// Pads to at least two digits and cuts nothing off: 7 gives "07" and 123 gives "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QLabel *readoutLabel(int pixelSize, const QString &widest)
{
    auto *label = new TextLabel(QString(), TextRole::TitleLarge);
    label->setPixelSize(pixelSize);
    label->setWeight(QFont::ExtraBold);
    label->setTone(LumenaryColors::Token::Ink);
    // Measured last, since both the pixel size and the weight set above change the text width.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(widest) + 4);
    return label;
}

QWidget *heading(const QString &title, const QString &subtitle)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *titleLabel = new TextLabel(title, TextRole::TitleLarge);
    titleLabel->setWeight(QFont::Bold);
    titleLabel->setPixelSize(22);
    column->addWidget(titleLabel);
    column->addWidget(new TextLabel(subtitle, TextRole::BodySmall));
    return box;
}

LumenaryButton *sizedButton(ButtonKind kind, const QString &text, QSize minimum)
{
    auto *button = new LumenaryButton(kind, text);
    button->setMinimumSize(minimum);
    return button;
}

LumenaryButton *roundButton(ButtonKind kind, const QString &text)
{
    auto *button = new LumenaryButton(kind, text);
    // Fixed in both directions, so a longer text does not enlarge the button, unlike in
    // sizedButton().
    button->setFixedSize(88, 88);
    return button;
}

} // namespace corvane::dose_wait_parts
