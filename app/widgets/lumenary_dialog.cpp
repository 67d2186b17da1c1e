/*
 * Builds the app's dialog, its confirm question, the option sheet and the base of the field that
 * opens such a sheet. Dialog and sheet are both a Route: their constructors fill panel(), a button
 * passes a value to finish(), and exec() hands that value back to the function that opened them.
 * The sheet's value is the index of a row, which showLumenarySelectOption() turns back into an
 * option. SelectFieldBase holds the label, value text and placeholder, paints them, and leaves the
 * opening of the sheet to _choose() in its subclass.
 */
#include "widgets/lumenary_dialog.h"

#include "desktop.h"
#include "theme/lumenary_brand.h"
#include "theme/material_icons.h"
#include "theme/scroll_behavior.h"
#include "widgets/card.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/kit_accessibility.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Serves as both the minimum height and the hinted height, so with the Fixed vertical policy a
// layout gives a row exactly this height.
constexpr int kRowHeight = 52;

// One option of the sheet: its label and, for the current value, a check.
class OptionRow : public Pressable
{
public:
    // The label is kept as the button's own text, from which paintEvent() draws it. The font is
    // set on the widget because a painter opened on it starts with that font, so fontMetrics()
    // measures what is really drawn.
    OptionRow(const QString &text, bool current, QWidget *parent)
        : Pressable(parent)
        , _current(current)
    {
        setText(text);
        setAccessibleName(text);
        markChoiceRow(this, current);
        setMinimumHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(current ? QFont::Bold : QFont::DemiBold);
        setFont(f);
    }

    bool isCurrent() const { return _current; }
    // The width is only a starting value: the Expanding policy stretches the row, and a long label
    // is elided instead of widening the sheet.
    QSize sizeHint() const override { return { 200, kRowHeight }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSheetRowFrame(painter, *this);
        const QRect inner = rect().adjusted(16, 0, -16, 0);
        painter.setPen(_current ? LumenaryColors::tealDark() : LumenaryColors::ink());
        // Elision leaves 32 px for the check in every row, checked or not. In a row 360 wide,
        // inner spans x 16 to 343, the text gets 296 px and ends at 311, and the check starts at
        // 321.
        painter.drawText(inner.adjusted(0, 0, _current ? -32 : 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, inner.width() - 32));
        if (_current) {
            const QPixmap check = renderGlyph(Glyph::Check, LumenaryColors::teal(), 22, devicePixelRatioF());
            painter.drawPixmap(inner.right() - 22, (height() - 22) / 2, check);
        }
    }

private:
    bool _current;
};

} // namespace

// Works on the caller's painter, so save() and restore() keep the antialiasing hint and whatever
// the ring changes out of the row's own drawing. Call it before the text, or the wash covers the
// text. The wash shows while the row is pressed as well as under the mouse.
void paintSheetRowFrame(QPainter &painter, const QAbstractButton &row)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(row.rect()).adjusted(1, 1, -1, -1), 12, 12);
    if (row.underMouse() || row.isDown())
        painter.fillPath(shape, LumenaryColors::selectedWash());
    if (row.hasFocus())
        paintFocusRing(painter, QRectF(row.rect()), 12);
    painter.restore();
}

DragHandle::DragHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(36, 4);
}

void DragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::border());
    // The radius is half the fixed height of 4, which makes both ends full half circles.
    painter.drawRoundedRect(rect(), 2, 2);
}

