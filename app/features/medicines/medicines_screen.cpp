#include "features/medicines/medicines_screen.h"

#include "data/local_store.h"
#include "features/medicines/medicine_flows.h"
#include "features/medicines/medicine_month_track.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/card_row_list.h"
#include "widgets/flow_layout.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/selectable_card.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kActiveTitle = QStringLiteral("Active medication");
const QString kActiveExplain = QStringLiteral(
    "Each card is one medicine. Menu for edit, alternative, or delete. Dose Taken / Skip is on Reminders.");
const QString kVisitExplain = QStringLiteral("Medicines linked to this visit.");

TextLabel *mutedLabel(const QString &text, int pixelSize = 13)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setPixelSize(pixelSize);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    return label;
}

QString visitTitle(const VisitRecord &visit)
{
    const QString reason = visit.reason.value_or(QString());
    return reason.isEmpty() ? QStringLiteral("Visit") : reason;
}

QString visitLine(const VisitRecord &visit)
{
    QString line
        = QLocale(QLocale::English, QLocale::UnitedStates).toString(visit.visitedAt.date(), u"d MMM yyyy");
    const QString provider = visit.providerName.value_or(QString());
    if (!provider.isEmpty())
        line += QStringLiteral(" · ") + provider;
    return line;
}

bool hasText(const std::optional<QString> &value)
{
    return value && !trim(*value).isEmpty();
}

} // namespace

AdherenceSummary adherenceSummary(const QList<MedicationDoseSlot> &todaysDoses,
                                  const QList<MedicalItem> &activeMeds)
{
    AdherenceSummary summary;
    const MedicationDoseSlot *next = nullptr;
    int left = 0;
    for (const MedicationDoseSlot &slot : todaysDoses) {
        if (slot.isDone())
            continue;
        ++left;
        if (!next || slot.scheduledAt < next->scheduledAt)
            next = &slot;
    }
    summary.todayText
        = left == 0 ? QStringLiteral("All logged") : QString(QString::number(left) + QStringLiteral(" left"));
    summary.nextText = next
        ? QString(QStringLiteral("Next · ") + next->name + QStringLiteral(" at ") + next->hm)
        : QStringLiteral("No doses left today");
    const MedicalItem *refill = nullptr;
    for (const MedicalItem &item : activeMeds) {
        if (!item.restockOn || item.restockOn->isEmpty())
            continue;
        if (!refill || *item.restockOn < *refill->restockOn)
            refill = &item;
    }
    summary.refillText = refill
        ? QString(QStringLiteral("Refill · ") + refill->title + QStringLiteral(" by ") + *refill->restockOn)
        : QStringLiteral("No refill dates set");
    return summary;
}

