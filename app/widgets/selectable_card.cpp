/*
 * Builds a selectable card as one row: an optional leading widget, a column of lines headed by the
 * title, and an optional trailing widget. Adding a line also renews the accessible description,
 * and a change of selection updates the title's tone, the accessible state and the painting
 * together.
 */
#include "widgets/selectable_card.h"

#include "widgets/kit_accessibility.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr qreal kRadius = 14;
} // namespace

SelectableCard::SelectableCard(const QString &title, QWidget *parent)
    : Pressable(parent)
    , _title(new TextLabel(title, TextRole::TitleSmall))
    , _row(new QHBoxLayout(this))
    , _lines(new QVBoxLayout)
{
    // As tall as its lines at the width it gets (a fixed height is the one
    // its title would need on a line of its own).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _title->setPixelSize(15);
    _title->setWeight(QFont::Bold);
    _title->setWordWrap(true);
    _row->setContentsMargins(16, 12, 16, 12);
    _row->setSpacing(12);
    _lines->setSpacing(3);
    _lines->addWidget(_title);
    _row->addLayout(_lines, 1);
    _describe();
    markOneOf(this, false);
}

void SelectableCard::addLine(QWidget *line)
{
    _lines->addWidget(line);
    // The labels' texts are read at this moment, so a line needs its text before it is added.
    _describe();
}

void SelectableCard::setLeading(QWidget *leading)
{
    // Index 0 puts the widget ahead of the lines, even when a trailing one is already there.
    _row->insertWidget(0, leading, 0, Qt::AlignTop);
}

void SelectableCard::setTrailing(QWidget *trailing)
{
    _row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void SelectableCard::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    _title->setTone(selected ? LumenaryColors::Token::TealDark : LumenaryColors::Token::Ink);
    markOneOf(this, selected);
    update();
}

void SelectableCard::_describe()
{
    setAccessibleName(_title->text());
    QStringList lines;
    // Item 0 is the title, already used as the name. Lines that are not labels are passed over;
    // labels "Monthly" and "5 items" give "Monthly, 5 items".
    for (int i = 1; i < _lines->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(_lines->itemAt(i)->widget()))
            lines.append(label->text());
    }
    setAccessibleDescription(lines.join(QStringLiteral(", ")));
}

void SelectableCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the outline of width 1 lies wholly inside the card.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _selected ? LumenaryColors::selectedWash() : LumenaryColors::surface();
    // Selection wins over hover and press, so a selected card keeps its wash under the pointer.
    if (!_selected && (underMouse() || isDown()))
        fill = LumenaryColors::chip();
    painter.setPen(QPen(_selected ? LumenaryColors::teal() : LumenaryColors::border(), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), kRadius, FocusRing::Inset);
}

} // namespace corvane
