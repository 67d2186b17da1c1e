/*
 * Checks how the store keeps doctors and visits, from merging doctors by name to upgrading old
 * tables. Doctors are shared: a provider row carries a profile id, but lookups by name cross
 * profiles, while visits are listed and updated within one profile. A visit names its doctor in
 * text, the store turns that into a provider id, and listing reads the name and clinic back
 * through it. Rows that the store would not write itself are planted with SQL and then read
 * through the store's own calls.
 */
#include "care_fixture.h"

#include "support/debug_capture.h"

#include "state_error.h"

namespace corvane {
namespace {

class DoctorsVisitsTest : public CareStoreTest
{
protected:
    // Writes the row with SQL because the tests need an exact updated_at, untrimmed texts and
    // several live rows of one name; upsertProvider would stamp the clock's time and fold the
    // names into one row.
    void plantProvider(const QString &id, const QString &name, const QVariant &specialty,
                       const QVariant &clinic, const QVariant &phone, const QVariant &notes, qint64 updatedAt,
                       int deleted = 0)
    {
        store->db().execute(
            QStringLiteral("INSERT INTO provider (id, profile_id, name, specialty, clinic, phone, "
                           "notes, created_at, updated_at, hlc, deleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 'x', ?)"),
            { id, profileId, name, specialty, clinic, phone, notes, updatedAt, deleted });
    }

    VisitRecord visit(const std::optional<QString> &doctor, const QDateTime &at,
                      const std::optional<QString> &reason = std::nullopt)
    {
        return store->addVisit(profileId, { .doctorName = doctor, .visitedAt = at, .reason = reason });
    }
};

// The Dr Rao rows differ in letter case and carry updated_at 1000, 1500, 2000 and 3000. The one at
// 3000 is deleted and does not compete, so p-new at 2000 wins.
TEST_F(DoctorsVisitsTest, DoctorsAreMergedByNameAsTheirNewestRowHasThem)
{
    const QVariant none;
    plantProvider("p-old", "dr rao", none, " City Clinic ", none, "  ", 1000);
    plantProvider("p-mid", "DR RAO", "ENT", none, none, "old note", 1500);
    plantProvider("p-new", "Dr Rao", none, "  ", " 555 ", none, 2000);
    plantProvider("p-gone", "dr rao", "Surgeon", "Gone", "1", "x", 3000, 1);
    plantProvider("p-anand", "Dr Anand", none, "North", none, none, 500);

    const QList<ProviderRecord> expected {
        { .id = "p-anand", .profileId = profileId, .name = "Dr Anand", .clinic = QStringLiteral("North") },
        // The newest row's identity and fields, trimmed: its blanks hide what older rows hold.
        { .id = "p-new", .profileId = profileId, .name = "Dr Rao", .phone = QStringLiteral("555") },
    };
    EXPECT_EQ(store->listProviders(), expected);

    const QStringList names = store->listDoctorNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0), QStringLiteral("Dr Anand"));
    EXPECT_EQ(names.at(1).toLower(), QStringLiteral("dr rao"));

    // The newest live row's clinic: blank there is none, whatever older rows hold.
    EXPECT_EQ(store->clinicForDoctorName(QStringLiteral("  DR RAO ")), std::nullopt);
    EXPECT_EQ(store->clinicForDoctorName(QStringLiteral("dr anand")), QStringLiteral("North"));
    EXPECT_EQ(store->clinicForDoctorName(QStringLiteral("Dr Nobody")), std::nullopt);
    EXPECT_EQ(store->clinicForDoctorName(QStringLiteral("  ")), std::nullopt);
}

