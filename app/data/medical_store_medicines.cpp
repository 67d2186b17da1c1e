/*
 * Stores, changes, deletes and lists the medicines of a profile. Adding and updating both take
 * their editor fields from one column builder, so the two write the same set, while the visit
 * link, the prescribed name and deletion are written separately. Deletion only marks rows, and the
 * reading queries skip marked ones. Whether a course is still current is decided in C++ after the
 * query, against the store's own idea of today, not in SQL.
 */
#include "data/medical_store.h"

#include "data/database.h"
#include "data/db_query.h"
#include "data/sql_value.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

const QString kMedicationTable = QStringLiteral("medication");

// The columns the editor writes, in table order.
DbRow editorColumns(const MedicationInput &medication)
{
    // All eight columns are written on each save, so a field left unset in the input replaces the
    // stored value instead of keeping it.
    return {
        { QStringLiteral("name"), medication.name },
        { QStringLiteral("kind"), medicationKindOrOther(medication.kind) },
        { QStringLiteral("strength"), nullableValue(medication.strength) },
        { QStringLiteral("instructions"), nullableValue(medication.instructions) },
        { QStringLiteral("end_date"), nullableValue(medication.endDate) },
        { QStringLiteral("pill_count"), nullableValue(medication.pillCount) },
        { QStringLiteral("restock_on"), nullableValue(medication.restockOn) },
        { QStringLiteral("dosage_form"), nullableValue(medication.dosageForm) },
    };
}

} // namespace

QString MedicalStoreMixin::addMedication(const QString &profileId, const MedicationInput &medication,
                                         const std::optional<QString> &visitId)
{
    // The owner is written here and not among the editor columns, so a later edit cannot move a
    // medicine to another profile.
    DbRow columns { { QStringLiteral("profile_id"), profileId } };
    const DbRow edited = editorColumns(medication);
    // Column names and values are parallel lists, so one index pairs them.
    for (qsizetype i = 0; i < edited.size(); ++i)
        columns.insert(edited.columns().at(i), edited.values().at(i));
    columns.insert(QStringLiteral("visit_id"), nullableValue(visitId));
    // A new medicine begins without a prescribed name; updateMedication or
    // setMedicationAlternative can fill it later.
    columns.insert(QStringLiteral("start_date"), QVariant());
    columns.insert(QStringLiteral("prescribed_as"), QVariant());
    return _insertRow(kMedicationTable, columns, nowMs());
}

void MedicalStoreMixin::updateMedication(const QString &id, const MedicationInput &medication,
                                         const std::optional<QString> &prescribedAs)
{
    DbRow columns = editorColumns(medication);
    // Passing no prescribed name overwrites the stored one, so a caller that wants to keep it has
    // to hand it back.
    columns.insert(QStringLiteral("prescribed_as"), nullableValue(prescribedAs));
    _updateLiveRow(kMedicationTable, id, columns);
}

void MedicalStoreMixin::softDeleteMedication(const QString &id)
{
    // One time and one stamp serve both statements, so the medicine and its schedules carry the
    // same updated_at and hlc.
    const qint64 now = nowMs();
    const QString hlc = stampFor(now);
    // Together, so that no live schedule is left behind for a deleted medicine.
    db().transaction([&] {
        db().execute(
            QStringLiteral("UPDATE medication SET deleted = 1, updated_at = ?, hlc = ? WHERE id = ?"),
            { now, hlc, id });
        db().execute(QStringLiteral("UPDATE medication_schedule SET deleted = 1, updated_at = ?, hlc = ? "
                                    "WHERE medication_id = ?"),
                     { now, hlc, id });
    });
}

void MedicalStoreMixin::setMedicationAlternative(const QString &id, const QString &currentName,
                                                 const QString &newName)
{
    // An unknown or already deleted id finds no row, and the call ends without writing.
    const std::optional<DbRow> row = firstRow(
        db(), QStringLiteral("SELECT prescribed_as FROM medication WHERE id = ? AND deleted = 0 LIMIT 1"),
        { id });
    if (!row)
        return;
    // The first prescribed name is never overwritten.
    const QVariant stored = row->value(QStringLiteral("prescribed_as"));
    // Null or blank text does not count as a prescribed name. For a medicine "A" with none stored,
    // switching to "B" stores name "B" and prescribed_as "A"; switching on to "C" finds "A" there
    // and keeps it, whatever currentName says.
    const bool hasPrescribed = stored.typeId() == QMetaType::QString && !trim(stored.toString()).isEmpty();
    _updateLiveRow(kMedicationTable, id,
                   { { QStringLiteral("name"), trim(newName) },
                     { QStringLiteral("prescribed_as"), hasPrescribed ? stored.toString() : currentName } });
}

void MedicalStoreMixin::setMedicationVisitId(const QString &id, const std::optional<QString> &visitId)
{
    _updateLiveRow(kMedicationTable, id, { { QStringLiteral("visit_id"), nullableValue(visitId) } });
}

QList<MedicalItem> MedicalStoreMixin::_readMedications(const QString &sql, const QVariantList &args)
{
    return readRecords<MedicalItem>(db(), kMedicationTable, sql, args, &MedicalItem::fromMedicationRow);
}

QList<MedicalItem> MedicalStoreMixin::listMedications(const QString &profileId)
{
    // Filtering the full list keeps its newest-first order, and today is read once so that all
    // items are judged against the same date.
    QList<MedicalItem> items = listAllMedications(profileId);
    const QDate today = _today();
    items.removeIf([&today](const MedicalItem &item) { return !item.isActiveCourse(today); });
    return items;
}

QList<MedicalItem> MedicalStoreMixin::listAllMedications(const QString &profileId)
{
    // The rowid settles the order of rows with equal created_at, so the list does not shuffle
    // between reads.
    return _readMedications(QStringLiteral("SELECT * FROM medication WHERE profile_id = ? AND deleted = 0 "
                                           "ORDER BY created_at DESC, rowid DESC"),
                            { profileId });
}

QList<MedicalItem> MedicalStoreMixin::listMedicationsForVisit(const QString &visitId)
{
    return _readMedications(QStringLiteral("SELECT * FROM medication WHERE visit_id = ? AND deleted = 0 "
                                           "ORDER BY created_at ASC, rowid ASC"),
                            { visitId });
}

QHash<QString, QString> MedicalStoreMixin::activeMedicationNames(const QString &profileId)
{
    struct Named
    {
        QString id;
        QString name;
        std::optional<QString> endDate;
    };
    // Only the three needed columns are selected, and the end date is read just to apply the check
    // below.
    const QList<Named> rows = readRecords<Named>(
        db(), kMedicationTable,
        QStringLiteral("SELECT id, name, end_date FROM medication WHERE profile_id = ? AND deleted = 0"),
        { profileId }, [](const DbRow &row) {
            return Named { row.text(QStringLiteral("id")), row.text(QStringLiteral("name")),
                           row.optionalText(QStringLiteral("end_date")) };
        });
    const QDate today = _today();
    QHash<QString, QString> names;
    for (const Named &row : rows) {
        // Keyed by id, so two current medicines with the same name both stay in the result.
        if (medicationIsCurrent(row.endDate, today))
            names.insert(row.id, row.name);
    }
    return names;
}

} // namespace corvane
