#include "widgets/lazy_column.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

LazyColumn::LazyColumn(QScrollArea *scroll, int rowCount, RowMaker makeRow, QWidget *parent,
                       Placement placement)
    : QWidget(parent)
    , _scroll(scroll)
    , _rowCount(std::max(rowCount, 0))
    , _makeRow(std::move(makeRow))
    , _batches(new QVBoxLayout(this))
{
    _batches->setContentsMargins(0, 0, 0, 0);
    _batches->setSpacing(0);
    _batches->addStretch(1);
    _makeBatch();
    if (scroll) {
        // A bar shown "as needed" makes the area measure a content of wrapped
        // text at each width from the full one down by the bar's, a pixel at a
        // time, on every layout change, and every row again at each width.
        // A list longer than one batch needs the bar anyway. A part of the
        // content leaves the bar to the rest.
        if (_rowCount > batchSize && placement == Placement::WholeContent)
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QScrollBar *bar = scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &LazyColumn::_fillView);
        connect(bar, &QScrollBar::rangeChanged, this, &LazyColumn::_fillView);
    }
}

void LazyColumn::makeRowsThrough(int row)
{
    while (_made <= std::min(row, _rowCount - 1))
        _makeBatch();
}

QSize LazyColumn::sizeHint() const
{
    return _batches->hasHeightForWidth() ? QSize(_batches->sizeHint().width(), heightForWidth(width()))
                                         : QWidget::sizeHint();
}

QSize LazyColumn::minimumSizeHint() const
{
    return _batches->hasHeightForWidth() ? QSize(_batches->minimumSize().width(), 0) : QWidget::minimumSizeHint();
}

void LazyColumn::_makeBatch()
{
    if (_made >= _rowCount)
        return;
    auto *batch = new QWidget(this);
    auto *column = new QVBoxLayout(batch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int end = std::min(_made + batchSize, _rowCount);
    for (; _made < end; ++_made)
        _makeRow(_made, column);
    _batches->insertWidget(_batches->count() - 1, batch);

    // New widgets join the focus chain at its end (after the rest of the
    // window); put this batch's right behind the rows before it.
    const QList<QWidget *> widgets = batch->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (_lastFocusable)
            QWidget::setTabOrder(_lastFocusable, widget);
        _lastFocusable = widget;
    }
}

void LazyColumn::_fillView()
{
    // Another content may have taken the area's place meanwhile.
    QWidget *content = _scroll ? _scroll->widget() : nullptr;
    if (!content || (content != this && !content->isAncestorOf(this)) || _made >= _rowCount)
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // Where the rows made so far end in the content. Before the column is
    // laid out its height is a default one, far short of its rows: the
    // height they ask for counts then.
    const int madeHeight = std::max(height(), sizeHint().height());
    const int madeEnd = content == this ? madeHeight : mapTo(content, QPoint(0, madeHeight)).y();
    // A screenful ahead, so that scrolling meets made rows; the new batch
    // changes the bar's range, which brings the next check.
    if (bar->value() + 3 * _scroll->viewport()->height() >= madeEnd)
        _makeBatch();
}

} // namespace corvane
