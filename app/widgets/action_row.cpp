/*
 * Lays out a row of an optional lead, a text and buttons, with the buttons at the right while the
 * text keeps enough width beside them and under the text otherwise. The measuring and the placing
 * share one routine, _arrange, which heightForWidth runs without touching a widget and setGeometry
 * runs to place the parts, so the height promised and the layout drawn follow the same choice.
 * That choice rests on the width of the widest word in the text, cached until invalidate is
 * called. The setters therefore end in invalidate, directly or through addItem.
 */
#include "widgets/action_row.h"

#include "widgets/elided_label.h"
#include "widgets/text_label.h"

#include <QWidget>

#include <algorithm>

namespace corvane {

namespace {

// Between two buttons, and between the text and the buttons under it.
constexpr int kActionGap = 8;
constexpr int kGapUnderText = 8;
// Between the lead, the text and the buttons beside it, unless set.
constexpr int kDefaultSpacing = 10;

// Raises widest to the longest word of the label itself or of labels nested in the widget, and
// never lowers it, so one variable can collect over several calls.
void addWordWidths(const QWidget *widget, int &widest)
{
    if (widget->isHidden())
        return;
    // The cast gives null when the widget is not itself a label; the null stays in the list and is
    // skipped below.
    QList<const TextLabel *> labels { qobject_cast<const TextLabel *>(widget) };
    for (const TextLabel *label : widget->findChildren<const TextLabel *>())
        labels.append(label);
    for (const TextLabel *label : std::as_const(labels)) {
        // A label that elides ends in "…" at any width rather than break a word.
        if (label && !label->isHidden() && !qobject_cast<const ElidedLabel *>(label))
            widest = std::max(widest, label->widestWord());
    }
}

// Walks nested layouts down to their widgets; spacers are neither widget nor layout and add
// nothing.
void addWordWidths(QLayoutItem *item, int &widest)
{
    if (const QWidget *widget = item->widget()) {
        addWordWidths(widget, widest);
    } else if (const QLayout *layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            addWordWidths(layout->itemAt(i), widest);
    }
}

} // namespace

ActionRow::ActionRow(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(kDefaultSpacing);
}

ActionRow::~ActionRow()
{
    delete _lead;
    delete _text;
    qDeleteAll(_actions);
}

// Replacing a lead deletes only its layout item: the earlier widget lives on under its parent but
// is no longer placed here.
void ActionRow::setLead(QWidget *lead)
{
    delete _lead;
    addChildWidget(lead);
    _lead = new QWidgetItem(lead);
    invalidate();
}

void ActionRow::setText(QWidget *text)
{
    delete _text;
    addChildWidget(text);
    _text = new QWidgetItem(text);
    invalidate();
}

// A layout is its own item, so it is stored without a wrapper and replacing it deletes the layout
// object itself. The one passed in must not be the one already set, as that is deleted first.
void ActionRow::setText(QLayout *text)
{
    delete _text;
    addChildLayout(text);
    _text = text;
    invalidate();
}

void ActionRow::addAction(QWidget *action)
{
    // QLayout::addWidget adopts the widget, wraps it in an item and hands that to addItem below.
    addWidget(action);
}

// The whole layout counts as one action: it is measured, shown and moved to a new line as a block.
void ActionRow::addAction(QLayout *actions)
{
    addChildLayout(actions);
    addItem(actions);
}

// Affects the lead and the text as well as the buttons, but only while all share one line; stacked
// parts start at the top anyway.
void ActionRow::setActionsAtTop(bool atTop)
{
    _atTop = atTop;
    invalidate();
}

void ActionRow::addItem(QLayoutItem *item)
{
    _actions.append(item);
    invalidate();
}

int ActionRow::count() const
{
    return int(_actions.size()) + (_lead ? 1 : 0) + (_text ? 1 : 0);
}

// Indexes run lead, text, then buttons, skipping a missing lead or text so that there are no
// holes: without a lead, index 0 is the text. Qt walks a layout until this returns null, so it
// must agree with count.
QLayoutItem *ActionRow::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (QLayoutItem *item : { _lead, _text }) {
        if (!item)
            continue;
        if (index == 0)
            return item;
        --index;
    }
    return index < _actions.size() ? _actions.at(index) : nullptr;
}

// The item passes to the caller, who must delete it.
QLayoutItem *ActionRow::takeAt(int index)
{
    QLayoutItem *item = itemAt(index);
    if (!item)
        return nullptr;
    if (item == _lead)
        _lead = nullptr;
    else if (item == _text)
        _text = nullptr;
    else
        _actions.removeOne(item);
    // A nested layout is a child object of this one; without this it would still be destroyed
    // along with the row after being handed out.
    if (QLayout *layout = item->layout(); layout && layout->parent() == this)
        layout->setParent(nullptr);
    invalidate();
    return item;
}

void ActionRow::invalidate()
{
    // Minus one marks the cache as unset, since 0 is a real result for a row without text.
    _wordWidthCache = -1;
    QLayout::invalidate();
}

// The least width the text accepts before the buttons move under it: its widest word, or its own
// minimum width if that is larger.
int ActionRow::_wordWidth() const
{
    if (_wordWidthCache >= 0)
        return _wordWidthCache;
    int widest = 0;
    if (_text && !_text->isEmpty()) {
        addWordWidths(_text, widest);
        widest = std::max(widest, _text->minimumSize().width());
    }
    _wordWidthCache = widest;
    return widest;
}

// Hidden buttons are left out, so they take neither width nor a gap.
QList<QLayoutItem *> ActionRow::_shownActions() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *action : _actions) {
        if (!action->isEmpty())
            shown.append(action);
    }
    return shown;
}

