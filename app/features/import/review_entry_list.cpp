/*
 * Flattens the rows of all groups into one run of heading and card entries for the chosen page,
 * and builds their widgets on demand. New rows or another page go through _relistEntries, which
 * hands LazyColumn the entry count and _makeEntry as the builder. Built widgets are remembered, so
 * that showMadeEntriesAgain can refresh them in place without listing again. Whether the message
 * or the entries show is a separate switch, which listing leaves alone.
 */
#include "features/import/review_entry_list.h"

#include "features/import/editable_match.h"
#include "features/import/review_row_card.h"
#include "widgets/buttons.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_swap.h"
#include "widgets/lazy_column.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kAllRowsName = QStringLiteral("Matched tests");

TextLabel *columnHead(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::LabelMedium);
    label->setTone(LumenaryColors::Token::InkSubtle);
    return label;
}

} // namespace

ReviewEntryList::ReviewEntryList(QWidget *parent)
    : QWidget(parent)
{
    // The page chips wrap rather than run on past the list.
    _chipStrip = new QWidget;
    _chipRow = new FlowLayout(_chipStrip, 8);
    _chipRow->setContentsMargins(0, 0, 0, 0);

    _message = new TextLabel(QString(), TextRole::BodyMedium);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _scroll = pageScrollArea(new QWidget);
    // The matches run on below a short window.
    showSlimScrollBar(_scroll);
    _states = new QStackedWidget;
    // The order fixes the indexes: 0 is the message and 1 the entries, as showMessage, showEntries
    // and message() expect.
    _states->addWidget(_message);
    _states->addWidget(_scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_chipStrip);
    column->addLayout(_columnHeads());
    column->addWidget(_states, 1);

    // With no rows yet this hides the chip strip and lists nothing. It has to follow _columnHeads,
    // which creates the unit and range heads that _relistEntries sizes and shows.
    _rebuildChips();
    _relistEntries();
}

QHBoxLayout *ReviewEntryList::_columnHeads()
{
    // Over the cards' fields: the card's margin, the tick, then the columns.
    auto *heads = new QHBoxLayout;
    heads->setContentsMargins(12, 0, 12, 0);
    heads->setSpacing(0);
    heads->addSpacing(ReviewRowCard::tickWidth);
    heads->addWidget(columnHead(QStringLiteral("Parameter")), 1);
    auto *value = columnHead(QStringLiteral("Value"));
    // The extra 8 is taken up by the left margin on the next line, which leaves valueWidth for the
    // text itself.
    value->setFixedWidth(ReviewRowCard::valueWidth + 8);
    value->setContentsMargins(8, 0, 0, 0);
    heads->addWidget(value);
    _unitHead = columnHead(QStringLiteral("Unit"));
    _unitHead->setContentsMargins(8, 0, 0, 0);
    heads->addWidget(_unitHead);
    _rangeHead = columnHead(QStringLiteral("Reference range"));
    _rangeHead->setContentsMargins(8, 0, 0, 0);
    _rangeHead->setFixedWidth(ReviewRowCard::inLineRangeWidth + 8);
    heads->addWidget(_rangeHead);
    return heads;
}

void ReviewEntryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _showRangeHead();
}

void ReviewEntryList::_showRangeHead()
{
    // The range has a column of its own only while the cards are one line.
    // The cards take the list's width.
    _rangeHead->setVisible(ReviewRowCard::fitsOneLine(width(), _unitWidth));
}

void ReviewEntryList::setRows(const QList<EditableMatch *> &rows, const QList<ReviewPanelGroup> &groups)
{
    _rows = rows;
    _groups = groups;
    // Reset before the chips are rebuilt, since they take their checked state from it: "All pages"
    // comes up checked. No pageFilterChanged is emitted.
    _pageFilter.reset();
    _rebuildChips();
    _relistEntries();
}

void ReviewEntryList::setPageFilter(std::optional<int> page)
{
    // Choosing the same page again keeps the scroll position and the cards already made.
    if (_pageFilter == page)
        return;
    _pageFilter = page;
    // _chipPages runs parallel to _pageChips, with nullopt for "All pages", so exactly the chip
    // equal to the new filter ends up checked.
    for (qsizetype i = 0; i < _pageChips.size(); ++i)
        _pageChips.at(i)->setChecked(_chipPages.at(i) == page);
    _relistEntries();
}

bool ReviewEntryList::_onPage(const EditableMatch *row) const
{
    return !_pageFilter || row->page == *_pageFilter;
}

// False when there are no rows at all, even without a page filter.
bool ReviewEntryList::anyRowShown() const
{
    return std::any_of(_rows.begin(), _rows.end(), [this](const EditableMatch *row) { return _onPage(row); });
}

void ReviewEntryList::showMessage(const QString &text)
{
    _message->setText(text);
    _states->setCurrentIndex(0);
}

void ReviewEntryList::showEntries()
{
    _states->setCurrentIndex(1);
}

QString ReviewEntryList::message() const
{
    return _states->currentIndex() == 0 ? _message->text() : QString();
}

