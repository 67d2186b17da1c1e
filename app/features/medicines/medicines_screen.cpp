/*
 * Reads the active profile's medicines, visits and dose counts from the store and shows them as a
 * three-pane desktop page or a single column whose cards push further pages. _load fills the
 * member lists, _reconcileSelection repairs selections that no longer match them, and _render
 * redraws the widgets from those members. The select methods change just the mode and the chosen
 * ids before rendering again, without a new load. Loading waits until the page is visible: a stale
 * flag set while hidden is honoured by the next show event. Edits go through the medicine flows
 * object, which receives _load as a callback.
 */
#include "features/medicines/medicines_screen.h"

#include "data/local_store.h"
#include "features/medicines/dose_wait_views.h"
#include "features/medicines/medicine_flows.h"
#include "features/medicines/medicine_month_track.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/card_list.h"
#include "widgets/date_text.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/selectable_card.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Shared by the left card, the pushed page's title and the middle pane's heading, so all three
// stay worded alike.
const QString kActiveTitle = QStringLiteral("Active medication");
const QString kActiveExplain = QStringLiteral(
    "Each card is one medicine. Menu for edit, alternative, or delete. Dose Taken / Skip is on Reminders.");
const QString kVisitExplain = QStringLiteral("Medicines linked to this visit.");

// The label is returned without a parent, so the caller has to put it in a layout or it leaks.
// Word wrap is on, which lets long explanations narrow with their column.
TextLabel *mutedLabel(const QString &text, int pixelSize = 13)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setPixelSize(pixelSize);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    return label;
}

// A missing reason and an empty one both give "Visit". A reason made of spaces alone is not empty
// here and would be shown as it stands.
QString visitTitle(const VisitRecord &visit)
{
    const QString reason = visit.reason.value_or(QString());
    return reason.isEmpty() ? QStringLiteral("Visit") : reason;
}

// The date stands alone when no provider is stored; otherwise the two are joined by a dot, as in
// "<date> · <provider>", so a dangling separator cannot appear.
QString visitLine(const VisitRecord &visit)
{
    QString line = dayMonthYearText(visit.visitedAt.date());
    const QString provider = visit.providerName.value_or(QString());
    if (!provider.isEmpty())
        line += QStringLiteral(" · ") + provider;
    return line;
}

// Absent, empty and blank after trimming all count as no text. This is stricter than the isEmpty
// checks used for type and strength in the settings card.
bool hasText(const std::optional<QString> &value)
{
    return value && !trim(*value).isEmpty();
}

} // namespace

// Works on its two arguments alone, with no store or clock access, so equal inputs give equal
// texts. Both pointers below refer to elements of the caller's lists and are used before the
// function returns.
AdherenceSummary adherenceSummary(const QList<MedicationDoseSlot> &todaysDoses,
                                  const QList<MedicalItem> &activeMeds)
{
    AdherenceSummary summary;
    const MedicationDoseSlot *next = nullptr;
    int left = 0;
    for (const MedicationDoseSlot &slot : todaysDoses) {
        // A slot counts as left until it is done, whatever its time, so an overdue dose is still
        // included and can be the "next" one. With three slots of which one is done, left ends at
        // 2 and the tile reads "2 left".
        if (slot.isDone())
            continue;
        ++left;
        // The strict comparison keeps the first slot of the list when two share a time, and the
        // list need not arrive sorted.
        if (!next || slot.scheduledAt < next->scheduledAt)
            next = &slot;
    }
    // The QString wrapper gives both branches of the conditional one type, even where Qt's +
    // yields a string builder instead of a QString.
    summary.todayText
        = left == 0 ? QStringLiteral("All logged") : QString(QString::number(left) + QStringLiteral(" left"));
    summary.nextText = next
        ? QString(QStringLiteral("Next · ") + next->name + QStringLiteral(" at ") + storedTimeText(next->hm))
        : QStringLiteral("No doses left today");
    const MedicalItem *refill = nullptr;
    for (const MedicalItem &item : activeMeds) {
        // Medicines with no restock day, or an empty one, must be skipped before the comparison:
        // an empty value would sort first and win over real days.
        if (!item.restockOn || item.restockOn->isEmpty())
            continue;
        // Days are compared in their stored form and turned into readable text afterwards, so the
        // earliest choice depends on that form sorting in date order. On a tie the medicine listed
        // first is named.
        if (!refill || *item.restockOn < *refill->restockOn)
            refill = &item;
    }
    summary.refillText = refill ? QString(QStringLiteral("Refill · ") + refill->title + QStringLiteral(" by ")
                                          + storedDayText(*refill->restockOn))
                                : QStringLiteral("No refill dates set");
    return summary;
}

