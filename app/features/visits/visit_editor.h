#pragma once

#include "data/care_records.h"
#include "data/medical_models.h"
#include "data/models.h"
#include "features/visits/care_services.h"
#include "widgets/clinical_attachments.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace corvane {

class LocalStore;
class ReminderNotifications;

// A medicine typed in the visit form, created when the visit is saved.
struct PendingVisitMedicine
{
    QString name {};
    std::optional<QString> strength {};
    std::optional<QString> instructions {};

    friend bool operator==(const PendingVisitMedicine &, const PendingVisitMedicine &) = default;
};

// Everything the add and edit visit dialogs hold until Save; nothing is
// written before then.
struct VisitFormState
{
    static inline const QString newDoctor = QStringLiteral("__new__");

    bool edit = false;
    QDateTime visitedAt {};
    std::optional<QDate> followUp {};
    QString reason {};
    QString diagnosis {};
    QString notes {};
    QString doctorChoice {}; // empty for none, newDoctor, or a listed name
    QString newDoctorName {};
    QStringList doctorNames {};
    QHash<QString, QString> clinicByName {};

    QString draftName {};
    QString draftStrength {};
    QString draftInstructions {};
    QList<PendingVisitMedicine> pendingMedicines {};
    QList<MedicalItem> profileMedicines {};
    QList<MedicalItem> toLink {};

    QList<PendingClinicalFile> pendingFiles {};
    // Edit only.
    QList<AttachmentRecord> existingFiles {};
    QSet<QString> filesToRemove {};
    QList<MedicalItem> linkedMedicines {};
    QSet<QString> medicinesToUnlink {};

    // The choice for a starting doctor name: the listed form when one matches
    // in any case, else a new doctor of that name; with no name, none (or
    // a new doctor when the list is empty). Also fills the new-doctor name.
    void startWithDoctor(const std::optional<QString> &name);
    // Choosing a listed name writes it into the new-doctor name; none and
    // "New doctor…" clear it.
    void chooseDoctor(const QString &choice);
    // The doctor name saved with the visit; none for no doctor.
    std::optional<QString> savedDoctorName() const;

    // "Add medication to list": appends a named draft and clears the fields.
    void addDraftMedicine();
    // Save: as addDraftMedicine, but a draft equal to the last pending
    // medicine only clears the fields.
    void flushDraftMedicine();
    // The profile's medicines that are not linked yet, newest first.
    QList<MedicalItem> linkCandidates() const;
    // Appends those not yet among the medicines to link, in order.
    void link(const QList<MedicalItem> &medicines);
};

// The day of a stored follow-up text: three integer parts joined by "-"
// (out-of-range parts roll over); none for any other shape.
std::optional<QDate> parseFollowUpDay(const std::optional<QString> &text);

// Keeps the visit's one follow-up reminder in step with its follow-up day
// and arms or cancels its alert. Alert failures are logged; store failures
// are thrown.
void wireVisitFollowUpReminder(const std::optional<QDate> &followUp, const QString &profileId,
                               const QString &reason, LocalStore &store, const QString &visitId,
                               ReminderNotifications &alerts);

// The add-visit dialog for the active profile, with that doctor chosen when
// given. True after a save; failures are shown in a snack bar.
bool promptAddVisit(QWidget *context, const std::function<void()> &onChanged, LocalStore &store,
                    const std::optional<QString> &prefillDoctor = std::nullopt,
                    const CareServices &services = CareServices::system());

// The edit-visit dialog; the updated visit after a save, else none.
std::optional<VisitRecord> promptEditVisit(QWidget *context, const std::function<void()> &onChanged,
                                           LocalStore &store, const VisitRecord &visit,
                                           const CareServices &services = CareServices::system());

} // namespace corvane
