/*
 * Runs the form for typing lab values and their reference ranges, as a new report or over the
 * values of a stored one. A list of tests becomes a set of entries with one card each; the cards
 * write into the entries by reference, and saving reads the entries back into the store's input.
 * Mode, panel, date and the saving flag live in members, and _refresh copies them onto the
 * widgets, so it has to run after they change. Choosing another panel or test goes back through
 * _bind, which drops whatever was typed. Sheets, dialogs and save steps may end after the screen
 * is gone, so a QPointer to it is checked before its members are used again.
 */
#include "features/entry/manual_panel_screen.h"

#include "dart_date.h"
#include "data/catalog_host.h"
#include "data/lab_catalog_tables.h"
#include "data/local_store.h"
#include "data/ref_range_suggestions.h"
#include "features/entry/manual_entry.h"
#include "features/import/editable_match.h"
#include "features/import/import_text_screen.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/health_connect_service.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/masonry_layout.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_header.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/ref_range_editor.h"
#include "widgets/search_field.h"
#include "widgets/search_sheet.h"
#include "widgets/selectable_card.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/typed_value.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvane {

namespace {

void logFailure(const char *what, const std::exception &error)
{
    qDebug().noquote() << "Corvane: manual entry:" << what << "failed:" << error.what();
}

QString paramSubtitle(const ParamDef &param, const QString &unit)
{
    // Without a unit the separator is dropped too, so the line does not end in a dangling dot.
    if (unit.isEmpty())
        return param.subtitleCode();
    return param.subtitleCode() + QStringLiteral(" · ") + unit;
}

// One test's value and range. Edits go straight into the entry. A value the
// test cannot take shows why, with a box to keep it as typed.
class EntryCard : public Card
{
public:
    using Check = std::function<std::optional<QString>(const ManualEntry &)>;

    // The card holds a reference to the entry, not a copy, so the entry must stay at its address
    // for as long as the card can receive input. The warning must already be set on the entry,
    // because the constructor shows it but does not compute it.
    EntryCard(ManualEntry &entry, Check check)
        : _entry(entry)
        , _check(std::move(check))
        , _warning(new TextLabel(QString(), TextRole::BodySmall))
        , _keep(new QCheckBox(QStringLiteral("Save as typed")))
    {
        setAccessibleName(entry.param.name);
        auto *name = new TextLabel(entry.param.name, TextRole::TitleSmall);
        name->setWeight(QFont::Bold);
        name->setWordWrap(true);
        auto *subtitle = new TextLabel(paramSubtitle(entry.param, entry.unit), TextRole::BodySmall);
        subtitle->setTone(LumenaryColors::Token::InkSubtle);
        auto *value = new TextField(entry.unit.isEmpty()
                                        ? QStringLiteral("Value")
                                        : QString(QStringLiteral("Value (") + entry.unit + QLatin1Char(')')));
        // What prints nothing never reaches the entry: the field shows the
        // value that is checked and stored.
        value->lineEdit()->setValidator(new TypedValueValidator(value->lineEdit()));
        // Set before textChanged is connected, so filling in the stored text neither rewrites the
        // entry nor runs the check.
        value->setText(entry.value);
        value->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The new text goes into the entry first, because the check reads the value from there.
        // The warning line and the box are then redrawn from the result on each change of the
        // text.
        QObject::connect(value->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
            _entry.value = typedValueText(text);
            _entry.warning = _check(_entry);
            _showWarning();
        });
        _warning->setTone(LumenaryColors::Token::Danger);
        _warning->setWordWrap(true);
        QObject::connect(_keep, &QCheckBox::toggled, this, [this](bool keep) {
            // Remembers the text that was accepted rather than a plain yes. If "950" is kept and
            // then changed to "9500", the two no longer match and the entry is held back again if
            // "9500" also draws a warning.
            _entry.keptAsTyped = keep ? std::optional(trim(_entry.value)) : std::nullopt;
        });
        auto *range = new RefRangeEditor(entry.range);
        range->setRowName(entry.param.name);
        // The editor keeps its own copy of the range; the entry follows it.
        QObject::connect(range, &RefRangeEditor::changed, this,
                         [&entry, range] { entry.range = range->state(); });

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
        column->addWidget(name);
        column->addWidget(subtitle);
        column->addWidget(value);
        column->addWidget(_warning);
        column->addWidget(_keep);
        column->addWidget(range);
        _showWarning();
    }

private:
    void _showWarning()
    {
        const QString warning = _entry.warning.value_or(QString());
        _warning->setText(warning);
        _warning->setVisible(_entry.warning.has_value());
        // setChecked would otherwise emit toggled, whose handler overwrites keptAsTyped. With the
        // signals blocked, a box unticked because the text moved on from "950" leaves "950"
        // remembered, and typing it again ticks the box again.
        const QSignalBlocker quiet(_keep);
        _keep->setChecked(_entry.warning && !_entry.isHeldBack());
        _keep->setAccessibleDescription(warning);
        _keep->setVisible(_entry.warning.has_value());
    }