QHash<QString, QString> timesTextByMedication(const QList<MedicationScheduleInfo> &schedules)
{
    QHash<QString, QStringList> times;
    for (const MedicationScheduleInfo &schedule : schedules)
        times[schedule.medicationId].append(schedule.times);
    QHash<QString, QString> texts;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        texts.insert(it.key(), it.value().join(QStringLiteral(", ")));
    return texts;
}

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
    connect(edit, &QPushButton::clicked, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    column->addWidget(edit, 0, Qt::AlignLeft);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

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
    , _stack(new QStackedWidget(this))
    , _activeCard(new SelectableCard(kActiveTitle))
    , _visitList(new CardRowList)
    , _noVisits(mutedLabel(QStringLiteral("No visit-linked medicines yet.")))
    , _paneTitle(new TextLabel(kActiveTitle, TextRole::TitleLarge))
    , _paneExplain(mutedLabel(kActiveExplain))
    , _strip(new QWidget)
    , _takenTile(new StatTile(QStringLiteral("Last 30 days taken"), QStringLiteral("0")))
    , _skippedTile(new StatTile(QStringLiteral("Skipped"), QStringLiteral("0")))
    , _todayTile(new StatTile(QStringLiteral("Today"), QStringLiteral("All logged")))
    , _stripLine(mutedLabel(QString(), 12))
    , _medicineList(new CardRowList)
    , _noMedicines(mutedLabel(QString()))
    , _rail(new QStackedWidget)
    , _railColumn(nullptr)
{
    // Only the master/detail layout exists; the shell always asks for it.
    Q_UNUSED(desktop);
    setAccessibleName(QStringLiteral("Medicines & schedule"));

    auto *loadingBox = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loadingBox);
    loadingColumn->addWidget(busyIndicator(QStringLiteral("Loading medicines")), 0, Qt::AlignCenter);
    _stack->addWidget(loadingBox);

    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(32, 8, 32, 28);
    row->setSpacing(20);

    // Left: what the middle pane lists.
    // The side columns give way before the middle one at the smallest window.
    auto *left = new QWidget;
    left->setMinimumWidth(190);
    left->setMaximumWidth(280);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    _activeCard->titleLabel()->setPixelSize(16);
    _activeSubtitle = mutedLabel(QString());
    _activeCard->addLine(_activeSubtitle);
    connect(_activeCard, &QAbstractButton::clicked, this, &MedicinesScreen::selectActive);
    leftColumn->addWidget(_activeCard);
    auto *visitsHeading = new TextLabel(QStringLiteral("Visits"), TextRole::TitleSmall);
    visitsHeading->setWeight(QFont::Bold);
    leftColumn->addWidget(visitsHeading);
    leftColumn->addWidget(mutedLabel(QStringLiteral("Only visits that have linked medicines."), 12));
    _visitList->setAccessibleName(QStringLiteral("Visits"));
    connect(_visitList, &CardRowList::cardActivated, this, &MedicinesScreen::selectVisit);
    leftColumn->addWidget(_visitList, 1);
    leftColumn->addWidget(_noVisits);
    leftColumn->addStretch(0);
    row->addWidget(left);

    // Middle: the medicine cards.
    auto *pane = new Card;
    auto *paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(18, 16, 18, 16);
    paneColumn->setSpacing(10);
    _paneTitle->setWeight(QFont::Bold);
    paneColumn->addWidget(_paneTitle);
    paneColumn->addWidget(_paneExplain);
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
    _medicineList->setAccessibleName(QStringLiteral("Medicines"));
    connect(_medicineList, &CardRowList::cardActivated, this, &MedicinesScreen::selectMedicine);
    connect(_medicineList, &CardRowList::menuRequested, this, &MedicinesScreen::_openActions);
    paneColumn->addWidget(_medicineList, 1);
    paneColumn->addWidget(_noMedicines);
    paneColumn->addStretch(0);
    row->addWidget(pane, 1);

    // Right: the chosen medicine.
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
    _railColumn = new QVBoxLayout(railContent);
    _railColumn->setContentsMargins(0, 0, 0, 0);
    _railColumn->setSpacing(12);
    _rail->addWidget(pageScrollArea(railContent));
    row->addWidget(_rail);

    _stack->addWidget(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
}

MedicinesScreen::~MedicinesScreen() = default;

void MedicinesScreen::addMedicine()
{
    _flows->addMedicine();
}

void MedicinesScreen::rebuild()
{
    if (isVisible())
        _load();
    else
        _stale = true;
}

void MedicinesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_stale)
        _load();
}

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
            if (times.contains(item.id))
                continue;
            QStringList found;
            for (const MedicalItem &schedule : _store.listMedicationSchedules(item.id)) {
                for (const MedTimeSlot &slot : parseMedTimeSlots(schedule.title))
                    found.append(slot.hm);
            }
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
    _reconcileSelection();
    _render();
}