// Returns the height needed, margins included, for the width of rect; geometry is set only when
// apply is true. under, if given, receives whether the buttons went below the text.
int ActionRow::_arrange(const QRect &rect, bool apply, bool *under) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int gap = std::max(0, spacing());
    QSize lead;
    int leadRoom = 0;
    if (_lead && !_lead->isEmpty()) {
        lead = _lead->sizeHint();
        leadRoom = lead.width() + gap;
    }
    const QList<QLayoutItem *> actions = _shownActions();
    int actionsWidth = 0;
    int actionsHeight = 0;
    for (const QLayoutItem *action : actions) {
        const QSize hint = action->sizeHint();
        actionsWidth += (actionsWidth > 0 ? kActionGap : 0) + hint.width();
        actionsHeight = std::max(actionsHeight, hint.height());
    }
    const bool hasText = _text && !_text->isEmpty();
    // For example, 300 wide with a 24 lead, gap 10 and buttons of 80 and 60: 300 - 34 - (10 + 148)
    // leaves 108 for the text. A widest word of 120 then stacks the row, and the text gets 266
    // instead.
    const int besideRoom = area.width() - leadRoom - (actions.isEmpty() ? 0 : gap + actionsWidth);
    const bool stacked = !actions.isEmpty() && hasText && besideRoom < _wordWidth();
    if (under)
        *under = stacked;
    const int textX = area.x() + leadRoom;
    const int textWidth = std::max(0, stacked ? area.width() - leadRoom : besideRoom);
    int textHeight = 0;
    if (hasText)
        textHeight = _text->hasHeightForWidth() ? _text->heightForWidth(textWidth) : _text->sizeHint().height();

    if (!stacked) {
        // One line: each part centred on the row's height, or at its top.
        // A row given more than it needs (headings of one height) centres
        // them in all of it.
        const int height = std::max({ textHeight, actionsHeight, lead.height(), apply ? area.height() : 0 });
        // In a row 40 high, a part 28 high starts 6 down when centred.
        const auto top = [&](int partHeight) { return area.y() + (_atTop ? 0 : (height - partHeight) / 2); };
        if (apply) {
            if (leadRoom > 0)
                _lead->setGeometry(QRect(area.x(), top(lead.height()), lead.width(), lead.height()));
            if (hasText)
                _text->setGeometry(QRect(textX, top(textHeight), textWidth, textHeight));
            // Buttons are set from the right edge, so they stay there whether or not there is a
            // text.
            int x = area.x() + area.width() - actionsWidth;
            for (QLayoutItem *action : actions) {
                const QSize hint = action->sizeHint();
                action->setGeometry(QRect(x, top(hint.height()), hint.width(), hint.height()));
                x += hint.width() + kActionGap;
            }
        }
        return height + margins.top() + margins.bottom();
    }

    // The buttons under the text, from where it starts, onto more lines
    // when one does not hold them.
    int y = textHeight + kGapUnderText;
    // x counts from the text's left edge and y from the top of the area, so both are offset when a
    // button is placed.
    int x = 0;
    int lineHeight = 0;
    for (QLayoutItem *action : actions) {
        QSize hint = action->sizeHint();
        // A button wider than the text column is narrowed to it rather than running past the row's
        // edge.
        hint.setWidth(std::min(hint.width(), textWidth));
        // With 200 of room, a button of 120 leaves x at 128; one of 90 would end at 218, so it
        // starts the next line.
        if (x > 0 && x + hint.width() > textWidth) {
            y += lineHeight + kActionGap;
            x = 0;
            lineHeight = 0;
        }
        if (apply)
            action->setGeometry(QRect(QPoint(textX + x, area.y() + y), hint));
        x += hint.width() + kActionGap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    if (apply) {
        if (leadRoom > 0)
            _lead->setGeometry(QRect(area.topLeft(), lead));
        _text->setGeometry(QRect(textX, area.y(), textWidth, textHeight));
    }
    // y is the top of the last line of buttons; a lead taller than text and buttons together
    // decides the height instead.
    return std::max(lead.height(), y + lineHeight) + margins.top() + margins.bottom();
}

int ActionRow::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

// The width at which everything fits on one line at its preferred size; the height is then worked
// out for that width.
QSize ActionRow::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int gap = std::max(0, spacing());
    int width = margins.left() + margins.right();
    if (_lead && !_lead->isEmpty())
        width += _lead->sizeHint().width() + gap;
    if (_text && !_text->isEmpty())
        width += _text->sizeHint().width();
    int actions = 0;
    for (const QLayoutItem *action : _shownActions())
        actions += (actions > 0 ? kActionGap : 0) + action->sizeHint().width();
    if (actions > 0)
        width += gap + actions;
    return { width, heightForWidth(width) };
}

// The height covers just the tallest single part; what a stacked row really needs at a given width
// comes from heightForWidth.
QSize ActionRow::minimumSize() const
{
    // As narrow as the text can wrap, or as the widest button, whichever is
    // wider: what is narrower than a word breaks it, what is wider stacks.
    const QMargins margins = contentsMargins();
    const int gap = std::max(0, spacing());
    QSize lead;
    if (_lead && !_lead->isEmpty())
        lead = _lead->minimumSize() + QSize(gap, 0);
    QSize least = _text && !_text->isEmpty() ? _text->minimumSize() : QSize();
    for (const QLayoutItem *action : _shownActions())
        least = least.expandedTo(action->minimumSize());
    return { lead.width() + least.width() + margins.left() + margins.right(),
             std::max(lead.height(), least.height()) + margins.top() + margins.bottom() };
}

void ActionRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // Records in _under which arrangement was really applied; the measuring calls leave it alone.
    _arrange(rect, true, &_under);
}

} // namespace corvane