    ManualEntry &_entry;
    const Check _check;
    TextLabel *_warning;
    QCheckBox *_keep;
};

// Opens the sheet and waits; the item of the row chosen, if any.
template<typename T>
std::optional<T> chooseOnSheet(QWidget *context, SearchSheet *sheet, const std::shared_ptr<QList<T>> &shown)
{
    const QVariant chosen = sheet->exec(context);
    // An invalid result means that no row was chosen and becomes -1, which the range check below
    // turns into nullopt. Otherwise the number is a position in the list the sheet last showed, so
    // the caller must keep that list in step with the rows.
    const qsizetype index = chosen.isValid() ? chosen.toInt() : -1;
    if (index < 0 || index >= shown->size())
        return std::nullopt;
    return shown->at(index);
}

} // namespace

bool ManualEntry::isHeldBack() const
{
    // An empty keptAsTyped differs from any text, so a warning alone holds the value back. With a
    // warning, value " 950 " and keptAsTyped "950", the trimmed texts are equal and the value may
    // be saved. Without a warning the result is false whatever was kept.
    return warning && keptAsTyped != trim(value);
}

ManualPanelScreen::ManualPanelScreen(LocalStore &store, std::function<void()> onSaved,
                                     std::optional<ReportRecord> editReport,
                                     std::optional<QString> initialTestCode, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onSaved(std::move(onSaved))
    , _editReport(std::move(editReport))
    , _picker(std::make_unique<DialogFilePicker>(this, QStringLiteral("Files")))
    , _collectedAt(store.clock().now())
{
    // Must come before _buildHeader, which takes the page title from the accessible name.
    setAccessibleName(isEditing() ? QStringLiteral("Edit values") : QStringLiteral("Add report"));

    auto *intro = new TextLabel(
        isEditing()
            ? QStringLiteral("Update values and the lab’s printed range for this report. Panel stays fixed.")
            : QStringLiteral("Enter values and the lab’s printed range. We compare to that range — we do "
                             "not diagnose."),
        TextRole::BodyMedium);
    intro->setWordWrap(true);

    // Collection date.
    auto *dateLabel = new TextLabel(QStringLiteral("Collection date"), TextRole::LabelLarge);
    _dateValue = new TextLabel(QString(), TextRole::TitleMedium);
    auto *dateButton = new IconButton(Glyph::CalendarToday, QStringLiteral("Collection date"), 22,
                                      LumenaryColors::Token::Teal);
    connect(dateButton, &QToolButton::clicked, this, &ManualPanelScreen::pickCollectedDate);
    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(_dateValue);
    dateRow->addWidget(dateButton);
    dateRow->addStretch(1);

    // Mode switch, new reports only.
    auto *modes = new QWidget;
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(8);
    _panelChip = new Chip(QStringLiteral("Panel"));
    _testChip = new Chip(QStringLiteral("One test"));
    connect(_panelChip, &QPushButton::clicked, this, [this] { setSingleMode(false); });
    connect(_testChip, &QPushButton::clicked, this, [this] { setSingleMode(true); });
    modeRow->addWidget(_panelChip);
    modeRow->addWidget(_testChip);
    modeRow->addStretch(1);
    modes->setVisible(!isEditing());

    _panelRow = new SelectableCard(QString());
    _panelDetail = new TextLabel(QString(), TextRole::BodySmall);
    _panelDetail->setTone(LumenaryColors::Token::InkSubtle);
    _panelRow->addLine(_panelDetail);
    _panelRow->setTrailing(new GlyphView(isEditing() ? Glyph::Lock : Glyph::ArrowDropDown, 22,
                                         LumenaryColors::Token::InkSubtle));
    // While editing, the row only displays the panel: it gets no click handler and cannot take the
    // keyboard focus.
    if (isEditing())
        _panelRow->setFocusPolicy(Qt::NoFocus);
    else
        connect(_panelRow, &QAbstractButton::clicked, this, &ManualPanelScreen::openPanelPicker);

    _testRow = new SelectableCard(QString());
    _testDetail = new TextLabel(QString(), TextRole::BodySmall);
    _testDetail->setTone(LumenaryColors::Token::InkSubtle);
    _testRow->addLine(_testDetail);
    _testRow->setTrailing(new GlyphView(Glyph::Search, 22, LumenaryColors::Token::InkSubtle));
    connect(_testRow, &QAbstractButton::clicked, this, &ManualPanelScreen::openTestPicker);

    _emptyHint = new TextLabel(QString(), TextRole::BodyMedium);
    _emptyHint->setTone(LumenaryColors::Token::InkSubtle);
    _gridHost = new QWidget;
    _grid = new MasonryLayout(_gridHost);
    _grid->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 8, 32, 28);
    column->setSpacing(14);
    column->addWidget(_buildHeader());
    column->addWidget(intro);
    column->addLayout(dateRow);
    column->addWidget(modes);
    column->addWidget(_panelRow);
    column->addWidget(_testRow);
    column->addWidget(new Divider);
    column->addWidget(_emptyHint);
    column->addWidget(_gridHost);
    // Just one of the two sets of buttons is built. The pointers of the other set stay null, and
    // _refresh and _rebuildFiles test for that.
    if (isEditing()) {
        _saveChangesButton = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save changes"));
        connect(_saveChangesButton, &QPushButton::clicked, this, [this] { save(); });
        column->addWidget(_saveChangesButton, 0, Qt::AlignRight);
    } else {
        column->addWidget(_buildNewReportFooter());
    }
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(pageScrollArea(content));

    // Comes last because loading ends in _refresh, which uses the labels, rows and grid created
    // above without checking them for null.
    _load(initialTestCode);
}

