#include "widgets/page_header.h"

#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

PageHeader::PageHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _texts(new QVBoxLayout)
    , _row(new QHBoxLayout(this))
{
    _texts->setSpacing(4);
    _texts->addWidget(new TextLabel(title, TextRole::HeadlineMedium));
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(12);
    _row->addLayout(_texts, 1);
}

TextLabel *PageHeader::addLine(TextLabel *line)
{
    line->setWordWrap(true);
    _texts->addWidget(line);
    return line;
}

QWidget *PageHeader::addAction(QWidget *action)
{
    _row->addWidget(action, 0, Qt::AlignTop);
    return action;
}

} // namespace corvane
