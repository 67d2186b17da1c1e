/*
 * Shows one profile's notes as a filtered list beside the selected note, and runs the dialogs that
 * write them. _load reads the store into _notes and settles the selection; _render then derives
 * pills, list and detail pane from _notes, the two filters, the search text and _selectedId.
 * Filter, search and selection changes just render again, while the writing actions go through
 * _write and, on success, _afterWrite, which tells the owner and reloads. Dialogs return their
 * result in place, so the page may be gone by then, and a QPointer is checked before members are
 * touched.
 */
#include "features/notes/notes_screen.h"

#include "data/json_list_column.h"
#include "data/local_store.h"
#include "features/notes/note_detail.h"
#include "features/notes/note_editor.h"
#include "features/notes/notes_list.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/chart_link_picker.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/master_detail.h"
#include "widgets/menu_pill.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kDot = QStringLiteral(" · ");

Glyph whenIcon(const QString &kind)
{
    if (kind == QLatin1String("day"))
        return Glyph::CalendarToday;
    if (kind == QLatin1String("period"))
        return note_glyphs::period;
    return note_glyphs::noDate;
}

TextLabel *centredText(const QString &text, TextRole role, LumenaryColors::Token tone)
{
    auto *label = new TextLabel(text, role);
    label->setTone(tone);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A swatch of the tag's colours for its menu item.
QIcon tagSwatch(const QString &tag)
{
    const notes_page::TagStyle style = notes_page::tagStyle(tag, LumenaryColors::brightness());
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.foreground, 1.5));
    painter.setBrush(style.background);
    // The box runs from 3 to 17 and half the 1.5 pen falls outside it, so the outline ends at 2.25
    // and 17.75, within the 20-pixel pixmap.
    painter.drawRoundedRect(QRectF(3, 3, 14, 14), 4, 4);
    return QIcon(pixmap);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

NotesScreen::NotesScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool,
                         std::function<void(const QString &)> onOpenChart, QLineEdit *searchController,
                         QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _preferences(preferences)
    , _onChanged(std::move(onChanged))
    , _onOpenChart(std::move(onOpenChart))
    , _search(searchController)
    , _stack(new QStackedWidget)
    , _whenPill(new MenuPill(Glyph::FilterList, QStringLiteral("Filter by when")))
    , _tagPill(new MenuPill(note_glyphs::tag, QStringLiteral("Filter by tag")))
    , _listStack(new QStackedWidget)
    , _emptyState(new QWidget)
    , _noMatch(centredText(QStringLiteral("No notes match this filter."), TextRole::BodyMedium,
                           LumenaryColors::Token::InkSubtle))
    , _list(new QListView)
    , _model(new NotesListModel(this))
{
    setProperty("surface", QStringLiteral("paper"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);

    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(busyIndicator(QStringLiteral("Loading notes")), 0, Qt::AlignCenter);
    // Index 0 is the busy page and index 1, added further down, the notes page. _render switches
    // by these numbers, so the order of the two calls matters.
    _stack->addWidget(busy);

    auto *page = new MasterDetail(nullptr, listWidth);
    auto *master = new QWidget;
    auto *masterColumn = new QVBoxLayout(master);
    masterColumn->setContentsMargins(32, 16, 12, 0);
    masterColumn->setSpacing(12);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(_whenPill);
    pills->addWidget(_tagPill);
    pills->addStretch(1);
    masterColumn->addLayout(pills);

    auto *emptyColumn = new QVBoxLayout(_emptyState);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(centredText(QStringLiteral("No notes yet."), TextRole::TitleMedium,
                                       LumenaryColors::Token::Ink));
    emptyColumn->addWidget(centredText(QStringLiteral("Things your reports and prescriptions don’t say."),
                                       TextRole::BodyMedium, LumenaryColors::Token::InkSubtle));
    emptyColumn->addStretch(1);
    _listStack->addWidget(_emptyState);
    _listStack->addWidget(_noMatch);

    _list->setModel(_model);
    _list->setItemDelegate(new NoteCardDelegate(_list));
    _list->setAccessibleName(QStringLiteral("Notes"));
    presentAsClickableList(_list);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setResizeMode(QListView::Adjust);
    _list->setUniformItemSizes(false);
    _list->setFrameShape(QFrame::NoFrame);
    _list->viewport()->setAutoFillBackground(false);
    _list->setMouseTracking(true);
    // A list longer than the page says there is more below.
    showSlimScrollBar(_list);
    _listStack->addWidget(_list);
    masterColumn->addWidget(_listStack, 1);
    page->setMaster(master);

    auto *detailHost = new QWidget;
    auto *detailMargins = new QVBoxLayout(detailHost);
    detailMargins->setContentsMargins(16, 16, 32, 16);
    auto *panel = new Card;
    // _renderDetail adds its view to this layout, so it must exist before the _render at the end
    // of the constructor.
    _detailColumn = new QVBoxLayout(panel);
    _detailColumn->setContentsMargins(0, 0, 0, 0);
    detailMargins->addWidget(panel);
    page->setDetail(detailHost);
    _stack->addWidget(page);

    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(NotesListModel::IdRole);
        if (id.isValid())
            select(id.toString());
    });
    // Comes after setModel, which gives the view a new selection model. Keyboard moves select at
    // once; the focus test ignores a current index that changes while the user is elsewhere. A
    // click may reach select through both connections, and the second call returns early on the
    // same id.
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(NotesListModel::IdRole);
        if (id.isValid() && _list->hasFocus())
            select(id.toString());
    });
    // The field may be null from the start; if it is destroyed later, the QPointer reads null and
    // _render filters with an empty text.
    if (_search)
        connect(_search.data(), &QLineEdit::textChanged, this, [this] {
            // A hidden page skips the work: showEvent renders or loads, and the text is read then.
            if (isVisible())
                _render();
        });

    // No notes are loaded here. _loading starts true, so this first _render shows the busy page
    // until showEvent finds _stale set and loads.
    _loadCustomTags();
    _render();
}