// Defined here because the header only forward-declares FilePicker and LabTextCatalog, and a
// unique_ptr needs the complete type to delete its object.
ManualPanelScreen::~ManualPanelScreen() = default;

QWidget *ManualPanelScreen::_buildHeader()
{
    // The import action is offered for new reports only; an edited report gets the bare title.
    auto *header = new PageHeader(accessibleName());
    if (!isEditing()) {
        auto *paste = new LumenaryButton(ButtonKind::Text, QStringLiteral("Paste / import"));
        connect(paste, &QPushButton::clicked, this, &ManualPanelScreen::openImport);
        header->addAction(paste);
    }
    return header;
}

QWidget *ManualPanelScreen::_buildNewReportFooter()
{
    auto *footer = new QWidget;
    auto *heading = new TextLabel(QStringLiteral("Original file (optional)"), TextRole::TitleSmall);
    heading->setWeight(QFont::Bold);
    auto *note = new TextLabel(
        QStringLiteral("Attach the lab PDF or photo to open or share later. You can skip this."),
        TextRole::BodySmall);
    note->setWordWrap(true);
    note->setTone(LumenaryColors::Token::InkSubtle);
    auto *files = new QWidget;
    _fileRows = new QVBoxLayout(files);
    _fileRows->setContentsMargins(0, 0, 0, 0);
    _fileRows->setSpacing(4);
    _attachButton = new LumenaryButton(ButtonKind::Tonal, QString(), Glyph::AttachFile);
    connect(_attachButton, &QPushButton::clicked, this, &ManualPanelScreen::attachFiles);

    _continueButton = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Save and continue"));
    connect(_continueButton, &QPushButton::clicked, this, [this] { save(true); });
    _saveButton = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save report"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(_continueButton);
    actions->addWidget(_saveButton);

    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addWidget(note);
    column->addWidget(files);
    column->addWidget(_attachButton, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addLayout(actions);
    return footer;
}

void ManualPanelScreen::setFilePicker(std::unique_ptr<FilePicker> picker)
{
    // A null picker is ignored and the current one stays, so attachFiles can dereference _picker
    // without a check.
    if (picker)
        _picker = std::move(picker);
}

// Hands out plain pointers that the screen still owns. The next _bind destroys the entries behind
// them, so they must not be kept across a change of panel, test or mode, nor across a save that
// continues.
QList<ManualEntry *> ManualPanelScreen::entries() const
{
    QList<ManualEntry *> entries;
    for (const auto &entry : _entries)
        entries.append(entry.get());
    return entries;
}

// Picks what the form starts with: the edited report if there is one, else the requested test,
// else the first panel. A test code that is blank, unknown or fails to be looked up falls through
// to the first panel.
void ManualPanelScreen::_load(const std::optional<QString> &initialTestCode)
{
    try {
        const QList<PanelDef> panels = _store.catalogPanels();
        // An empty list from the store does not replace the built-in panels either, just as an
        // exception does not.
        if (!panels.isEmpty())
            _panels = panels;
    } catch (const std::exception &error) {
        // The built-in panels stand in.
        logFailure("reading the catalogue's panels", error);
    }
    if (isEditing()) {
        _bindReport();
        return;
    }
    if (initialTestCode && !trim(*initialTestCode).isEmpty()) {
        std::optional<ParamDef> test;
        try {
            test = _store.catalogParameter(trim(*initialTestCode));
        } catch (const std::exception &error) {
            logFailure("looking the test up", error);
        }
        if (test) {
            // bindTest leaves the mode alone, so it is set here first; otherwise the _refresh
            // inside would show the panel row for a single test.
            _singleMode = true;
            bindTest(*test);
            return;
        }
    }
    if (!_panels.isEmpty())
        bindPanel(_panels.first());
    else
        _refresh();
}

void ManualPanelScreen::setSingleMode(bool single)
{
    if (isEditing() || _saving)
        return;
    if (single == _singleMode) {
        // A click on the chip that is already active may have toggled it, so _refresh sets both
        // chips back from _singleMode. The entries and the typed values stay.
        _refresh();
        return;
    }
    _singleMode = single;
    if (single) {
        _panel.reset();
        _singleParam.reset();
        // Binding no tests clears the old cards and leaves the form empty until a test is picked,
        // with the save buttons disabled.
        _bind({}, {});
    } else if (!_panels.isEmpty()) {
        bindPanel(_panels.first());
    } else {
        _refresh();
    }
}

void ManualPanelScreen::bindPanel(const PanelDef &panel)
{
    // After a save that continues, the argument is the content of _panel itself. Nothing may
    // therefore reset _panel before _bind has read the parameters from it.
    _panel = panel;
    _singleParam.reset();
    _bind(panel.params, {});
}

void ManualPanelScreen::bindTest(const ParamDef &test)
{
    // The argument can be the content of _singleParam, as in _afterSave, so that member must not
    // be cleared before _bind has run.
    _singleParam = test;
    _panel.reset();
    _bind({ test }, {});
}

// Loads the edited report: collects its observations, finds the panel that fits them and takes
// over its collection date. Since the panel alone decides which tests get an entry, it is chosen
// from the stored values as well as from the report.
void ManualPanelScreen::_bindReport()
{
    QList<ObservationRecord> stored;
    for (const ObservationRecord &observation : _store.observations()) {
        if (observation.reportId == _editReport->id)
            stored.append(observation);
    }
    _panel = choosePanelForReport(_panels, *_editReport, stored);
    _singleMode = false;
    _singleParam.reset();
    _collectedAt = _editReport->collectedAt;
    _pendingFiles.clear();
    _bind(_panel->params, stored);
}

// Replaces the whole form: old cards and entries go, then an entry is made for each test, filled
// from `stored` where a code matches and blank otherwise. With an empty `stored` it therefore
// works as a reset.
void ManualPanelScreen::_bind(const QList<ParamDef> &params, const QList<ObservationRecord> &stored)
{
    // The cards point into the entries; they go first.
    for (QWidget *card : std::as_const(_cards)) {
        card->hide();
        // The widgets are destroyed only once control is back in the event loop, while their
        // entries are freed just below. Nothing may change the fields of a hidden card in between,
        // since its handlers write to the entry.
        card->deleteLater();
    }
    _cards.clear();
    _entries.clear();
    for (const ParamDef &param : params) {
        // For a code stored twice, the later value.
        const ObservationRecord *observation = nullptr;
        for (const ObservationRecord &candidate : stored) {
            if (candidate.parameterCode == param.code)
                observation = &candidate;
        }
        // Each entry has its own allocation, so its address holds while the vector grows. The
        // cards and the pointers from entries() depend on that.
        auto entry = std::make_unique<ManualEntry>();
        entry->param = param;
        // The range is read last, so a failure there leaves the value and unit already set and
        // just an unfilled range. The entry is still added below, and the test does not vanish
        // from the form.
        try {
            if (observation) {
                entry->stored = true;
                entry->value = typedValueText(observation->valueReported);
                // A stored value counts as accepted: if the check warns about it, the box starts
                // ticked and the report can be saved without confirming it again. Once the text
                // changes, a warning has to be accepted anew.
                entry->keptAsTyped = entry->value;
                // A stored value keeps its unit: it is not converted.
                entry->unit
                    = observation->unitReported.isEmpty() ? param.canonicalUnit : observation->unitReported;
                entry->range = storedEntryRangeState(_store, *observation);
            } else {
                entry->unit = param.canonicalUnit;
                entry->range = newEntryRangeState(_store, param.code);
            }
        } catch (const std::exception &error) {
            logFailure("reading earlier ranges", error);
        }
        _entries.push_back(std::move(entry));
    }
    // The defaults must be in the entries before the cards are built, because each range editor
    // copies the range when it is created and would not show a later change.
    _fillCatalogueDefaults();
    _rebuildGrid();
    _refresh();
}

// Offers the catalogue's default range for tests whose range is still blank, chosen by test code
// and by the sex in the active profile. With no active or matching profile the lookup runs without
// a sex.
void ManualPanelScreen::_fillCatalogueDefaults()
{
    std::optional<QString> sex;
    if (const std::optional<QString> &active = _store.activeProfileId()) {
        for (const ProfileRecord &profile : _store.profiles()) {
            if (profile.id == *active)
                sex = profile.sex;
        }
    }
    for (const auto &entry : _entries) {
        RefRangeEditState &range = entry->range;
        // A stored value keeps the range it was stored with, none included.
        if (entry->stored || range.mode() != RefRangeMode::single || !trim(range.low()).isEmpty()
            || !trim(range.high()).isEmpty())
            continue;
        std::optional<DefaultRefRange> fallback;
        try {
            fallback = _store.defaultRefRange(entry->param.code, sex);
        } catch (const std::exception &error) {
            logFailure("reading the catalogue's range", error);
        }
        if (!fallback)
            continue;
        // The ends are independent. A default with only an upper limit of 5 sets the high field
        // and leaves the low one blank.
        if (fallback->low)
            range.setLow(formatRefNum(*fallback->low));
        if (fallback->high)
            range.setHigh(formatRefNum(*fallback->high));
    }
}

std::optional<QString> ManualPanelScreen::_warningFor(const ManualEntry &entry)
{
    // A blank value has no warning, so a test left empty never holds back the save.
    if (trim(entry.value).isEmpty())
        return std::nullopt;
    // The limits are read once, on the first value that is not blank, and then reused for each
    // keystroke. _limitsTried is set before the attempt, so a missing catalogue or a failed read
    // is not tried again on this screen.
    if (!_limits && !_limitsTried) {
        _limitsTried = true;
        try {
            if (Database *catalogue = _store.catalogDb())
                _limits = std::make_unique<const LabTextCatalog>(readLabTextCatalog(*catalogue));
        } catch (const std::exception &error) {
            // Without the catalogue's limits a value goes unchecked, as on import.
            logFailure("reading the catalogue's limits", error);
        }
    }
    if (!_limits)
        return std::nullopt;
    return impossibleValueWarning(*_limits, entry.param.code, entry.value, entry.unit);
}

void ManualPanelScreen::_rebuildGrid()
{
    for (const auto &entry : _entries) {
        // Computed before the card exists, because its constructor displays the warning but runs
        // no check.
        entry->warning = _warningFor(*entry);
        auto *card = new EntryCard(*entry, [this](const ManualEntry &typed) { return _warningFor(typed); });
        _grid->addWidget(card);
        _cards.append(card);
    }
}

// Brings the widgets in line with the members and changes no entry, so it can be called at any
// time after construction. Cards and file rows are not rebuilt here; _rebuildGrid and
// _rebuildFiles do that.
void ManualPanelScreen::_refresh()
{
    _dateValue->setText(dayMonthYearText(_collectedAt.toLocalTime().date()));
    _panelChip->setChecked(!_singleMode);
    _testChip->setChecked(_singleMode);

    _panelRow->setVisible(!_singleMode);
    if (_panel) {
        _panelRow->titleLabel()->setText(_panel->name);
        // A panel of 5 tests reads "5 tests · " and its code, or "5 tests · panel locked" while
        // editing.
        _panelDetail->setText(QString::number(_panel->params.size())
                              + (isEditing() ? QStringLiteral(" tests · panel locked")
                                             : QString(QStringLiteral(" tests · ") + _panel->code)));
    } else {
        _panelRow->titleLabel()->setText(QStringLiteral("Choose a panel"));
        _panelDetail->setText(QString());
    }
    _panelRow->setAccessibleName(_panelRow->titleLabel()->text());

    _testRow->setVisible(_singleMode);
    _testRow->titleLabel()->setText(_singleParam ? _singleParam->name : QStringLiteral("Choose a test"));
    _testDetail->setText(_singleParam ? paramSubtitle(*_singleParam, _singleParam->canonicalUnit)
                                      : QStringLiteral("Search all catalogue tests"));
    _testRow->setAccessibleName(_testRow->titleLabel()->text());

    const bool empty = _entries.empty();
    _emptyHint->setVisible(empty);
    _emptyHint->setText(_singleMode ? QStringLiteral("Search and pick a test to enter a value.")
                                    : QStringLiteral("Pick a panel to enter values."));
    _gridHost->setVisible(!empty);

    if (_saveChangesButton)
        _saveChangesButton->setEnabled(!empty && !_saving);
    // The save, continue and attach buttons are created together in the footer for new reports, so
    // one null check covers all three.
    if (_saveButton) {
        _saveButton->setEnabled(!empty && !_saving);
        _continueButton->setEnabled(!empty && !_saving);
        _attachButton->setText(_pendingFiles.isEmpty() ? QStringLiteral("Attach PDF or image")
                                                       : QStringLiteral("Add another file"));
    }
}

// Rebuilds the list of attachments from _pendingFiles. Rows carry their index, so this must run
// after each change to that list. While editing there is no such list, and the call does nothing.
void ManualPanelScreen::_rebuildFiles()
{
    if (!_fileRows)
        return;
    while (QLayoutItem *item = _fileRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // A row can be removed from within the click of its own button, so the widget is
            // deleted later and not while that signal is still being delivered. The layout item is
            // separate: takeAt hands it over, and it is deleted at once.
            widget->deleteLater();
        }
        delete item;
    }
    // Files of one name are told apart as a report's saved files are.
    QList<ListedFile> listed;
    for (const PendingClinicalFile &file : std::as_const(_pendingFiles))
        listed.append({ file.name, QFileInfo(file.path).size(), std::nullopt });
    // The facts are read by the same index as the files, so `listed` must keep the order of
    // _pendingFiles.
    const QList<ListedFileFacts> facts = listedFileFacts(listed);
    for (qsizetype i = 0; i < _pendingFiles.size(); ++i) {
        const PendingClinicalFile file = _pendingFiles.at(i);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new GlyphView(Glyph::AttachFile, 18, LumenaryColors::Token::InkSubtle));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextLabel(file.name, TextRole::BodyMedium));
        if (facts.at(i).showsSize) {
            texts->addWidget(new TextLabel(QString::number(roundedKilobytes(listed.at(i).byteSize))
                                               + QStringLiteral(" KB"),
                                           TextRole::BodySmall));
        }
        line->addLayout(texts, 1);
        auto *remove = new IconButton(Glyph::Close, QStringLiteral("Remove ") + facts.at(i).rowName, 18,
                                      LumenaryColors::Token::InkSubtle);
        // The index is that of this build of the rows. Removing file 1 of 0, 1, 2 moves file 2 to
        // index 1, and the rebuild that follows gives its new row that number. The bounds check
        // covers a click from a row that is already outdated.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < _pendingFiles.size())
                _pendingFiles.removeAt(i);
            _rebuildFiles();
        });
        line->addWidget(remove);
        _fileRows->addWidget(row);
    }
    _refresh();
}

