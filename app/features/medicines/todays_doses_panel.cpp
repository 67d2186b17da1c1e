/*
 * Reads the day's dose slots from the store and shows them in one of two forms, fixed at
 * construction. _load fills _slots and hands over to _render, which draws from that list. _mark
 * writes to the store, tells the host and then goes through _load again, so a tile changes only
 * after a new read. When a read or a write fails, what was drawn before stays in place.
 */
#include "features/medicines/todays_doses_panel.h"

#include "data/local_store.h"
#include "error_report.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/selectable_card.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

// The slot statuses that _doseTile shows as a plain word; with any other status a tile gets its
// two buttons. _mark logs whatever is not kTaken as skipped, so a third status would need a branch
// there too.
const QString kTaken = QStringLiteral("taken");
const QString kSkipped = QStringLiteral("skipped");

TextLabel *styledText(const QString &text, int pixelSize, QFont::Weight weight, Token tone)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setPixelSize(pixelSize);
    label->setWeight(weight);
    label->setTone(tone);
    return label;
}

} // namespace

// The first read is made right here and ends before the constructor returns, so the progress
// indicator is left to be seen only if that read throws. It then stays until a later reload()
// succeeds. onChanged is not called for this read, only after a mark.
TodaysDosesPanel::TodaysDosesPanel(LocalStore &store, std::function<void()> onChanged, bool dense,
                                   TodaysDosesMode mode, bool selected, std::function<void()> onTap,
                                   QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _dense(dense)
    , _mode(mode)
    , _selected(selected)
    , _onTap(std::move(onTap))
    , _column(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Today's doses"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    _progress = new QWidget;
    auto *progressBox = new QVBoxLayout(_progress);
    progressBox->setContentsMargins(0, 12, 0, 12);
    progressBox->addWidget(busyIndicator(QStringLiteral("Loading today's doses"), 120), 0, Qt::AlignCenter);
    _column->addWidget(_progress);

    _load();
}

void TodaysDosesPanel::reload()
{
    _load();
}

// Before the first successful read there is no card, so the flag is kept and _render applies it
// when it builds the card.
void TodaysDosesPanel::setSelected(bool selected)
{
    _selected = selected;
    if (_summaryCard)
        _summaryCard->setSelected(selected);
}

// Counts the slots that are not done. Of three slots with one done the line is "2 to take · 3
// today"; with all three done it is "3 logged · all marked".
QString TodaysDosesPanel::summaryText(const QList<MedicationDoseSlot> &slots)
{
    if (slots.isEmpty())
        return QStringLiteral("No dose times for today");
    const auto open = std::count_if(slots.cbegin(), slots.cend(),
                                    [](const MedicationDoseSlot &slot) { return !slot.isDone(); });
    if (open > 0)
        return QStringLiteral("%1 to take · %2 today").arg(open).arg(slots.size());
    return QStringLiteral("%1 logged · all marked").arg(slots.size());
}

// Every redraw comes through here. The list is replaced only once the store has returned a full
// new one, so a read that throws leaves _slots and _loading as they were.
void TodaysDosesPanel::_load()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId) {
        // Having no active profile is not a failure. The list is emptied and drawn, so that the
        // doses of a profile that was active before do not stay on screen.
        _slots.clear();
        _loading = false;
        _render();
        return;
    }
    try {
        _slots = _store.listTodaysDoses(*profileId);
    } catch (const std::exception &error) {
        // The slots shown before (or the progress indicator) stay.
        logFailure(QStringLiteral("load today's doses"), error);
        return;
    }
    _loading = false;
    _render();
}

// Logs one slot under its medicine and scheduled time. The profile is looked up at the moment of
// the click and handed on as it is, even when there is none.
void TodaysDosesPanel::_mark(const MedicationDoseSlot &slot, const QString &status)
{
    const std::optional<QString> profileId = _store.activeProfileId();
    try {
        if (status == kTaken)
            _store.logMedicationTaken(profileId, slot.medicationId, slot.scheduledAt);
        else
            _store.logMedicationSkipped(profileId, slot.medicationId, slot.scheduledAt);
    } catch (const std::exception &error) {
        // The slot keeps its buttons for another try.
        SnackBar::showFailure(this, QStringLiteral("mark the dose"), error);
        return;
    }
    // The host's refresh may rebuild it, and with it this panel.
    const QPointer<TodaysDosesPanel> self(this);
    // The slot argument must not be used from here on: it belongs to the click handler of a button
    // that the host's refresh may destroy.
    if (_onChanged)
        _onChanged();
    if (self)
        _load();
}

