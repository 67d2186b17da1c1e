#pragma once

#include "data/adherence.h"
#include "data/db_row.h"
#include "data/dose_schedule.h"
#include "data/medical_models.h"
#include "data/store_row_writes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvane {

// What the medicine editor writes. Nothing is trimmed; the kind is stored
// as given when it is a known kind and as "other" otherwise.
struct MedicationInput
{
    QString name {};
    QString kind {};
    std::optional<QString> strength {};
    std::optional<QString> instructions {};
    std::optional<qint64> pillCount {};
    std::optional<QString> restockOn {}; // "YYYY-MM-DD"
    std::optional<QString> dosageForm {};
    std::optional<QString> endDate {}; // the course's last day, "YYYY-MM-DD"
};

// A new dose schedule beside its time texts.
struct MedicationScheduleOptions
{
    QList<MedTimeSlot> slots {}; // when given, these make the time list
    QString daysMask = kEveryDayMask;
    std::optional<qint64> intervalDays {};
    std::optional<QString> doseUnit {};
};

class Database;

// Every record table of the user database, children before the rows they
// refer to.
const QStringList &userRecordTables();
// Removes every row of every record table of the user database in one
// transaction; the device row stays, and keeps the highest write stamp the
// rows held, so that the vault's write clock never goes back.
void deleteAllUserRows(Database &db);

// The medical history of each profile (conditions, allergies,
// immunizations, procedures, family history, emergency contacts), its
// medicines with their dose schedules, the dose log and the adherence views
// read from it. Works on the database directly, keeps nothing in memory and
// never notifies; database failures pass out as DatabaseError. A stored row
// that cannot be read is left out of a list with a debug line.
class MedicalStoreMixin : protected virtual StoreRowWrites
{
public:
    // Creates the medical tables and adds the columns an older file lacks.
    void ensureMedicalTables();

    // History. Adds store the texts as given; updates trim the main text
    // (and, for family history, the relation) and touch only live rows.
    void addCondition(const QString &profileId, const QString &name);
    void addAllergy(const QString &profileId, const QString &substance,
                    const std::optional<QString> &reaction, const std::optional<QString> &severity);
    void addImmunization(const QString &profileId, const QString &vaccine,
                         const std::optional<QString> &givenOn);
    // The new row's id, so that files can be attached to it at once.
    QString addProcedure(const QString &profileId, const QString &name,
                         const std::optional<QString> &performedOn);
    void addFamilyHistory(const QString &profileId, const QString &conditionName, const QString &relation);
    void addEmergencyContact(const QString &profileId, const QString &name,
                             const std::optional<QString> &relation, const std::optional<QString> &phone);

    void updateCondition(const QString &id, const QString &name);
    void updateAllergy(const QString &id, const QString &substance, const std::optional<QString> &reaction,
                       const std::optional<QString> &severity);
    void updateImmunization(const QString &id, const QString &vaccine, const std::optional<QString> &givenOn);
    void updateProcedure(const QString &id, const QString &name, const std::optional<QString> &performedOn);
    void updateFamilyHistory(const QString &id, const QString &conditionName, const QString &relation);
    void updateEmergencyContact(const QString &id, const QString &name,
                                const std::optional<QString> &relation, const std::optional<QString> &phone);

    // A profile's live rows, newest first, with id, title and subtitle.
    QList<MedicalItem> listConditions(const QString &profileId);
    QList<MedicalItem> listAllergies(const QString &profileId);
    QList<MedicalItem> listImmunizations(const QString &profileId);
    QList<MedicalItem> listProcedures(const QString &profileId);
    QList<MedicalItem> listFamilyHistory(const QString &profileId);
    QList<MedicalItem> listEmergencyContacts(const QString &profileId);

    void softDeleteCondition(const QString &id);
    void softDeleteAllergy(const QString &id);
    void softDeleteImmunization(const QString &id);
    void softDeleteProcedure(const QString &id);
    void softDeleteFamilyHistory(const QString &id);
    void softDeleteEmergencyContact(const QString &id);

    // Removes every row of every record table in one transaction; the
    // device row stays.
    void deleteAllUserData();