void ManualPanelScreen::attachFiles()
{
    // The screen may be destroyed while the picker is open. `self` is then null, and nothing after
    // the call may touch a member.
    const QPointer<ManualPanelScreen> self(this);
    QList<PendingClinicalFile> picked;
    try {
        picked = pickClinicalFiles(this, *_picker);
    } catch (const std::exception &error) {
        logFailure("picking files", error);
        return;
    }
    if (!self || picked.isEmpty())
        return;
    _pendingFiles.append(picked);
    _rebuildFiles();
}

void ManualPanelScreen::pickCollectedDate()
{
    const QPointer<ManualPanelScreen> self(this);
    const QDateTime now = _store.clock().now();
    std::optional<QDate> picked;
    try {
        // Dates run from 1 January 1990 to today by the store's clock, so a future collection date
        // is not offered.
        picked = pickLumenaryDate(this, QDate(1990, 1, 1), _collectedAt.date(), now.date(),
                                  QStringLiteral("Collection date"));
    } catch (const std::exception &error) {
        logFailure("picking the date", error);
        return;
    }
    if (!self || !picked)
        return;
    // Picking a date sets the time to local midnight. Until then _collectedAt holds the moment the
    // screen was opened, or the time stored with the edited report.
    _collectedAt = localMidnight(*picked);
    _refresh();
}

