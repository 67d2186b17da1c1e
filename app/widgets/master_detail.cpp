/*
 * Sets a fixed-width pane, a divider and a stretching pane side by side, starting with empty
 * widgets that the setters replace in place.
 */
#include "widgets/master_detail.h"

#include "widgets/card.h"

#include <QHBoxLayout>

namespace corvane {

MasterDetail::MasterDetail(QWidget *parent, int masterWidth)
    : QWidget(parent)
    , _row(new QHBoxLayout(this))
    , _masterWidth(masterWidth)
{
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _master = new QWidget(this);
    _master->setFixedWidth(masterWidth);
    _detail = new QWidget(this);
    _row->addWidget(_master);
    _row->addWidget(new Divider(Qt::Vertical, this));
    _row->addWidget(_detail, 1);
}

void MasterDetail::setMaster(QWidget *master)
{
    master->setFixedWidth(_masterWidth);
    // replaceWidget() returns the old layout item, now the caller's to delete, and leaves the old
    // widget alive.
    delete _row->replaceWidget(_master, master);
    delete _master;
    _master = master;
}

void MasterDetail::setDetail(QWidget *detail)
{
    delete _row->replaceWidget(_detail, detail);
    delete _detail;
    _detail = detail;
}

} // namespace corvane