// Gathers the times per medicine id across all its schedules, then joins them. Times keep the
// order in which schedules and slots arrive; nothing is sorted and repeats are kept. Two schedules
// of one medicine with one time each give a single text with both, separated by a comma.
QHash<QString, QString> timesTextByMedication(const QList<MedicationScheduleInfo> &schedules)
{
    QHash<QString, QStringList> times;
    for (const MedicationScheduleInfo &schedule : schedules) {
        // The hash entry is created inside this inner loop, so a medicine whose schedules hold no
        // times gets no key at all. _load depends on that to notice which medicines still need the
        // fallback lookup.
        for (const QString &hm : schedule.times)
            times[schedule.medicationId].append(storedTimeText(hm));
    }
    QHash<QString, QString> texts;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        texts.insert(it.key(), it.value().join(QStringLiteral(", ")));
    return texts;
}

// Decides the rows first and then builds the labels from them, so rows() reports exactly what is
// displayed. Type, Times and Course are present for every medicine, with a placeholder where there
// is no value, while Strength and Prescribed as are left out when empty. The card is a snapshot:
// showing other data means building a new one.
MedicineSettingsCard::MedicineSettingsCard(const MedicalItem &item, const std::optional<QString> &timesText,
                                           const QDate &today, std::function<void()> onEdit, QWidget *parent)
    : QWidget(parent)
{
    _rows.append(
        { QStringLiteral("Type"), item.kind && !item.kind->isEmpty() ? *item.kind : QStringLiteral("—") });
    if (item.strength && !item.strength->isEmpty())
        _rows.append({ QStringLiteral("Strength"), *item.strength });
    _rows.append({ QStringLiteral("Times"),
                   timesText && !timesText->isEmpty() ? *timesText : QStringLiteral("Not set") });
    // The course is judged against the day passed in, not the system date, so the caller decides
    // what today is.
    _rows.append({ QStringLiteral("Course"),
                   item.isActiveCourse(today) ? QStringLiteral("Active") : QStringLiteral("Completed") });
    if (hasText(item.prescribedAs))
        _rows.append({ QStringLiteral("Prescribed as"), *item.prescribedAs });

    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *title = new TextLabel(QStringLiteral("Settings"), TextRole::TitleSmall);
    title->setWeight(QFont::Bold);
    column->addWidget(title);
    for (const auto &[label, value] : std::as_const(_rows)) {
        auto *row = new QHBoxLayout;
        row->addWidget(mutedLabel(label));
        auto *valueLabel = new TextLabel(value, TextRole::BodyMedium);
        valueLabel->setPixelSize(13);
        valueLabel->setWeight(QFont::Bold);
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueLabel->setWordWrap(true);
        row->addWidget(valueLabel, 1);
        column->addLayout(row);
    }
    auto *edit = new LumenaryButton(ButtonKind::Text, QStringLiteral("Edit medicine"));
    // The callback is copied into the connection and tested before the call, so an empty function
    // makes the button do nothing instead of throwing bad_function_call.
    connect(edit, &QPushButton::clicked, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    column->addWidget(edit, 0, Qt::AlignLeft);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

// Builds the widgets without reading the store. The first load comes from showEvent, because
// _stale starts out true. The flows object gets this page as an argument along with two callbacks:
// one passes changes on to the owner if it gave a function, the other reloads this page.
MedicinesScreen::MedicinesScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                                 QWidget *parent, ReminderNotifications *alerts, DrugIndex *drugIndex)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _flows(new MedicineFlows(
          store, alerts, this,
          [this] {
              if (_onChanged)
                  _onChanged();
          },
          [this] { _load(); }, drugIndex))
    , _desktop(desktop)
    , _stack(new QStackedWidget(this))
{
    setAccessibleName(QStringLiteral("Medicines & schedule"));

    // The order of the two addWidget calls on the stack matters: _render picks index 0 for the
    // busy indicator and index 1 for the page itself.
    auto *loadingBox = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loadingBox);
    loadingColumn->addWidget(busyIndicator(QStringLiteral("Loading medicines")), 0, Qt::AlignCenter);
    _stack->addWidget(loadingBox);
    // The left column is built first because both layouts embed it. It reads _desktop, which the
    // initialiser list has already set.
    QWidget *left = _buildLeft();
    _stack->addWidget(desktop ? _buildDesktop(left) : _buildMobileBody(left));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
}

