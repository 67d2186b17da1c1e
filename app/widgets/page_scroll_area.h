#pragma once

#include <QScrollArea>

namespace corvane {

// The one form of scroll area in the app: a column that scrolls up and down
// only. Whatever it holds is laid out to its width and never wider, so text
// wraps and nothing scrolls sideways, not even by the few pixels its bar
// takes from the room beside the content. What does not fit across (a row
// of chips) wraps onto the next line instead.
class ColumnScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit ColumnScrollArea(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lays the content out to the column's width, and as tall as it needs
    // there when its height follows its width.
    void _fitContent(QWidget *content);
};

// The scrolling body of a page: a column as above, frameless, as wide as
// the page, scrolled by dragging as well, with the slim bar wherever its
// content runs on past it, and no stop for Tab (the content scrolls into
// view as it takes focus). Takes ownership of the content. Made on the
// parent it will live in, the content is styled once (a move restyles it all).
QScrollArea *pageScrollArea(QWidget *content, QWidget *parent = nullptr);

// Puts new content in the area at the same scroll position. The old content
// is deleted later: a button inside it may be the one that asked for this.
void replaceScrollContent(QScrollArea *scroll, QWidget *content);

} // namespace corvane