NotesScreen::~NotesScreen() = default;

// The active profile, else the first in the list, else nothing. With none active and profiles p1
// and p2, the page works on p1.
std::optional<QString> NotesScreen::_profileId() const
{
    if (const std::optional<QString> &active = _store.activeProfileId())
        return active;
    if (!_store.profiles().isEmpty())
        return _store.profiles().constFirst().id;
    return std::nullopt;
}

// Searches all of _notes, not the filtered ones, so the selected note stays in the detail pane
// when a filter hides its card. An id no longer among the notes gives nothing.
std::optional<NoteRecord> NotesScreen::_selected() const
{
    if (!_selectedId)
        return std::nullopt;
    for (const NoteRecord &note : _notes) {
        if (note.id == *_selectedId)
            return note;
    }
    return std::nullopt;
}

void NotesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // _load clears _stale and renders itself. The other branch catches up with search text or time
    // that moved on while the page was hidden.
    if (_stale)
        _load(false);
    else
        _render();
}

void NotesScreen::load(bool quiet)
{
    if (!isVisible()) {
        // The quiet flag is not kept: the postponed load runs from showEvent as a loud one.
        _stale = true;
        return;
    }
    _load(quiet);
}

void NotesScreen::rebuild()
{
    // _loadedProfileId changes only on a successful load, a successful add or when no profile is
    // left, so after a failed load for a new profile the next rebuild tries again.
    if (_profileId() != _loadedProfileId)
        load();
    else if (isVisible())
        _render();
}

