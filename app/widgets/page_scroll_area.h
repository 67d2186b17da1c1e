#pragma once

class QScrollArea;
class QWidget;

namespace corvane {

// The scrolling body of a page: frameless, as wide as the page, scrolled by
// dragging as well, with the slim bar wherever its content runs on past
// it, and no stop for Tab (the content scrolls into view as it takes
// focus). Takes ownership of the content. Made on the parent it will live
// in, the content is styled once (a move restyles it all).
QScrollArea *pageScrollArea(QWidget *content, QWidget *parent = nullptr);

// Makes the area a column that scrolls up and down only: its content is
// laid out to the area's width and never wider, so its text wraps and it
// never scrolls sideways, not even by the few pixels its bar takes from the
// room kept beside the content. Call once the content is in the area.
void scrollUpAndDownOnly(QScrollArea *scroll);

// Puts new content in the area at the same scroll position. The old content
// is deleted later: a button inside it may be the one that asked for this.
void replaceScrollContent(QScrollArea *scroll, QWidget *content);

} // namespace corvane
