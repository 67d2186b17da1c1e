/*
 * Packs items in their order into one to three columns of equal width. heightForWidth() and
 * setGeometry() share _arrange(), one to measure and one to place, so the height promised to the
 * parent is the height used.
 */
#include "widgets/masonry_layout.h"

#include <QWidget>

#include <algorithm>

namespace corvane {

MasonryLayout::MasonryLayout(QWidget *parent, int gap)
    : QLayout(parent)
    , _gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

MasonryLayout::~MasonryLayout()
{
    // Items belong to the layout from addItem() on, until takeAt() hands one back to its caller.
    qDeleteAll(_items);
}

int MasonryLayout::columnsForWidth(int width)
{
    if (width >= 1100)
        return 3;
    if (width >= 640)
        return 2;
    return 1;
}

void MasonryLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    invalidate();
}

QLayoutItem *MasonryLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *MasonryLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    invalidate();
    return _items.takeAt(index);
}

int MasonryLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize MasonryLayout::sizeHint() const
{
    return minimumSize();
}

QSize MasonryLayout::minimumSize() const
{
    // The largest minimum of a single item, not a sum. The stacked height comes from
    // heightForWidth().
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void MasonryLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int MasonryLayout::_arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsForWidth(area.width());
    const int columnWidth = qMax(0, (area.width() - (columns - 1) * _gap) / columns);
    QList<int> heights(columns, 0);
    // With 800 px and a gap of 14 there are two columns of 393. Heights 200, 100 and 50 go to
    // columns 0, 1 and 1, the last at y 114. On a tie min_element picks the leftmost column.
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const int column
            = static_cast<int>(std::min_element(heights.cbegin(), heights.cend()) - heights.cbegin());
        const int itemHeight
            = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
        if (apply) {
            const int x = area.x() + column * (columnWidth + _gap);
            item->setGeometry(QRect(x, area.y() + heights[column], columnWidth, itemHeight));
        }
        heights[column] += itemHeight + _gap;
    }
    const int tallest = *std::max_element(heights.cbegin(), heights.cend());
    const QMargins m = contentsMargins();
    // Drops the gap added after the last item. With no items this would be negative, hence qMax.
    return qMax(0, tallest - _gap) + m.top() + m.bottom();
}

} // namespace corvane
