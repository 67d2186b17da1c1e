/*
 * Stacks a title and further lines in one column and hands that column to an action row, which
 * places the actions.
 */
#include "widgets/page_header.h"

#include "widgets/action_row.h"
#include "widgets/text_label.h"

#include <QVBoxLayout>

namespace corvane {

PageHeader::PageHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
    , _texts(new QVBoxLayout)
    , _row(new ActionRow(this))
{
    _texts->setSpacing(4);
    _texts->addWidget(new TextLabel(title, TextRole::HeadlineMedium));
    _row->setSpacing(12);
    _row->setActionsAtTop(true);
    _row->setText(_texts);
}

// Wrapping is forced on here, and the same pointer comes back for further use.
TextLabel *PageHeader::addLine(TextLabel *line)
{
    line->setWordWrap(true);
    _texts->addWidget(line);
    return line;
}

QWidget *PageHeader::addAction(QWidget *action)
{
    _row->addAction(action);
    return action;
}

} // namespace corvane
