#pragma once

#include "data/medical_models.h"
#include "features/medicines/medicine_editor_logic.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

class DrugIndex;
class LocalStore;
class ReminderNotifications;

// The ways the medicines page changes data: add, edit (with its dose
// schedule), delete and taking an alternative name. Each stores what the
// user confirmed, brings the dose and restock alerts in line with it, says
// how it went in the snack bar, and ends with the page's change callback
// and reload. No failure leaves a flow.
class MedicineFlows : public QObject
{
    Q_OBJECT

public:
    using EditorOpener = std::function<std::optional<MedicineEditorResult>(
        QWidget *context, const QList<FollowUpOption> &followUps, const std::optional<MedicalItem> &initial)>;
    using NameAsker = std::function<std::optional<QString>(QWidget *context, const QString &prescribedAs)>;

    // The context is the page: flows stop once it is no longer shown.
    // Without alerts, the application's alert scheduler is used when needed.
    MedicineFlows(LocalStore &store, ReminderNotifications *alerts, QWidget *context,
                  std::function<void()> onChanged, std::function<void()> reload, DrugIndex *index = nullptr);

    void addMedicine();
    void editMedicine(const MedicalItem &item);
    void deleteMedicine(const MedicalItem &item);
    void markAlternative(const MedicalItem &item);

    // The follow-ups of the profile's visits; none when they cannot be read.
    QList<FollowUpOption> followUpsFor(const QString &profileId);

    // The editor and the alternative-name dialog; tests put stand-ins here.
    EditorOpener openEditor;
    NameAsker askAlternativeName;

private:
    bool _shown() const;
    void _finish();
    // Replaces the medicine's live schedules with the result's dose times.
    void _storeSchedule(const QString &medicationId, const MedicineEditorResult &result);
    // Dose alerts of the medicine follow its schedules (none once it is
    // gone or ended); the other medicines' alerts are armed again.
    void _rearmDoses(const QString &medicationId);
    // The restock alert at 09:00 of the day, or none without a valid day.
    void _armRestock(const QString &medicationId, const QString &profileId, const QString &name,
                     const std::optional<QString> &restockOn);

    LocalStore &_store;
    ReminderNotifications &_alerts() const;

    ReminderNotifications *_alertsGiven;
    QPointer<QWidget> _context;
    std::function<void()> _onChanged;
    std::function<void()> _reload;
};

// The dialog for the name the user takes instead of the prescribed one:
// the trimmed name, or none when cancelled.
std::optional<QString> askAlternativeNameDialog(QWidget *context, const QString &prescribedAs,
                                                DrugIndex *index = nullptr);

} // namespace corvane