// Builds the part common to both layouts and returns it for the caller to place. The layouts
// differ in what a click does: desktop cards change the selection in place, single-column cards
// push a page.
QWidget *MedicinesScreen::_buildLeft()
{
    // What the middle pane (or the pushed page) lists.
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    _activeCard = new SelectableCard(kActiveTitle);
    _activeCard->titleLabel()->setPixelSize(16);
    _activeSubtitle = mutedLabel(QString());
    _activeCard->addLine(_activeSubtitle);
    leftColumn->addWidget(_activeCard);
    auto *visitsHeading = new TextLabel(QStringLiteral("Visits"), TextRole::TitleSmall);
    visitsHeading->setWeight(QFont::Bold);
    leftColumn->addWidget(visitsHeading);
    leftColumn->addWidget(mutedLabel(QStringLiteral("Only visits that have linked medicines."), 12));
    _visitList = new CardListView(QStringLiteral("Visits"));
    leftColumn->addWidget(_visitList, 1);
    _noVisits = mutedLabel(QStringLiteral("No visit-linked medicines yet."));
    leftColumn->addWidget(_noVisits);
    // While the visit list is visible its stretch of 1 takes the spare height. When it is hidden
    // for lack of visits, this zero-stretch spacer takes over and keeps the note directly under
    // the heading.
    leftColumn->addStretch(0);
    if (_desktop) {
        connect(_activeCard, &QAbstractButton::clicked, this, &MedicinesScreen::selectActive);
        connect(_visitList, &CardListView::cardActivated, this, &MedicinesScreen::selectVisit);
    } else {
        connect(_activeCard, &QAbstractButton::clicked, this,
                [this] { openMobileDetail(LeftMode::active, kActiveTitle); });
        connect(_visitList, &CardListView::cardActivated, this, &MedicinesScreen::_openVisit);
    }
    return left;
}

// Puts the column and a floating add button in one grid. The pane, strip and rail members are not
// created here and stay null, so code that touches them has to check for the desktop layout first.
QWidget *MedicinesScreen::_buildMobileBody(QWidget *left)
{
    auto *page = new QWidget;
    // The paper of the theme, black when dark.
    page->setBackgroundRole(QPalette::Window);
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    auto *bar = new ActionRow;
    bar->setSpacing(-1);
    auto *title = new TextLabel(QStringLiteral("Medicines & remedies"), TextRole::TitleLarge);
    title->setWeight(QFont::Bold);
    bar->setText(title);
    // Icon only; a tap opens the running clock.
    bar->addAction(new DoseWaitHeaderChip({}, true));
    column->addLayout(bar);
    column->addWidget(mutedLabel(QStringLiteral(
        "Allopathic, Ayurvedic / AYUSH, homeopathic, or supplements — name is always free text. Optional "
        "times send a local alert. Mark taken or skipped under Reminders.")));
    column->addWidget(left, 1);
    // Grid spacing is zero so that the button's distance from the edge comes from the 20 pixel row
    // and column alone. The body spans all nine cells and therefore lies beneath the button.
    grid->setSpacing(0);
    grid->addWidget(body, 0, 0, 3, 3);

    auto *add = new LumenaryButton(ButtonKind::Filled, QString(), Glyph::Add);
    add->setToolTip(QStringLiteral("Add medicine"));
    add->setAccessibleName(QStringLiteral("Add medicine"));
    add->setFixedSize(56, 56);
    connect(add, &QPushButton::clicked, this, &MedicinesScreen::addMedicine);
    // Floats over the body, 20 in from its bottom right corner.
    grid->addWidget(add, 1, 1);
    // Row 0 and column 0 absorb the spare space, while row 2 and column 2 are held at 20 pixels or
    // more, which pushes cell 1,1 into the bottom right corner. In a page 400 wide the 56 pixel
    // button spans x 324 to 380.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowMinimumHeight(2, 20);
    grid->setColumnMinimumWidth(2, 20);
    add->raise();
    return page;
}

