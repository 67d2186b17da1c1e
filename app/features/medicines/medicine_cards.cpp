/*
 * Turns medicines into cards, runs the menu of a card, and fills the page that lists them.
 * refresh() reads the list from the callback given at construction, keeps it in _shown and draws
 * one card per medicine from it. A card reports its key, the medicine's id, when its menu is
 * opened; _openActions() looks that id up in _shown, offers the actions and reads the list again
 * once one was chosen.
 */
#include "features/medicines/medicine_cards.h"

#include "text_util.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/text_label.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

TextLabel *mutedText(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setPixelSize(13);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    return label;
}

// The store's summary line ends with the restock day as stored; the card
// writes that day as every page writes a day.
QString summaryLine(const MedicalItem &item)
{
    // Needs a set subtitle; medicineCardItem() tests for one before it calls.
    const QString line = *item.subtitle;
    if (!item.restockOn || item.restockOn->isEmpty())
        return line;
    const QString stored = QStringLiteral("restock ") + *item.restockOn;
    if (!line.endsWith(stored))
        return line;
    // With "2 left, restock 2025-03-04" the stored part is 18 of the 26 characters, so the first
    // 8, "2 left, ", stay and the day is written anew behind them.
    return line.first(line.size() - stored.size()) + QStringLiteral("restock ")
        + storedDayText(*item.restockOn);
}

} // namespace

CardListItem medicineCardItem(const MedicalItem &item)
{
    CardListItem card { .key = item.id, .title = item.title, .chipFill = true };
    if (item.subtitle && !item.subtitle->isEmpty())
        card.lines.append(summaryLine(item));
    // Blank instructions add no note, yet text that passes keeps its own spacing: the trim is for
    // the test alone.
    if (item.instructions && !trim(*item.instructions).isEmpty()) {
        card.note = *item.instructions;
        card.noteMuted = false;
    }
    card.menuLabel = QStringLiteral("Medicine actions");
    return card;
}

bool MedicineActions::offer(QWidget *context, const MedicalItem &item) const
{
    const QList<LumenarySelectOption<QString>> options {
        { QStringLiteral("edit"), QStringLiteral("Edit") },
        { QStringLiteral("alt"), QStringLiteral("Taking alternative / generic") },
        { QStringLiteral("delete"), QStringLiteral("Delete") },
    };
    const auto chosen
        = showLumenarySelectOption<QString>(context, options, QString(), QStringLiteral("Medicine actions"));
    if (!chosen)
        return false;
    // Whatever is neither "edit" nor "alt" runs onDelete, so a new option needs its own branch
    // here before it is offered.
    const auto &run = chosen->value == QStringLiteral("edit") ? onEdit
        : chosen->value == QStringLiteral("alt")              ? onAlternative
                                                              : onDelete;
    // A handler that was not set is skipped, and the choice still counts as made.
    if (run)
        run(item);
    return true;
}

MedsDetailPage::MedsDetailPage(const QString &title, bool activeMode,
                               std::function<QList<MedicalItem>()> meds, MedicineActions actions,
                               QWidget *parent)
    : QWidget(parent)
    , _activeMode(activeMode)
    , _meds(std::move(meds))
    , _actions(std::move(actions))
    , _list(new CardListView(title))
    , _empty(mutedText(activeMode ? QStringLiteral("No active medicines yet. Click + to start.")
                                  : QStringLiteral("No medicines linked to this visit yet.")))
{
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(12);
    column->addWidget(mutedText(
        activeMode ? QStringLiteral("Each card is one medicine. Menu for edit, alternative, or delete. Dose "
                                    "Taken / Skip is on Reminders.")
                   : QStringLiteral("Medicines linked to this visit.")));
    column->addWidget(_list, 1);
    column->addWidget(_empty);
    column->addStretch(0);
    connect(_list, &CardListView::menuRequested, this, &MedsDetailPage::_openActions);
    refresh();
}

void MedsDetailPage::refresh()
{
    // Without a callback the page shows as empty. _shown must hold the same medicines as the
    // cards, since a menu request brings back an id and nothing else.
    _shown = _meds ? _meds() : QList<MedicalItem>();
    QList<CardListItem> items;
    for (const MedicalItem &item : std::as_const(_shown))
        items.append(medicineCardItem(item));
    _list->setItems(items);
    _list->setVisible(!items.isEmpty());
    _empty->setVisible(items.isEmpty());
}

void MedsDetailPage::_openActions(const QString &medicationId)
{
    const auto item = std::find_if(_shown.cbegin(), _shown.cend(),
                                   [&medicationId](const MedicalItem &m) { return m.id == medicationId; });
    if (item == _shown.cend())
        return;
    // The action may delete this page; the pointer then turns null and refresh() is not called on
    // it.
    const QPointer<MedsDetailPage> self(this);
    const MedicalItem chosen = *item; // the action reloads the list it came from
    const bool ran = _actions.offer(this, chosen);
    if (self && ran)
        refresh();
}

} // namespace corvane
