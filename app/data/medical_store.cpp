/*
 * Creates the medical tables and adds, edits and lists the history records of a profile, and
 * empties the user tables on a full wipe. The add methods pass their columns to _insertRow and the
 * update methods to _updateLiveRow, which put the times and the write stamp on each row, so the
 * public methods only name a table and its own columns. The list methods share _listHistory, which
 * turns rows into MedicalItem values. ensureMedicalTables has to run before these methods, since
 * they expect the tables and columns to exist. Nothing here reloads lists or notifies listeners.
 */
#include "data/medical_store.h"

#include "dart_date.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/sql_value.h"
#include "data/write_clock.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"

#include <QSet>

namespace corvane {

namespace {

struct TableSpec
{
    QString name;
    QString columns; // between the id and the common tail
};

// Created in this order; the columns an older file may lack are added below.
const QList<TableSpec> &medicalTables()
{
    // The column text goes into the CREATE statement as it stands, so each entry is a
    // comma-separated list with no comma at its end. A column added to a table here reaches new
    // files only; a file that already has the table gets it only through addedColumns().
    static const QList<TableSpec> tables = {
        { QStringLiteral("condition"),
          QStringLiteral(
              "profile_id TEXT NOT NULL, name TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active', "
              "onset_date TEXT, notes TEXT") },
        { QStringLiteral("allergy"),
          QStringLiteral("profile_id TEXT NOT NULL, substance TEXT NOT NULL, reaction TEXT, severity TEXT") },
        { QStringLiteral("medication"),
          QStringLiteral("profile_id TEXT NOT NULL, name TEXT NOT NULL, strength TEXT, instructions TEXT, "
                         "visit_id TEXT, start_date TEXT, end_date TEXT") },
        { QStringLiteral("immunization"),
          QStringLiteral(
              "profile_id TEXT NOT NULL, vaccine TEXT NOT NULL, given_on TEXT, next_due_on TEXT") },
        { QStringLiteral("procedure_record"),
          QStringLiteral("profile_id TEXT NOT NULL, name TEXT NOT NULL, performed_on TEXT, notes TEXT") },
        { QStringLiteral("family_history"),
          QStringLiteral("profile_id TEXT NOT NULL, relation TEXT NOT NULL, condition_name TEXT NOT NULL") },
        { QStringLiteral("emergency_contact"),
          QStringLiteral("profile_id TEXT NOT NULL, name TEXT NOT NULL, relation TEXT, phone TEXT") },
        { QStringLiteral("medication_schedule"),
          QStringLiteral("medication_id TEXT NOT NULL, rrule TEXT NOT NULL, times_json TEXT NOT NULL, "
                         "dose_amount REAL, dose_unit TEXT") },
        { QStringLiteral("medication_log"),
          QStringLiteral("medication_id TEXT NOT NULL, scheduled_for INTEGER NOT NULL, status TEXT NOT NULL, "
                         "acted_at INTEGER") },
    };
    return tables;
}

const QList<AddedColumn> &addedColumns()
{
    // SQLite refuses to add a NOT NULL column without a non-null default, which is why kind and
    // days_mask carry one. The default is also what rows already in the file read back: "other"
    // for the kind, for instance.
    static const QList<AddedColumn> columns = {
        { QStringLiteral("medication"), QStringLiteral("visit_id"), QStringLiteral("TEXT") },
        { QStringLiteral("medication"), QStringLiteral("kind"),
          QStringLiteral("TEXT NOT NULL DEFAULT 'other'") },
        { QStringLiteral("medication"), QStringLiteral("pill_count"), QStringLiteral("INTEGER") },
        { QStringLiteral("medication"), QStringLiteral("restock_on"), QStringLiteral("TEXT") },
        { QStringLiteral("medication"), QStringLiteral("prescribed_as"), QStringLiteral("TEXT") },
        { QStringLiteral("medication"), QStringLiteral("dosage_form"), QStringLiteral("TEXT") },
        { QStringLiteral("medication_schedule"), QStringLiteral("days_mask"),
          QStringLiteral("TEXT NOT NULL DEFAULT '1111111'") },
        { QStringLiteral("medication_schedule"), QStringLiteral("interval_days"), QStringLiteral("INTEGER") },
        { QStringLiteral("medication_log"), QStringLiteral("acted_by_profile_id"), QStringLiteral("TEXT") },
    };
    return columns;
}

} // namespace

// The wipe uses this list twice: to find the highest write stamp and to choose what to delete. A
// table left out would keep its rows through a wipe, so a new table with user records has to be
// added here too. Several of these tables are not created by ensureMedicalTables().
const QStringList &userRecordTables()
{
    static const QStringList tables = {
        QStringLiteral("attachment"),     QStringLiteral("visit"),
        QStringLiteral("reminder"),       QStringLiteral("observation"),
        QStringLiteral("report"),         QStringLiteral("condition"),
        QStringLiteral("allergy"),        QStringLiteral("medication"),
        QStringLiteral("immunization"),   QStringLiteral("procedure_record"),
        QStringLiteral("family_history"), QStringLiteral("emergency_contact"),
        QStringLiteral("provider"),       QStringLiteral("medication_schedule"),
        QStringLiteral("medication_log"), QStringLiteral("habit"),
        QStringLiteral("habit_log"),      QStringLiteral("note"),
        QStringLiteral("profile"),
    };
    return tables;
}

namespace {

// Shared by the add, update, list and delete methods of each kind of record, so that they cannot
// drift to different tables.
const QString kConditionTable = QStringLiteral("condition");
const QString kAllergyTable = QStringLiteral("allergy");
const QString kImmunizationTable = QStringLiteral("immunization");
const QString kProcedureTable = QStringLiteral("procedure_record");
const QString kFamilyHistoryTable = QStringLiteral("family_history");
const QString kEmergencyContactTable = QStringLiteral("emergency_contact");

// The texts that are present and not empty (blanks count), joined by " · ";
// the empty text when there are none.
QString joinedSubtitle(const QList<std::optional<QString>> &texts)
{
    QStringList kept;
    for (const std::optional<QString> &text : texts) {
        if (text && !text->isEmpty())
            kept.append(*text);
    }
    return kept.join(kDot);
}

} // namespace

// ---- Tables

void MedicalStoreMixin::ensureMedicalTables()
{
    // IF NOT EXISTS leaves a table that is already there untouched, even when its columns differ,
    // so this can run on every start. The tail is the same for each table because _insertRow and
    // _updateLiveRow rely on those four columns.
    for (const TableSpec &table : medicalTables()) {
        db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT PRIMARY KEY, %2, "
                                    "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
                                    "hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)")
                         .arg(table.name, table.columns));
    }
    // Comes after the loop, since a column can only be added to a table that exists.
    _addColumnsIfMissing(addedColumns());
}