int ManualPanelScreen::_parameterCount()
{
    Database *catalogue = _store.catalogDb();
    // With no catalogue open the count is 0, which the search sheet then displays.
    return catalogue ? CatalogHost::countsFromDb(*catalogue).parameters : 0;
}

void ManualPanelScreen::openPanelPicker()
{
    if (isEditing() || _saving)
        return;
    auto *sheet = new SearchSheet(QStringLiteral("Search panels or tests"),
                                  QStringLiteral("Type a panel or a parameter name"), 0.70);
    const QList<PanelDef> panels = _panels;
    // Shared between the query handler, which refills it, and the code that reads the chosen row
    // after the sheet has closed. Each row added below has its panel at the same index here, and
    // chooseOnSheet relies on that.
    auto shown = std::make_shared<QList<PanelDef>>();
    const auto fill = [sheet, panels, shown](const QString &query) {
        shown->clear();
        QList<SearchSheet::Row> rows;
        for (const PanelDef &panel : panels) {
            if (!panelMatchesQuery(panel, query))
                continue;
            shown->append(panel);
            // If the query matched a test inside the panel, the row names that test, so the user
            // sees why a panel with a different name was found.
            const std::optional<ParamDef> match = panelParamMatch(panel, query);
            const QString detail = match
                ? QString(QStringLiteral("Includes ") + match->name + QStringLiteral(" · ") + panel.code)
                : QString(QString::number(panel.params.size()) + QStringLiteral(" tests · ") + panel.code);
            rows.append({ panel.name, detail });
        }
        sheet->setRows(rows);
    };
    // Fills the sheet once for an empty query before it opens, since queryChanged is connected
    // only afterwards.
    fill(QString());
    connect(sheet, &SearchSheet::queryChanged, sheet, fill);
    const QPointer<ManualPanelScreen> self(this);
    const std::optional<PanelDef> picked = chooseOnSheet(this, sheet, shown);
    if (self && picked)
        bindPanel(*picked);
}

