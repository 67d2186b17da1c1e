/*
 * Offers drug names from a DrugIndex in a list that floats below a text field, with a Salt/Brand
 * switch that steers the search. An edit runs _onEdited() and then _search(), which refills _model
 * and shows, moves or hides the list. The line edit keeps the keyboard throughout: eventFilter()
 * takes the arrow, Escape and Return keys for the list while it is visible. _typing decides
 * whether a search may open the list; an edit sets it from the focus and _hideList() clears it. A
 * suggestion taken by click or key goes through choose(), which fills the field and emits
 * selected.
 */
#include "widgets/drug_name_field.h"

#include "data/medical_models.h"
#include "text_util.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/kit_accessibility.h"
#include "widgets/navigator.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Row height in pixels, used both by the delegate's size hint and by _placeList() to work out the
// list's height, so the two stay in step.
constexpr int kRowHeight = 44;
constexpr int kMaxListHeight = 200;
constexpr int kMinListWidth = 240;
constexpr int kRadius = 14;

// A suggestion: its name over the kind (and generic name) in a quieter line,
// rows parted by hairlines.
class SuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return { kMinListWidth, kRowHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect box = option.rect;
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(box, LumenaryColors::chip());
        const QRect text = box.adjusted(12, 5, -12, -5);
        QFont nameFont = LumenaryTheme::font(TextRole::BodyMedium);
        nameFont.setPixelSize(13);
        painter->setFont(nameFont);
        painter->setPen(LumenaryColors::ink());
        const QFontMetrics nameMetrics(nameFont);
        // drawText takes a baseline here: the name hangs from the top of the text box by its
        // ascent, and the detail line below stands on the bottom by its descent.
        painter->drawText(text.left(), text.top() + nameMetrics.ascent(),
                          nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        QFont detailFont = nameFont;
        detailFont.setPixelSize(11);
        painter->setFont(detailFont);
        painter->setPen(LumenaryColors::inkSubtle());
        const QFontMetrics detailMetrics(detailFont);
        painter->drawText(text.left(), text.bottom() - detailMetrics.descent(),
                          detailMetrics.elidedText(index.data(DrugSuggestionModel::DetailRole).toString(),
                                                   Qt::ElideRight, text.width()));
        // The last row gets no hairline, as there is no row below to part it from.
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(LumenaryColors::border());
            painter->drawLine(box.bottomLeft(), box.bottomRight());
        }
        painter->restore();
    }
};

// The raised panel that holds the rows.
class SuggestionList : public QListView
{
public:
    explicit SuggestionList(QWidget *parent)
        : QListView(parent)
    {
        // A click on a row must not take the focus from the line edit, since its FocusOut hides
        // the list.
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the view measure one row for all of them, which holds because sizeHint() is the
        // same for every index.
        setUniformItemSizes(true);
        setMouseTracking(true);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setItemDelegate(new SuggestionDelegate(this));
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        // One pixel on each side; _placeList() adds 2 to the height for the top and bottom.
        setViewportMargins(1, 1, 1, 1);
        setAccessibleName(QStringLiteral("Suggestions"));
        presentAsClickableList(this);
    }

protected:
    // Draws the rounded panel first and lets QListView paint the rows over it. The inner block
    // ends this painter before the base class opens its own, as a widget can have only one active
    // painter at a time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(LumenaryColors::border(), 1));
            painter.setBrush(LumenaryColors::surface());
            painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius,
                                    kRadius);
        }
        QListView::paintEvent(event);
    }
};

// The kind's label, followed by " · " and the generic name only when there is one that is not
// empty.
QString detailOf(const DrugSuggestion &suggestion)
{
    QString detail = medicationKindLabel(suggestion.kind);
    if (suggestion.genericName && !suggestion.genericName->isEmpty())
        detail += QStringLiteral(" · ") + *suggestion.genericName;
    return detail;
}

} // namespace

// The reset makes an attached view drop its current index, so _search() sets the highlight again
// after each refill.
void DrugSuggestionModel::setSuggestions(const QList<DrugSuggestion> &suggestions)
{
    beginResetModel();
    _suggestions = suggestions;
    endResetModel();
}

int DrugSuggestionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_suggestions.size());
}

