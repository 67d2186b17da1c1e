/*
 * Shows a scrolling list of headings and cards that the delegate paints by hand, without a widget
 * per card. The view hands items to the model; the delegate reads them back by row, first to
 * measure a row and then to paint it, and both passes must use the same fonts, gaps and text width
 * or the text will not fit its row. Clicks and keys end in one of two signals that carry a card's
 * key. The highlighted card is the model's selected key, which is separate from Qt's own selection
 * and from the current index that the keyboard moves.
 */
#include "widgets/card_list.h"

#include "theme/lumenary_theme.h"
#include "theme/material_icons.h"
#include "widgets/kit_accessibility.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace corvane {

namespace {

// Measuring and painting share these distances, so a change here moves both together. Numbers
// written out in the functions below, such as the 12 after the avatar, have to be kept in step by
// hand.
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kLineGap = 3;
constexpr int kAvatar = 40;
constexpr int kHeadingTop = 10;
constexpr int kHeadingBottom = 6;
constexpr int kMenuSize = 32;
constexpr int kPillGap = 8;
constexpr int kPillHeight = 20;

// The fonts are built from the theme at each call, so a row measured or painted after a theme
// change uses the new one.
QFont titleFont()
{
    QFont font = LumenaryTheme::font(TextRole::TitleSmall);
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    return font;
}

QFont lineFont()
{
    return LumenaryTheme::font(TextRole::BodySmall);
}

QFont pillFont()
{
    QFont font = LumenaryTheme::font(TextRole::LabelMedium);
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

QFont headingFont()
{
    QFont font = LumenaryTheme::font(TextRole::LabelMedium);
    font.setWeight(QFont::Bold);
    return font;
}

// The note cut to at most two lines of the width, the last with an ellipsis.
QStringList noteLines(const QString &note, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    // Turns line breaks and runs of spaces into single spaces, so a note of blanks alone yields no
    // lines.
    QString rest = note.simplified();
    while (!rest.isEmpty() && lines.size() < 2) {
        // The second line takes all that is left and is elided if too long; a note that fits whole
        // ends here as the first line.
        if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= width) {
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // The longest run of whole words that fits the first line.
        int cut = rest.size();
        // Steps back one space at a time. If only "take with" fits of "take with food daily", cut
        // goes 20, 14, 9; the first line is "take with" and "food daily" is left over. With no
        // space to find, cut becomes -1 and the loop ends.
        while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width)
            cut = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
        if (cut <= 0) {
            // One word wider than the line.
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

// Text starts at 16 without an initial, and at 16 + 40 + 12 = 68 beside the avatar circle.
int textLeft(const CardListItem &item)
{
    return kPadX + (item.initial.isEmpty() ? 0 : kAvatar + 12);
}

// The room the text has between the card's left part and its right padding
// (and its actions button).
int textWidth(const CardListItem &item, int cardWidth)
{
    // A card 320 wide with an initial and a menu label leaves 320 - 68 - 16 - 36 = 200.
    return cardWidth - textLeft(item) - kPadX - (item.menuLabel.isEmpty() ? 0 : kMenuSize + 4);
}

// Serves painting, clicks and the tooltip alike, so the spot that reacts is the spot drawn. For a
// card at 0, 0 that is 320 wide, right() is 319 and the box starts at 319 - 16 - 32 + 6 = 277,
// clear of text that ends at 268.
QRect menuBox(const QRect &card)
{
    return { card.right() - kPadX - kMenuSize + 6, card.top() + 8, kMenuSize, kMenuSize };
}

} // namespace

// ---- Model

void CardListModel::setItems(const QList<CardListItem> &items)
{
    // A reset makes the view drop its current index, so an equal list is not worth one.
    if (items == _items)
        return;
    beginResetModel();
    _items = items;
    endResetModel();
}

// Headings are passed over even if they carry the key. With duplicate keys the first card wins; -1
// means no card has it.
int CardListModel::rowOfKey(const QString &key) const
{
    for (int row = 0; row < _items.size(); ++row) {
        if (_items.at(row).kind == CardListItem::Kind::Card && _items.at(row).key == key)
            return row;
    }
    return -1;
}

void CardListModel::setSelectedKey(const std::optional<QString> &key)
{
    if (key == _selectedKey)
        return;
    // Both rows are reported, the card that loses the highlight and the one that gains it. A key
    // without a card is still stored, so the card shows as selected once a later list contains it.
    const int before = _selectedKey ? rowOfKey(*_selectedKey) : -1;
    _selectedKey = key;
    const int after = key ? rowOfKey(*key) : -1;
    for (const int row : { before, after }) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), { SelectedRole });
    }
}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const CardListItem &item = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.title;
    case Qt::AccessibleDescriptionRole: {
        QStringList parts = item.lines;
        if (!item.note.isEmpty())
            parts.append(item.note);
        if (item.pill)
            parts.append(*item.pill);
        // An empty _selectedKey equals no key, not even an empty one.
        if (item.kind == CardListItem::Kind::Card && _selectedKey == item.key)
            parts.append(QStringLiteral("selected"));
        return parts.join(QStringLiteral(", "));
    }
    case ItemRole:
        // Holds the row number, not the item; the delegate fetches the item through items().
        return QVariant::fromValue(index.row());
    case SelectedRole:
        return item.kind == CardListItem::Kind::Card && _selectedKey == item.key;
    default:
        return {};
    }
}