void ReviewEntryList::_rebuildChips()
{
    clearLayout(_chipRow);
    _pageChips.clear();
    _chipPages.clear();

    QList<int> pages;
    for (const EditableMatch *row : std::as_const(_rows)) {
        if (!pages.contains(row->page))
            pages.append(row->page);
    }
    std::sort(pages.begin(), pages.end());
    // Rows on pages 2, 1 and 2 give "All pages (3)", "Page 1 (1)" and "Page 2 (2)". With a single
    // page there is nothing to choose, so no chips are made.
    if (pages.size() > 1) {
        const auto addChip = [this](const QString &text, std::optional<int> page) {
            auto *chip = new Chip(text);
            chip->setChecked(_pageFilter == page);
            connect(chip, &QPushButton::clicked, this, [this, chip, page] {
                // Clicking the checked chip would toggle it off, so it is set back before the
                // early return.
                chip->setChecked(true);
                if (_pageFilter == page)
                    return;
                // The filter changes before the signal goes out, so a listener reads the new page.
                // Calling setPageFilter directly emits nothing.
                setPageFilter(page);
                Q_EMIT pageFilterChanged();
            });
            _chipRow->addWidget(chip);
            _pageChips.append(chip);
            _chipPages.append(page);
        };
        addChip(QStringLiteral("All pages (%1)").arg(_rows.size()), std::nullopt);
        for (int page : std::as_const(pages)) {
            const auto onPage = std::count_if(_rows.begin(), _rows.end(),
                                              [page](const EditableMatch *row) { return row->page == page; });
            addChip(QStringLiteral("Page %1 (%2)").arg(page).arg(onPage), page);
        }
    }
    _chipStrip->setVisible(pages.size() > 1);
}

void ReviewEntryList::_relistEntries()
{
    // Cleared before the new LazyColumn exists, because _makeEntry looks up _entries and appends
    // to the other two. Stale pointers left here would be used by showMadeEntriesAgain.
    _entries.clear();
    _made.clear();
    _headings.clear();
    const QList<ReviewPanelGroup> groups = _groups.isEmpty()
        ? QList<ReviewPanelGroup> { { QStringLiteral("all"), kAllRowsName, _rows } }
        : _groups;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const qsizetype headingAt = _entries.size();
        for (EditableMatch *row : groups.at(g).rows) {
            if (!_onPage(row))
                continue;
            // The size still equals headingAt only until the group's first row on this page, so a
            // group with none gets no heading. Groups with 2, 0 and 1 such rows give five entries,
            // with headings at 0 and 3.
            if (_entries.size() == headingAt)
                _entries.append({ g, nullptr });
            _entries.append({ g, row });
        }
    }

    // Unit fields line up down the list.
    _unitWidth = ReviewRowCard::unitWidth;
    // Measured over the rows of every page, so the column keeps its width when the page changes.
    // It must be settled before cards are made, as each takes _unitWidth when built.
    for (const EditableMatch *row : std::as_const(_rows))
        _unitWidth = std::max(_unitWidth, ReviewRowCard::unitWidthFor(row->unit));
    _unitHead->setFixedWidth(_unitWidth + 8);
    _showRangeHead();

    auto *content = new LazyColumn(_scroll, static_cast<int>(_entries.size()),
                                   [this](int index, QVBoxLayout *column) { _makeEntry(index, column); });
    // A new page starts at its top.
    replaceScrollContent(_scroll, content);
    _scroll->verticalScrollBar()->setValue(0);
}

void ReviewEntryList::_makeEntry(int index, QVBoxLayout *column)
{
    const Entry &entry = _entries.at(index);
    if (index > 0)
        column->addSpacing(8);
    if (!entry.row) {
        auto *heading = new TextLabel(_headingText(entry.group), TextRole::LabelLarge);
        heading->setPixelSize(13);
        heading->setWeight(QFont::Bold);
        heading->setTone(LumenaryColors::Token::Teal);
        // A later heading gets 10 on top of the 8 added above, which sets its group apart from the
        // previous card; the first gets just 4.
        heading->setContentsMargins(0, index == 0 ? 4 : 10, 0, 0);
        column->addWidget(heading);
        _headings.append({ heading, entry.group });
        _made.append(heading);
        return;
    }
    auto *card = new ReviewRowCard(*entry.row);
    card->setUnitWidth(_unitWidth);
    // An edit is only passed on; headings and other cards stay as they are until
    // showMadeEntriesAgain is called.
    connect(card, &ReviewRowCard::changed, this, &ReviewEntryList::rowChanged);
    column->addWidget(card);
    _made.append(card);
}

// Counts the group's rows on the chosen page only: of 5 rows with 3 on that page and 2 of those
// ticked, the heading ends in "2 of 3". Without groups the index is not used, since _groups has
// nothing to look up.
QString ReviewEntryList::_headingText(qsizetype group) const
{
    const QList<EditableMatch *> &groupRows = _groups.isEmpty() ? _rows : _groups.at(group).rows;
    const QString name = _groups.isEmpty() ? kAllRowsName : _groups.at(group).panelName;
    int shown = 0;
    int ticked = 0;
    for (const EditableMatch *row : groupRows) {
        if (!_onPage(row))
            continue;
        ++shown;
        if (row->included)
            ++ticked;
    }
    return QStringLiteral("%1 · %2 of %3").arg(name).arg(ticked).arg(shown);
}

// Entries not made yet need no refresh: _makeEntry works out a heading's counts when it builds it.
// The set of entries stays the same, so an unticked row keeps its card.
void ReviewEntryList::showMadeEntriesAgain()
{
    for (const auto &[heading, group] : std::as_const(_headings))
        heading->setText(_headingText(group));
    for (QWidget *entry : std::as_const(_made)) {
        // _made holds headings too; the cast gives null for those, and they were updated in the
        // loop above.
        if (auto *card = qobject_cast<ReviewRowCard *>(entry))
            card->showRow();
    }
}

} // namespace corvane
