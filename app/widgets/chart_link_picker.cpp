/*
 * Lets the user choose codes by typing: chosen ones appear as chips, and matching ones that are
 * still free appear in a list floating under the field. Two free functions hold the matching
 * rules, and the widget feeds them the field's text. Choosing or removing passes a new list to the
 * callback and leaves the stored selection as it was; chips and suggestions follow when
 * setSelected() comes back with it. The list may be moved to another parent, so its visibility,
 * position and deletion are handled here by hand.
 */
#include "widgets/chart_link_picker.h"

#include "text_util.h"
#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_accessibility.h"
#include "widgets/navigator.h"
#include "widgets/search_field.h"
#include "widgets/slim_scroll_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace chart_link_picker {

namespace {

// Compares codes exactly, letter case included, unlike the query matching below.
bool isCandidate(const QString &code, const QStringList &selected)
{
    return !selected.contains(code);
}

} // namespace

QStringList suggestions(const QStringList &allCodes, const QStringList &selected, const QString &query,
                        const LabelFor &labelFor)
{
    // The query " Pul " becomes "pul" and so finds the code "PULSE". A blank query becomes empty
    // and lets every free code through, up to the limit.
    const QString q = trim(query).toLower();
    QStringList offered;
    for (const QString &code : allCodes) {
        // Tested before the next code is looked at, so no further labels are asked for once the
        // list is full.
        if (offered.size() == maxSuggestions)
            break;
        if (!isCandidate(code, selected))
            continue;
        if (q.isEmpty() || code.toLower().contains(q) || labelFor(code).toLower().contains(q))
            offered.append(code);
    }
    return offered;
}

std::optional<QString> exactMatch(const QStringList &allCodes, const QStringList &selected, const QString &query,
                                  const LabelFor &labelFor)
{
    const QString q = trim(query).toLower();
    if (q.isEmpty())
        return std::nullopt;
    // The order of allCodes settles a tie: an earlier code matching by its label beats a later one
    // matching by its own text.
    for (const QString &code : allCodes) {
        if (isCandidate(code, selected) && (code.toLower() == q || labelFor(code).toLower() == q))
            return code;
    }
    return std::nullopt;
}

} // namespace chart_link_picker

ChartLinkPicker::ChartLinkPicker(QStringList allCodes, QStringList selected, OnChanged onChanged,
                                 chart_link_picker::LabelFor labelFor, const QString &hintText, QWidget *parent)
    : QWidget(parent)
    , _allCodes(std::move(allCodes))
    , _selected(std::move(selected))
    , _onChanged(std::move(onChanged))
    , _labelFor(std::move(labelFor))
    , _chips(new QWidget)
    , _chipFlow(new FlowLayout(_chips, 6))
    , _field(new SearchField(hintText))
{
    // Must come before the chips and suggestions are built below, since both call _labelFor;
    // without a function given, a code is its own label.
    if (!_labelFor)
        _labelFor = [](const QString &code) { return code; };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_chips);
    layout->addWidget(_field);
    // The list floats under the field, over whatever follows it; it moves
    // onto the navigator once the picker is placed in one.
    _list = new QListWidget(this);
    _list->setAccessibleName(QStringLiteral("Chart suggestions"));
    presentAsClickableList(_list);
    _list->setMaximumSize(listMaxWidth, listMaxHeight);
    _list->setProperty("surface", QStringLiteral("surface"));
    _list->setUniformItemSizes(true);
    showSlimScrollBar(_list);
    _list->hide();

    // The filter sees focus changes and keys of both widgets, which the picker itself would not
    // receive.
    _field->installEventFilter(this);
    _list->installEventFilter(this);
    connect(_field, &QLineEdit::textChanged, this, &ChartLinkPicker::_refreshSuggestions);
    connect(_field, &QLineEdit::returnPressed, this, &ChartLinkPicker::_submit);
    // Enter on a row is handled with the keys; the mouse chooses with a click.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item)
            _add(item->data(Qt::UserRole).toString());
    });

    _buildChips();
    _refreshSuggestions();
}

// The filter goes first, so that events sent while the list is being deleted don't reach a picker
// that is half gone. The pointer is null if another parent has already deleted the list.
ChartLinkPicker::~ChartLinkPicker()
{
    // The list may live on the navigator, not on the picker.
    if (_list) {
        _list->removeEventFilter(this);
        delete _list;
    }
}

void ChartLinkPicker::setSelected(const QStringList &selected)
{
    // An owner handing back the same selection leaves the typed text and the chips alone.
    if (selected == _selected)
        return;
    _selected = selected;
    _buildChips();
    // Another selection is another field: it starts empty.
    const QSignalBlocker blocker(_field);
    // With signals blocked, clearing doesn't trigger a refresh of its own. The explicit call after
    // it is needed even when the field was already empty, as the set of free codes has changed.
    _field->clear();
    _refreshSuggestions();
}