Qt::ItemFlags CardListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return Qt::NoItemFlags;
    if (_items.at(index.row()).kind == CardListItem::Kind::Heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- Delegate

QSize CardListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Works only when the view is set directly on a CardListModel; behind a proxy model the cast
    // gives null and the base class measures instead.
    const auto *model = qobject_cast<const CardListModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const CardListItem &item = model->items().at(index.row());
    // As wide as the list, so that every card spans it and a note wraps
    // where it is painted.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The floor of 200 keeps at least 200 - 68 - 16 - 36 = 80 pixels of text width while the view
    // is still very narrow.
    const int width = std::max(view ? view->viewport()->width() : option.rect.width(), 200);
    if (item.kind == CardListItem::Kind::Heading) {
        // The first row needs no space above it; paint makes the same choice.
        const int top = index.row() == 0 ? 0 : kHeadingTop;
        return { width, top + QFontMetrics(headingFont()).height() + kHeadingBottom };
    }
    const QFontMetrics title(titleFont());
    const QFontMetrics line(lineFont());
    int height = kPadY + title.height();
    height += int(item.lines.size()) * (kLineGap + line.height());
    if (!item.note.isEmpty())
        height += int(noteLines(item.note, line, textWidth(item, width)).size()) * (kLineGap + line.height());
    if (item.pill)
        height += kPillGap + kPillHeight;
    height += kPadY;
    // A card with an initial is at least 40 + 24 = 64 high, so the circle keeps its padding even
    // beside a lone title.
    if (!item.initial.isEmpty())
        height = std::max(height, kAvatar + 2 * kPadY);
    // The gap between cards belongs to the row itself, and paint leaves it blank at the bottom.
    return { width, height + gap };
}

void CardListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CardListModel *>(index.model());
    if (!model)
        return;
    const CardListItem &item = model->items().at(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (item.kind == CardListItem::Kind::Heading) {
        const int top = index.row() == 0 ? 0 : kHeadingTop;
        painter->setFont(headingFont());
        painter->setPen(LumenaryColors::ink());
        const QRect text = option.rect.adjusted(2, top, 0, -kHeadingBottom);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(headingFont()).elidedText(item.title, Qt::ElideRight, text.width()));
        // This early return needs its own restore to balance the save above.
        painter->restore();
        return;
    }

    const bool selected = index.data(CardListModel::SelectedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Cuts off the gap, then moves in by half a pixel so that the one-pixel outline falls on whole
    // pixels instead of blurring over two.
    const QRectF box = QRectF(option.rect.adjusted(0, 0, 0, -gap)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection wins over hover. A card with chipFill already has the hover colour, so hovering
    // does not change it.
    QColor fill = selected ? LumenaryColors::selectedWash()
                           : (item.chipFill || hovered ? LumenaryColors::chip() : LumenaryColors::surface());
    painter->setPen(QPen(selected ? LumenaryColors::teal() : LumenaryColors::border(), 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(LumenaryColors::tealDark(), 2, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        // The focus ring lies 4 inside the card, and its radius is 4 less so that the corners run
        // parallel.
        painter->drawRoundedRect(box.adjusted(4, 4, -4, -4), radius - 4, radius - 4);
    }

    const int left = option.rect.left() + textLeft(item);
    const int width = textWidth(item, option.rect.width());
    // y is the top of the next thing to draw. The circle leaves it alone, so the title starts
    // level with the circle's top.
    int y = option.rect.top() + kPadY;
    if (!item.initial.isEmpty()) {
        const QRectF circle(option.rect.left() + kPadX, y, kAvatar, kAvatar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(LumenaryColors::tealTint());
        painter->drawEllipse(circle);
        QFont letter = titleFont();
        letter.setPixelSize(16);
        painter->setFont(letter);
        painter->setPen(LumenaryColors::tealDark());
        painter->drawText(circle, Qt::AlignCenter, item.initial);
    }

    const QFontMetrics title(titleFont());
    painter->setFont(titleFont());
    painter->setPen(selected ? LumenaryColors::tealDark() : LumenaryColors::ink());
    painter->drawText(QRect(left, y, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      title.elidedText(item.title, Qt::ElideRight, width));
    y += title.height();

    const QFontMetrics line(lineFont());
    painter->setFont(lineFont());
    // Moves y by the gap plus the line height, the amount sizeHint counts for each line; it draws
    // in whatever pen is set at the time.
    const auto drawLine = [&](const QString &text) {
        y += kLineGap;
        painter->drawText(QRect(left, y, width, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += line.height();
    };
    painter->setPen(LumenaryColors::inkSubtle());
    for (const QString &text : item.lines)
        drawLine(line.elidedText(text, Qt::ElideRight, width));
    if (!item.note.isEmpty()) {
        painter->setPen(item.noteMuted ? LumenaryColors::inkSubtle() : LumenaryColors::ink());
        // The same split as in sizeHint: with the row as wide as the viewport it gives the same
        // number of lines, so the note fits the height reserved.
        for (const QString &text : noteLines(item.note, line, width))
            drawLine(text);
    }

    if (item.pill) {
        y += kPillGap;
        const QFontMetrics metrics(pillFont());
        // The 16 leaves 8 pixels on either side of the text.
        const QRectF pill(left, y, metrics.horizontalAdvance(*item.pill) + 16, kPillHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(LumenaryColors::color(item.pillFill));
        painter->drawRoundedRect(pill, 8, 8);
        painter->setFont(pillFont());
        painter->setPen(LumenaryColors::color(item.pillText));
        painter->drawText(pill, Qt::AlignCenter, *item.pill);
    }

    if (!item.menuLabel.isEmpty()) {
        // The menu button is only a character of the icon font, not a widget; the view works out
        // clicks on it from the same box.
        QFont icons(kIconFamily);
        icons.setPixelSize(22);
        painter->setFont(icons);
        painter->setPen(LumenaryColors::inkMuted());
        painter->drawText(menuBox(option.rect), Qt::AlignCenter,
                          QString(QChar(char16_t(0xe5d4)))); // more_vert
    }
    painter->restore();
}

// ---- View

CardListView::CardListView(const QString &accessibleName, QWidget *parent)
    : QListView(parent)
    , _model(new CardListModel(this))
{
    setAccessibleName(accessibleName);
    setModel(_model);
    setItemDelegate(new CardListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Qt's selection is off because the highlight comes from setSelectedKey; a click alone does
    // not mark a card, the owner has to set the key.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list longer than its pane says there is more below.
    showSlimScrollBar(this);
    setUniformItemSizes(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Heights follow the width: a note wraps to the width it has.
    setResizeMode(QListView::Adjust);
    // Without tracking, the mouse is reported only while a button is held, and cards could not
    // light up under the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QAbstractItemView::clicked, this, &CardListView::_clicked);
    installKitAccessibility(this);
}

// Keeps the keyboard's place across a reset by remembering the current card's key and looking it
// up in the new list, even if the card has moved. If the key is gone, or the current row was a
// heading, nothing is restored.
void CardListView::setItems(const QList<CardListItem> &items)
{
    const QModelIndex current = currentIndex();
    const QString currentKey = current.isValid() ? _model->items().value(current.row()).key : QString();
    _model->setItems(items);
    if (!currentKey.isEmpty()) {
        const int row = _model->rowOfKey(currentKey);
        if (row >= 0)
            setCurrentIndex(_model->index(row));
    }
}

void CardListView::setSelectedKey(const std::optional<QString> &key)
{
    _model->setSelectedKey(key);
}

QRect CardListView::cardRect(const QString &key) const
{
    const int row = _model->rowOfKey(key);
    // In viewport coordinates, with the blank gap below the card included; a null rectangle if no
    // card has the key.
    return row < 0 ? QRect() : visualRect(_model->index(row));
}

QRect CardListView::menuRect(const QString &key) const
{
    const int row = _model->rowOfKey(key);
    return row < 0 ? QRect() : _menuRect(_model->index(row));
}

QRect CardListView::_menuRect(const QModelIndex &index) const
{
    // An empty rectangle contains no point, so callers can test a position against it without
    // first checking the index or the label.
    if (!index.isValid() || _model->items().at(index.row()).menuLabel.isEmpty())
        return {};
    return menuBox(visualRect(index));
}

void CardListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Read by the click that the base class reports.
    _releasedAt = event->position().toPoint();
    QListView::mouseReleaseEvent(event);
}

// Return, Enter and Space act like a click on the card's body, and are consumed even on a heading,
// where _activate does nothing. The Menu key and Shift+F10 stand in for the menu button; on a row
// without one they go on to the base class, as do all other keys.
void CardListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool press
        = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    const bool menu = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers().testFlag(Qt::ShiftModifier));
    if (press && current.isValid()) {
        _activate(current);
        event->accept();
        return;
    }
    if (menu && current.isValid()) {
        const CardListItem &item = _model->items().at(current.row());
        if (item.kind == CardListItem::Kind::Card && !item.menuLabel.isEmpty()) {
            const QString key = item.key; // a handler may replace the items
            Q_EMIT menuRequested(key);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

bool CardListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Viewport coordinates, the same as indexAt and _menuRect use.
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        const QModelIndex index = indexAt(at);
        if (_menuRect(index).contains(at)) {
            // The rectangle passed last makes the tip vanish once the pointer leaves the menu
            // button.
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                               plainToolTip(_model->items().at(index.row()).menuLabel), viewport(),
                               _menuRect(index));
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

// The clicked signal brings no position, so the stored release point decides. With the box at 277,
// 8 and 32 wide, a release at 290, 20 asks for the menu and one at 100, 20 activates the card.
void CardListView::_clicked(const QModelIndex &index)
{
    if (!index.isValid() || !_menuRect(index).contains(_releasedAt)) {
        _activate(index);
        return;
    }
    const QString key = _model->items().at(index.row()).key; // a handler may replace the items
    Q_EMIT menuRequested(key);
}

// Mouse and keyboard both end here, so the rule that headings do not react is kept in one place.
void CardListView::_activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const CardListItem &item = _model->items().at(index.row());
    if (item.kind != CardListItem::Kind::Card)
        return;
    const QString key = item.key; // a handler may replace the items
    Q_EMIT cardActivated(key);
}

} // namespace corvane
