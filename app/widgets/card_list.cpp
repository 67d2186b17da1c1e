#include "widgets/card_list.h"

#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kLineGap = 3;
constexpr int kAvatar = 40;
constexpr int kHeadingTop = 10;
constexpr int kHeadingBottom = 6;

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
    QString rest = note.simplified();
    while (!rest.isEmpty() && lines.size() < 2) {
        if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= width) {
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // The longest run of whole words that fits the first line.
        int cut = rest.size();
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

int textLeft(const CardListItem &item)
{
    return kPadX + (item.initial.isEmpty() ? 0 : kAvatar + 12);
}

} // namespace

// ---- Model

void CardListModel::setItems(const QList<CardListItem> &items)
{
    if (items == _items)
        return;
    beginResetModel();
    _items = items;
    endResetModel();
}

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
        if (item.kind == CardListItem::Kind::Card && _selectedKey == item.key)
            parts.append(QStringLiteral("selected"));
        return parts.join(QStringLiteral(", "));
    }
    case ItemRole:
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
    const auto *model = qobject_cast<const CardListModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const CardListItem &item = model->items().at(index.row());
    const int width = std::max(option.rect.width(), 200);
    if (item.kind == CardListItem::Kind::Heading) {
        const int top = index.row() == 0 ? 0 : kHeadingTop;
        return { width, top + QFontMetrics(headingFont()).height() + kHeadingBottom };
    }
    const QFontMetrics title(titleFont());
    const QFontMetrics line(lineFont());
    int height = kPadY + title.height();
    height += int(item.lines.size()) * (kLineGap + line.height());
    if (!item.note.isEmpty()) {
        const int textWidth = width - textLeft(item) - kPadX;
        height += int(noteLines(item.note, line, textWidth).size()) * (kLineGap + line.height());
    }
    height += kPadY;
    if (!item.initial.isEmpty())
        height = std::max(height, kAvatar + 2 * kPadY);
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
        painter->restore();
        return;
    }

    const bool selected = index.data(CardListModel::SelectedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QRectF box = QRectF(option.rect.adjusted(0, 0, 0, -gap)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected ? LumenaryColors::selectedWash() : LumenaryColors::surface();
    if (!selected && hovered)
        fill = LumenaryColors::chip();
    painter->setPen(QPen(selected ? LumenaryColors::teal() : LumenaryColors::border(), 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(LumenaryColors::tealDark(), 2, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(4, 4, -4, -4), radius - 4, radius - 4);
    }

    const int left = option.rect.left() + textLeft(item);
    const int width = option.rect.right() - kPadX - left;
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
    painter->setPen(LumenaryColors::inkSubtle());
    QStringList lines;
    for (const QString &text : item.lines)
        lines.append(line.elidedText(text, Qt::ElideRight, width));
    if (!item.note.isEmpty())
        lines += noteLines(item.note, line, width);
    for (const QString &text : lines) {
        y += kLineGap;
        painter->drawText(QRect(left, y, width, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += line.height();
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
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(this, &QAbstractItemView::clicked, this, &CardListView::_activate);
}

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
    return row < 0 ? QRect() : visualRect(_model->index(row));
}

void CardListView::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (press && currentIndex().isValid()) {
        _activate(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CardListView::_activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const CardListItem &item = _model->items().at(index.row());
    if (item.kind == CardListItem::Kind::Card)
        Q_EMIT cardActivated(item.key);
}

} // namespace corvane
