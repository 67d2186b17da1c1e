/*
 * Checks the medical tables' columns in a new database and after an upgrade, and the store's add,
 * list, update and soft-delete calls on them. Six kinds of record share one life cycle, so each is
 * described by a set of functions and a single loop drives them; subtitles, trimming and malformed
 * rows have tests of their own. Checks often read the tables directly, because the lists leave out
 * deleted rows. The clock is moved by hand to make creation order and write stamps predictable.
 */
#include "medical_fixture.h"

#include "support/debug_capture.h"

#include <functional>

namespace corvane {
namespace {

QStringList columnNames(Database &db, const QString &table)
{
    QStringList names;
    for (const DbRow &row : db.queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(row.text("name"));
    return names;
}

// All nine tables listed below contain these four in this order. Columns expected after them stand
// where an upgrade would put them too, since SQLite's ADD COLUMN can only append.
const QStringList kTail = { "created_at", "updated_at", "hlc", "deleted" };

class MedicalHistoryTest : public MedicalFixture
{
};

TEST_F(MedicalHistoryTest, NewDatabaseHasTheMedicalTablesWithAddedColumnsLast)
{
    // visit_id stands before the shared tail here, but after it in an upgraded table, as the next
    // test shows. Since the order can differ between databases, code that reads rows has to go by
    // column name.
    const QList<std::pair<QString, QStringList>> tables = {
        { "condition", QStringList { "id", "profile_id", "name", "status", "onset_date", "notes" } + kTail },
        { "allergy", QStringList { "id", "profile_id", "substance", "reaction", "severity" } + kTail },
        { "medication",
          QStringList { "id", "profile_id", "name", "strength", "instructions", "visit_id", "start_date",
                        "end_date" }
              + kTail + QStringList { "kind", "pill_count", "restock_on", "prescribed_as", "dosage_form" } },
        { "immunization", QStringList { "id", "profile_id", "vaccine", "given_on", "next_due_on" } + kTail },
        { "procedure_record", QStringList { "id", "profile_id", "name", "performed_on", "notes" } + kTail },
        { "family_history", QStringList { "id", "profile_id", "relation", "condition_name" } + kTail },
        { "emergency_contact", QStringList { "id", "profile_id", "name", "relation", "phone" } + kTail },
        { "medication_schedule",
          QStringList { "id", "medication_id", "rrule", "times_json", "dose_amount", "dose_unit" } + kTail
              + QStringList { "days_mask", "interval_days" } },
        { "medication_log",
          QStringList { "id", "medication_id", "scheduled_for", "status", "acted_at" } + kTail
              + QStringList { "acted_by_profile_id" } },
    };
    for (const auto &[table, columns] : tables)
        EXPECT_EQ(columnNames(store->db(), table), columns) << table.toStdString();
}

TEST_F(MedicalHistoryTest, OlderTablesGainTheMissingColumnsOnce)
{
    // The store is let go before the database is opened directly, and the block closes that
    // connection before reopen() brings the store back.
    store.reset();
    {
        Database db = openUserDb();
        for (const char *table : { "medication", "medication_schedule", "medication_log" })
            db.execute(QStringLiteral("DROP TABLE %1").arg(table));
        // Tables from before the kind, visit, mask and acting-profile columns.
        db.execute(
            "CREATE TABLE medication (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, name TEXT NOT NULL, "
            "strength TEXT, instructions TEXT, start_date TEXT, end_date TEXT, created_at INTEGER NOT NULL, "
            "updated_at INTEGER NOT NULL, hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
        db.execute("CREATE TABLE medication_schedule (id TEXT PRIMARY KEY, medication_id TEXT NOT NULL, "
                   "rrule TEXT NOT NULL, times_json TEXT NOT NULL, dose_amount REAL, dose_unit TEXT, "
                   "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, hlc TEXT NOT NULL, "
                   "deleted INTEGER NOT NULL DEFAULT 0)");
        db.execute("CREATE TABLE medication_log (id TEXT PRIMARY KEY, medication_id TEXT NOT NULL, "
                   "scheduled_for INTEGER NOT NULL, status TEXT NOT NULL, acted_at INTEGER, "
                   "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, hlc TEXT NOT NULL, "
                   "deleted INTEGER NOT NULL DEFAULT 0)");
        // A row has to exist before the upgrade, so that the checks can see what the added columns
        // hold for old data.
        db.execute("INSERT INTO medication (id, profile_id, name, created_at, updated_at, hlc) "
                   "VALUES ('m1', ?, 'Old', 0, 0, 'x')",
                   { profileId });
        db.execute(
            "INSERT INTO medication_schedule (id, medication_id, rrule, times_json, created_at, updated_at, "
            "hlc) VALUES ('s1', 'm1', 'FREQ=DAILY', '[\"8:00\"]', 0, 0, 'x')");
    }
    reopen();
    Database &db = store->db();
    const QStringList medication = columnNames(db, "medication");
    // The names after "deleted" are the added ones, in the order in which they were added.
    EXPECT_EQ(
        medication.mid(medication.indexOf("deleted") + 1),
        QStringList({ "visit_id", "kind", "pill_count", "restock_on", "prescribed_as", "dosage_form" }));
    // The planted table has ten columns, numbered 0 to 9, so the added ones begin at index 10.
    EXPECT_EQ(columnNames(db, "medication_schedule").mid(10), QStringList({ "days_mask", "interval_days" }));
    EXPECT_EQ(columnNames(db, "medication_log").last(), QStringLiteral("acted_by_profile_id"));
    // Existing rows must get a value and not null in these columns: the kind becomes "other", and
    // the mask seven ones, which leaves no day out.
    EXPECT_EQ(rows("SELECT kind FROM medication").first().value("kind"), QStringLiteral("other"));
    EXPECT_EQ(rows("SELECT days_mask FROM medication_schedule").first().value("days_mask"),
              QStringLiteral("1111111"));

    const QStringList before = columnNames(db, "medication") + columnNames(db, "medication_schedule")
        + columnNames(db, "medication_log");
    // A second opening finds the columns present and must neither fail nor add them twice. db was
    // taken from the store before this reopen, so the names are read through store->db() again.
    reopen();
    EXPECT_EQ(columnNames(store->db(), "medication") + columnNames(store->db(), "medication_schedule")
                  + columnNames(store->db(), "medication_log"),
              before);
    // The planted row has no strength, so its subtitle is the kind alone, "other" shown as
    // "Other".
    EXPECT_EQ(store->listAllMedications(profileId).first().subtitle, QStringLiteral("Other"));
}

// One medical-history kind driven through the store.
struct HistoryKind
{
    const char *table;
    // The column that holds the text passed to add and update; the loop reads it back to check
    // trimming.
    const char *mainColumn;
    std::function<QString(LocalStore &, const QString &profile, const QString &text)> add; // returns the id
    // Changes the main text; the entries fill the remaining details with nothing or a fixed value.
    std::function<void(LocalStore &, const QString &id, const QString &text)> update;
    std::function<QList<MedicalItem>(LocalStore &, const QString &profile)> list;
    std::function<void(LocalStore &, const QString &id)> softDelete;
};

// Looks up the id of the newest row, for the kinds whose add returns none.
QString newestId(LocalStore &store, const char *table)
{
    // Going by rowid finds the last insert even when two rows share a created_at time. Call it
    // right after the add, before another row goes in; first() needs the table to hold at least
    // one row.
    return store.db()
        .queryRows(QStringLiteral("SELECT id FROM %1 ORDER BY rowid DESC LIMIT 1").arg(table))
        .first()
        .text("id");
}

// A kind added here is picked up by the life-cycle test without further code. The lambdas level
// out the differing signatures, so that add takes a profile and a text and gives back an id for
// each kind.
std::vector<HistoryKind> historyKinds()
{
    return {
        { "condition", "name",
          [](LocalStore &s, const QString &p, const QString &t) {
              s.addCondition(p, t);
              return newestId(s, "condition");
          },
          [](LocalStore &s, const QString &id, const QString &t) { s.updateCondition(id, t); },
          [](LocalStore &s, const QString &p) { return s.listConditions(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteCondition(id); } },
        { "allergy", "substance",
          [](LocalStore &s, const QString &p, const QString &t) {
              s.addAllergy(p, t, std::nullopt, std::nullopt);
              return newestId(s, "allergy");
          },
          [](LocalStore &s, const QString &id, const QString &t) {
              s.updateAllergy(id, t, std::nullopt, std::nullopt);
          },
          [](LocalStore &s, const QString &p) { return s.listAllergies(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteAllergy(id); } },
        { "immunization", "vaccine",
          [](LocalStore &s, const QString &p, const QString &t) {
              s.addImmunization(p, t, std::nullopt);
              return newestId(s, "immunization");
          },
          [](LocalStore &s, const QString &id, const QString &t) {
              s.updateImmunization(id, t, std::nullopt);
          },
          [](LocalStore &s, const QString &p) { return s.listImmunizations(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteImmunization(id); } },
        { "procedure_record", "name",
          [](LocalStore &s, const QString &p, const QString &t) {
              // addProcedure returns the new id itself, so no lookup is needed.
              return s.addProcedure(p, t, std::nullopt);
          },
          [](LocalStore &s, const QString &id, const QString &t) { s.updateProcedure(id, t, std::nullopt); },
          [](LocalStore &s, const QString &p) { return s.listProcedures(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteProcedure(id); } },
        { "family_history", "condition_name",
          [](LocalStore &s, const QString &p, const QString &t) {
              s.addFamilyHistory(p, t, QStringLiteral("mother"));
              return newestId(s, "family_history");
          },
          [](LocalStore &s, const QString &id, const QString &t) {
              s.updateFamilyHistory(id, t, QStringLiteral("mother"));
          },
          [](LocalStore &s, const QString &p) { return s.listFamilyHistory(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteFamilyHistory(id); } },
        { "emergency_contact", "name",
          [](LocalStore &s, const QString &p, const QString &t) {
              s.addEmergencyContact(p, t, std::nullopt, std::nullopt);
              return newestId(s, "emergency_contact");
          },
          [](LocalStore &s, const QString &id, const QString &t) {
              s.updateEmergencyContact(id, t, std::nullopt, std::nullopt);
          },
          [](LocalStore &s, const QString &p) { return s.listEmergencyContacts(p); },
          [](LocalStore &s, const QString &id) { s.softDeleteEmergencyContact(id); } },
    };
}

TEST_F(MedicalHistoryTest, EachKindAddsListsUpdatesAndSoftDeletes)
{
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    for (const HistoryKind &kind : historyKinds()) {
        SCOPED_TRACE(kind.table);
        // Reads the row by id whether deleted or not. Table and column names are put into the
        // text, as SQL binds only values. first() relies on the row still being there, which holds
        // because deleting only sets a flag.
        const auto stored = [&](const QString &id) {
            return rows(QStringLiteral("SELECT %1, updated_at, hlc, deleted FROM %2 WHERE id = ?")
                            .arg(kind.mainColumn, kind.table),
                        { id })
                .first();
        };
        // One database serves the kinds in turn, so this also shows that rows of the earlier kinds
        // do not turn up in this list.
        EXPECT_TRUE(kind.list(*store, profileId).isEmpty());

        const QString first = kind.add(*store, profileId, QStringLiteral(" First "));
        // The second row needs a later creation time for "newest first" to have one right answer.
        clock.advanceMs(1000);
        const QString second = kind.add(*store, profileId, QStringLiteral("Second"));
        kind.add(*store, other, QStringLiteral("Someone else's"));
        const QList<MedicalItem> listed = kind.list(*store, profileId);
        EXPECT_EQ(ids(listed), QStringList({ second, first })); // newest first, own profile only
        EXPECT_EQ(listed.last().title, QStringLiteral(" First ")); // added as given

        clock.advanceMs(1000);
        // Unlike add, which keeps " First " with its spaces, update trims: the two leading spaces
        // and the tab go.
        kind.update(*store, first, QStringLiteral("  Renamed\t"));
        DbRow row = stored(first);
        EXPECT_EQ(row.value(kind.mainColumn), QStringLiteral("Renamed"));
        EXPECT_EQ(row.value("updated_at"), clock.nowMs());
        EXPECT_EQ(row.value("hlc"), hlcOf(clock.nowMs()));

        clock.advanceMs(1000);
        kind.softDelete(*store, first);
        EXPECT_EQ(ids(kind.list(*store, profileId)), QStringList({ second }));
        const DbRow deleted = stored(first);
        EXPECT_EQ(deleted.value("deleted"), 1);

        // A deleted row takes no edits; a second delete only stamps it again.
        clock.advanceMs(1000);
        kind.update(*store, first, QStringLiteral("Revived"));
        // The clock has moved on, so an equal row shows that not even updated_at or hlc was
        // written.
        EXPECT_EQ(stored(first), deleted);
        kind.softDelete(*store, first);
        row = stored(first);
        EXPECT_EQ(row.value(kind.mainColumn), QStringLiteral("Renamed"));
        EXPECT_EQ(row.value("updated_at"), clock.nowMs());
        EXPECT_EQ(row.value("deleted"), 1);
    }
}

TEST_F(MedicalHistoryTest, SubtitlesPerKind)
{
    struct Case
    {
        const char *name;
        std::function<void(LocalStore &, const QString &)> add;
        std::function<QList<MedicalItem>(LocalStore &, const QString &)> list;
        // Absent and empty are different results: an allergy with no details has an empty
        // subtitle, while an immunization without a day has none.
        std::optional<QString> subtitle;
    };
    // Builds the add step for one case. The inner lambda copies reaction and severity, because it
    // runs in the loop below, after this call's arguments are gone.
    const auto allergy = [](std::optional<QString> reaction, std::optional<QString> severity) {
        return [=](LocalStore &s, const QString &p) {
            s.addAllergy(p, QStringLiteral("Peanut"), reaction, severity);
        };
    };
    const auto contact = [](std::optional<QString> relation, std::optional<QString> phone) {
        return [=](LocalStore &s, const QString &p) {
            s.addEmergencyContact(p, QStringLiteral("Ravi"), relation, phone);
        };
    };
    const auto allergies = [](LocalStore &s, const QString &p) { return s.listAllergies(p); };
    const auto contacts = [](LocalStore &s, const QString &p) { return s.listEmergencyContacts(p); };
    // Two parts are joined by " · ", and a missing part takes the separator with it: no relation
    // and the phone "112" give just "112". A part of two spaces counts as text and is kept. Days
    // and relations appear as entered, even "as a baby".
    const Case cases[] = {
        { "allergy, neither", allergy(std::nullopt, std::nullopt), allergies, QString() },
        { "allergy, both", allergy(QStringLiteral("rash"), QStringLiteral("mild")), allergies,
          QStringLiteral("rash · mild") },
        { "allergy, blank reaction kept", allergy(QStringLiteral("  "), std::nullopt), allergies,
          QStringLiteral("  ") },
        { "allergy, empty reaction left out", allergy(QString(""), QStringLiteral("severe")), allergies,
          QStringLiteral("severe") },
        { "contact, both", contact(QStringLiteral("brother"), QStringLiteral("+91 98")), contacts,
          QStringLiteral("brother · +91 98") },
        { "contact, phone only", contact(std::nullopt, QStringLiteral("112")), contacts,
          QStringLiteral("112") },
        { "condition status",
          [](LocalStore &s, const QString &p) { s.addCondition(p, QStringLiteral("Asthma")); },
          [](LocalStore &s, const QString &p) { return s.listConditions(p); }, QStringLiteral("active") },
        { "immunization without a day",
          [](LocalStore &s, const QString &p) { s.addImmunization(p, QStringLiteral("BCG"), std::nullopt); },
          [](LocalStore &s, const QString &p) { return s.listImmunizations(p); }, std::nullopt },
        { "immunization day as typed",
          [](LocalStore &s, const QString &p) {
              s.addImmunization(p, QStringLiteral("BCG"), QStringLiteral("as a baby"));
          },
          [](LocalStore &s, const QString &p) { return s.listImmunizations(p); },
          QStringLiteral("as a baby") },
        { "procedure day",
          [](LocalStore &s, const QString &p) {
              s.addProcedure(p, QStringLiteral("MRI"), QStringLiteral("2023-01-05"));
          },
          [](LocalStore &s, const QString &p) { return s.listProcedures(p); }, QStringLiteral("2023-01-05") },
        { "family relation",
          [](LocalStore &s, const QString &p) {
              s.addFamilyHistory(p, QStringLiteral("Diabetes"), QStringLiteral(" father "));
          },
          [](LocalStore &s, const QString &p) { return s.listFamilyHistory(p); },
          QStringLiteral(" father ") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A profile per case keeps the list down to one item; otherwise the four allergy cases,
        // for example, would see each other's rows.
        const QString profile = addProfile(QString::fromUtf8(c.name)).id;
        c.add(*store, profile);
        const QList<MedicalItem> listed = c.list(*store, profile);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed.first().subtitle, c.subtitle);
        EXPECT_FALSE(listed.first().kind);
    }
}

TEST_F(MedicalHistoryTest, UpdatesTrimOnlyTheirMainTexts)
{
    store->addFamilyHistory(profileId, QStringLiteral("Diabetes"), QStringLiteral("father"));
    // For a family entry both texts are trimmed, the relation included.
    store->updateFamilyHistory(newestId(*store, "family_history"), QStringLiteral(" Asthma "),
                               QStringLiteral(" mother "));
    EXPECT_EQ(store->listFamilyHistory(profileId).first().title, QStringLiteral("Asthma"));
    EXPECT_EQ(store->listFamilyHistory(profileId).first().subtitle, QStringLiteral("mother"));

    store->addEmergencyContact(profileId, QStringLiteral("Ravi"), std::nullopt, std::nullopt);
    // Here only the name is trimmed. The relation and phone keep their spaces, so " brother " and
    // " 112 " joined by " · " give two spaces on each side of the dot.
    store->updateEmergencyContact(newestId(*store, "emergency_contact"), QStringLiteral(" Ravi K "),
                                  QStringLiteral(" brother "), QStringLiteral(" 112 "));
    EXPECT_EQ(store->listEmergencyContacts(profileId).first().title, QStringLiteral("Ravi K"));
    EXPECT_EQ(store->listEmergencyContacts(profileId).first().subtitle, QStringLiteral(" brother  ·  112 "));

    store->addAllergy(profileId, QStringLiteral("Dust"), std::nullopt, std::nullopt);
    store->updateAllergy(newestId(*store, "allergy"), QStringLiteral(" Pollen "),
                         QStringLiteral(" sneezing "), std::nullopt);
    EXPECT_EQ(store->listAllergies(profileId).first().title, QStringLiteral("Pollen"));
    EXPECT_EQ(store->listAllergies(profileId).first().subtitle, QStringLiteral(" sneezing "));
}

TEST_F(MedicalHistoryTest, MalformedRowsAreLeftOutWithADebugLine)
{
    // A good row beside each bad one shows that the bad row alone is left out and the list does
    // not fail as a whole.
    store->addCondition(profileId, QStringLiteral("Asthma"));
    const QString good = addMedicine(QStringLiteral("Good"));
    Database &db = store->db();
    // Rows such as a damaged file or a faulty peer could leave behind.
    db.execute("INSERT INTO condition (id, profile_id, name, created_at, updated_at, hlc) "
               "VALUES ('bad-condition', ?, X'00FF', 0, 0, 'x')",
               { profileId });
    // SQLite keeps text such as 'ten' in a number column when it cannot convert it, so the
    // mismatch only comes to light on reading.
    db.execute("INSERT INTO medication (id, profile_id, name, pill_count, created_at, updated_at, hlc) "
               "VALUES ('bad-medicine', ?, 'Bad', 'ten', 0, 0, 'x')",
               { profileId });

    // Starts after the rows are planted, so the lines counted below come from the list calls.
    DebugCapture debug;
    EXPECT_EQ(store->listConditions(profileId).size(), 1);
    EXPECT_EQ(ids(store->listAllMedications(profileId)), QStringList({ good }));
    EXPECT_EQ(ids(store->listMedications(profileId)), QStringList({ good }));
    EXPECT_EQ(debug.linesWith({ "Corvane: ", "condition", "bad-condition" }).size(), 1);
    // Two lines, because listAllMedications and listMedications each meet the bad row and report
    // it with its column; conditions were listed only once.
    EXPECT_EQ(debug.linesWith({ "Corvane: ", "medication", "bad-medicine", "pill_count" }).size(), 2);
}

} // namespace
} // namespace corvane