TEST_F(DoctorsVisitsTest, UpsertProviderUpdatesTheNewestRowOfTheNameInAnyProfile)
{
    store->db().execute(
        QStringLiteral("INSERT INTO provider (id, profile_id, name, clinic, phone, created_at, "
                       "updated_at, hlc) VALUES ('p1', ?, 'dr rao', 'X', '1', 0, 0, 'x')"),
        { otherProfileId });

    // The given name matches dr rao once trimmed and with case ignored, so the other profile's row
    // is updated in place: it takes the new spelling but keeps its own profile_id.
    EXPECT_EQ(store->upsertProvider(profileId, { .name = "  Dr Rao  ", .specialty = QStringLiteral("GP") }),
              "p1");
    DbRow row = rowOf("provider", "p1");
    EXPECT_EQ(row.text("name"), "Dr Rao");
    EXPECT_EQ(row.text("profile_id"), otherProfileId);
    EXPECT_EQ(row.optionalText("specialty"), QStringLiteral("GP"));
    EXPECT_EQ(row.optionalText("clinic"), std::nullopt) << "a field left empty is cleared";
    EXPECT_EQ(row.integer("updated_at"), clock.nowMs());

    const QString added = store->upsertProvider(profileId, { .name = "Dr Sen" });
    EXPECT_NE(added, "p1");
    EXPECT_EQ(rowOf("provider", added).text("profile_id"), profileId);

    // An explicit id of a deleted row is written but not brought back.
    store->softDeleteProvider("p1");
    // The id picks the row here, since no row is named Dr Rao K.
    EXPECT_EQ(store->upsertProvider(profileId, { .name = "Dr Rao K" }, QStringLiteral("p1")), "p1");
    row = rowOf("provider", "p1");
    EXPECT_EQ(row.text("name"), "Dr Rao K");
    EXPECT_EQ(row.integer("deleted"), 1);

    const qint64 before = countOf("provider");
    EXPECT_EQ(stateErrorOf([&] { store->upsertProvider(profileId, { .name = " \t " }); }),
              QStringLiteral("Doctor name required"));
    EXPECT_EQ(countOf("provider"), before);
}

