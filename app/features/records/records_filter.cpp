/*
 * Lists the record filters, names them and keeps the pill's label and menu marks in step with the
 * current one. A menu choice is only announced through filterChosen; the pill changes when its
 * owner answers with setFilter.
 */
#include "features/records/records_filter.h"

#include <QMenu>

namespace corvane {

const QList<RecordsFilter> &recordsFilters()
{
    // The pill's menu is built in this order and later matched by position.
    static const QList<RecordsFilter> filters { RecordsFilter::all, RecordsFilter::reports,
                                                RecordsFilter::visits, RecordsFilter::documents,
                                                RecordsFilter::byDay };
    return filters;
}

QString recordsFilterLabel(RecordsFilter filter)
{
    switch (filter) {
    case RecordsFilter::all:
        return QStringLiteral("All records");
    case RecordsFilter::reports:
        return QStringLiteral("Reports");
    case RecordsFilter::visits:
        return QStringLiteral("Visits");
    case RecordsFilter::documents:
        return QStringLiteral("Documents");
    case RecordsFilter::byDay:
        // Leaves the switch for the last return, so a string comes back on every path.
        break;
    }
    return QStringLiteral("By day");
}

RecordsFilterPill::RecordsFilterPill(QWidget *parent)
    : MenuPill(Glyph::FilterList, QStringLiteral("Filter records"), parent)
{
    for (const RecordsFilter filter : recordsFilters()) {
        QAction *action = addChoice(recordsFilterLabel(filter), filter == _filter);
        connect(action, &QAction::triggered, this, [this, filter] { Q_EMIT filterChosen(filter); });
    }
    _showFilter();
}

void RecordsFilterPill::setFilter(RecordsFilter filter)
{
    _filter = filter;
    _showFilter();
}

void RecordsFilterPill::_showFilter()
{
    setLabel(recordsFilterLabel(_filter));
    setActive(_filter != RecordsFilter::all);
    // Action i must belong to filter i. A separator or an extra action in this menu would shift
    // the marks and read past the end of the filters.
    const QList<QAction *> choices = menu()->actions();
    for (qsizetype i = 0; i < choices.size(); ++i)
        setChoiceCurrent(choices.at(i), recordsFilters().at(i) == _filter);
}

} // namespace corvane
