#pragma once

#include "widgets/pressable.h"

#include <QList>

class QMenu;

namespace corvane {

// What the records list shows, in menu order.
enum class RecordsFilter { all, reports, visits, documents, byDay };

const QList<RecordsFilter> &recordsFilters();
// "All records", "Reports", "Visits", "Documents", "By day"
QString recordsFilterLabel(RecordsFilter filter);

// The chip over the records list that names the filter and opens the menu
// of filters. It is filled in ink while the list is narrowed.
class RecordsFilterPill : public Pressable
{
    Q_OBJECT

public:
    explicit RecordsFilterPill(QWidget *parent = nullptr);

    RecordsFilter filter() const { return _filter; }
    void setFilter(RecordsFilter filter);
    QMenu *menu() const { return _menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void filterChosen(RecordsFilter filter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _fillMenu();

    RecordsFilter _filter = RecordsFilter::all;
    QMenu *_menu;
};

} // namespace corvane
