#pragma once

#include "data/care_records.h"
#include "data/medical_models.h"
#include "features/visits/care_page.h"
#include "features/visits/care_services.h"
#include "widgets/card_list.h"

#include <QList>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class TextLabel;

// "Date-wise" cards: month headings ("March 2024") in the order of the
// visits' first appearance, each followed by its visits.
QList<CardListItem> visitListItems(const QList<VisitRecord> &visits);
// A stored follow-up day as "5 Mar 2024"; a text of another shape unchanged.
QString followUpDisplayText(const QString &stored);

// The details of one visit: doctor, clinic, findings, remarks, follow-up,
// the medicines linked to it and its files, with "Edit visit".
class VisitDetailPane : public QWidget
{
    Q_OBJECT

public:
    VisitDetailPane(LocalStore &store, const VisitRecord &visit, std::function<void()> onChanged,
                    const CareServices &services, QWidget *parent = nullptr);

    // The page's copy after a load: the pane keeps its own (an edit's result)
    // unless the id, reason, time or doctor differ; the medicines are read again.
    void setVisit(const VisitRecord &visit);
    const VisitRecord &visit() const { return _visit; }
    const QList<MedicalItem> &medicines() const { return _medicines; }
    void edit();

private:
    void _loadMeds();
    void _render();

    LocalStore &_store;
    VisitRecord _visit;
    VisitRecord _given;
    std::function<void()> _onChanged;
    CareServices _services;
    QList<MedicalItem> _medicines;
    bool _medsLoading = true;
    int _medsGeneration = 0;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

// The visits page: the active profile's visits by month on the left, the
// selected one's details on the right. Each load also brings the visits'
// follow-up reminders in step and arms their alerts.
class CareScreen : public CarePage
{
    Q_OBJECT

public:
    CareScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
               const CareServices &services = CareServices::system(), QWidget *parent = nullptr);

    // The top bar's "Add visit".
    void addVisit();
    void load() override;
    void select(const QString &visitId);

    const QList<VisitRecord> &visits() const { return _visits; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    CardListView *list() const { return _list; }
    VisitDetailPane *pane() const;

private:
    void renderPage() override;

    LocalStore &_store;
    std::function<void()> _onChanged;
    CareServices _services;
    QList<VisitRecord> _visits;
    std::optional<QString> _selectedId;
    CardListView *_list;
    TextLabel *_empty;
};

} // namespace corvane