// Lays out left column, middle pane and rail in a row. The middle has the only stretch, so it
// takes the width the sides do not need. With sides at their caps of 280 and 320, margins of 64
// and gaps of 40, a 1200 wide page leaves it 496.
QWidget *MedicinesScreen::_buildDesktop(QWidget *left)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(32, 8, 32, 28);
    row->setSpacing(20);
    // The side columns give way before the middle one at the smallest window.
    left->setMinimumWidth(190);
    left->setMaximumWidth(280);
    row->addWidget(left);

    // Middle: the medicine cards.
    _paneTitle = new TextLabel(kActiveTitle, TextRole::TitleLarge);
    _paneExplain = mutedLabel(kActiveExplain);
    _strip = new QWidget;
    _takenTile = new StatTile(QStringLiteral("Last 30 days taken"), QStringLiteral("0"));
    _skippedTile = new StatTile(QStringLiteral("Skipped"), QStringLiteral("0"));
    _todayTile = new StatTile(QStringLiteral("Today"), QStringLiteral("All logged"));
    _stripLine = mutedLabel(QString(), 12);
    _medicineList = new CardListView(QStringLiteral("Medicines"));
    _noMedicines = mutedLabel(QString());
    auto *pane = new Card;
    auto *paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(18, 16, 18, 16);
    paneColumn->setSpacing(10);
    _paneTitle->setWeight(QFont::Bold);
    paneColumn->addWidget(_paneTitle);
    paneColumn->addWidget(_paneExplain);
    // The strip has its own container so that _renderPane can hide tiles and line with one call
    // when a visit is shown.
    auto *stripColumn = new QVBoxLayout(_strip);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(8);
    // The tiles wrap where the pane is too narrow for them side by side.
    auto *tileBox = new QWidget;
    auto *tiles = new FlowLayout(tileBox, 8);
    for (StatTile *tile : { _takenTile, _skippedTile, _todayTile })
        tiles->addWidget(tile);
    stripColumn->addWidget(tileBox);
    stripColumn->addWidget(_stripLine);
    paneColumn->addWidget(_strip);
    connect(_medicineList, &CardListView::cardActivated, this, &MedicinesScreen::selectMedicine);
    connect(_medicineList, &CardListView::menuRequested, this, &MedicinesScreen::_openActions);
    paneColumn->addWidget(_medicineList, 1);
    paneColumn->addWidget(_noMedicines);
    paneColumn->addStretch(0);
    row->addWidget(pane, 1);

    // Right: the chosen medicine.
    _rail = new QStackedWidget;
    // Page 0 is the hint and page 1 the medicine, an order _renderRail relies on when it switches
    // by index.
    _rail->setMinimumWidth(250);
    _rail->setMaximumWidth(320);
    auto *hintCard = new Card;
    auto *hintColumn = new QVBoxLayout(hintCard);
    hintColumn->setContentsMargins(16, 14, 16, 14);
    hintColumn->addWidget(mutedLabel(QStringLiteral("Select Active or a visit, then a medicine.")));
    auto *hintBox = new QWidget;
    auto *hintOuter = new QVBoxLayout(hintBox);
    hintOuter->setContentsMargins(0, 0, 0, 0);
    hintOuter->addWidget(hintCard);
    hintOuter->addStretch(1);
    _rail->addWidget(hintBox);
    auto *railContent = new QWidget;
    // This column starts out empty. _renderRail adds the settings card, track, note and closing
    // stretch when there is first a medicine to show.
    _railColumn = new QVBoxLayout(railContent);
    _railColumn->setContentsMargins(0, 0, 0, 0);
    _railColumn->setSpacing(12);
    // The month track runs below a short window; the bar says so.
    QScrollArea *railScroll = pageScrollArea(railContent);
    showSlimScrollBar(railScroll);
    leaveRoomForSlimBar(railScroll, _railColumn);
    _rail->addWidget(railScroll);
    row->addWidget(_rail);
    return page;
}