// ---- Shared writes

QString MedicalStoreMixin::_insertRow(const QString &table, const DbRow &columns, qint64 now,
                                      const QString &hlc)
{
    // The id is made here and handed back, so the caller's columns must not contain an id or any
    // of the four tail columns.
    const QString id = newId();
    DbRow row { { QStringLiteral("id"), id } };
    for (qsizetype i = 0; i < columns.size(); ++i)
        row.insert(columns.columns().at(i), columns.values().at(i));
    row.insert(QStringLiteral("created_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    // A caller may pass its own stamp; with an empty one the row gets a fresh stamp made from the
    // same moment as its two times.
    row.insert(QStringLiteral("hlc"), hlc.isEmpty() ? stampFor(now) : hlc);
    row.insert(QStringLiteral("deleted"), qint64(0));
    // One mark per column, the last without a comma. A condition has the id, five columns of its
    // own and four of the tail, ten in all: nine times "?, " and then "?".
    const QString placeholders = QStringLiteral("?, ").repeated(row.size() - 1) + QStringLiteral("?");
    // Names and values are taken from the same row, so each mark is bound to its own column. Only
    // the values are bound; the table and column names become part of the SQL and must be fixed
    // names from the code, never user text.
    db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, row.columns().join(QStringLiteral(", ")), placeholders),
                 row.values());
    return id;
}

