#pragma once

#include <QLayout>
#include <QList>

namespace corvane {

// Cards of unequal height packed into columns: each item goes into the
// column that is shortest so far. Three columns from 1100 px of width, two
// from 640, else one. The layout does not scroll; put it in a scroll area.
class MasonryLayout : public QLayout
{
    Q_OBJECT

public:
    static constexpr int defaultGap = 14;

    explicit MasonryLayout(QWidget *parent = nullptr, int gap = defaultGap);
    ~MasonryLayout() override;

    static int columnsForWidth(int width);

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items for the width (when apply) and returns the height.
    int _arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _gap;
};

} // namespace corvane