MedicinesScreen::~MedicinesScreen() = default;

void MedicinesScreen::addMedicine()
{
    _flows->addMedicine();
}

// Loads at once when visible, otherwise leaves a mark for showEvent, so many rebuilds behind
// another page cost one load. isVisible is also false when a parent is hidden, which covers a page
// sitting in an inactive stack.
void MedicinesScreen::rebuild()
{
    if (isVisible())
        _load();
    else
        _stale = true;
}

// Showing the page again with nothing marked stale reads nothing, since _load clears the flag.
void MedicinesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_stale)
        _load();
}

// Reads everything into locals first and moves it into the members after the last read has
// succeeded. An exception halfway therefore cannot leave medicines from one load beside visits or
// counts from another. Without an active profile the lists and counts are emptied and the page is
// drawn in its empty state.
void MedicinesScreen::_load()
{
    _stale = false;
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId) {
        _activeMeds.clear();
        _allMeds.clear();
        _visits.clear();
        _todaysDoses.clear();
        _taken30 = 0;
        _skipped30 = 0;
        _takenCounts.clear();
        _loading = false;
        _render();
        return;
    }
    try {
        QList<MedicalItem> active = _store.listMedications(*profileId);
        QList<MedicalItem> all = _store.listAllMedications(*profileId);
        QList<VisitRecord> visits = _store.listVisits(*profileId);
        const DoseOutcomeCounts counts = _store.countDoseOutcomesLastDays(*profileId);
        QHash<QString, int> takenCounts = _store.takenCountsLastDays(*profileId);
        QList<MedicationDoseSlot> todays = _store.listTodaysDoses(*profileId);
        QHash<QString, QString> times = timesTextByMedication(_store.listAllMedicationSchedules());
        // Ended medicines and those without a current schedule still show their times.
        for (const MedicalItem &item : std::as_const(all)) {
            // Times from the bulk schedule list win; the per-medicine query runs just for ids
            // without an entry. Here the times are parsed out of each schedule's title.
            if (times.contains(item.id))
                continue;
            QStringList found;
            for (const MedicalItem &schedule : _store.listMedicationSchedules(item.id)) {
                for (const MedTimeSlot &slot : parseMedTimeSlots(schedule.title))
                    found.append(storedTimeText(slot.hm));
            }
            // No key is stored when nothing was found, which ends up as "Not set" in the settings
            // card.
            if (!found.isEmpty())
                times.insert(item.id, found.join(QStringLiteral(", ")));
        }
        _activeMeds = std::move(active);
        _allMeds = std::move(all);
        _visits = std::move(visits);
        _taken30 = counts.taken;
        _skipped30 = counts.skipped;
        _takenCounts = std::move(takenCounts);
        _todaysDoses = std::move(todays);
        _timesByMed = std::move(times);
        _loading = false;
    } catch (const std::exception &error) {
        // The page keeps what it showed.
        qDebug().noquote() << "Corvane: MedicinesScreen._load failed:" << error.what();
        return;
    }
    // Selections must be repaired before drawing, because the ids may refer to medicines or visits
    // that the new lists no longer contain.
    _reconcileSelection();
    _render();
}

// Keeps a selection that still exists, even if that medicine is no longer active. A vanished id,
// or none at all, is replaced by the first active medicine, or stays empty when there is none.
void MedicinesScreen::_reconcileSelection()
{
    const auto known = [this](const QString &id) { return _medicine(id).has_value(); };
    if (_selectedMedId && !known(*_selectedMedId))
        _selectedMedId = _activeMeds.isEmpty() ? std::nullopt : std::optional(_activeMeds.constFirst().id);
    else if (!_selectedMedId && !_activeMeds.isEmpty())
        _selectedMedId = _activeMeds.constFirst().id;
    // A visit is kept while at least one medicine links to it. If the last linked medicine is
    // deleted, the visit id is dropped and a page in visit mode returns to the active list, as the
    // visit also disappears from the left column.
    if (_selectedVisitId) {
        const bool linked = std::any_of(_allMeds.cbegin(), _allMeds.cend(), [this](const MedicalItem &item) {
            return item.visitId == _selectedVisitId;
        });
        if (!linked) {
            _selectedVisitId.reset();
            if (_leftMode == LeftMode::visit)
                _leftMode = LeftMode::active;
        }
    }
}