    // Medicines.
    QString addMedication(const QString &profileId, const MedicationInput &medication,
                          const std::optional<QString> &visitId = std::nullopt);
    // Writes every field, so one left out is cleared; the visit stays.
    void updateMedication(const QString &id, const MedicationInput &medication,
                          const std::optional<QString> &prescribedAs = std::nullopt);
    // The medicine and all its schedules; its dose log stays.
    void softDeleteMedication(const QString &id);
    // Lists the medicine under a new name (trimmed) and remembers the name
    // it was first prescribed under.
    void setMedicationAlternative(const QString &id, const QString &currentName, const QString &newName);
    void setMedicationVisitId(const QString &id, const std::optional<QString> &visitId);
    // Current medicines: those whose end day has not passed. Newest first.
    QList<MedicalItem> listMedications(const QString &profileId);
    // Ended ones included, newest first.
    QList<MedicalItem> listAllMedications(const QString &profileId);
    // Of any profile or end day, oldest first.
    QList<MedicalItem> listMedicationsForVisit(const QString &visitId);
    // Id to name of the current medicines.
    QHash<QString, QString> activeMedicationNames(const QString &profileId);

    // Dose schedules and the dose log.
    void addMedicationSchedule(const QString &medicationId, const QStringList &times,
                               const MedicationScheduleOptions &options = {});
    void softDeleteMedicationSchedules(const QString &medicationId);
    // One item per live schedule: the time list as title, the rule as subtitle.
    QList<MedicalItem> listMedicationSchedules(const QString &medicationId);
    // The newest live schedule row, all columns.
    std::optional<DbRow> primaryMedicationSchedule(const QString &medicationId);
    // The live schedules of every profile's current medicines that name a time.
    QList<MedicationScheduleInfo> listAllMedicationSchedules();
    // Today's doses of a profile's current medicines with what was marked, by time.
    QList<MedicationDoseSlot> listTodaysDoses(const QString &profileId);
    // Marks the dose of a slot (its date-time to the minute), replacing an
    // earlier mark of that slot.
    void logMedicationTaken(const std::optional<QString> &actingProfileId, const QString &medicationId,
                            const QDateTime &dose);
    void logMedicationSkipped(const std::optional<QString> &actingProfileId, const QString &medicationId,
                              const QDateTime &dose);

    // Adherence. Per current medicine with at least one dose time, the last
    // seven calendar days ending today, oldest first.
    OrderedMap<QString, DoseDayStates> medicationDayStatesLastDays(const QString &profileId);
    // Every day of the month that holds the given day; empty for a missing
    // or deleted medicine.
    DoseDayStates medicationMonthDayStates(const QString &medicationId, const QDate &dayInMonth);
    // Doses marked taken in the last 30×24 hours, per medicine (by marking time).
    QHash<QString, int> takenCountsLastDays(const QString &profileId);
    DoseOutcomeCounts countDoseOutcomesLastDays(const QString &profileId);

private:
    // A live schedule joined to its live medicine.
    struct ScheduleRow
    {
        QString medicationId;
        QString medName;
        std::optional<QString> medKind;
        std::optional<QString> medStrength;
        QVariant timesJson;
        std::optional<QString> daysMask; // none when null
        std::optional<qint64> intervalDays;
        std::optional<QDate> createdOn;
        std::optional<QString> endDate;
    };

    // Inserts a new live row with the given columns, stamped now, and returns its id.
    // Stamped with hlc when given, else with a stamp of its own.
    QString _insertRow(const QString &table, const DbRow &columns, qint64 now, const QString &hlc = {});
    // Updates the given columns of a live row and stamps it.
    void _updateLiveRow(const QString &table, const QString &id, const DbRow &columns);
    QList<MedicalItem> _listHistory(const QString &table, const QString &titleColumn,
                                    const QStringList &subtitleColumns, bool joinSubtitles,
                                    const QString &profileId);
    QList<MedicalItem> _readMedications(const QString &sql, const QVariantList &args);
    // Live schedules of live medicines that meet a fixed condition (SQL
    // over s, the schedule, and m, the medicine), oldest first.
    QList<ScheduleRow> _liveSchedules(const QString &condition, const QVariantList &args);
    // Those of current medicines; of one profile when given.
    QList<ScheduleRow> _currentSchedules(const std::optional<QString> &profileId);
    void _logMedicationStatus(const std::optional<QString> &actingProfileId, const QString &medicationId,
                              const QDateTime &dose, const QString &status);
    QDate _today() const;
    // A number column read as a whole number; none when it holds no number.
    static std::optional<qint64> _wholeNumber(const DbRow &row, const QString &column);
    // The local calendar day of a stamp in milliseconds; none when it holds no number.
    static std::optional<QDate> _dayOfStamp(const DbRow &row, const QString &column);
};

} // namespace corvane