void NotesScreen::_load(bool quiet)
{
    // Each load takes a number, and one that finds the counter moved on after its read drops its
    // result. If load 4 is running and something in the read starts load 5, load 4 returns without
    // touching what 5 has set.
    const quint64 generation = ++_loadGeneration;
    _stale = false;
    const std::optional<QString> profileId = _profileId();
    if (!profileId) {
        _notes.clear();
        _selectedId.reset();
        _loadedProfileId.reset();
        _loading = false;
        _render();
        return;
    }
    if (!quiet) {
        // The busy page shows only when there is nothing to keep on screen; a reload over existing
        // notes leaves them visible while it reads.
        _loading = _notes.isEmpty();
        _render();
    }
    QList<NoteRecord> rows;
    try {
        // The rows go to a local list first, so a throwing read leaves the old notes, selection
        // and profile id as they were.
        rows = noteRecordsOf(_store.listNotes(*profileId));
    } catch (const std::exception &error) {
        qDebug().noquote() << QString(QStringLiteral("NotesScreen._load failed: ") + errorText(error));
        if (generation != _loadGeneration)
            return;
        _loading = false;
        _render();
        if (!quiet)
            SnackBar::show(this, QStringLiteral("Could not load notes: ") + errorText(error));
        return;
    }
    if (generation != _loadGeneration)
        return;
    _notes = rows;
    _loadedProfileId = profileId;
    _loading = false;
    const auto hasId = [&rows](const QString &id) {
        return std::any_of(rows.cbegin(), rows.cend(), [&id](const NoteRecord &row) { return row.id == id; });
    };
    // Keeps the selection if its note is still there, else falls to the first row: with b selected
    // and rows a and c, the selection becomes a. With no rows it is cleared.
    if (!_selectedId || !hasId(*_selectedId)) {
        if (rows.isEmpty())
            _selectedId.reset();
        else
            _selectedId = rows.constFirst().id;
    }
    _render();
}

void NotesScreen::_loadCustomTags()
{
    try {
        _customTags = notes_page::readCustomTags(_preferences.getStringList(notes_page::customTagsKey));
    } catch (const std::exception &error) {
        qDebug().noquote() << QString(QStringLiteral("Corvane: could not read the custom note tags: ") + errorText(error));
    }
}

void NotesScreen::_persistCustomTag(const QString &tag)
{
    const std::optional<QStringList> tags = notes_page::withCustomTag(_customTags, tag);
    if (!tags)
        return;
    _customTags = *tags;
    try {
        _preferences.setStringList(notes_page::customTagsKey, *tags);
    } catch (const std::exception &error) {
        qDebug().noquote() << QString(QStringLiteral("Corvane: could not save the custom note tags: ") + errorText(error));
    }
}

void NotesScreen::setFilter(NotesFilter filter)
{
    _filter = filter;
    _render();
}

void NotesScreen::setTagFilter(const std::optional<QString> &tag)
{
    _tagFilter = tag;
    _render();
}

void NotesScreen::select(const QString &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    _render();
}

QWidget *NotesScreen::listPane() const
{
    return _listStack->currentWidget();
}

QString NotesScreen::_chartLabel(const QString &link) const
{
    const QString label = notes_page::chartLabel(link, _store.observations(), _profileId());
    // A test the profile has no reading of yet is named by the catalogue.
    if (label != link)
        return label;
    return _store.parameterDisplayNames({ link }).value(0, link);
}

// Needs the widgets the constructor builds; it works from state already held and never loads
// notes. The list and the detail pane get the same filtered notes, so they agree on whether
// anything matches, while the pills count over all notes.
void NotesScreen::_render()
{
    _stack->setCurrentIndex(_loading ? 0 : 1);
    const QList<NoteRecord> passing
        = notes_page::filtered(_notes, _filter, _tagFilter, _search ? _search->text() : QString());
    _renderPills();
    _renderList(passing);
    _renderDetail(passing);
}

