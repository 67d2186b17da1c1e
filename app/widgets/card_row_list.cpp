/*
 * Shows cards and group headers as painted rows of one list view and turns clicks and keys on a
 * card into signals that carry its key. The model holds the rows and the selected key; the
 * delegate reads a whole row and its selected state through two custom roles, then measures and
 * paints it. Measuring and painting add up the same paddings, fonts and gaps, so they have to
 * change together. The view sets no selection itself: a receiver of its signals does that through
 * the model.
 */
#include "widgets/card_row_list.h"

#include "theme/lumenary_theme.h"
#include "theme/material_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace corvane {

namespace {

// Padding and gaps enter cardHeight() as well as paint(), and menuRect() places the button by
// them. The bare numbers in those methods have no such link and must be matched by hand.
constexpr int kPad = 14;
constexpr int kGap = 10;
constexpr int kLineGap = 4;
constexpr int kRadius = 18;
constexpr int kMenuSize = 32;
constexpr int kPillHeight = 20;

QFont sized(TextRole role, int pixelSize, QFont::Weight weight)
{
    QFont font = LumenaryTheme::font(role);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Used for measuring and for painting alike; a different font in one of them would cut text or
// leave a hole.
QFont titleFont(const CardRow &row)
{
    return sized(TextRole::TitleSmall, row.titlePixelSize, QFont::Bold);
}

QFont lineFont(const CardLine &line)
{
    return sized(TextRole::BodyMedium, line.pixelSize, QFont::Normal);
}

// Plays no part in cardHeight(), since a pill is kPillHeight tall whatever its font.
QFont pillFont()
{
    return sized(TextRole::LabelMedium, 11, QFont::Bold);
}

// Follows the steps of y in paint(). With a title 17 high, two lines of 16 and a pill: 14 + 17 + 2
// * (4 + 16) + 28 + 14 + 10 = 123.
int cardHeight(const CardRow &row)
{
    // A header's 12 extra pixels are 8 above the text, where paint() starts it, and 4 below.
    if (row.kind == CardRow::Kind::Header)
        return QFontMetrics(sized(TextRole::LabelLarge, 13, QFont::Bold)).height() + 12;
    int height = kPad + QFontMetrics(titleFont(row)).height();
    for (const CardLine &line : row.lines)
        height += kLineGap + QFontMetrics(lineFont(line)).height();
    if (row.pill)
        height += 8 + kPillHeight;
    // The gap to the next card belongs to the row's own height; paint() leaves that strip empty.
    return height + kPad + kGap;
}

class CardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // As wide as the list, so that every card spans it.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // Without a view in the option, the width falls back to the rectangle that was passed in.
        const int width = view ? view->viewport()->width() : option.rect.width();
        return { width, cardHeight(index.data(CardRowModel::RowRole).value<CardRow>()) };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const CardRow row = index.data(CardRowModel::RowRole).value<CardRow>();
        // Balanced by a restore on both ways out, the early return for headers included; otherwise
        // font, pen and brush would leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (row.kind == CardRow::Kind::Header) {
            painter->setFont(sized(TextRole::LabelLarge, 13, QFont::Bold));
            painter->setPen(LumenaryColors::inkMuted());
            painter->drawText(option.rect.adjusted(2, 8, 0, 0), Qt::AlignLeft | Qt::AlignTop, row.title);
            painter->restore();
            return;
        }
        const bool selected = index.data(CardRowModel::SelectedRole).toBool();
        // Takes the gap off the bottom, then moves in by half a pixel so that the one-pixel border
        // falls on whole pixels and is not smeared over two. A row 123 high gives a card of 113.
        const QRectF box = QRectF(option.rect.adjusted(0, 0, 0, -kGap)).adjusted(0.5, 0.5, -0.5, -0.5);
        // Selection wins over chipFill.
        QColor fill = selected ? LumenaryColors::selectedWash()
                               : (row.chipFill ? LumenaryColors::chip() : LumenaryColors::surface());
        painter->setPen(QPen(selected ? LumenaryColors::teal() : LumenaryColors::border(), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(box, kRadius, kRadius);
        // The focus ring marks the view's current row, which the keys act on; it is independent of
        // the selected key. The brush is cleared first, or the ring would be filled over the card.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(LumenaryColors::tealDark(), 2, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(4, 4, -4, -4), kRadius - 4, kRadius - 4);
        }

        // A menu button takes 36 pixels from the text. In a row spanning x 0 to 399, the text is
        // 335 wide with the button and 371 without.
        const int right = option.rect.right() - kPad - (row.hasMenu ? kMenuSize + 4 : 0);
        int y = option.rect.top() + kPad;
        const int left = option.rect.left() + kPad;
        const int width = right - left;
        const QFont title = titleFont(row);
        painter->setFont(title);
        painter->setPen(selected ? LumenaryColors::tealDark() : LumenaryColors::ink());
        const QFontMetrics titleMetrics(title);
        // Drawing at a point sets the baseline, so the ascent is added to y, which tracks the top
        // of the line.
        painter->drawText(left, y + titleMetrics.ascent(),
                          titleMetrics.elidedText(row.title, Qt::ElideRight, width));
        y += titleMetrics.height();
        for (const CardLine &line : row.lines) {
            const QFont font = lineFont(line);
            const QFontMetrics metrics(font);
            y += kLineGap;
            painter->setFont(font);
            painter->setPen(line.muted ? LumenaryColors::inkSubtle() : LumenaryColors::ink());
            painter->drawText(left, y + metrics.ascent(),
                              metrics.elidedText(line.text, Qt::ElideRight, width));
            y += metrics.height();
        }
        if (row.pill) {
            y += 8;
            const QFont font = pillFont();
            const QFontMetrics metrics(font);
            const QRectF pill(left, y, metrics.horizontalAdvance(*row.pill) + 16, kPillHeight);
            painter->setPen(Qt::NoPen);
            painter->setBrush(LumenaryColors::color(row.pillFill));
            painter->drawRoundedRect(pill, 8, 8);
            painter->setFont(font);
            painter->setPen(LumenaryColors::color(row.pillText));
            painter->drawText(pill, Qt::AlignCenter, *row.pill);
        }
        if (row.hasMenu) {
            // Asks the view for the rectangle that mouseReleaseEvent() also tests, so the icon and
            // its click area stay together.
            const auto *view = qobject_cast<const CardRowList *>(option.widget);
            const QRect menu = view ? view->menuRect(index.row()) : QRect();
            QFont icons(kIconFamily);
            icons.setPixelSize(22);
            painter->setFont(icons);
            painter->setPen(LumenaryColors::inkMuted());
            painter->drawText(menu, Qt::AlignCenter, QString(QChar(char16_t(0xe5d4)))); // more_vert
        }
        painter->restore();
    }
};

} // namespace