// The content may be null and the actions may be an empty function. Widgets made here without a
// parent get one when the layout of panel() takes them. The builder runs inside this constructor:
// it can use titleLabel() and connect to the dialog, but actionRow() is still null then.
LumenaryDialog::LumenaryDialog(const QString &title, const std::optional<QString> &subtitle, QWidget *content,
                               const ActionsBuilder &actions, int maxWidth, bool showLockup)
    : Route(Kind::Dialog)
    , _title(new TextLabel(title, TextRole::HeadlineSmall))
    , _maxWidth(maxWidth)
{
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(0);
    if (showLockup) {
        column->addWidget(new LumenaryLockup(26, 18), 0, Qt::AlignLeft);
        column->addSpacing(16);
    }
    _title->setWordWrap(true);
    column->addWidget(_title);
    // Without a value both the label and its spacing are left out. A present but empty string
    // still adds them.
    if (subtitle) {
        column->addSpacing(6);
        auto *sub = new TextLabel(*subtitle, TextRole::BodyMedium);
        sub->setWordWrap(true);
        column->addWidget(sub);
    }
    column->addSpacing(18);
    if (content)
        column->addWidget(content);
    // Calling an empty std::function would throw, so it is tested first. An empty list makes no
    // row at all, and _actionRow stays null.
    const QList<QWidget *> actionViews = actions ? actions(*this) : QList<QWidget *>();
    if (!actionViews.isEmpty()) {
        column->addSpacing(20);
        _actionRow = new QWidget;
        auto *row = new QHBoxLayout(_actionRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The stretch before the actions pushes them to the trailing edge.
        row->addStretch(1);
        for (QWidget *action : actionViews)
            row->addWidget(action);
        column->addWidget(_actionRow);
    }
    setAccessibleName(title);
}

QRect LumenaryDialog::panelGeometry() const
{
    const int width = lumenaryDialogWidth(this, _maxWidth);
    // Wrapped text makes the height depend on the width, so the width is settled first. The cap
    // leaves 28 px above and below: in a window 600 high, a panel that wants 700 gets 544. The
    // minimum hint wins over the cap, and also over the -1 that Qt returns for a panel without
    // height-for-width. The local variable hides height(), hence this->.
    const int height = qMin(panel()->heightForWidth(width), qMax(0, this->height() - 56));
    QRect box(0, 0, width, qMax(height, panel()->minimumSizeHint().height()));
    box.moveCenter(rect().center());
    return box;
}

QVariant showLumenaryDialog(QWidget *context, const QString &title, const std::optional<QString> &subtitle,
                            QWidget *content, const LumenaryDialog::ActionsBuilder &actions, int maxWidth,
                            bool showLockup)
{
    return (new LumenaryDialog(title, subtitle, content, actions, maxWidth, showLockup))->exec(context);
}

// Cancel finishes with false, and a dismissed dialog gives an invalid QVariant, whose toBool() is
// also false, so the caller can't tell the two apart.
bool confirmLumenaryDialog(QWidget *context, const QString &title, const QString &message,
                           const QString &confirmLabel, ButtonKind confirmKind)
{
    auto *text = new TextLabel(message, TextRole::BodyMedium);
    text->setWordWrap(true);
    // The builder may capture the arguments by reference because it is called and done within the
    // dialog's constructor. The click handlers outlive it, so they capture only the dialog, which
    // is also their context object and ends the connections when it is destroyed.
    const QVariant confirmed = showLumenaryDialog(
        context, title, std::nullopt, text,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *confirm = new LumenaryButton(confirmKind, confirmLabel);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { cancel, confirm };
        },
        LumenaryDialog::defaultMaxWidth, false);
    return confirmed.toBool();
}

// The two lists run in parallel by index. value(i) gives false past the end of a shorter list of
// marks, so the rows left over are simply not current.
OptionSheet::OptionSheet(const QString &title, const QStringList &labels, const QList<bool> &current)
    : Route(Kind::Sheet)
{
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(8, 10, 8, 12);
    column->setSpacing(0);
    column->addWidget(new DragHandle(panel()), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *heading = new TextLabel(title, TextRole::TitleLarge);
    QFont headingFont = LumenaryTheme::font(TextRole::HeadlineSmall);
    headingFont.setPixelSize(20);
    heading->setFont(headingFont);
    heading->setContentsMargins(14, 0, 14, 0);
    column->addWidget(heading);
    column->addSpacing(8);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Dividers go between rows only: three options get two. They are not added to _rows, so an
        // index into _rows is an index into the labels.
        if (i > 0)
            rows->addWidget(new Divider(Qt::Horizontal, list));
        auto *row = new OptionRow(labels.at(i), current.value(i), list);
        // The index is captured by value, since the loop variable is gone when the click comes. It
        // is sent as an int because the opener reads it with toInt().
        connect(row, &QAbstractButton::clicked, this, [this, i] { finish(static_cast<int>(i)); });
        rows->addWidget(row);
        _rows.append(row);
    }
    auto *scroll = new FitScrollArea;
    scroll->setWidget(list);
    // Makes the list follow the width of the viewport, so that the rows stretch across the sheet.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    applyLumenaryScrollBehavior(scroll);
    // Only the list has a stretch factor, so spare height goes to it and not to the handle or the
    // heading.
    column->addWidget(scroll, 1);
    setAccessibleName(title);
}