void ChartLinkPicker::_buildChips()
{
    // The old chips go from view at once; a click of one may be running now.
    _chipFlow->clearLater();
    for (const QString &code : std::as_const(_selected)) {
        auto *chip = new Chip(_labelFor(code));
        chip->setCheckable(false);
        chip->setGlyph(Glyph::Close, 16, LumenaryColors::Token::InkMuted);
        // Right to left puts the closing cross after the label instead of before it.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setAccessibleDescription(QStringLiteral("Remove"));
        // The code is captured by value, because _selected may be replaced while the click is
        // handled.
        connect(chip, &QAbstractButton::clicked, this, [this, code] { _remove(code); });
        _chipFlow->addWidget(chip);
        chip->show();
    }
    _chips->setVisible(!_selected.isEmpty());
}

void ChartLinkPicker::_refreshSuggestions()
{
    _offered = chart_link_picker::suggestions(_allCodes, _selected, _field->text(), _labelFor);
    if (!_list)
        return;
    _list->clear();
    const QIcon chart = glyphIcon(Glyph::ShowChart, LumenaryColors::inkMuted(), 18);
    for (const QString &code : std::as_const(_offered)) {
        auto *item = new QListWidgetItem(chart, _labelFor(code), _list);
        // The item shows the label but carries the code, which is what a click or Enter reads
        // back.
        item->setData(Qt::UserRole, code);
    }
    if (!_offered.isEmpty()) {
        const int rowHeight = _list->sizeHintForRow(0);
        // Fits the rows up to the limit. With rows 26 high and a frame of 1, three take 80 pixels,
        // while twelve would need 314 and get 220, with scrolling.
        _list->setFixedHeight(std::min(listMaxHeight, rowHeight * int(_offered.size()) + 2 * _list->frameWidth()));
    }
    _updateListVisibility();
}

void ChartLinkPicker::_updateListVisibility()
{
    if (!_list)
        return;
    // isVisible() asks about the picker: a list living on the navigator would not disappear along
    // with it.
    const bool shown = !_offered.isEmpty() && isVisible() && (_field->hasFocus() || _list->hasFocus());
    // Placed before it is shown, since a change of parent hides a widget.
    if (shown)
        _placeList();
    _list->setVisible(shown);
    if (shown)
        _list->raise();
}

void ChartLinkPicker::_placeList()
{
    // On the navigator the lock still covers it.
    if (QWidget *navigator = Navigator::of(this); navigator && _list->parentWidget() != navigator)
        _list->setParent(navigator);
    QWidget *host = _list->parentWidget();
    // Goes through window coordinates because the field and the list may have different parents.
    const QPoint below = _field->mapTo(window(), QPoint(0, _field->height()));
    const QPoint topLeft = host->mapFrom(window(), below);
    // A field 180 wide gets a list of 240, one of 300 gets 300, and one of 900 gets 400. The line
    // below then cuts off whatever would pass the host's edges.
    const int width = std::min(listMaxWidth, std::max(_field->width(), 240));
    _list->setGeometry(QRect(topLeft, QSize(width, _list->height())).intersected(host->rect()));
}

// Needed for a list on the navigator, which stays up when the picker is hidden.
void ChartLinkPicker::hideEvent(QHideEvent *event)
{
    if (_list)
        _list->hide();
    QWidget::hideEvent(event);
}

bool ChartLinkPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        _updateListVisibility();
    } else if (event->type() == QEvent::FocusOut) {
        // Focus may be moving between the field and its list: decide once it has landed.
        QTimer::singleShot(0, this, &ChartLinkPicker::_updateListVisibility);
    } else if (watched == _field && _list && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && !_offered.isEmpty()) {
        // Down moves from the field into the list. The list has to be visible before it takes the
        // focus; the check queued by the field's FocusOut then finds the focus in the list and
        // leaves it open.
        _placeList();
        _list->setVisible(true);
        _list->raise();
        _list->setFocus(Qt::TabFocusReason);
        _list->setCurrentRow(0);
        return true;
    } else if (watched == _list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && _list->currentItem()) {
            // Copied out of the item, which is destroyed when a new selection refreshes the list.
            // Focus returns to the field first, so typing can go on.
            const QString code = _list->currentItem()->data(Qt::UserRole).toString();
            _field->setFocus(Qt::OtherFocusReason);
            _add(code);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Chips don't change here; without a callback nothing happens at all.
void ChartLinkPicker::_add(const QString &code)
{
    if (code.isEmpty() || _selected.contains(code) || !_onChanged)
        return;
    _onChanged(_selected + QStringList { code });
}

void ChartLinkPicker::_remove(const QString &code)
{
    if (!_onChanged)
        return;
    QStringList rest = _selected;
    rest.removeAll(code);
    _onChanged(rest);
}

// Enter adds a code when the text names it in full: "pulse " takes the one labelled "Pulse". Other
// text stays in the field for further typing.
void ChartLinkPicker::_submit()
{
    const std::optional<QString> match
        = chart_link_picker::exactMatch(_allCodes, _selected, _field->text(), _labelFor);
    if (!match)
        return;
    // The match is a copy, so clearing the field, which refreshes the suggestions, can't disturb
    // it. Clearing first also leaves the owner's callback as the last step.
    _field->clear();
    _add(*match);
}

} // namespace corvane
