#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

// The content of a scroll area, or a part of it, for a list that can grow
// long: its rows are made in batches, the next batch once the view comes
// near the end of the rows made so far, so that showing the list costs a
// screenful and not the whole list. A row once made stays. Each batch lays
// out on its own, so a new batch does not lay out the rows before it again.
// Tab moves through the rows in their order, whenever they were made.
class LazyColumn : public QWidget
{
    Q_OBJECT

public:
    // Adds row `row`'s widgets (and spacing) to the column.
    using RowMaker = std::function<void(int row, QVBoxLayout *column)>;

    static constexpr int batchSize = 40;

    // The whole content of the area, or a part of it, above or below other parts.
    enum class Placement { WholeContent, PartOfContent };

    // Makes the first batch at once. The column reads the scroll area's bar
    // only while it is (within) that area's content.
    LazyColumn(QScrollArea *scroll, int rowCount, RowMaker makeRow, QWidget *parent = nullptr,
               Placement placement = Placement::WholeContent);

    int rowCount() const { return _rowCount; }
    int madeRows() const { return _made; }
    // Makes every row up to `row` (to show one far down, or to keep the
    // place of a list shown before).
    void makeRowsThrough(int row);

    // A column of wrapped text is measured at the width it has, the one its
    // scroll area asks heightForWidth for: at any other width (the preferred
    // or the narrowest one) every row would be laid out again on each change.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void _makeBatch();
    void _fillView();

    QPointer<QScrollArea> _scroll;
    int _rowCount;
    RowMaker _makeRow;
    int _made = 0;
    QVBoxLayout *_batches;
    QPointer<QWidget> _lastFocusable;
};

} // namespace corvane