TEST_F(DoctorsVisitsTest, VisitsNameTheirDoctorAndListNewestFirst)
{
    // A doctor name of blanks alone counts as no doctor, and the column holds NULL rather than a
    // blank text.
    const VisitRecord noDoctor = visit(QStringLiteral("   "), local(2024, 3, 1, 10), QStringLiteral("Cough"));
    EXPECT_EQ(noDoctor.providerId, std::nullopt);
    EXPECT_EQ(noDoctor.providerName, std::nullopt);
    EXPECT_TRUE(rowOf("visit", noDoctor.id).value("provider_id").isNull());

    const VisitRecord mehta = visit(QStringLiteral(" Dr Mehta "), local(2024, 3, 5, 10));
    ASSERT_TRUE(mehta.providerId);
    EXPECT_EQ(mehta.providerName, QStringLiteral("Dr Mehta"));
    const DbRow provider = rowOf("provider", *mehta.providerId);
    EXPECT_EQ(provider.text("name"), "Dr Mehta");
    EXPECT_EQ(provider.text("profile_id"), profileId);
    for (const char *column : { "specialty", "clinic", "phone", "notes" })
        EXPECT_TRUE(provider.value(column).isNull()) << column;

    // Visits are created in the order 1 March, 5 March, 1 February. With the last one made a
    // minute later, a list sorted by creation would put it first, while sorting by visit time puts
    // it last.
    clock.advanceMs(60'000);
    const VisitRecord older = visit(QStringLiteral("dr mehta"), local(2024, 2, 1, 10));
    EXPECT_EQ(older.providerId, mehta.providerId) << "the doctor is found by name, letter case ignored";
    // Dated 9 March, this visit would head the list if other profiles' visits were let in.
    store->addVisit(otherProfileId, { .visitedAt = local(2024, 3, 9) });

    QList<VisitRecord> listed = store->listVisits(profileId);
    EXPECT_EQ(idsOf(listed), QStringList({ mehta.id, noDoctor.id, older.id }))
        << "by visit time, not creation";
    EXPECT_EQ(listed.at(0).visitedAt, local(2024, 3, 5, 10));
    EXPECT_EQ(listed.at(1).reason, QStringLiteral("Cough"));

    // The clinic is looked up when visits are listed, so this change shows on a visit that was
    // saved before it.
    store->upsertProvider(profileId, { .name = "Dr Mehta", .clinic = QStringLiteral("South") });
    listed = store->listVisits(profileId);
    EXPECT_EQ(listed.at(0).providerName, QStringLiteral("Dr Mehta"));
    EXPECT_EQ(listed.at(0).providerClinic, QStringLiteral("South"));

    // Deleting the doctor leaves the visit's provider id as it was, but the name and clinic no
    // longer resolve, so callers must cope with an id that has no name.
    store->softDeleteProvider(*mehta.providerId);
    listed = store->listVisits(profileId);
    EXPECT_EQ(listed.at(0).providerId, mehta.providerId);
    EXPECT_EQ(listed.at(0).providerName, std::nullopt);
    EXPECT_EQ(listed.at(0).providerClinic, std::nullopt);
}

TEST_F(DoctorsVisitsTest, UpdateVisitRewritesTheVisitAndFindsTheDoctorsClinic)
{
    const VisitRecord added = store->addVisit(profileId,
                                              { .visitedAt = local(2024, 3, 1, 10),
                                                .reason = QStringLiteral("Cough"),
                                                .notes = QStringLiteral("rest") });
    // The doctor belongs to the other profile, which shows that the name lookup for a visit is not
    // bound to the visit's own profile.
    store->upsertProvider(otherProfileId, { .name = "Dr Iyer", .clinic = QStringLiteral("Lake Clinic") });
    // Moves the clock so that the updated_at check at the end tells the update from the first
    // write.
    clock.advanceMs(1000);

    const VisitRecord updated = store->updateVisit(added.id, profileId,
                                                   { .doctorName = QStringLiteral(" dr iyer "),
                                                     .visitedAt = local(2024, 3, 2, 11),
                                                     .reason = QStringLiteral("Cold"),
                                                     .followUpDate = QStringLiteral("2024-04-01") });
    // The returned record carries the name as it was passed in, trimmed but in its own letter
    // case, while the clinic comes from the stored row.
    EXPECT_EQ(updated.providerName, QStringLiteral("dr iyer"));
    EXPECT_EQ(updated.providerClinic, QStringLiteral("Lake Clinic"));

    const VisitRecord listed = store->listVisits(profileId).value(0);
    EXPECT_EQ(listed.id, added.id);
    EXPECT_EQ(listed.visitedAt, local(2024, 3, 2, 11));
    EXPECT_EQ(listed.reason, QStringLiteral("Cold"));
    EXPECT_EQ(listed.notes, std::nullopt) << "an absent text clears the column";
    EXPECT_EQ(listed.followUpDate, QStringLiteral("2024-04-01"));
    EXPECT_EQ(listed.providerId, updated.providerId);
    EXPECT_EQ(rowOf("visit", added.id).integer("updated_at"), clock.nowMs());
}

TEST_F(DoctorsVisitsTest, UpdatingAVisitThatIsNotThereFailsAndWritesNothing)
{
    // Neither visit has a doctor, so a provider row found at the end could only come from a
    // failing call.
    const VisitRecord mine = visit(std::nullopt, local(2024, 3, 1, 10));
    const VisitRecord deleted = visit(std::nullopt, local(2024, 3, 2, 10));
    store->db().execute(QStringLiteral("UPDATE visit SET deleted = 1 WHERE id = ?"), { deleted.id });
    const DbRow mineBefore = rowOf("visit", mine.id);

    // An unknown id, another profile's visit and a deleted one give the same message, so a caller
    // cannot tell them apart by it.
    const std::pair<const char *, std::pair<QString, QString>> cases[] = {
        { "unknown id", { QStringLiteral("nope"), profileId } },
        { "another profile's visit", { mine.id, otherProfileId } },
        { "deleted visit", { deleted.id, profileId } },
    };
    for (const auto &[name, target] : cases) {
        EXPECT_EQ(stateErrorOf([&] {
                      store->updateVisit(
                          target.first, target.second,
                          { .doctorName = QStringLiteral("Dr New"), .visitedAt = local(2024, 1, 1) });
                  }),
                  QStringLiteral("Visit not found"))
            << name;
    }
    EXPECT_EQ(countOf("provider"), 0) << "the doctor named is not created either";
    EXPECT_EQ(rowOf("visit", mine.id), mineBefore);
}

TEST_F(DoctorsVisitsTest, OpeningAnOlderDatabaseAddsTheMissingCareColumnsOnce)
{
    // The store is let go before the tables are replaced, and the inner block closes the raw
    // connection before reopen brings the store back.
    store.reset();
    {
        Database db = openUserDb();
        db.execute("DROP TABLE provider");
        db.execute("DROP TABLE reminder");
        db.execute(
            "CREATE TABLE provider (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, name TEXT NOT NULL, "
            "specialty TEXT, phone TEXT, notes TEXT, created_at INTEGER NOT NULL, "
            "updated_at INTEGER NOT NULL, hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
        db.execute(
            "CREATE TABLE reminder (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, kind TEXT NOT NULL, "
            "title TEXT NOT NULL, target_code TEXT, provider_id TEXT, rrule TEXT, due_at INTEGER NOT NULL, "
            "lead_minutes INTEGER NOT NULL DEFAULT 1440, active INTEGER NOT NULL DEFAULT 1, "
            "last_done_at INTEGER, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
            "hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
        db.execute("INSERT INTO provider (id, profile_id, name, created_at, updated_at, hlc) "
                   "VALUES ('p1', 'a', 'Dr Old', 0, 0, 'x')");
    }
    auto columns = [this](const QString &table) {
        QStringList names;
        for (const DbRow &row : store->db().queryRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            names.append(row.text("name"));
        return names;
    };
    // The first pass adds the columns and the second finds them present. SQLite refuses to add a
    // column that exists, so the upgrade has to look before it adds.
    for (int open = 0; open < 2; ++open) {
        reopen();
        // mid(5) skips id, profile_id, name, specialty and phone; clinic comes last because SQLite
        // appends added columns.
        EXPECT_EQ(columns("provider").mid(5),
                  QStringList({ "notes", "created_at", "updated_at", "hlc", "deleted", "clinic" }));
        EXPECT_EQ(columns("reminder").mid(13),
                  QStringList({ "hlc", "deleted", "notes", "assignee_profile_id", "observer_ids_json" }));
    }
    EXPECT_EQ(store->listProviders().value(0).name, "Dr Old");
}

TEST_F(DoctorsVisitsTest, ANewDatabaseEndsTheReminderTableWithTheLaterColumns)
{
    QStringList names;
    for (const DbRow &row : store->db().queryRows(QStringLiteral("PRAGMA table_info(reminder)")))
        names.append(row.text("name"));
    // In a new table notes stands somewhere before deleted, but in an upgraded one it comes after.
    // Column positions therefore differ between databases, and code must read columns by name.
    EXPECT_EQ(names.mid(names.size() - 3),
              QStringList({ "deleted", "assignee_profile_id", "observer_ids_json" }));
    EXPECT_EQ(names.count("notes"), 1);
}

TEST_F(DoctorsVisitsTest, RowsThatCannotBeReadAreSkippedWithADebugLine)
{
    const VisitRecord good = visit(QStringLiteral("Dr Good"), local(2024, 3, 1, 10));
    // SQLite keeps text that is not a number as it is, even in an INTEGER column, so the insert
    // succeeds and the trouble appears only on reading.
    store->db().execute(
        QStringLiteral("INSERT INTO visit (id, profile_id, visited_at, created_at, updated_at, hlc) "
                       "VALUES ('bad-visit', ?, 'yesterday', 0, 0, 'x')"),
        { profileId });
    // X'2A' is a blob literal, and a TEXT column stores a blob without converting it, so the name
    // is present but is not text.
    store->db().execute(
        QStringLiteral("INSERT INTO provider (id, profile_id, name, created_at, updated_at, hlc) "
                       "VALUES ('bad-doctor', ?, X'2A', 0, 0, 'x')"),
        { profileId });

    // Starts after the rows are planted, so the captured lines come from the reads below.
    const DebugCapture debug;
    EXPECT_EQ(idsOf(store->listVisits(profileId)), QStringList({ good.id }));
    EXPECT_EQ(store->listProviders().size(), 1);
    EXPECT_EQ(store->listDoctorNames(), QStringList({ "Dr Good" }));
    EXPECT_FALSE(debug.linesWith({ "Corvane: ", "bad-visit" }).isEmpty());
    EXPECT_FALSE(debug.linesWith({ "Corvane: ", "bad-doctor" }).isEmpty());
}

} // namespace
} // namespace corvane