// Searches the active list before the full one, so the active entry is returned for an id found in
// both. The result is a copy and stays valid after a later load replaces the lists.
std::optional<MedicalItem> MedicinesScreen::_medicine(const QString &id) const
{
    for (const QList<MedicalItem> *list : { &_activeMeds, &_allMeds }) {
        for (const MedicalItem &item : *list) {
            if (item.id == id)
                return item;
        }
    }
    return std::nullopt;
}

// Takes mode and visit as arguments instead of reading the current selection, so that a pushed
// page can keep asking for its own medicines whatever this page has selected since.
QList<MedicalItem> MedicinesScreen::_medsOf(LeftMode mode, const std::optional<QString> &visitId) const
{
    if (mode == LeftMode::active)
        return _activeMeds;
    QList<MedicalItem> linked;
    // Has to come before the comparison: two empty optionals compare equal, so a missing visit
    // could otherwise match medicines that carry no visit.
    if (!visitId)
        return linked;
    for (const MedicalItem &item : _allMeds) {
        if (item.visitId == visitId)
            linked.append(item);
    }
    return linked;
}

QList<MedicalItem> MedicinesScreen::paneMeds() const
{
    return _medsOf(_leftMode, _selectedVisitId);
}

// Falls back to the first medicine of the pane when the selected one is not in it, without
// changing _selectedMedId. For example, with a visit shown and an id selected that belongs to
// another list, the rail shows that visit's first medicine. An empty pane gives none.
std::optional<MedicalItem> MedicinesScreen::railMedicine() const
{
    const QList<MedicalItem> pane = paneMeds();
    for (const MedicalItem &item : pane) {
        if (item.id == _selectedMedId)
            return item;
    }
    return pane.isEmpty() ? std::nullopt : std::optional(pane.constFirst());
}

// The three pointers are null in the single-column layout, so callers need to check isDesktop
// first.
QList<StatTile *> MedicinesScreen::stripTiles() const
{
    return { _takenTile, _skippedTile, _todayTile };
}

QString MedicinesScreen::stripLine() const
{
    return _stripLine ? _stripLine->text() : QString();
}

// Moves the selection to the first active medicine. With no active ones the earlier id is left
// alone, and the empty pane makes the rail show its hint.
void MedicinesScreen::selectActive()
{
    _leftMode = LeftMode::active;
    _selectedVisitId.reset();
    if (!_activeMeds.isEmpty())
        _selectedMedId = _activeMeds.constFirst().id;
    _render();
}

// The old medicine is cleared before the search, so a visit without linked medicines ends with
// none selected instead of one from the previous pane.
void MedicinesScreen::selectVisit(const QString &visitId)
{
    _leftMode = LeftMode::visit;
    _selectedVisitId = visitId;
    _selectedMedId.reset();
    for (const MedicalItem &item : std::as_const(_allMeds)) {
        if (item.visitId == visitId) {
            _selectedMedId = item.id;
            break;
        }
    }
    _render();
}

// The id is stored unchecked. One that is not in the current pane does no harm to the rail,
// because railMedicine then falls back to the first entry.
void MedicinesScreen::selectMedicine(const QString &medicationId)
{
    _selectedMedId = medicationId;
    _render();
}

// Each handler holds a guarded pointer that turns null once the flows object is destroyed, so a
// late click does nothing. The designated initialisers must keep the order in which
// MedicineActions declares its fields.
MedicineActions MedicinesScreen::_actions()
{
    // The pushed page may outlive this one.
    const QPointer<MedicineFlows> flows(_flows);
    return { .onEdit =
                 [flows](const MedicalItem &item) {
                     if (flows)
                         flows->editMedicine(item);
                 },
             .onAlternative =
                 [flows](const MedicalItem &item) {
                     if (flows)
                         flows->markAlternative(item);
                 },
             .onDelete =
                 [flows](const MedicalItem &item) {
                     if (flows)
                         flows->deleteMedicine(item);
                 } };
}

