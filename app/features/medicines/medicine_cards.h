#pragma once

#include "data/medical_models.h"
#include "widgets/card_list.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace corvane {

class TextLabel;

// The card of one medicine: its name, the store's summary line, the
// instructions when there are any, and the actions button.
CardListItem medicineCardItem(const MedicalItem &item);

// What a medicine card's menu runs.
struct MedicineActions
{
    std::function<void(const MedicalItem &)> onEdit;
    std::function<void(const MedicalItem &)> onAlternative;
    std::function<void(const MedicalItem &)> onDelete;

    // Offers "Edit", "Taking alternative / generic" and "Delete" and runs the
    // chosen one; false when the sheet was dismissed.
    bool offer(QWidget *context, const MedicalItem &item) const;
};

// The single-column page of one list of medicines: the active ones or those
// of one visit. The list is read again at every refresh, and after each
// action, which has reloaded the medicines page by then.
class MedsDetailPage : public QWidget
{
    Q_OBJECT

public:
    MedsDetailPage(const QString &title, bool activeMode, std::function<QList<MedicalItem>()> meds,
                   MedicineActions actions, QWidget *parent = nullptr);

    void refresh();

    bool activeMode() const { return _activeMode; }
    CardListView *list() const { return _list; }
    // The muted text shown in place of the cards; hidden while there are cards.
    TextLabel *emptyText() const { return _empty; }

private:
    void _openActions(const QString &medicationId);

    bool _activeMode;
    std::function<QList<MedicalItem>()> _meds;
    MedicineActions _actions;
    QList<MedicalItem> _shown;
    CardListView *_list;
    TextLabel *_empty;
};

} // namespace corvane
