/*
 * Builds the labels, scroll area and hover background of the today and habit views. Both label
 * builders go through one helper that sets size, weight and tone.
 */
#include "features/today/today_kit.h"

#include "widgets/elided_label.h"
#include "widgets/page_scroll_area.h"

#include <QLayout>
#include <QPainter>
#include <QScrollArea>

namespace corvane::today_kit {

namespace {

// The template keeps the concrete label type, so text() and elided() return its result without a
// cast.
template<typename Label>
Label *styledAs(Label *label, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone)
{
    label->setPixelSize(pixelSize);
    label->setWeight(weight);
    label->setTone(tone);
    return label;
}

} // namespace

TextLabel *text(const QString &text, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone)
{
    return styledAs(new TextLabel(text, TextRole::BodyMedium), pixelSize, weight, tone);
}

ElidedLabel *elided(const QString &text, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone)
{
    return styledAs(new ElidedLabel(text, TextRole::BodyMedium), pixelSize, weight, tone);
}

QScrollArea *scrolling(QWidget *content)
{
    QScrollArea *scroll = pageScrollArea(content);
    // Viewport and content both leave their background unpainted, as either one filling itself
    // would cover the page behind.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void showAdded(QLayout *layout)
{
    // Spacers and nested layouts give a null widget() and are passed over, so widgets inside a
    // nested layout need their own call.
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget())
            w->show();
    }
}

HoverChipArea::HoverChipArea(int radius)
    : _radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    // As tall as its row's text at the width it gets, not a button's one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HoverChipArea::paintEvent(QPaintEvent *)
{
    // Without hover or focus nothing is drawn, and whatever lies behind shows through.
    if (!underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::color(LumenaryColors::Token::Chip));
    painter.drawRoundedRect(rect(), _radius, _radius);
}

} // namespace corvane::today_kit