// A reset makes the view drop its current row, so equal rows return early. The selected key is
// left alone and applies to the new rows too.
void CardRowModel::setRows(const QList<CardRow> &rows)
{
    if (rows == _rows)
        return;
    beginResetModel();
    _rows = rows;
    endResetModel();
}

// Repaints at most two rows, the one losing the selection and the one gaining it. A key that no
// card has is still stored, and takes effect once setRows() brings such a card.
void CardRowModel::setSelectedKey(const QString &key)
{
    if (key == _selectedKey)
        return;
    const int before = rowOf(_selectedKey);
    _selectedKey = key;
    const int after = rowOf(key);
    for (const int row : { before, after }) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), { SelectedRole });
    }
}

// Scans from the top, passing over headers; the empty key stands for no selection and finds
// nothing.
int CardRowModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows.at(i).kind == CardRow::Kind::Card && _rows.at(i).key == key)
            return i;
    }
    return -1;
}

int CardRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant CardRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const CardRow &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    // Joins what is painted as text, so a card titled "Visit" with the line "Monday" and the pill
    // "New" reads "Visit, Monday, New".
    case Qt::AccessibleTextRole: {
        QStringList parts { row.title };
        for (const CardLine &line : row.lines)
            parts.append(line.text);
        if (row.pill)
            parts.append(*row.pill);
        return parts.join(QStringLiteral(", "));
    }
    case RowRole:
        return QVariant::fromValue(row);
    case SelectedRole:
        return row.kind == CardRow::Kind::Card && !_selectedKey.isEmpty() && row.key == _selectedKey;
    default:
        return {};
    }
}

Qt::ItemFlags CardRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= _rows.size()
        || _rows.at(index.row()).kind == CardRow::Kind::Header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

CardRowList::CardRowList(QWidget *parent)
    : QListView(parent)
    , _model(new CardRowModel(this))
{
    setModel(_model);
    setItemDelegate(new CardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own selection is off because the selected card is kept by key in the model; the current
    // row still moves with the keys.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // Lays the rows out again on a resize, which makes sizeHint() pick up the new viewport width.
    setResizeMode(QListView::Adjust);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

// Follows scrolling, as it starts from the row's visual rectangle. For a row spanning x 0 to 399
// with its top at 0, the button covers x 359 to 390 and y 8 to 39.
QRect CardRowList::menuRect(int row) const
{
    const QRect rect = visualRect(_model->index(row));
    return { rect.right() - kPad - kMenuSize + 6, rect.top() + 8, kMenuSize, kMenuSize };
}

void CardRowList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The place of the release decides which card is meant.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // Copied: a handler may replace the rows.
    const CardRow row = _model->rows().at(index.row());
    if (row.kind != CardRow::Kind::Card)
        return;
    if (row.hasMenu && menuRect(index.row()).contains(event->position().toPoint()))
        Q_EMIT menuRequested(row.key);
    else
        Q_EMIT cardActivated(row.key);
}

void CardRowList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    const bool onCard = index.isValid() && _model->rows().at(index.row()).kind == CardRow::Kind::Card;
    if (onCard) {
        // Copied for the same reason as in mouseReleaseEvent(): a receiver may replace the rows
        // while the key is in use.
        const CardRow row = _model->rows().at(index.row());
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space) {
            Q_EMIT cardActivated(row.key);
            // A handled key stops here; the rest, such as the arrows, reach QListView below.
            return;
        }
        if (row.hasMenu
            && (event->key() == Qt::Key_Menu
                || (event->key() == Qt::Key_F10 && event->modifiers().testFlag(Qt::ShiftModifier)))) {
            Q_EMIT menuRequested(row.key);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace corvane
