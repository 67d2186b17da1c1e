#pragma once

#include "features/import/lab_review.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class Chip;
class FlowLayout;
class LazyColumn;
class TextLabel;
struct EditableMatch;

// The review screen's list of matched rows: page chips when the rows come
// from more than one page, then a heading per panel and an editor card per
// row on the chosen page. Cards are made as the list scrolls near them, so a
// long report costs a screenful; choosing a page re-lists the entries and
// makes only the first of them.
class ReviewEntryList : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewEntryList(QWidget *parent = nullptr);

    // Lists these rows by panel, or all under "Matched tests" without
    // groups, on every page. The rows outlive the list or the next call.
    void setRows(const QList<EditableMatch *> &rows, const QList<ReviewPanelGroup> &groups);
    void setPageFilter(std::optional<int> page);
    std::optional<int> pageFilter() const { return _pageFilter; }
    // Whether a row lies on the chosen page (any row, without one).
    bool anyRowShown() const;

    // The message in place of the entries ("Matching…", "No matches on this
    // page."), or the entries.
    void showMessage(const QString &text);
    void showEntries();
    // The message while it shows, else empty.
    QString message() const;

    // Shows the made headings' counts and cards' rows as they stand now: a
    // change to one row can untick another.
    void showMadeEntriesAgain();

    // Views the tests look at.
    QList<Chip *> pageChips() const { return _pageChips; }
    // The headings and cards made so far, in display order.
    QList<QWidget *> madeEntries() const { return _made; }
    // Every entry the chosen page lists: made or not.
    int entryCount() const { return static_cast<int>(_entries.size()); }
    QScrollArea *scrollArea() const { return _scroll; }

Q_SIGNALS:
    // The user changed a row in its card.
    void rowChanged();
    // The user chose a page chip; the list shows that page already.
    void pageFilterChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A heading (no row) or a row card, with the group it belongs to.
    struct Entry
    {
        qsizetype group = 0;
        EditableMatch *row = nullptr;
    };

    QHBoxLayout *_columnHeads();
    void _showRangeHead();
    void _rebuildChips();
    void _relistEntries();
    void _makeEntry(int index, QVBoxLayout *column);
    QString _headingText(qsizetype group) const;
    bool _onPage(const EditableMatch *row) const;

    QList<EditableMatch *> _rows;
    QList<ReviewPanelGroup> _groups;
    std::optional<int> _pageFilter;
    QList<Entry> _entries;
    int _unitWidth = 0;
    TextLabel *_unitHead = nullptr;
    TextLabel *_rangeHead = nullptr;

    QWidget *_chipStrip = nullptr;
    FlowLayout *_chipRow = nullptr;
    QList<Chip *> _pageChips;
    QList<std::optional<int>> _chipPages;
    QStackedWidget *_states = nullptr;
    TextLabel *_message = nullptr;
    QScrollArea *_scroll = nullptr;
    QList<QWidget *> _made;
    QList<QPair<TextLabel *, qsizetype>> _headings;
};

} // namespace corvane
