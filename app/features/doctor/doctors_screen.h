#pragma once

#include "data/care_records.h"
#include "features/visits/care_page.h"
#include "features/visits/care_services.h"
#include "widgets/card_list.h"

#include <QList>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class TextArea;
class TextField;
class TextLabel;

// One card of the doctors page: a doctor of the household (or a name known
// only from a visit) with the active profile's visits to them.
struct DoctorRow
{
    std::optional<QString> id {}; // none for a name-only row
    QString name {};
    std::optional<QString> specialty {};
    std::optional<QString> clinic {};
    std::optional<QString> phone {};
    std::optional<QString> notes {};
    QList<VisitRecord> visits {};

    QString key() const { return name.toLower(); }

    friend bool operator==(const DoctorRow &, const DoctorRow &) = default;
};

// The doctors with their visits: a visit goes to its doctor's row by id,
// else by name (letter case ignored); the rows sorted by lower-cased name.
QList<DoctorRow> doctorRows(const QList<ProviderRecord> &providers, const QList<VisitRecord> &visits);
// "ENT · City Clinic · 2 visits · Last Jan 5, 2026"
QString doctorCardLine(const DoctorRow &row);

// The selected doctor: the details (read, or edited with "Save details"),
// the visits with this doctor, and the doctor's files.
class DoctorDetailPane : public QWidget
{
    Q_OBJECT

public:
    DoctorDetailPane(LocalStore &store, const DoctorRow &row, std::function<void()> onChanged,
                     const CareServices &services, QWidget *parent = nullptr);

    // The page's row after a load; edits in progress keep their text.
    void setRow(const DoctorRow &row);
    const DoctorRow &row() const { return _row; }
    bool isEditing() const { return _editing; }

    void startEdit();
    void cancelEdit();
    void saveDetails();
    void deleteDoctor();
    void addVisit();
    void editVisit(const VisitRecord &visit);

private:
    void _fieldsFromRow();
    // The five edit fields, in order.
    QList<QWidget *> _fields() const;
    void _render();

    LocalStore &_store;
    DoctorRow _row;
    std::function<void()> _onChanged;
    CareServices _services;
    bool _editing = false;
    TextField *_name;
    TextField *_specialty;
    TextField *_clinic;
    TextField *_phone;
    TextArea *_notes;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

// The doctors of the household, each with the active profile's visits.
class DoctorsScreen : public CarePage
{
    Q_OBJECT

public:
    DoctorsScreen(LocalStore &store, std::function<void()> onChanged,
                  const CareServices &services = CareServices::system(), QWidget *parent = nullptr);

    // The top bar's "Add doctor".
    void addDoctor();
    void load() override;
    void select(const QString &key);

    const QList<DoctorRow> &rows() const { return _rows; }
    const std::optional<QString> &selectedKey() const { return _selectedKey; }
    CardListView *list() const { return _list; }
    DoctorDetailPane *pane() const;

private:
    void renderPage() override;

    LocalStore &_store;
    std::function<void()> _onChanged;
    CareServices _services;
    QList<DoctorRow> _rows;
    std::optional<QString> _selectedKey;
    CardListView *_list;
    TextLabel *_empty;
};

} // namespace corvane
