#pragma once

#include <QWidget>

class QVBoxLayout;

namespace corvane {

class ActionRow;
class TextLabel;

// The head of a full page: its title, the lines under it, and the page's
// actions on the right, level with the title (under the lines where the
// title's words would not keep whole beside them).
class PageHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PageHeader(const QString &title, QWidget *parent = nullptr);

    // A wrapped line under the title (and the lines before); the header owns it.
    TextLabel *addLine(TextLabel *line);
    // An action after the ones before; the header owns it.
    QWidget *addAction(QWidget *action);

private:
    QVBoxLayout *_texts;
    ActionRow *_row;
};

} // namespace corvane