QVariant DrugSuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _suggestions.size())
        return {};
    const DrugSuggestion &suggestion = _suggestions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return suggestion.name;
    case Qt::AccessibleTextRole:
        // The row is painted by hand from two roles; this joins both into one text for screen
        // readers.
        return QString(suggestion.name + QStringLiteral(", ") + detailOf(suggestion));
    case DetailRole:
        return detailOf(suggestion);
    default:
        return {};
    }
}

// A null index means the shared DrugIndex; one passed in is used but not owned. The field starts
// on Salt with no kind set by the constructor's arguments.
DrugNameField::DrugNameField(const QString &label, const QString &hint, const QString &help, bool autofocus,
                             QWidget *parent, DrugIndex *index)
    : QWidget(parent)
    , _index(index ? index : &DrugIndex::instance())
    , _autofocus(autofocus)
    , _field(new TextField(label, hint, this))
    , _help(new TextLabel(help, TextRole::BodySmall, this))
    , _salt(new Chip(QStringLiteral("Salt"), this))
    , _brand(new Chip(QStringLiteral("Brand"), this))
{
    // Loaded now, so that the first search finds the library ready.
    _index->ensureLoaded();

    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(_salt);
    group->addButton(_brand);
    _salt->setChecked(true);
    // A click on the switch leaves the keyboard in the field, so that the
    // list of what is being typed follows the switch; Tab still reaches it.
    _salt->setFocusPolicy(Qt::TabFocus);
    _brand->setFocusPolicy(Qt::TabFocus);
    _salt->setToolTip(QStringLiteral("Search generic (salt) names"));
    _brand->setToolTip(QStringLiteral("Search brand names"));
    // Connected to clicked, not toggled: setPreferBrand() checks the chips itself, and clicked
    // does not fire for changes made in code.
    connect(_salt, &QAbstractButton::clicked, this, [this] { setPreferBrand(false); });
    connect(_brand, &QAbstractButton::clicked, this, [this] { setPreferBrand(true); });

    _help->setTone(LumenaryColors::Token::InkSubtle);
    _help->setWordWrap(true);
    // The gap above the help text goes with it, so a field without help ends at its box.
    _help->setContentsMargins(14, 4, 14, 0);
    _help->setVisible(!help.isEmpty());

    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(4);
    switchRow->addStretch(1);
    switchRow->addWidget(_salt);
    switchRow->addWidget(_brand);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(switchRow);
    column->addSpacing(6);
    column->addWidget(_field);
    column->addWidget(_help);
    setFocusProxy(_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The filter sees keys before the line edit does. When the list is visible it consumes Return,
    // so the returnPressed connection below only acts while the list is closed and submitted is
    // not emitted twice.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DrugNameField::_onEdited);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(text()); });
}

// The body runs before the members are destroyed, so the list goes while _model, which it
// displays, still exists.
DrugNameField::~DrugNameField()
{
    // The list lives on the window, not on the field.
    delete _list;
}

QLineEdit *DrugNameField::lineEdit() const
{
    return _field->lineEdit();
}

QString DrugNameField::text() const
{
    return _field->text();
}

// Closes the list first, so text set by code does not leave suggestions for the old text on
// screen.
void DrugNameField::setText(const QString &text)
{
    _hideList();
    _field->setText(text);
}

void DrugNameField::setError(const QString &message)
{
    _field->setError(message);
}

QString DrugNameField::error() const
{
    return _field->error();
}

// A new kind closes the list and refills the model for the text already there. As _hideList() has
// cleared _typing, that search does not open the list again; the next edit does.
void DrugNameField::setKind(const std::optional<QString> &kind)
{
    if (kind == _kind)
        return;
    _kind = kind;
    _hideList();
    if (!trim(text()).isEmpty())
        _search();
}

void DrugNameField::setPreferBrand(bool preferBrand)
{
    // Set even when the preference is unchanged, so the chips always match it. The exclusive group
    // does not let its checked chip be unchecked directly; checking the other one is what moves
    // the mark.
    _salt->setChecked(!preferBrand);
    _brand->setChecked(preferBrand);
    if (preferBrand == _preferBrand)
        return;
    _preferBrand = preferBrand;
    lineEdit()->setCursorPosition(int(text().size()));
    // Reopens the list with the new results only if the user was still typing; after Escape or a
    // choice it stays closed.
    _search();
}

bool DrugNameField::suggestionsShown() const
{
    // The list is created by the first search that has something to show, so it may not exist yet.
    return _list && _list->isVisible();
}

// Hiding the list clears _typing before the text changes. The field already holds the chosen name
// when selected is emitted.
void DrugNameField::choose(const DrugSuggestion &suggestion)
{
    _hideList();
    _field->setText(suggestion.name);
    lineEdit()->setCursorPosition(int(suggestion.name.size()));
    Q_EMIT selected(suggestion);
}

void DrugNameField::_onEdited()
{
    // An edit that arrives while the field lacks the focus refills the model but opens nothing.
    _typing = lineEdit()->hasFocus();
    _search();
}

void DrugNameField::_search()
{
    const QString query = trim(text());
    // Blank text empties the model without asking the index.
    _model.setSuggestions(query.isEmpty() ? QList<DrugSuggestion>()
                                          : _index->search(query, _preferBrand, _kind));
    // The model is refilled before this test, so it is current even when the list may not be
    // shown.
    if (_model.rowCount() == 0 || !_typing || !isVisible() || !lineEdit()->hasFocus()) {
        // Still typing when nothing matches: the next edit or switch may find some.
        if (_list)
            _list->hide();
        return;
    }
    if (!_list) {
        // Over the navigator, so that the lock still covers it.
        QWidget *host = Navigator::of(this);
        _list = new SuggestionList(host ? host : window());
        _list->setModel(&_model);
        connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
            // Guards against a row that the current suggestions no longer have.
            if (index.row() < _model.suggestions().size())
                choose(_model.suggestions().at(index.row()));
        });
    }
    // The first suggestion is the highlighted one until the arrows move it.
    _list->setCurrentIndex(_model.index(0));
    _placeList();
    _list->show();
    _list->raise();
}

