#pragma once

#include "data/medical_models.h"
#include "platform/file_services.h"
#include "widgets/navigator.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;

// The medical-history sections of a profile. Medicines have no list here:
// they are kept on the medicines page.
enum class HistorySection { Conditions, Medications, Allergies, Vaccinations, Surgeries, FamilyHistory, Emergency };

// The labels of a section's item form; none where the form has no such field.
struct HistoryFields
{
    QString name;
    std::optional<QString> extra1;
    std::optional<QString> extra2;
};
HistoryFields historyFields(HistorySection section);

// What the item form gives back: trimmed values, extras only when not blank.
struct MedicalEntry
{
    QString name {};
    std::optional<QString> extra1 {};
    std::optional<QString> extra2 {};

    friend bool operator==(const MedicalEntry &, const MedicalEntry &) = default;
};

// The form's starting texts for an item (or empty ones when adding). Each
// field takes its own stored column, so a value holding " · " stays whole
// and an allergy with a severity but no reaction keeps them apart.
MedicalEntry historyPrefill(HistorySection section, const std::optional<MedicalItem> &item);
// The form's answer, or none while a required field is blank.
std::optional<MedicalEntry> historyEntryFrom(HistorySection section, const QString &name, const QString &extra1,
                                             const QString &extra2);
// The line a list shows for an item: "Mother · Diabetes" for family history.
QString historyLineTitle(HistorySection section, const MedicalItem &item);

// The store operations of each section.
QList<MedicalItem> listHistory(LocalStore &store, HistorySection section, const QString &profileId);
// The new row's id for a procedure; empty otherwise.
QString addHistory(LocalStore &store, HistorySection section, const QString &profileId, const MedicalEntry &entry);
void updateHistory(LocalStore &store, HistorySection section, const QString &id, const MedicalEntry &entry);
void deleteHistory(LocalStore &store, HistorySection section, const QString &id);

// Runs a store step; a failure is shown as "Could not <what>: ..." and gives false.
bool stepOrShowFailure(QWidget *context, const QString &what, const std::function<void()> &step);

// The "Add" / "Edit" form of one item; none when cancelled.
std::optional<MedicalEntry> promptMedicalItem(QWidget *context, HistorySection section,
                                              const std::optional<MedicalItem> &item);

// One section's live items of the active profile with Add, Edit and Delete
// (and, for procedures, Open with their files).
class SectionListView : public QWidget
{
    Q_OBJECT

public:
    SectionListView(LocalStore &store, HistorySection section, const QString &title,
                    std::function<void()> onChanged, std::function<void()> onClose,
                    FileServices files = FileServices::system(), QWidget *parent = nullptr);

    const QList<MedicalItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }

    void load();
    void add();
    void editItem(const MedicalItem &item);
    void deleteItem(const MedicalItem &item);
    void openItem(const MedicalItem &item);

private:
    void _render();
    QWidget *_row(const MedicalItem &item);

    LocalStore &_store;
    HistorySection _section;
    std::function<void()> _onChanged;
    std::function<void()> _onClose;
    FileServices _files;
    QList<MedicalItem> _items;
    bool _loading = true;
    QVBoxLayout *_body;
    QWidget *_content = nullptr;
};

// The dialog that holds a section list over the profile page.
class SectionListDialog : public Route
{
    Q_OBJECT

public:
    explicit SectionListDialog(QWidget *content);

protected:
    QRect panelGeometry() const override;
};

// One procedure with its files.
class ProcedureDetailScreen : public QWidget
{
    Q_OBJECT

public:
    ProcedureDetailScreen(LocalStore &store, const MedicalItem &item, std::function<void()> onChanged,
                          FileServices files = FileServices::system(), QWidget *parent = nullptr);
};

} // namespace corvane