// Changes the named columns of one row and renews its update time and stamp. An unknown id or a
// row marked deleted matches nothing, and the caller is not told. At least one column is needed,
// as an empty list would leave a stray comma after SET.
void MedicalStoreMixin::_updateLiveRow(const QString &table, const QString &id, const DbRow &columns)
{
    const qint64 now = nowMs();
    QStringList assignments;
    QVariantList args = columns.values();
    for (const QString &column : columns.columns())
        assignments.append(column + QStringLiteral(" = ?"));
    // The order must follow the marks in the statement: column values, updated_at, hlc, then the
    // id. For updateProcedure that makes five: name, performed_on, time, stamp, id.
    args << now << stampFor(now) << id;
    db().execute(QStringLiteral("UPDATE %1 SET %2, updated_at = ?, hlc = ? WHERE id = ? AND deleted = 0")
                     .arg(table, assignments.join(QStringLiteral(", "))),
                 args);
}

// Taken from the store's clock rather than the system's, so that the day agrees with the times
// written by the store.
QDate MedicalStoreMixin::_today() const
{
    return clock().now().date();
}

// SQLite does not hold a column to its declared type, so a number may come back as a real even
// from an INTEGER column. Text, null and anything else that is not a number give none instead of
// an error.
std::optional<qint64> MedicalStoreMixin::_wholeNumber(const DbRow &row, const QString &column)
{
    switch (row.kind(column)) {
    case DbRow::Kind::Integer:
        return row.integer(column);
    case DbRow::Kind::Real:
        return integerPart(row.real(column));
    default:
        return std::nullopt;
    }
}

std::optional<QDate> MedicalStoreMixin::_dayOfStamp(const DbRow &row, const QString &column)
{
    const std::optional<qint64> ms = _wholeNumber(row, column);
    // Only a missing number gives none. A stamp of 0 is a valid moment and yields a day.
    return ms ? std::optional(fromEpochMs(*ms).date()) : std::nullopt;
}

// ---- History

void MedicalStoreMixin::addCondition(const QString &profileId, const QString &name)
{
    // Every new condition starts as "active", with the onset date and notes written as NULL. The
    // name is stored as given; trimming happens only in updateCondition.
    _insertRow(kConditionTable,
               { { QStringLiteral("profile_id"), profileId },
                 { QStringLiteral("name"), name },
                 { QStringLiteral("status"), QStringLiteral("active") },
                 { QStringLiteral("onset_date"), QVariant() },
                 { QStringLiteral("notes"), QVariant() } },
               nowMs());
}

void MedicalStoreMixin::addAllergy(const QString &profileId, const QString &substance,
                                   const std::optional<QString> &reaction,
                                   const std::optional<QString> &severity)
{
    _insertRow(kAllergyTable,
               { { QStringLiteral("profile_id"), profileId },
                 { QStringLiteral("substance"), substance },
                 { QStringLiteral("reaction"), nullableValue(reaction) },
                 { QStringLiteral("severity"), nullableValue(severity) } },
               nowMs());
}

// The next due date is not a parameter: it starts as NULL, and updateImmunization leaves it alone.
void MedicalStoreMixin::addImmunization(const QString &profileId, const QString &vaccine,
                                        const std::optional<QString> &givenOn)
{
    _insertRow(kImmunizationTable,
               { { QStringLiteral("profile_id"), profileId },
                 { QStringLiteral("vaccine"), vaccine },
                 { QStringLiteral("given_on"), nullableValue(givenOn) },
                 { QStringLiteral("next_due_on"), QVariant() } },
               nowMs());
}

// Returns the new row's id, unlike the other history adds, so that the caller can refer to the
// procedure afterwards.
QString MedicalStoreMixin::addProcedure(const QString &profileId, const QString &name,
                                        const std::optional<QString> &performedOn)
{
    return _insertRow(kProcedureTable,
                      { { QStringLiteral("profile_id"), profileId },
                        { QStringLiteral("name"), name },
                        { QStringLiteral("performed_on"), nullableValue(performedOn) },
                        { QStringLiteral("notes"), QVariant() } },
                      nowMs());
}

// The condition comes before the relation in the arguments but after it in the table. Both are
// plain strings, so swapped arguments would compile and be stored in the wrong columns.
void MedicalStoreMixin::addFamilyHistory(const QString &profileId, const QString &conditionName,
                                         const QString &relation)
{
    _insertRow(kFamilyHistoryTable,
               { { QStringLiteral("profile_id"), profileId },
                 { QStringLiteral("relation"), relation },
                 { QStringLiteral("condition_name"), conditionName } },
               nowMs());
}