SelectFieldBase::SelectFieldBase(const QString &label, const QString &valueLabel, QWidget *parent)
    : QWidget(parent)
    , _label(label)
    , _valueLabel(valueLabel)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Hover makes Qt repaint the field when the mouse enters or leaves, which paintEvent() needs
    // for its underMouse() fill.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installKitAccessibility(this);
}

void SelectFieldBase::setValueLabel(const QString &valueLabel)
{
    // The old text is copied before it is overwritten, because the text event has to carry both.
    const QString before = _valueLabel;
    _valueLabel = valueLabel;
    // The value itself is the field's accessible value and text; the
    // placeholder says what an empty one means.
    setAccessibleDescription(valueLabel.isEmpty() ? _placeholder : QString());
    // Events go out only for a real change. The description and the repaint are not under this
    // test, as setPlaceholder() relies on both with an unchanged value.
    if (QAccessible::isActive() && before != valueLabel) {
        QAccessibleTextUpdateEvent text(this, 0, before, valueLabel);
        QAccessible::updateAccessibility(&text);
        QAccessibleValueChangeEvent changed(this, valueLabel);
        QAccessible::updateAccessibility(&changed);
    }
    update();
}

void SelectFieldBase::setPlaceholder(const QString &placeholder)
{
    _placeholder = placeholder;
    // Setting the same value again refreshes the description and repaints without announcing a
    // value change.
    setValueLabel(_valueLabel);
}

// Holds the label at its top and the value at its bottom. The 44 px on the right keep text off the
// arrow, which starts 36 px from the edge: in a field 240 wide the text ends at 196 and the arrow
// begins at 204.
QRect SelectFieldBase::valueRect() const
{
    return rect().adjusted(14, 8, -44, -8);
}

QFont SelectFieldBase::valueFont() const
{
    QFont valueFont = font();
    valueFont.setPixelSize(16);
    valueFont.setWeight(QFont::DemiBold);
    return valueFont;
}

QSize SelectFieldBase::sizeHint() const
{
    return { 240, 60 };
}

QSize SelectFieldBase::minimumSizeHint() const
{
    return { 120, 60 };
}

void SelectFieldBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = hasFocus() ? 2.0 : 1.0;
    // A pen is centred on its path, so the box is inset by half the line width. Otherwise the
    // outer half of the border would be clipped, and more of it with the 2 px focus line.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(hasFocus() ? LumenaryColors::teal() : LumenaryColors::border(), line));
    painter.setBrush(underMouse() ? LumenaryColors::chip() : LumenaryColors::surface());
    painter.drawRoundedRect(box, 12, 12);

    const QRect inner = valueRect();
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(hasFocus() ? LumenaryColors::teal() : LumenaryColors::inkMuted());
    painter.drawText(inner, Qt::AlignTop | Qt::AlignLeft, _label);

    const QFont valueFont = this->valueFont();
    painter.setFont(valueFont);
    const bool empty = _valueLabel.isEmpty();
    painter.setPen(empty ? LumenaryColors::inkSubtle() : LumenaryColors::ink());
    painter.drawText(inner, Qt::AlignBottom | Qt::AlignLeft,
                     QFontMetrics(valueFont).elidedText(empty ? _placeholder : _valueLabel, Qt::ElideRight,
                                                        inner.width()));

    painter.drawPixmap(width() - 36, (height() - 22) / 2,
                       renderGlyph(Glyph::ExpandMore, LumenaryColors::inkMuted(), 22, devicePixelRatioF()));
}

void SelectFieldBase::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) {
        // The choice can run a nested wait for the sheet, during which the field may be destroyed.
        // Return at once and touch no member afterwards. A release outside the field chooses
        // nothing.
        _choose();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SelectFieldBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        _choose();
        return;
    default:
        // The base class ignores keys it has no use for, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void SelectFieldBase::focusInEvent(QFocusEvent *event)
{
    // The border's width and colour and the label's colour all follow hasFocus().
    update();
    QWidget::focusInEvent(event);
}

void SelectFieldBase::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace corvane