// Needs _list to exist, and runs on each search that shows it, because the row count and the
// field's position may have changed.
void DrugNameField::_placeList()
{
    QWidget *host = _list->parentWidget();
    const QRect box = _field->geometry();
    // Measured down to the bottom of the line edit's parent widget, not of the whole _field. The
    // point goes through the window because that is an ancestor of both this field and the host.
    const QPoint below
        = mapTo(window(), QPoint(box.left(), box.top() + lineEdit()->parentWidget()->height()));
    const QPoint topLeft = host->mapFrom(window(), below);
    // Two rows give 2 * 44 + 2 = 90 pixels; five would give 222, so the list stops at 200 and
    // scrolls.
    const int height = std::min(kMaxListHeight, _model.rowCount() * kRowHeight + 2);
    const int width = std::max(kMinListWidth, box.width());
    // Cut to the host's area, so near its edge the list becomes smaller instead of reaching
    // outside.
    _list->setGeometry(QRect(topLeft, QSize(width, height)).intersected(host->rect()));
}

// Ends the typing state as well as hiding, unlike the plain hide in _search(), so a later change
// of kind or switch does not bring the list back.
void DrugNameField::_hideList()
{
    _typing = false;
    if (_list)
        _list->hide();
}

void DrugNameField::_moveHighlight(int step)
{
    const int rows = _model.rowCount();
    if (!rows)
        return;
    // Stops at the ends instead of wrapping: with three rows, Down on row 2 gives 3, clamped back
    // to 2. With no current row, Down starts from -1 and lands on 0.
    const int row = std::clamp(_list->currentIndex().row() + step, 0, rows - 1);
    _list->setCurrentIndex(_model.index(row));
}

// Returning true keeps a key from the line edit. Other keys, and all keys while the list is
// hidden, pass on, so typing continues as usual. FocusOut closes the list but is still delivered.
bool DrugNameField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::FocusOut) {
            _hideList();
        } else if (event->type() == QEvent::KeyPress && suggestionsShown()) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Down:
                _moveHighlight(1);
                return true;
            case Qt::Key_Up:
                _moveHighlight(-1);
                return true;
            case Qt::Key_Escape:
                _hideList();
                // Consumed, so this Escape closes only the list and does not also reach a
                // surrounding dialog.
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                // Taken before choose() replaces the field's text. With "para" typed and a row
                // highlighted, selected is emitted first with the suggestion, then submitted with
                // "para".
                const QString typed = text();
                const int row = _list->currentIndex().row();
                if (row >= 0 && row < _model.suggestions().size())
                    choose(_model.suggestions().at(row));
                else
                    _hideList();
                Q_EMIT submitted(typed);
                return true;
            }
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DrugNameField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Cleared on first use, so showing the field again later does not pull the focus back to it.
    if (_autofocus) {
        _autofocus = false;
        lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace corvane