void MedicalStoreMixin::addEmergencyContact(const QString &profileId, const QString &name,
                                            const std::optional<QString> &relation,
                                            const std::optional<QString> &phone)
{
    _insertRow(kEmergencyContactTable,
               { { QStringLiteral("profile_id"), profileId },
                 { QStringLiteral("name"), name },
                 { QStringLiteral("relation"), nullableValue(relation) },
                 { QStringLiteral("phone"), nullableValue(phone) } },
               nowMs());
}

void MedicalStoreMixin::updateCondition(const QString &id, const QString &name)
{
    // Only the name changes; status, onset date and notes keep their values. A name of blanks is
    // trimmed to an empty text, which NOT NULL accepts, so the caller has to refuse it beforehand.
    _updateLiveRow(kConditionTable, id, { { QStringLiteral("name"), trim(name) } });
}

// Reaction and severity are both written on every call, even when they are none. A caller that
// means to change just one must pass the present value of the other as well.
void MedicalStoreMixin::updateAllergy(const QString &id, const QString &substance,
                                      const std::optional<QString> &reaction,
                                      const std::optional<QString> &severity)
{
    _updateLiveRow(kAllergyTable, id,
                   { { QStringLiteral("substance"), trim(substance) },
                     { QStringLiteral("reaction"), nullableValue(reaction) },
                     { QStringLiteral("severity"), nullableValue(severity) } });
}

void MedicalStoreMixin::updateImmunization(const QString &id, const QString &vaccine,
                                           const std::optional<QString> &givenOn)
{
    _updateLiveRow(kImmunizationTable, id,
                   { { QStringLiteral("vaccine"), trim(vaccine) },
                     { QStringLiteral("given_on"), nullableValue(givenOn) } });
}

void MedicalStoreMixin::updateProcedure(const QString &id, const QString &name,
                                        const std::optional<QString> &performedOn)
{
    _updateLiveRow(kProcedureTable, id,
                   { { QStringLiteral("name"), trim(name) },
                     { QStringLiteral("performed_on"), nullableValue(performedOn) } });
}

// Both texts are required columns, so both are trimmed and neither can be set to none.
void MedicalStoreMixin::updateFamilyHistory(const QString &id, const QString &conditionName,
                                            const QString &relation)
{
    _updateLiveRow(kFamilyHistoryTable, id,
                   { { QStringLiteral("condition_name"), trim(conditionName) },
                     { QStringLiteral("relation"), trim(relation) } });
}

void MedicalStoreMixin::updateEmergencyContact(const QString &id, const QString &name,
                                               const std::optional<QString> &relation,
                                               const std::optional<QString> &phone)
{
    // Relation and phone are replaced together with the name, so an editor has to send all three.
    _updateLiveRow(kEmergencyContactTable, id,
                   { { QStringLiteral("name"), trim(name) },
                     { QStringLiteral("relation"), nullableValue(relation) },
                     { QStringLiteral("phone"), nullableValue(phone) } });
}

QList<MedicalItem> MedicalStoreMixin::_listHistory(const QString &table, const QString &titleColumn,
                                                   const QStringList &subtitleColumns, bool joinSubtitles,
                                                   const QString &profileId)
{
    // Newest first. Rows created in the same millisecond have equal times, and the rowid then puts
    // the later insert first as a rule. The subtitle list needs at least one column: without it
    // the SELECT would end in a comma and first() below would have nothing to return.
    const QString sql = QStringLiteral("SELECT id, %1, %2 FROM %3 WHERE profile_id = ? AND deleted = 0 "
                                       "ORDER BY created_at DESC, rowid DESC")
                            .arg(titleColumn, subtitleColumns.join(QStringLiteral(", ")), table);
    return readRecords<MedicalItem>(db(), table, sql, { profileId }, [&](const DbRow &row) {
        QList<std::optional<QString>> subtitles;
        for (const QString &column : subtitleColumns)
            subtitles.append(row.optionalText(column));
        // Joined, the subtitle is always present, if perhaps empty; otherwise it is the first
        // column as read, and a NULL stays none. An allergy with reaction "rash" and no severity
        // gets the subtitle "rash" and the details "rash" and none, so an editor still knows which
        // field is empty.
        return MedicalItem {
            .id = row.text(QStringLiteral("id")),
            .title = row.text(titleColumn),
            .subtitle = joinSubtitles ? std::optional(joinedSubtitle(subtitles)) : subtitles.first(),
            .details = subtitles,
        };
    });
}

