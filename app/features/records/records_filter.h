#pragma once

#include "widgets/menu_pill.h"

#include <QList>

namespace corvane {

// What the records list shows, in menu order.
enum class RecordsFilter { all, reports, visits, documents, byDay };

const QList<RecordsFilter> &recordsFilters();
// "All records", "Reports", "Visits", "Documents", "By day"
QString recordsFilterLabel(RecordsFilter filter);

// The chip over the records list that names the filter and opens the menu
// of filters. It is filled in ink while the list is narrowed.
class RecordsFilterPill : public MenuPill
{
    Q_OBJECT

public:
    explicit RecordsFilterPill(QWidget *parent = nullptr);

    RecordsFilter filter() const { return _filter; }
    void setFilter(RecordsFilter filter);

Q_SIGNALS:
    void filterChosen(RecordsFilter filter);

private:
    void _showFilter();

    RecordsFilter _filter = RecordsFilter::all;
};

} // namespace corvane