void NotesScreen::_renderPills()
{
    // The count is taken over all notes for this filter alone: a tag filter or search that narrows
    // the list does not change the number.
    _whenPill->setLabel(notes_page::filterLabel(_filter) + kDot + QString::number(notes_page::count(_notes, _filter)));
    _whenPill->setActive(_filter != NotesFilter::all);
    _whenPill->menu()->clear();
    for (const NotesFilter filter : notes_page::filters()) {
        QAction *action = _whenPill->addChoice(
            notes_page::filterLabel(filter) + kDot + QString::number(notes_page::count(_notes, filter)),
            filter == _filter);
        connect(action, &QAction::triggered, this, [this, filter] { setFilter(filter); });
    }

    const QList<std::pair<QString, int>> counts = notes_page::tagCounts(_notes);
    // The pill follows this result, not _tagFilter itself: when nothing is in force it reads All
    // tags even if _tagFilter still holds a tag.
    const std::optional<QString> inForce = notes_page::tagFilterInForce(_tagFilter, counts);
    _tagPill->setVisible(!counts.isEmpty());
    _tagPill->setActive(inForce.has_value());
    // Finds the count for the label: with x at 4 and y at 2 and y in force, the label becomes y ·
    // 2.
    int inForceCount = 0;
    for (const auto &[tag, n] : counts) {
        if (inForce && tag == *inForce)
            inForceCount = n;
    }
    _tagPill->setLabel(inForce ? QString(*inForce + kDot + QString::number(inForceCount)) : QStringLiteral("All tags"));
    QMenu *menu = _tagPill->menu();
    menu->clear();
    QAction *all = _tagPill->addChoice(QStringLiteral("All tags"), !inForce);
    all->setData(QStringLiteral("__all_tags__"));
    connect(all, &QAction::triggered, this, [this] { setTagFilter(std::nullopt); });
    menu->addSeparator();
    for (const auto &[tag, n] : notes_page::sortedTagCounts(counts)) {
        const bool current = inForce && tag == *inForce;
        QAction *action = _tagPill->addChoice(tag + QLatin1Char('\t') + QString::number(n), current);
        if (!current)
            action->setIcon(tagSwatch(tag));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { setTagFilter(tag); });
    }
}

void NotesScreen::_renderList(const QList<NoteRecord> &passing)
{
    // Tested before passing, which is empty too when there are no notes, so that a profile without
    // notes gets its own text rather than the no-match one.
    if (_notes.isEmpty()) {
        _listStack->setCurrentWidget(_emptyState);
    } else if (passing.isEmpty()) {
        _listStack->setCurrentWidget(_noMatch);
    } else {
        // Flattens the groups into one row list, each header followed by its notes: groups of 2
        // and 1 notes give 5 rows. Only note rows are given an id.
        QList<NoteListItem> items;
        for (const notes_page::NoteGroup &group : notes_page::grouped(passing)) {
            NoteListItem header;
            header.isHeader = true;
            header.header = group.header;
            items.append(header);
            for (const NoteRecord &note : group.notes) {
                NoteListItem item;
                item.id = note.id;
                item.whenIcon = whenIcon(note.whenKind);
                item.when = notes_page::whenHeader(note);
                item.text = notes_page::cardText(note);
                const QStringList tags = note.tags;
                if (!tags.isEmpty())
                    item.firstTag = tags.constFirst();
                const QStringList links = note.chartCodes;
                if (chartCodesAreAll(links)) {
                    item.chips = QStringList { QStringLiteral("All charts") };
                } else {
                    for (const QString &link : links)
                        item.chips.append(_chartLabel(link));
                }
                items.append(item);
            }
        }
        // A render that changes no row, such as a new selection, leaves the model's items alone;
        // the selected id goes to it separately below.
        if (items != _model->items())
            _model->setItems(items);
        _listStack->setCurrentWidget(_list);
    }
    _model->setSelectedId(_selectedId);
}

// Rebuilds the pane only when the note, its edited text or the hint differs from what it shows.
// The edited text depends on the clock, so the same note can be rebuilt simply because time has
// passed.
void NotesScreen::_renderDetail(const QList<NoteRecord> &passing)
{
    const std::optional<NoteRecord> selected = _selected();
    const QString edited
        = selected ? notes_page::relativeEdited(selected->updatedAtMs, _store.clock().now()) : QString();
    const bool hint = !selected && !passing.isEmpty();
    if (_detail && selected == _detailNote && edited == _detailEdited && hint == _detailHint)
        return;
    _detailNote = selected;
    _detailEdited = edited;
    _detailHint = hint;
    // A control inside the old pane may be the one that asked for this.
    retireWidget(_detail);
    if (selected) {
        // The callbacks hold their own copy, so a dialog opened from this pane works on the note
        // it showed even after _notes is replaced.
        const NoteRecord note = *selected;
        NoteDetailActions actions;
        actions.edit = [this, note] { add(note); };
        actions.remove = [this, note] { confirmDelete(note); };
        actions.linkCharts = [this, note] { promptLinkCharts(note); };
        actions.setDoctor = [this, note](bool value) { setDoctor(note, value); };
        actions.openChart = [this](const QString &link) {
            if (_onOpenChart)
                _onOpenChart(link);
        };
        _detail = new NoteDetail(
            note, notes_page::detailWhenLine(note), whenIcon(note.whenKind),
            [this](const QString &link) { return _chartLabel(link); }, edited, std::move(actions));
    } else if (hint) {
        _detail = centredText(QStringLiteral("Select a note"), TextRole::BodyMedium, LumenaryColors::Token::InkSubtle);
    } else {
        // An empty card would look unfinished: it says what will show there.
        _detail = centredText(_notes.isEmpty() ? QStringLiteral("A note you write shows here.")
                                               : QStringLiteral("No note matches."),
                              TextRole::BodyMedium, LumenaryColors::Token::InkSubtle);
    }
    _detailColumn->addWidget(_detail);
}

