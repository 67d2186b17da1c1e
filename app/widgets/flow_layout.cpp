/*
 * Lays items out in lines from left to right, with one routine, _arrange, for measuring and for
 * placing: heightForWidth runs it without moving anything, setGeometry runs it for real, so the
 * height asked for matches the lines made. The layout owns its items and deletes them in its
 * destructor; takeAt passes an item to the caller, who then has to delete it.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

namespace corvane {

FlowLayout::FlowLayout(QWidget *parent, int gap)
    : QLayout(parent)
    , _gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

void FlowLayout::clearLater()
{
    while (QLayoutItem *item = takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget is fetched and scheduled
        // for deletion before the item goes.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    invalidate();
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // As wide as all items in one line; the height follows the real width.
    QSize size;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        size.rwidth() += (size.width() > 0 ? _gap : 0) + hint.width();
        size.setHeight(qMax(size.height(), hint.height()));
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int FlowLayout::_arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        if (size.width() > area.width()) {
            // Narrowed to the line, wrapped text takes more lines.
            size.setWidth(area.width());
            if (item->hasHeightForWidth())
                size.setHeight(item->heightForWidth(size.width()));
        }
        // The first item of a line stays there however wide it is, which avoids an empty line.
        // QRect::right() is the last pixel inside, hence the + 1. With a width of 100 and a gap of
        // 8, items 40, 40 and 30 wide get x 0, 48 and 96; 96 + 30 exceeds 100, so the third starts
        // a new line.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _gap;
        lineHeight = qMax(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - area.y() + m.top() + m.bottom();
}

} // namespace corvane