void ManualPanelScreen::openTestPicker()
{
    if (_saving)
        return;
    auto *sheet
        = new SearchSheet(QStringLiteral("Search tests (catalogue)"),
                          QStringLiteral("%1 parameters on this device").arg(_parameterCount()), 0.75);
    auto shown = std::make_shared<QList<ParamDef>>();
    sheet->setMessage(QStringLiteral("Type a test name or code"));
    connect(sheet, &SearchSheet::queryChanged, sheet, [this, sheet, shown](const QString &query) {
        // Emptied before anything else, so that after a blank query no earlier result is left
        // behind for a row index to point at.
        shown->clear();
        if (trim(query).isEmpty()) {
            sheet->setRows({});
            sheet->setMessage(QStringLiteral("Type a test name or code"));
            return;
        }
        sheet->setSearching(true);
        QList<ParamDef> found;
        // A failed search leaves `found` empty and ends as "No matches"; the reason goes only to
        // the log.
        try {
            found = _store.searchCatalogParameters(query);
        } catch (const std::exception &error) {
            logFailure("searching the catalogue", error);
        }
        sheet->setSearching(false);
        QList<SearchSheet::Row> rows;
        for (const ParamDef &param : std::as_const(found))
            rows.append({ param.name, paramSubtitle(param, param.canonicalUnit) });
        *shown = found;
        sheet->setRows(rows);
        sheet->setMessage(rows.isEmpty() ? QStringLiteral("No matches") : QString());
    });
    const QPointer<ManualPanelScreen> self(this);
    const std::optional<ParamDef> picked = chooseOnSheet(this, sheet, shown);
    if (self && picked)
        bindTest(*picked);
}