// Callers stop on false, so _afterWrite runs only after a write that went through. The write runs
// before this returns, which lets callers capture their locals by reference.
bool NotesScreen::_write(const QString &leadIn, const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << QString(QStringLiteral("Corvane: ") + leadIn + errorText(error));
        SnackBar::show(this, leadIn + errorText(error));
        return false;
    }
}

// The owner hears of the change first, then the page reloads. It calls _load rather than load, so
// the reload is not put off when the page is hidden.
void NotesScreen::_afterWrite(bool quiet)
{
    // _onChanged runs the owner's code, which may delete this page; the pointer then reads null
    // and the reload is skipped.
    const QPointer<NotesScreen> self(this);
    if (_onChanged)
        _onChanged();
    if (self)
        _load(quiet);
}

void NotesScreen::add(std::optional<NoteRecord> existing)
{
    // Taken once, before the dialog: a new note goes to the profile that was current when the
    // editor opened, even if another becomes active meanwhile.
    const std::optional<QString> profileId = _profileId();
    if (!profileId)
        return;
    const NoteEditorState start = existing ? NoteEditorState::fromNote(*existing) : NoteEditorState();
    NoteEditor::Context context;
    context.chartChoices = notes_page::chartChoices(_store.observations(), profileId, start.links);
    context.chartLabel = [this](const QString &link) { return _chartLabel(link); };
    context.tagOptions = [this] { return notes_page::allTagOptions(_notes, _customTags); };
    context.persistCustomTag = [this](const QString &tag) { _persistCustomTag(tag); };
    context.today = _store.clock().now().date();
    auto *editor = new NoteEditor(start, context, !existing);
    auto *scroll = new FitScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(editor);
    leaveRoomForSlimBar(scroll, editor->layout());

    const QPointer<NotesScreen> self(this);
    // Filled by the save button before it finishes the dialog, since the editor may not outlive
    // it.
    std::optional<NoteEditorState> chosen;
    const QVariant saved = showLumenaryDialog(
        this, existing ? QStringLiteral("Edit note") : QStringLiteral("New note"), std::nullopt, scroll,
        [&chosen, editor](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save note"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, &chosen, editor] {
                chosen = editor->state();
                dialog.finish(true);
            });
            return { cancel, save };
        },
        NoteEditor::contentWidth + 56);
    if (!self || !saved.toBool() || !chosen)
        return;
    const std::optional<NoteInput> input = chosen->toInput();
    if (!input) {
        SnackBar::show(this, QStringLiteral("Add a title or note text to save."));
        return;
    }
    for (const QString &tag : input->tags)
        _persistCustomTag(tag);

    if (existing) {
        const QString id = existing->id;
        if (!_write(QStringLiteral("Could not save note: "), [&] { _store.updateNote(id, *input); }))
            return;
    } else {
        QString id;
        std::optional<NoteRecord> row;
        if (!_write(QStringLiteral("Could not save note: "), [&] {
                id = _store.addNote(*profileId, *input);
                if (const std::optional<DbRow> stored = _store.getNote(id))
                    row = NoteRecord::fromRow(*stored);
            }))
            return;
        // The new note shows at once, selected, before the reload.
        if (row) {
            // Drops a copy with the same id first, so the note can't be listed twice.
            _notes.erase(std::remove_if(_notes.begin(), _notes.end(),
                                        [&id](const NoteRecord &note) { return note.id == id; }),
                         _notes.end());
            _notes.prepend(*row);
        }
        // Set even without a row: the reload keeps a selected id that its rows contain.
        _selectedId = id;
        _loadedProfileId = profileId;
        _loading = false;
        _render();
    }
    _afterWrite(true);
}