// An id that no longer matches a loaded medicine opens no menu.
void MedicinesScreen::_openActions(const QString &medicationId)
{
    if (const std::optional<MedicalItem> item = _medicine(medicationId))
        _actions().offer(this, *item);
}

// A visit that is not found and one without a reason get the same general title, and the page is
// opened either way.
void MedicinesScreen::_openVisit(const QString &visitId)
{
    const auto visit = std::find_if(_visits.cbegin(), _visits.cend(),
                                    [&visitId](const VisitRecord &v) { return v.id == visitId; });
    const QString reason = visit == _visits.cend() ? QString() : visit->reason.value_or(QString());
    openMobileDetail(LeftMode::visit, reason.isEmpty() ? QStringLiteral("Visit medicines") : reason, visitId);
}

// Records the mode, redraws, then opens a page that fetches its medicines through a callback. The
// visit id is dropped in active mode, so mode and visit cannot contradict each other.
MedsDetailPage *MedicinesScreen::openMobileDetail(LeftMode mode, const QString &title,
                                                  const std::optional<QString> &visitId)
{
    _leftMode = mode;
    _selectedVisitId = mode == LeftMode::active ? std::nullopt : visitId;
    _render();
    const QPointer<MedicinesScreen> self(this);
    // Read afresh at every refresh of the page, from what the last load gave.
    auto meds = [self, mode, visitId] {
        return self ? self->_medsOf(mode, mode == LeftMode::active ? std::nullopt : visitId)
                    : QList<MedicalItem>();
    };
    auto *page = new MedsDetailPage(title, mode == LeftMode::active, std::move(meds), _actions());
    auto *route = new PageRoute(page, title);
    // Connected before the route opens so that its end cannot be missed. It goes through rebuild
    // rather than _load, so if this page is still hidden at that moment the reading waits for the
    // next show.
    connect(route, &Route::finished, this, [this] { rebuild(); });
    route->open(this);
    return page;
}

// The early return protects the single-column layout, where the pane and rail widgets are null.
void MedicinesScreen::_render()
{
    _stack->setCurrentIndex(_loading ? 0 : 1);
    _renderLeft();
    if (!_desktop)
        return;
    _renderPane();
    _renderRail();
}

void MedicinesScreen::_renderLeft()
{
    // The single column's cards open a page rather than select.
    _activeCard->setSelected(_desktop && _leftMode == LeftMode::active);
    _activeSubtitle->setText(QString::number(_activeMeds.size())
                             + QStringLiteral(" currently taking · prescription, ad-hoc, supplements"));

    // Visits with at least one linked medicine, grouped by month in order of appearance.
    QList<CardListItem> rows;
    // A list of pairs instead of a hash keeps months in the order they first appear. Visits from
    // March, February and March again give two headings, with both March visits under the first.
    // The pointers refer into _visits, which must not change until the rows are built.
    QList<std::pair<QString, QList<const VisitRecord *>>> groups;
    for (const VisitRecord &visit : std::as_const(_visits)) {
        const bool linked
            = std::any_of(_allMeds.cbegin(), _allMeds.cend(),
                          [&visit](const MedicalItem &item) { return item.visitId == visit.id; });
        if (!linked)
            continue;
        const QString key = monthYearText(visit.visitedAt.date());
        auto group
            = std::find_if(groups.begin(), groups.end(), [&key](const auto &g) { return g.first == key; });
        if (group == groups.end())
            groups.append({ key, { &visit } });
        else
            group->second.append(&visit);
    }
    for (const auto &[name, visits] : std::as_const(groups)) {
        rows.append({ .kind = CardListItem::Kind::Heading, .title = name });
        for (const VisitRecord *visit : visits)
            rows.append({ .key = visit->id, .title = visitTitle(*visit), .lines = { visitLine(*visit) } });
    }
    _visitList->setItems(rows);
    // Passing no key clears the highlight, so the visit list and the active card are not marked at
    // the same time.
    _visitList->setSelectedKey(_desktop && _leftMode == LeftMode::visit ? _selectedVisitId : std::nullopt);
    _visitList->setVisible(!rows.isEmpty());
    _noVisits->setVisible(rows.isEmpty());
}