void MedicinesScreen::_reconcileSelection()
{
    const auto known = [this](const QString &id) { return _medicine(id).has_value(); };
    if (_selectedMedId && !known(*_selectedMedId))
        _selectedMedId = _activeMeds.isEmpty() ? std::nullopt : std::optional(_activeMeds.constFirst().id);
    else if (!_selectedMedId && !_activeMeds.isEmpty())
        _selectedMedId = _activeMeds.constFirst().id;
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

QList<MedicalItem> MedicinesScreen::paneMeds() const
{
    if (_leftMode == LeftMode::active)
        return _activeMeds;
    QList<MedicalItem> linked;
    if (!_selectedVisitId)
        return linked;
    for (const MedicalItem &item : _allMeds) {
        if (item.visitId == _selectedVisitId)
            linked.append(item);
    }
    return linked;
}

std::optional<MedicalItem> MedicinesScreen::railMedicine() const
{
    const QList<MedicalItem> pane = paneMeds();
    for (const MedicalItem &item : pane) {
        if (item.id == _selectedMedId)
            return item;
    }
    return pane.isEmpty() ? std::nullopt : std::optional(pane.constFirst());
}

QList<StatTile *> MedicinesScreen::stripTiles() const
{
    return { _takenTile, _skippedTile, _todayTile };
}

QString MedicinesScreen::stripLine() const
{
    return _stripLine->text();
}

void MedicinesScreen::selectActive()
{
    _leftMode = LeftMode::active;
    _selectedVisitId.reset();
    if (!_activeMeds.isEmpty())
        _selectedMedId = _activeMeds.constFirst().id;
    _render();
}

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

void MedicinesScreen::selectMedicine(const QString &medicationId)
{
    _selectedMedId = medicationId;
    _render();
}

void MedicinesScreen::_openActions(const QString &medicationId)
{
    const std::optional<MedicalItem> item = _medicine(medicationId);
    if (!item)
        return;
    const QList<LumenarySelectOption<QString>> options {
        { QStringLiteral("edit"), QStringLiteral("Edit") },
        { QStringLiteral("alt"), QStringLiteral("Taking alternative / generic") },
        { QStringLiteral("delete"), QStringLiteral("Delete") },
    };
    const QPointer<MedicinesScreen> self(this);
    const auto chosen
        = showLumenarySelectOption<QString>(this, options, QString(), QStringLiteral("Medicine actions"));
    if (!self || !chosen)
        return;
    if (chosen->value == QStringLiteral("edit"))
        _flows->editMedicine(*item);
    else if (chosen->value == QStringLiteral("alt"))
        _flows->markAlternative(*item);
    else
        _flows->deleteMedicine(*item);
}

void MedicinesScreen::_render()
{
    _stack->setCurrentIndex(_loading ? 0 : 1);
    _renderLeft();
    _renderPane();
    _renderRail();
}

void MedicinesScreen::_renderLeft()
{
    _activeCard->setSelected(_leftMode == LeftMode::active);
    _activeSubtitle->setText(QString::number(_activeMeds.size())
                             + QStringLiteral(" currently taking · prescription, ad-hoc, supplements"));

    // Visits with at least one linked medicine, grouped by month in order of appearance.
    QList<CardRow> rows;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QList<std::pair<QString, QList<const VisitRecord *>>> groups;
    for (const VisitRecord &visit : std::as_const(_visits)) {
        const bool linked
            = std::any_of(_allMeds.cbegin(), _allMeds.cend(),
                          [&visit](const MedicalItem &item) { return item.visitId == visit.id; });
        if (!linked)
            continue;
        const QString key = english.toString(visit.visitedAt.date(), u"MMMM yyyy");
        auto group
            = std::find_if(groups.begin(), groups.end(), [&key](const auto &g) { return g.first == key; });
        if (group == groups.end())
            groups.append({ key, { &visit } });
        else
            group->second.append(&visit);
    }
    for (const auto &[name, visits] : std::as_const(groups)) {
        rows.append({ .kind = CardRow::Kind::Header, .title = name });
        for (const VisitRecord *visit : visits) {
            rows.append({ .key = visit->id,
                          .title = visitTitle(*visit),
                          .lines = { { visitLine(*visit), 13, true } } });
        }
    }
    _visitList->cardModel()->setRows(rows);
    _visitList->cardModel()->setSelectedKey(
        _leftMode == LeftMode::visit ? _selectedVisitId.value_or(QString()) : QString());
    _visitList->setVisible(!rows.isEmpty());
    _noVisits->setVisible(rows.isEmpty());
}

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

    const QDate today = _store.clock().now().date();
    QList<CardRow> rows;
    for (const MedicalItem &item : paneMeds()) {
        CardRow row {
            .key = item.id, .title = item.title, .titlePixelSize = 15, .chipFill = true, .hasMenu = true
        };
        const int taken = _takenCounts.value(item.id, 0);
        if (taken > 0)
            row.lines.append({ QString::number(taken) + QStringLiteral(" taken in last 30 days"), 12, true });
        if (item.subtitle && !item.subtitle->isEmpty())
            row.lines.append({ *item.subtitle, 13, true });
        if (hasText(item.instructions))
            row.lines.append({ *item.instructions, 12, false });
        const bool running = item.isActiveCourse(today);
        row.pill = running ? QStringLiteral("Active") : QStringLiteral("Completed");
        row.pillFill = running ? LumenaryColors::Token::TealTint : LumenaryColors::Token::Chip;
        row.pillText = running ? LumenaryColors::Token::TealDark : LumenaryColors::Token::InkMuted;
        rows.append(row);
    }
    _medicineList->cardModel()->setRows(rows);
    _medicineList->cardModel()->setSelectedKey(_selectedMedId.value_or(QString()));
    _medicineList->setVisible(!rows.isEmpty());
    _noMedicines->setText(active ? QStringLiteral("No active medicines yet. Tap Add medicine to start.")
                                 : QStringLiteral("No medicines linked to this visit yet."));
    _noMedicines->setVisible(rows.isEmpty());
}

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
    const MedicalItem medicine = *item;
    auto *settings = new MedicineSettingsCard(medicine, times, today,
                                              [this, medicine] { _flows->editMedicine(medicine); });
    if (_settings) {
        delete _railColumn->replaceWidget(_settings, settings);
        _settings->deleteLater();
    } else {
        _railColumn->insertWidget(0, settings);
    }
    _settings = settings;
    if (!_track) {
        _track = new MedicineMonthTrack(_store, medicine);
        _track->setFixedHeight(420);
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