void NotesScreen::promptLinkCharts(NoteRecord note)
{
    const std::optional<QString> profileId = _profileId();
    if (!profileId)
        return;
    const NoteEditorState start = NoteEditorState::fromNote(note);
    // Working copies that the dialog's callbacks change by reference. They live until
    // showLumenaryDialog has returned, and the note itself is untouched until Save.
    bool allCharts = start.allCharts;
    QStringList links = start.links;

    auto *content = new QWidget;
    content->setMinimumWidth(420);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *allRow = new SwitchRow(QStringLiteral("All charts"),
                                 QStringLiteral("Pin on every trend — for context, not cause and effect."), allCharts);
    column->addWidget(allRow);
    // The picker hands back each new selection and shows what it is given.
    ChartLinkPicker *picker = nullptr;
    // The first lambda captures picker by reference because it is still null when the lambda is
    // made; a copy would stay null.
    picker = new ChartLinkPicker(
        notes_page::chartChoices(_store.observations(), profileId, links), links,
        [&links, &picker](const QStringList &chosen) {
            links = chosen;
            picker->setSelected(links);
        },
        [this](const QString &link) { return _chartLabel(link); }, QStringLiteral("Search charts to add…"));
    column->addWidget(picker);
    picker->setVisible(!allCharts);
    QObject::connect(allRow, &SwitchRow::toggled, content, [&allCharts, &links, &picker](bool on) {
        allCharts = on;
        // All charts and single links exclude each other. With a and b linked, switching on
        // empties the list, and switching off again shows a picker with no links; Cancel still
        // leaves the stored a and b.
        if (on)
            links.clear();
        picker->setSelected(links);
        picker->setVisible(!on);
    });

    const QPointer<NotesScreen> self(this);
    const QVariant saved = showLumenaryDialog(
        this, QStringLiteral("Link charts"), std::nullopt, content,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { cancel, save };
        },
        420 + 56);
    if (!self || !saved.toBool())
        return;
    NoteInput input = notes_page::noteInputOf(note);
    // All charts is stored as the single code *; otherwise the links are stored as picked, and an
    // empty list unlinks the note.
    input.chartCodes = allCharts ? QStringList { QStringLiteral("*") } : links;
    const QString id = note.id;
    if (!_write(QStringLiteral("Could not update note: "), [&] { _store.updateNote(id, input); }))
        return;
    _afterWrite(true);
}

void NotesScreen::setDoctor(NoteRecord note, bool value)
{
    if (note.id.isEmpty())
        return;
    NoteInput input = notes_page::noteInputOf(note);
    input.includeInDoctorSummary = value;
    const QString id = note.id;
    if (!_write(QStringLiteral("Could not update note: "), [&] { _store.updateNote(id, input); })) {
        // The switch shows the stored flag again.
        _detailNote.reset();
        // With _detailNote empty the comparison in _renderDetail fails for the selected note, so
        // the pane is built again from _notes, which the failed write did not change.
        _render();
        return;
    }
    _afterWrite(true);
}

void NotesScreen::confirmDelete(NoteRecord note)
{
    const QPointer<NotesScreen> self(this);
    const bool confirmed = confirmLumenaryDialog(this, QStringLiteral("Delete note?"),
                                                 QStringLiteral("This removes the note from this device."),
                                                 QStringLiteral("Delete"), ButtonKind::Danger);
    if (!self || !confirmed)
        return;
    const QString id = note.id;
    if (!_write(QStringLiteral("Could not delete note: "), [&] { _store.softDeleteNote(id); }))
        return;
    // The one write here followed by a loud reload: if that reload fails, the deleted note is
    // still listed and the user is told.
    _afterWrite(false);
}

} // namespace corvane