// The summary card is built once and then only gets new text, while the list of tiles is built
// anew each time. The tiles hold copies of their slots and so cannot be updated in place.
void TodaysDosesPanel::_render()
{
    _progress->setVisible(_loading);
    if (_loading)
        return;

    if (_mode == TodaysDosesMode::masterCard) {
        if (!_summaryCard) {
            _summaryCard = new SelectableCard(QStringLiteral("Today's doses"));
            _summaryCard->titleLabel()->setWeight(QFont::Bold);
            _summary = new TextLabel(QString(), TextRole::BodySmall);
            _summaryCard->addLine(_summary);
            _summaryCard->setSelected(_selected);
            connect(_summaryCard, &QAbstractButton::clicked, this, [this] {
                if (_onTap)
                    _onTap();
            });
            _column->addWidget(_summaryCard);
        }
        _summary->setText(summaryText(_slots));
        // The card's second line is a label of its own, so its text is repeated here for screen
        // readers.
        _summaryCard->setAccessibleDescription(_summary->text());
        return;
    }

    // A button in the old list may be the one that asked for this.
    retireWidget(_list);
    _list = new QWidget;
    auto *tiles = new QVBoxLayout(_list);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    if (_slots.isEmpty())
        tiles->addWidget(_emptyState());
    for (const MedicationDoseSlot &slot : std::as_const(_slots))
        tiles->addWidget(_doseTile(slot));
    _column->addWidget(_list);
    // At once, not when the layout gets round to it.
    _list->show();
}

QWidget *TodaysDosesPanel::_emptyState()
{
    // A quiet note on the page, not a box: an outlined box reads as a field.
    auto *box = new QWidget;
    box->setAccessibleName(QStringLiteral("No dose times for today"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 32, 16, 32);
    column->setSpacing(6);
    column->addWidget(new GlyphView(Glyph::Medication, 32, Token::InkSubtle), 0, Qt::AlignHCenter);
    auto *title = styledText(QStringLiteral("No dose times for today"), 15, QFont::Bold, Token::Ink);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *text = styledText(QStringLiteral("Add times on a medicine to see them here."), 13, QFont::Normal,
                            Token::InkSubtle);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return box;
}

// Builds the tile for one slot: time, name with kind and strength, and then either the logged
// status or the two buttons. A side card and the detail list both get the tighter margins.
QWidget *TodaysDosesPanel::_doseTile(const MedicationDoseSlot &slot)
{
    auto *card = new Card(Card::Shape::Inner);
    const bool compact = _dense || _mode == TodaysDosesMode::detailList;
    auto *row = new ActionRow(card);
    if (compact)
        row->setContentsMargins(10, 8, 10, 8);
    else
        row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(8);

    row->setLead(styledText(storedTimeText(slot.hm), 14, QFont::Bold, Token::Ink));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *name = styledText(slot.name, 14, QFont::DemiBold, Token::Ink);
    name->setWordWrap(true);
    middle->addWidget(name);
    QString detail = medicationKindLabel(slot.kind);
    // The strength may be absent or an empty string; in both cases the separator is left out as
    // well.
    if (slot.strength && !slot.strength->isEmpty())
        detail += kDot + *slot.strength;
    auto *detailLine = styledText(detail, 12, QFont::Normal, Token::InkSubtle);
    // Beside the two buttons the column is narrow in a side card.
    detailLine->setWordWrap(true);
    middle->addWidget(detailLine);
    row->setText(middle);

    if (slot.status == kTaken) {
        row->addAction(styledText(QStringLiteral("Taken"), 14, QFont::Bold, Token::Teal));
    } else if (slot.status == kSkipped) {
        row->addAction(styledText(QStringLiteral("Skipped"), 14, QFont::DemiBold, Token::InkSubtle));
    } else {
        // Each tile has the same two captions, so the medicine and its time are added to tell the
        // buttons apart by name.
        const QString which = slot.name + QStringLiteral(" at ") + storedTimeText(slot.hm);
        auto *skip = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Skip"));
        auto *taken = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Taken"));
        for (LumenaryButton *button : { skip, taken }) {
            nameForRow(button, which);
            row->addAction(button);
        }
        // The slot is captured by value because _mark ends in _load, which replaces _slots; a
        // reference into that list would dangle.
        connect(skip, &QAbstractButton::clicked, this, [this, slot] { _mark(slot, kSkipped); });
        connect(taken, &QAbstractButton::clicked, this, [this, slot] { _mark(slot, kTaken); });
    }
    return card;
}

} // namespace corvane