void ManualPanelScreen::openImport()
{
    auto *route = new PageRoute(new ImportTextScreen(_store, _onSaved, false));
    route->open(this);
}

// Turns the entries into store input and leaves out tests without a value: a panel of 12 tests
// with 3 filled in gives 3 inputs. Warnings are not looked at here, so save has to check for
// held-back values itself.
QList<ManualObservationInput> ManualPanelScreen::_inputs() const
{
    QList<ManualObservationInput> inputs;
    for (const auto &entry : _entries) {
        const QString value = typedValueText(entry->value);
        if (value.isEmpty())
            continue;
        const RefRangeSnapshot range = entry->range.snapshot();
        ManualObservationInput input;
        input.parameterCode = entry->param.code;
        input.valueReported = value;
        input.unitReported = entry->unit;
        input.refLow = range.low;
        input.refHigh = range.high;
        input.refBands = range.bands;
        input.source = QStringLiteral("manual");
        inputs.append(input);
    }
    return inputs;
}

// Checks the form, writes the report, passes the values to the health bridge and then closes or
// starts over. Each check that fails returns before anything is stored, so a report is never saved
// in part because of one bad entry.
void ManualPanelScreen::save(bool continueAfter)
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (_saving || !profileId || _entries.empty())
        return;
    const QList<ManualObservationInput> inputs = _inputs();
    if (inputs.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Enter at least one value."));
        return;
    }
    // Stops at the first entry in order that has a problem and shows only that one; the next
    // appears at the next attempt. A missing condition matters just for tests with a value,
    // because the others are not in `inputs`.
    for (const auto &entry : _entries) {
        if (entry->isHeldBack()) {
            SnackBar::show(this, *entry->warning);
            return;
        }
        if (!trim(entry->value).isEmpty() && !entry->range.hasSelectedCondition()) {
            SnackBar::show(this,
                           QStringLiteral("Select a condition for ") + entry->param.name + QLatin1Char('.'));
            return;
        }
    }

    const QPointer<ManualPanelScreen> self(this);
    // Set before the store is called, so that a second save, a mode change or a picker is refused
    // while this one runs. The exits below that leave the screen open must clear it, or the form
    // stays locked.
    _saving = true;
    _refresh();
    if (isEditing()) {
        try {
            _store.updateManualPanel(_collectedAt, _editReport->id, inputs);
        } catch (const std::exception &error) {
            logFailure("saving the changes", error);
            if (!self)
                return;
            // The entries are untouched after a failure, so the user can correct them and save
            // again without retyping.
            _saving = false;
            _refresh();
            SnackBar::show(this,
                           QStringLiteral("Could not save changes: ") + QString::fromUtf8(error.what()));
            return;
        }
        // Reached only once the store has accepted the values, so a failed save hands nothing to
        // the health service.
        HealthConnectService bridge;
        handToHealthBridge(bridge, _collectedAt, inputs);
        if (!self)
            return;
        _saving = false;
        if (_onSaved)
            _onSaved();
        // The callback may have led to the destruction of the screen, so `self` is checked again
        // before _close uses it.
        if (self)
            _close(true);
        return;
    }

    // The report is named after the single test in one-test mode, else after the panel, and gets
    // an empty title if neither is bound.
    const QString title = _singleMode && _singleParam ? _singleParam->name
        : _panel                                      ? _panel->name
                                                      : QString();
    std::optional<ReportRecord> report;
    try {
        report = _store.addManualPanel(_collectedAt, *profileId, title, inputs);
    } catch (const std::exception &error) {
        logFailure("saving the report", error);
        if (!self)
            return;
        _saving = false;
        _refresh();
        SnackBar::show(this, QStringLiteral("Could not save report: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (!self)
        return;
    std::optional<QString> attachFailure;
    // Attachments need the id of the stored report, so they can only follow a successful
    // addManualPanel. A failure here does not undo the report; its message is kept until the
    // callback has run.
    if (report && !_pendingFiles.isEmpty()) {
        try {
            attachPendingFiles(_pendingFiles, report->id, QStringLiteral("report"), _store);
        } catch (const std::exception &error) {
            // The report is stored; its files can be attached from the report later.
            logFailure("attaching the files", error);
            attachFailure = QString::fromUtf8(error.what());
        }
    }
    HealthConnectService bridge;
    handToHealthBridge(bridge, _collectedAt, inputs);
    if (!self)
        return;
    _saving = false;
    if (_onSaved)
        _onSaved();
    if (!self)
        return;
    // Shown before _afterSave, because that may close the screen the message is shown for.
    if (attachFailure)
        SnackBar::show(this, QStringLiteral("Could not save attachments: ") + *attachFailure);
    _afterSave(continueAfter);
    // After a failed attachment this message is left out, so that it does not replace the one
    // about the failure.
    if (self && continueAfter && !attachFailure)
        SnackBar::show(this, QStringLiteral("Saved — add another"));
}

// Either closes the screen or readies it for another report. Binding the same test or panel again
// clears the values but keeps the mode and the collection date, so several results from one day
// can be entered in a row.
void ManualPanelScreen::_afterSave(bool continueAfter)
{
    if (!continueAfter) {
        // A new report closes with an empty result, whereas an edit closes with true.
        _close(QVariant());
        return;
    }
    _pendingFiles.clear();
    _rebuildFiles();
    if (_singleMode && _singleParam)
        bindTest(*_singleParam);
    else if (_panel)
        bindPanel(*_panel);
    else
        _refresh();
}

void ManualPanelScreen::_close(const QVariant &result)
{
    Q_EMIT closed();
    // The screen can also be used outside a route; then there is nothing to finish, and only
    // closed() tells the owner.
    if (Route *route = PageRoute::of(this))
        route->finish(result);
}

} // namespace corvane