QList<MedicalItem> MedicalStoreMixin::listConditions(const QString &profileId)
{
    return _listHistory(kConditionTable, QStringLiteral("name"), { QStringLiteral("status") }, false,
                        profileId);
}

QList<MedicalItem> MedicalStoreMixin::listAllergies(const QString &profileId)
{
    // The column order fixes both the joined text, such as "rash · severe", and the positions in
    // details: reaction at 0, severity at 1.
    return _listHistory(kAllergyTable, QStringLiteral("substance"),
                        { QStringLiteral("reaction"), QStringLiteral("severity") }, true, profileId);
}

QList<MedicalItem> MedicalStoreMixin::listImmunizations(const QString &profileId)
{
    return _listHistory(kImmunizationTable, QStringLiteral("vaccine"), { QStringLiteral("given_on") }, false,
                        profileId);
}

QList<MedicalItem> MedicalStoreMixin::listProcedures(const QString &profileId)
{
    return _listHistory(kProcedureTable, QStringLiteral("name"), { QStringLiteral("performed_on") }, false,
                        profileId);
}

QList<MedicalItem> MedicalStoreMixin::listFamilyHistory(const QString &profileId)
{
    return _listHistory(kFamilyHistoryTable, QStringLiteral("condition_name"), { QStringLiteral("relation") },
                        false, profileId);
}

QList<MedicalItem> MedicalStoreMixin::listEmergencyContacts(const QString &profileId)
{
    // In details the relation is at 0 and the phone at 1, also when one of them is missing.
    return _listHistory(kEmergencyContactTable, QStringLiteral("name"),
                        { QStringLiteral("relation"), QStringLiteral("phone") }, true, profileId);
}

void MedicalStoreMixin::softDeleteCondition(const QString &id)
{
    // _listHistory and _updateLiveRow both ask for deleted = 0, so a row with that flag set is no
    // longer listed and can no longer be edited.
    _softDeleteRow(kConditionTable, id);
}

void MedicalStoreMixin::softDeleteAllergy(const QString &id)
{
    _softDeleteRow(kAllergyTable, id);
}

void MedicalStoreMixin::softDeleteImmunization(const QString &id)
{
    _softDeleteRow(kImmunizationTable, id);
}

void MedicalStoreMixin::softDeleteProcedure(const QString &id)
{
    _softDeleteRow(kProcedureTable, id);
}

void MedicalStoreMixin::softDeleteFamilyHistory(const QString &id)
{
    _softDeleteRow(kFamilyHistoryTable, id);
}

void MedicalStoreMixin::softDeleteEmergencyContact(const QString &id)
{
    _softDeleteRow(kEmergencyContactTable, id);
}

// ---- Full wipe

void deleteAllUserRows(Database &db)
{
    // One transaction covers the stamp mark and all the deletes, so a failure part of the way
    // leaves the records as they were.
    db.transaction([&db] {
        // A table another part of the store has not created yet holds no rows.
        QSet<QString> existing;
        // Deleting from a table that does not exist is an SQL error and would undo the whole wipe,
        // so the names present are collected first.
        for (const DbRow &row :
             db.queryRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            existing.insert(row.value(QStringLiteral("name")).toString());
        // Must come before the deletes: the highest stamp is read from the very rows that are
        // about to go, and afterwards it could not be found again.
        keepStampMark(db, highestStoredStamp(db, userRecordTables()));
        for (const QString &table : userRecordTables()) {
            // Real deletes, not the deleted flag: rows that were already marked deleted go too.
            // Tables outside the list keep their rows.
            if (existing.contains(table))
                db.execute(QStringLiteral("DELETE FROM %1").arg(table));
        }
    });
}

void MedicalStoreMixin::deleteAllUserData()
{
    // Removes rows only; attachment files on disk are not touched here.
    deleteAllUserRows(db());
}

} // namespace corvane