// Redraws heading, strip and cards from the members. The tiles are updated even while the strip is
// hidden, so they are current as soon as active mode returns.
void MedicinesScreen::_renderPane()
{
    const bool active = _leftMode == LeftMode::active;
    if (active) {
        _paneTitle->setText(kActiveTitle);
    } else {
        const auto visit = std::find_if(_visits.cbegin(), _visits.cend(),
                                        [this](const VisitRecord &v) { return v.id == _selectedVisitId; });
        _paneTitle->setText(visit == _visits.cend() ? QStringLiteral("Visit medicines") : visitTitle(*visit));
    }
    _paneExplain->setText(active ? kActiveExplain : kVisitExplain);
    _strip->setVisible(active);
    const AdherenceSummary summary = adherenceSummary(_todaysDoses, _activeMeds);
    _takenTile->setValue(QString::number(_taken30));
    _skippedTile->setValue(QString::number(_skipped30));
    _todayTile->setValue(summary.todayText);
    _stripLine->setText(summary.nextText + QStringLiteral(" · ") + summary.refillText);

    // Today comes from the store's clock, as it does in the rail, so card pills and the Course row
    // follow the same source of time.
    const QDate today = _store.clock().now().date();
    QList<CardListItem> rows;
    for (const MedicalItem &item : paneMeds()) {
        CardListItem row = medicineCardItem(item);
        const int taken = _takenCounts.value(item.id, 0);
        // The count goes above the card's own lines and is left out at zero, which is also the
        // value used for medicines missing from the hash.
        if (taken > 0)
            row.lines.prepend(QString::number(taken) + QStringLiteral(" taken in last 30 days"));
        const bool running = item.isActiveCourse(today);
        row.pill = running ? QStringLiteral("Active") : QStringLiteral("Completed");
        row.pillFill = running ? LumenaryColors::Token::TealTint : LumenaryColors::Token::Chip;
        row.pillText = running ? LumenaryColors::Token::TealDark : LumenaryColors::Token::InkMuted;
        rows.append(row);
    }
    _medicineList->setItems(rows);
    _medicineList->setSelectedKey(_selectedMedId);
    _medicineList->setVisible(!rows.isEmpty());
    _noMedicines->setText(active ? QStringLiteral("No active medicines yet. Click Add medicine to start.")
                                 : QStringLiteral("No medicines linked to this visit yet."));
    _noMedicines->setVisible(rows.isEmpty());
}

// Shows the hint when there is no medicine. Otherwise it builds a new settings card on each render
// but creates the month track once and then just points it at another medicine.
void MedicinesScreen::_renderRail()
{
    const std::optional<MedicalItem> item = railMedicine();
    if (!item) {
        _rail->setCurrentIndex(0);
        return;
    }
    _rail->setCurrentIndex(1);
    const QDate today = _store.clock().now().date();
    const std::optional<QString> times
        = _timesByMed.contains(item->id) ? std::optional(_timesByMed.value(item->id)) : std::nullopt;
    // The edit handler captures this copy by value, because it runs long after this function has
    // returned and a load may have replaced the lists by then.
    const MedicalItem medicine = *item;
    auto *settings = new MedicineSettingsCard(medicine, times, today,
                                              [this, medicine] { _flows->editMedicine(medicine); });
    if (_settings) {
        // replaceWidget hands back the old layout item, which the caller owns, so it is deleted
        // here. That frees the item but not the widget it held, which is why the old card is
        // retired separately.
        delete _railColumn->replaceWidget(_settings, settings);
        retireWidget(_settings);
    } else {
        _railColumn->insertWidget(0, settings);
    }
    _settings = settings;
    // The note and the stretch are added together with the track. Adding them on later renders
    // would stack up copies below it.
    if (!_track) {
        _track = new MedicineMonthTrack(_store, medicine);
        _railColumn->addWidget(_track);
        auto *note = mutedLabel(
            QStringLiteral("Mark taken or skipped under Reminders. Days marked × are outside this "
                           "course or have no dose times."),
            12);
        _railColumn->addWidget(note);
        _railColumn->addStretch(1);
    } else {
        _track->setMedication(medicine);
    }
}

} // namespace corvane
